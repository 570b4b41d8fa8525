#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Identification texts of RGAs and HYV analyzers, baud-rate indexes and the
// shared scan-rate table. Pure functions.

// The eight scan rates (AMU/s) of series V00; the index is the noise-floor index.
extern const QList<double> scanRateTable;
// "0.50 (NF 0)" ...: the scan rates with their noise-floor index, for choosers.
QStringList scanRateLabels();

int rgaBaudRateFromIndex(int index);
int hyvBaudRateFromIndex(int index);

bool parseRgaId(const QString &id, QString &model, QString &serial, QString &version);
bool isValidRgaId(const QString &id);
QString rgaModelFromId(const QString &id);
QString rgaSerialFromId(const QString &id);
int massRangeFromRgaId(const QString &id);
bool isCisId(const QString &id);
bool isV00Id(const QString &id);
bool isZ20Id(const QString &id);

bool parseHyvId(const QString &id, QString &model, QString &serial, QString &version);
bool isValidHyvId(const QString &id);
QString hyvModelFromId(const QString &id);
int hyvModelTypeFromId(const QString &id);

int noiseFloorFromScanRate(double rate);
