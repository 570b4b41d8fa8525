#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The fixed measurement ids of the HYV analyzer panels: gauge pressures
// (2000-2030), temperatures in degrees C (2100-2140), turbo pump speed in
// kRPM (2200) and current in mA (2300).
extern const QMap<int, QString> hyvMeasNames;
extern const QList<int> hyvPressureMeasIds;
extern const QList<int> hyvTemperatureMeasIds;
// Pressures, then temperatures, then 2200 and 2300.
extern const QList<int> hyvAllMeasIds;

extern const QString hyvDegreeUnitText;
extern const QString hyvSpeedUnitText;
extern const QString hyvCurrentUnitText;

// What the history gives for a measurement without a value.
inline constexpr double hyvMissingValue = -2147483648.0;

inline bool isHyvMissingValue(double value)
{
    return value == hyvMissingValue;
}

// A temperature sensor that is not connected reads 255.
inline bool isHyvNotConnected(double value)
{
    return int(value) == 255;
}
