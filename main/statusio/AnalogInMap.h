#pragma once

#include "scan/SwEnums.h"

#include <QObject>
#include <QString>

class QJsonObject;
class QSettings;

// How one auxiliary analog input (voltage or current) is scaled into a
// measurement of the user's choosing.
class AnalogInMap : public QObject
{
    Q_OBJECT

public:
    AnalogInMap(int type, QObject *parent = nullptr);

    // Read and write the group "AuxiliarySignal/AnalogVin" or ".../AnalogIin"
    // of the given store; absent keys leave their field as it is.
    void loadSettings(QSettings *settings);
    void saveSettings(QSettings *settings) const;

    bool operator!=(const AnalogInMap &other) const;
    bool operator==(const AnalogInMap &other) const { return !(*this != other); }
    void copyFrom(const AnalogInMap &other);

    // The raw reading in the mapped range; unchanged without an enabled map
    // or when the ranges give no mapping (empty input range, or a
    // logarithmic target range that is not positive).
    static double map(const AnalogInMap *map, double raw);

    // The map in a data file's header: "enabled", "inputMin", "inputMax",
    // "maptoMin", "maptoMax", "measName", "unit"; absent keys keep the field.
    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);

    SW::AnalogSig type;
    bool enabled = false;
    double inputMin = 0.0;
    double inputMax = 0.0;
    double mapToMin = 0.0;
    double mapToMax = 0.0;
    int scalingMethod = 0; // 0 linear, 1 logarithmic
    QString measName;
    QString unit;

private:
    QString group() const;
};
