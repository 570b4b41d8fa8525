/*
 * Fixed tables that give each measurement id its label, its group and its unit text, looked up by
 * the measurement table when it builds rows.
 */
#include "HyvMeasIds.h"

// Look up by id, not by text: 2020 and 2120 are both "Chamber" and differ only in the unit added
// later.
const QMap<int, QString> hyvMeasNames = {
    {2000, QStringLiteral("Bypass Line")}, {2010, QStringLiteral("Roughing Line")},
    {2020, QStringLiteral("Chamber")},     {2030, QStringLiteral("External CM")},
    {2100, QStringLiteral("Turbo Pump")},  {2110, QStringLiteral("Elbow")},
    {2120, QStringLiteral("Chamber")},     {2130, QStringLiteral("Sample Line")},
    {2140, QStringLiteral("Capillary")},   {2200, QStringLiteral("TP Speed")},
    {2300, QStringLiteral("TP Current")},
};

const QList<int> hyvPressureMeasIds = {2000, 2010, 2020, 2030};
const QList<int> hyvTemperatureMeasIds = {2100, 2110, 2120, 2130, 2140};
const QList<int> hyvAllMeasIds = {2000, 2010, 2020, 2030, 2100, 2110, 2120, 2130, 2140, 2200, 2300};

const QString hyvDegreeUnitText = QStringLiteral("°C");
const QString hyvSpeedUnitText = QStringLiteral("kRPM");
const QString hyvCurrentUnitText = QStringLiteral("mA");
