/*
 * Scales the raw value of an analog input to a measured quantity and stores the settings for it.
 * The type decides the default range and the settings group, and a type without a group is neither
 * loaded nor saved. map does the scaling from a given object and hands the raw value back when
 * there is nothing to apply. Loading from settings or JSON changes only the fields whose keys are
 * present, so the object's earlier values act as defaults.
 */
#include "AnalogInMap.h"

#include "TextLength.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSettings>

#include <cmath>

AnalogInMap::AnalogInMap(int type, QObject *parent)
    : QObject(parent)
    , type(type)
{
    // The input's full range: 0-12 V or 0-24 mA, mapped onto itself.
    const double top = type == SW::Analog_I ? 24.0 : 12.0;
    // Any type other than SW::Analog_I gets the 12 V range.
    inputMax = top;
    maptoMax = top;
}

AnalogInMap::AnalogInMap(const AnalogInMap &other, QObject *parent)
    : QObject(parent)
    , type(other.type)
{
    *this = other;
}

AnalogInMap::~AnalogInMap() = default;

AnalogInMap &AnalogInMap::operator=(const AnalogInMap &other)
{
    if (&other == this)
        return *this;
    // The type is copied too, so the settings group follows the source. The parent and the signal
    // connections stay those of this object.
    type = other.type;
    enabled = other.enabled;
    inputMin = other.inputMin;
    inputMax = other.inputMax;
    maptoMin = other.maptoMin;
    maptoMax = other.maptoMax;
    scalingMethod = other.scalingMethod;
    measName = other.measName;
    unit = other.unit;
    return *this;
}

void AnalogInMap::copyFrom(const AnalogInMap &other)
{
    *this = other;
}

QString AnalogInMap::group() const
{
    switch (type) {
    case SW::Analog_V:
        return QStringLiteral("AuxiliarySignal/AnalogVin");
    case SW::Analog_I:
        return QStringLiteral("AuxiliarySignal/AnalogIin");
    }
    // The empty name tells the settings methods to do nothing.
    return QString();
}

void AnalogInMap::loadSettings(QSettings *settings)
{
    const QString name = group();
    if (name.isEmpty())
        return;
    settings->beginGroup(name);
    // Goes through the keys that exist, so a missing key keeps the current value and an unknown
    // one is ignored.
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
            maptoMin = value.toDouble();
        else if (key == QLatin1String("MaptoMax"))
            maptoMax = value.toDouble();
        // Stored by an earlier version, a text may be longer than the fields
        // take: cut as they would cut it.
        else if (key == QLatin1String("MeasName"))
            measName = TextLength::left(value.toString(), maxTextLength);
        else if (key == QLatin1String("Unit"))
            unit = TextLength::left(value.toString(), maxTextLength);
        else if (key == QLatin1String("ScalingMethod"))
            scalingMethod = value.toInt();
    }
    // Must match beginGroup, or later accesses through the same QSettings object would land inside
    // this group.
    settings->endGroup();
}

void AnalogInMap::saveSettings(QSettings *settings) const
{
    // The keys are full paths, so the caller must not have a group open, or they would be stored
    // below it.
    const QVariantMap values = settingsValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings->setValue(it.key(), it.value());
}

QVariantMap AnalogInMap::settingsValues() const
{
    const QString name = group();
    if (name.isEmpty())
        return {};
    // Gives keys such as "AuxiliarySignal/AnalogVin/Enabled", the same places loadSettings reaches
    // through its group.
    const QString prefix = name + QLatin1Char('/');
    return {
        {prefix + QStringLiteral("Enabled"), enabled},
        {prefix + QStringLiteral("InputMin"), inputMin},
        {prefix + QStringLiteral("InputMax"), inputMax},
        {prefix + QStringLiteral("MaptoMin"), maptoMin},
        {prefix + QStringLiteral("MaptoMax"), maptoMax},
        {prefix + QStringLiteral("MeasName"), measName},
        {prefix + QStringLiteral("Unit"), unit},
        {prefix + QStringLiteral("ScalingMethod"), scalingMethod},
    };
}

