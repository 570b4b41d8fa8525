#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Free helpers shared across the program: titles, folders, address checks,
// waits, version and number comparisons, unit factors and small texts.

QString applicationTitle();
QString applicationVersionText();
QString appDataDir();

bool isValidIpAddress(const QString &text);
QString normalizeIpAddress(const QString &text);

// "address<sep>mask<sep>gateway" for every local IPv4 adapter with an address.
QStringList localAdapterAddresses(const QString &separator);
// "address/netmask" of every IPv4 address of every interface that is up, but 127.0.0.1.
QStringList localSubnets();
quint16 randomDynamicPort();

// Processes the calling thread's events until the time has passed.
void delay(int milliseconds);

int versionNumber(const QString &text);
bool nearlyEqual(double a, double b, int decimals);
double pressureConversionFactor(int targetUnit, int sourceUnit);
QString toTitleCase(const QString &text);
QStringList scanRateLabels();
