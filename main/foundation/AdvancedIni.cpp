/*
 * Provides the user's advanced settings file and loads it into the program's global settings.
 * ensureAdvancedIni puts a copy of the supplied file into the application data folder, and
 * loadAdvancedIni reads that copy. A key that is absent leaves its global unchanged, so a missing
 * file is harmless to the current values. The launch mode is read before the auxiliary command,
 * whose acceptance depends on it.
 */
#include "foundation/AdvancedIni.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/AppLog.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SuiteFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kFileName = QStringLiteral("rgacfg.ini");

// A missing key returns the current value without clamping; a present one is forced into the
// range. Text that is no number reads as 0 and so ends at the lower bound if that is positive:
// "abc" for the Ethernet timeout gives 10000.
int readInt(QSettings &ini, const QString &key, int value, int low, int high)
{
    if (!ini.contains(key))
        return value;
    return qBound(low, ini.value(key, value).toInt(), high);
}

// Works as readInt does: a MinLogValue of 0 becomes 1e-100, which keeps it above zero.
double readReal(QSettings &ini, const QString &key, double value, double low, double high)
{
    if (!ini.contains(key))
        return value;
    return qBound(low, ini.value(key, value).toDouble(), high);
}

bool readBool(QSettings &ini, const QString &key, bool value)
{
    return ini.contains(key) ? ini.value(key, value).toBool() : value;
}

int launchModeFromText(const QString &text)
{
    const QString mode = text.toLower();
    if (mode == QLatin1String("normal"))
        return NormalLaunch;
    if (mode == QLatin1String("advanced"))
        return AdvancedLaunch;
    if (mode == QLatin1String("dev"))
        return DevLaunch;
    // An unknown or misspelt mode falls back to normal, the mode in which the terminal and the
    // auxiliary command are most restricted.
    return NormalLaunch;
}

QByteArray checkedAuxCmd(const QByteArray &cmd, const AuxCmdCheck &isUsableAuxCmd)
{
    if (launchMode == NormalLaunch) {
        qWarning() << "AuxCmd" << cmd << "is not applicable in normal launch mode";
        return QByteArray();
    }
    // An empty command means none is wanted, so it passes without a warning.
    if (cmd.isEmpty())
        return cmd;
    // Without a check function no command can be confirmed, so it is rejected like an unsupported
    // one.
    if (!isUsableAuxCmd || !isUsableAuxCmd(cmd)) {
        qWarning() << cmd << "is not supported as an AuxCmd.";
        return QByteArray();
    }
    return cmd;
}

} // namespace

QString advancedIniPath()
{
    return appDataDir() + QLatin1Char('/') + kFileName;
}

void ensureAdvancedIni()
{
    ensureAdvancedIni(QFileInfo(SuiteFiles::dataFile(kFileName)).absolutePath());
}

void ensureAdvancedIni(const QString &sourceFolder)
{
    const QString target = advancedIniPath();
    // An existing file is left alone, so the user's edits survive.
    if (QFileInfo::exists(target))
        return;
    // QFile::copy does not create folders, so the target folder has to exist first. A failed copy
    // is only logged.
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString source = sourceFolder + QLatin1Char('/') + kFileName;
    if (!QFile::copy(source, target))
        qWarning() << QStringLiteral("Failed to copy %1 to %2").arg(source, target);
}

void loadAdvancedIni(const AuxCmdCheck &isUsableAuxCmd)
{
    const QString path = advancedIniPath();
    qInfo() << "Reading" << path;
    QSettings ini(path, QSettings::IniFormat);

    searchConnectionTimeout = readInt(ini, QStringLiteral("Ethernet/SearchConnectionTimeout"),
                                      searchConnectionTimeout, 1000, 60000);
    ethernetCommTimeout = readInt(ini, QStringLiteral("Ethernet/EthernetCommTimeout"),
                                  ethernetCommTimeout, 10000, 180000);
    serialCommTimeout
        = readInt(ini, QStringLiteral("Serial/SerialCommTimeout"), serialCommTimeout, 10000, 60000);
    minLogValue = readReal(ini, QStringLiteral("Data/MinLogValue"), minLogValue, 1e-100, 1e-5);
    const QString cemKey = QStringLiteral("Tuning/CEMTuningMinIonCurrent");
    // Taken as it stands, without the range applied to the timeouts.
    if (ini.contains(cemKey))
        cemTuningMinIonCurrent = ini.value(cemKey, cemTuningMinIonCurrent).toDouble();
    detectorWarningOnRun
        = readBool(ini, QStringLiteral("Notification/DetectorWarningOnRun"), detectorWarningOnRun);
    tpQueryWarningOnRun
        = readBool(ini, QStringLiteral("Notification/TPQueryWarningOnRun"), tpQueryWarningOnRun);
    const QString levelKey = QStringLiteral("Log/LogLevel");
    if (ini.contains(levelKey)) {
        const int level = ini.value(levelKey, logLevel).toInt();
        // Values below 1, and text that is no number, select level 3; there is no upper limit.
        logLevel = level < 1 ? 3 : level;
    }
    const QString modeKey = QStringLiteral("Launch/Mode");
    if (ini.contains(modeKey))
        launchMode = launchModeFromText(ini.value(modeKey).toString());
    // Derived on every load, even without a mode key, so that it agrees with launchMode.
    devMode = launchMode == DevLaunch;

    const QString auxKey = QStringLiteral("Data/AuxCmd");
    // A rejected command comes back empty and so clears any earlier one.
    if (ini.contains(auxKey))
        auxCmd = checkedAuxCmd(ini.value(auxKey).toByteArray(), isUsableAuxCmd);
    auxCmdText = QString::fromUtf8(auxCmd);

    qInfo() << "Config INI:"
            << "searchConnectionTimeout =" << searchConnectionTimeout
            << ", ethernetCommTimeout =" << ethernetCommTimeout
            << ", serialCommTimeout =" << serialCommTimeout << ", minLogValue =" << minLogValue
            << ", cemTuningMinIonCurrent =" << cemTuningMinIonCurrent
            << ", detectorWarningOnRun =" << detectorWarningOnRun
            << ", tpQueryWarningOnRun =" << tpQueryWarningOnRun << ", launchMode =" << launchMode
            << ", logLevel =" << logLevel << ", auxCmd =" << auxCmd << ".";
}
