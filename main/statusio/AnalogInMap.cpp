/*
 * Scales a raw analog reading into the user's measurement and keeps that scaling in settings and
 * JSON. The static map() does the arithmetic from a map's fields, while the other methods move
 * those same fields between objects, a QSettings group and a JSON object. The input type picks
 * both the default range and the settings group, so it has to be right before settings are loaded
 * or saved.
 */
#include "AnalogInMap.h"

#include <QJsonObject>
#include <QSettings>

#include <cmath>

AnalogInMap::AnalogInMap(int type, QObject *parent)
    : QObject(parent)
    , type(static_cast<SW::AnalogSig>(type))
{
    // The input's full range: 0-12 V or 0-24 mA.
    const double top = type == SW::Analog_I ? 24.0 : 12.0;
    // With both minimums at 0, equal maximums make a new map an identity: 6 V gives t = 0.5 and
    // maps to 6.
    inputMax = top;
    mapToMax = top;
}

// An empty result marks a type without a settings group; loading and saving then return before
// beginGroup, which keeps the store's group nesting balanced.
QString AnalogInMap::group() const
{
    switch (type) {
    case SW::Analog_V:
        return QStringLiteral("AuxiliarySignal/AnalogVin");
    case SW::Analog_I:
        return QStringLiteral("AuxiliarySignal/AnalogIin");
    }
    return QString();
}

void AnalogInMap::loadSettings(QSettings *settings)
{
    const QString name = group();
    if (name.isEmpty())
        return;
    settings->beginGroup(name);
    // Walks the keys actually stored and ignores unknown ones. A stored value that does not
    // convert to a number becomes 0, unlike in fromJson, where a value of the wrong type keeps the
    // field.
    const QStringList keys = settings->childKeys();
    for (const QString &key : keys) {
        const QVariant value = settings->value(key);
        if (key == QLatin1String("Enabled"))
            enabled = value.toBool();
        else if (key == QLatin1String("InputMin"))
            inputMin = value.toDouble();
        else if (key == QLatin1String("InputMax"))
            inputMax = value.toDouble();
        else if (key == QLatin1String("MaptoMin"))
            mapToMin = value.toDouble();
        else if (key == QLatin1String("MaptoMax"))
            mapToMax = value.toDouble();
        else if (key == QLatin1String("MeasName"))
            measName = value.toString();
        else if (key == QLatin1String("Unit"))
            unit = value.toString();
        else if (key == QLatin1String("ScalingMethod"))
            scalingMethod = value.toInt();
    }
    settings->endGroup();
}

void AnalogInMap::saveSettings(QSettings *settings) const
{
    const QString name = group();
    if (name.isEmpty())
        return;
    settings->beginGroup(name);
    settings->setValue(QStringLiteral("Enabled"), enabled);
    settings->setValue(QStringLiteral("InputMin"), inputMin);
    settings->setValue(QStringLiteral("InputMax"), inputMax);
    settings->setValue(QStringLiteral("MaptoMin"), mapToMin);
    settings->setValue(QStringLiteral("MaptoMax"), mapToMax);
    settings->setValue(QStringLiteral("MeasName"), measName);
    settings->setValue(QStringLiteral("Unit"), unit);
    settings->setValue(QStringLiteral("ScalingMethod"), scalingMethod);
    settings->endGroup();
}

// Compares doubles exactly, so the smallest edit counts as a change. A new field has to be added
// here and in copyFrom.
bool AnalogInMap::operator!=(const AnalogInMap &other) const
{
    return type != other.type || enabled != other.enabled || inputMin != other.inputMin
        || inputMax != other.inputMax || mapToMin != other.mapToMin || mapToMax != other.mapToMax
        || scalingMethod != other.scalingMethod || measName != other.measName || unit != other.unit;
}

// Copies field by field because a QObject cannot be assigned; the parent stays as it is.
void AnalogInMap::copyFrom(const AnalogInMap &other)
{
    if (&other == this)
        return;
    type = other.type;
    enabled = other.enabled;
    inputMin = other.inputMin;
    inputMax = other.inputMax;
    mapToMin = other.mapToMin;
    mapToMax = other.mapToMax;
    scalingMethod = other.scalingMethod;
    measName = other.measName;
    unit = other.unit;
}

// Takes the reading's relative position t in the input range and applies it to the target range.
// With 4-20 mA mapped to 0-100, 12 mA gives t = 0.5 and 50. Nothing is clamped: 2 mA gives t =
// -0.125 and -12.5.
double AnalogInMap::map(const AnalogInMap *map, double raw)
{
    if (!map || !map->enabled)
        return raw;
    const double span = map->inputMax - map->inputMin;
    if (span == 0.0)
        return raw;
    const double t = (raw - map->inputMin) / span;
    if (map->scalingMethod == 1) {
        if (map->mapToMin <= 0.0 || map->mapToMax <= 0.0)
            return raw;
        // Interpolates between the exponents: 0-10 V onto 0.001-1000 has lo = -3 and hi = 3, so 5
        // V gives 10^0 = 1.
        const double lo = std::log10(map->mapToMin);
        const double hi = std::log10(map->mapToMax);
        return std::pow(10.0, lo + t * (hi - lo));
    }
    return map->mapToMin + t * (map->mapToMax - map->mapToMin);
}

void AnalogInMap::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("enabled"), enabled);
    json.insert(QStringLiteral("inputMin"), inputMin);
    json.insert(QStringLiteral("inputMax"), inputMax);
    json.insert(QStringLiteral("maptoMin"), mapToMin);
    json.insert(QStringLiteral("maptoMax"), mapToMax);
    json.insert(QStringLiteral("measName"), measName);
    json.insert(QStringLiteral("unit"), unit);
}

void AnalogInMap::fromJson(const QJsonObject &json)
{
    enabled = json.value(QStringLiteral("enabled")).toBool(enabled);
    inputMin = json.value(QStringLiteral("inputMin")).toDouble(inputMin);
    inputMax = json.value(QStringLiteral("inputMax")).toDouble(inputMax);
    mapToMin = json.value(QStringLiteral("maptoMin")).toDouble(mapToMin);
    mapToMax = json.value(QStringLiteral("maptoMax")).toDouble(mapToMax);
    measName = json.value(QStringLiteral("measName")).toString(measName);
    unit = json.value(QStringLiteral("unit")).toString(unit);
}