// Compares exactly, without a tolerance, so even a tiny change in a limit counts as a difference.
bool AnalogInMap::operator!=(const AnalogInMap &other) const
{
    // != on doubles is already true when either side is NaN.
    return type != other.type || enabled != other.enabled || inputMin != other.inputMin
        || inputMax != other.inputMax || maptoMin != other.maptoMin || maptoMax != other.maptoMax
        || scalingMethod != other.scalingMethod || measName != other.measName || unit != other.unit;
}

// Static, and accepts a null map, so callers need not check whether an input has one.
double AnalogInMap::map(const AnalogInMap *map, double raw)
{
    if (!map || !map->enabled)
        return raw;
    switch (map->scalingMethod) {
    case 0: {
        // An input range of zero width would divide by zero, so the raw value is passed on.
        const double span = map->inputMax - map->inputMin;
        if (span == 0.0)
            return raw;
        // With 4 to 20 mapped onto 0 to 100, a raw 12 gives 8 / 16 * 100 = 50. Nothing is clamped:
        // a raw 22 gives 112.5.
        return (raw - map->inputMin) / span * (map->maptoMax - map->maptoMin) + map->maptoMin;
    }
    case 1: {
        // A logarithm needs positive limits, so zero and negative ones are replaced by a tiny
        // positive number.
        const double lo = map->maptoMin <= 0.0 ? 1e-20 : map->maptoMin;
        const double hi = map->maptoMax <= 0.0 ? 1e-20 : map->maptoMax;
        const double top = map->inputMax == map->inputMin ? map->inputMin + 1e-20 : map->inputMax;
        // Interpolates between the logarithms of the limits: with 0 to 10 mapped onto 1e-10 to
        // 1e-2, a raw 5 lies halfway and gives 1e-6.
        return std::exp(std::log(lo) + (raw - map->inputMin) / (top - map->inputMin) * std::log(hi / lo));
    }
    // The number comes from the settings unchecked, so an unknown method must leave the value
    // unscaled.
    default:
        return raw;
    }
}

// The type and the scaling method are not written, and fromJson leaves both as they are.
void AnalogInMap::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("enabled"), enabled);
    json.insert(QStringLiteral("inputMin"), inputMin);
    json.insert(QStringLiteral("inputMax"), inputMax);
    json.insert(QStringLiteral("maptoMin"), maptoMin);
    json.insert(QStringLiteral("maptoMax"), maptoMax);
    json.insert(QStringLiteral("measName"), measName);
    json.insert(QStringLiteral("unit"), unit);
}

void AnalogInMap::fromJson(const QJsonObject &json)
{
    if (json.isEmpty())
        return;
    // A present key of the wrong JSON type reads as false, 0 or an empty text.
    auto read = [&json](const char *key, auto apply) {
        // An absent key leaves its field untouched, so an object with a single key updates a
        // single field.
        const auto it = json.constFind(QLatin1String(key));
        if (it != json.constEnd())
            apply(it.value());
    };
    read("enabled", [this](const QJsonValue &v) { enabled = v.toBool(); });
    read("inputMin", [this](const QJsonValue &v) { inputMin = v.toDouble(); });
    read("inputMax", [this](const QJsonValue &v) { inputMax = v.toDouble(); });
    read("maptoMin", [this](const QJsonValue &v) { maptoMin = v.toDouble(); });
    read("maptoMax", [this](const QJsonValue &v) { maptoMax = v.toDouble(); });
    read("measName", [this](const QJsonValue &v) { measName = v.toString(); });
    read("unit", [this](const QJsonValue &v) { unit = v.toString(); });
}

// The keys are the numbers that map switches on, so a new method needs an entry in both places.
// The texts are translated once, on the first call, so a translator has to be installed before
// that.
const QMap<int, QString> &scalingMethodTexts()
{
    static const QMap<int, QString> texts = {
        {0, QCoreApplication::translate("AnalogInMap", "Linear")},
        {1, QCoreApplication::translate("AnalogInMap", "Logarithmic")},
    };
    return texts;
}
