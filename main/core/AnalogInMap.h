#pragma once

#include "core/SwEnums.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QJsonObject;
class QSettings;

// How one auxiliary analog input (voltage or current) is scaled into a
// measurement of the user's choosing.
class AnalogInMap : public QObject
{
    Q_OBJECT

public:
    AnalogInMap(int type, QObject *parent = nullptr);
    AnalogInMap(const AnalogInMap &other, QObject *parent = nullptr);
    ~AnalogInMap() override;
    AnalogInMap &operator=(const AnalogInMap &other);

    // Read and write the group "AuxiliarySignal/AnalogVin" or ".../AnalogIin"
    // of the given store; absent keys leave their field as it is.
    void loadSettings(QSettings *settings);
    void saveSettings(QSettings *settings) const;
    // The keys saveSettings writes, each with its group, and their values;
    // none for a type that has no group.
    QVariantMap settingsValues() const;

    // A limit that is not a number on either side counts as different.
    bool operator!=(const AnalogInMap &other) const;
    bool operator==(const AnalogInMap &other) const { return !(*this != other); }
    void copyFrom(const AnalogInMap &other);

    // The raw reading in the mapped range, extrapolated outside it; unchanged
    // without an enabled map. A linear map over an empty input range also
    // returns the reading: the formula would divide by zero and put inf or
    // NaN into step data and files.
    static double map(const AnalogInMap *map, double raw);

    // The map in a data file's header: "enabled", "inputMin", "inputMax",
    // "maptoMin", "maptoMax", "measName", "unit"; absent keys keep the field.
    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);

    // The longest measurement name and unit the I/O set-up's fields take
    // and the settings keep, in characters: a table column shows them
    // whole. A data file written before may hold longer ones.
    static constexpr int maxTextLength = 32;

    int type; // SW::AnalogSig
    bool enabled = false;
    double inputMin = 0.0;
    double inputMax = 0.0;
    double maptoMin = 0.0;
    double maptoMax = 0.0;
    int scalingMethod = 0; // 0 linear, 1 logarithmic
    QString measName;
    QString unit;

private:
    QString group() const;
};

// Texts of the scaling methods: 0 "Linear", 1 "Logarithmic".
const QMap<int, QString> &scalingMethodTexts();
