/*
 * Looks up settings in an ini file, with both typed readers going through one helper. The file
 * name is worked out and the file opened anew for each lookup, so a name set by setProfileFileName
 * takes effect at the next call.
 */
#include "Profile.h"

#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

namespace {
QString &overriddenFileName()
{
    static QString name;
    return name;
}

QVariant profileValue(const QString &section, const QString &entry)
{
    QSettings profile(Tessel::profileFileName(), QSettings::IniFormat);
    return profile.value(section + QLatin1Char('/') + entry);
}
} // namespace

namespace Tessel {
QString profileFileName()
{
    if (!overriddenFileName().isEmpty())
        return overriddenFileName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tessel.ini");
}

void setProfileFileName(const QString &fileName)
{
    overriddenFileName() = fileName;
}

int profileInt(const QString &section, const QString &entry, int defaultValue)
{
    const QVariant value = profileValue(section, entry);
    if (!value.isValid())
        return defaultValue;
    // The default is for absent entries alone. A present entry is parsed up to the first character
    // that is not part of a number: "12abc" gives 12 and "abc" gives 0.
    const QByteArray text = value.toString().trimmed().toLatin1();
    return int(std::strtol(text.constData(), nullptr, 10));
}

QString profileString(const QString &section, const QString &entry, const QString &defaultValue)
{
    const QVariant value = profileValue(section, entry);
    return value.isValid() ? value.toString() : defaultValue;
}
} // namespace Tessel
