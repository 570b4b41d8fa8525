#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Free helpers shared across the program: titles, folders, address checks,
// waits, version and number comparisons, unit factors and small texts.

QString applicationTitle();
QString applicationVersionText();
QString appDataDir();
// The gas library's file name, and the user's library: that file in
// appDataDir().
QString gasLibraryFileName();
QString defaultGasLibraryPath();

bool isValidIpAddress(const QString &text);
QString normalizeIpAddress(const QString &text);

// "address<sep>mask<sep>gateway" for every local IPv4 adapter with an address.
QStringList localAdapterAddresses(const QString &separator);
// "address/netmask" of every IPv4 address of every interface that is up, but 127.0.0.1.
QStringList localSubnets();
quint16 randomDynamicPort();

// Processes the calling thread's events until the time has passed: the one
// wait of the suite, sleeping until the next event in slices of at most 10 ms
// (100 ms for longer waits). Without an event loop it sleeps.
void delay(int milliseconds);
// The same, ending early as soon as keepWaiting (asked every 10 ms at most)
// says false.
void delay(qint64 milliseconds, const std::function<bool()> &keepWaiting);

int versionNumber(const QString &text);
bool nearlyEqual(double a, double b, int decimals);
double pressureConversionFactor(int targetUnit, int sourceUnit);
QString toTitleCase(const QString &text);
