/*
 * Writes the text log of the measurements, one line per stored sample, and picks the name for the
 * binary file. The work hangs on the data manager's measAvail: the slot checks whether the current
 * log is still the one it left, starts a new file with a header if no name is set, and then
 * appends the newest line. An empty name is the shared sign that a new file is due, so connecting,
 * disconnecting and a pressure unit change just clear the names. Each write passes through
 * noteTextWrite, which remembers the file's state or puts a failed log to rest.
 */
#include "HyvFileManager.h"

#include "HyvDataManager.h"
#include "HyvMeasIds.h"

#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"
#include "scan/ViewFileManager.h"
#include "scanplots/AbstractPvsTPlot.h"
#include "scanplots/ScanPlotTables.h"

#include <QDir>

namespace {
const QString timeStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
} // namespace

HyvFileManager::HyvFileManager(StatusManager *, HyvDataManager *dataManager, HyvPlotDock *,
                               QObject *parent)
    : QObject(parent)
    , m_dataManager(dataManager)
{
    // Without a data manager nothing is connected, so the sample slot, which uses the manager
    // unchecked, is not triggered from here.
    if (!m_dataManager)
        return;
    if (DeviceProxy *proxy = m_dataManager->deviceProxy()) {
        connect(proxy, &DeviceProxy::hyvConnected, this, &HyvFileManager::onHyvConnected);
        connect(proxy, &DeviceProxy::hyvDisconnected, this, &HyvFileManager::onHyvDisconnected);
    }
    connect(m_dataManager, &HyvDataManager::measAvail, this, &HyvFileManager::onHyvMeasAvail);
    connect(m_dataManager->measData(), &HyvMeasData::pressureUnitChanged, this,
            &HyvFileManager::onPressureUnitChanged);
}

// Forgets the names, the remembered file state and the failure together, so the next log starts
// with a clean record. Files on disk are not touched.
void HyvFileManager::clearNames()
{
    m_textFileName.clear();
    m_textFile = FileIdentity();
    m_binaryFileName.clear();
    m_textFailed = false;
}

void HyvFileManager::onHyvConnected()
{
    clearNames();
    Q_EMIT textDataFileNameChanged(QString());
    Q_EMIT binaryDataFileNameChanged(QString());
}

void HyvFileManager::onHyvDisconnected()
{
    onHyvConnected();
}

// The header names the unit of the pressure columns, so samples in another unit need a file of
// their own.
void HyvFileManager::onPressureUnitChanged(PressureUnit, PressureUnit)
{
    clearNames();
}

QString HyvFileManager::makeFileName(const QString &extension) const
{
    const DeviceProxy *proxy = m_dataManager->deviceProxy();
    const QString id = proxy ? proxy->hyvId() : QString();
    QString folder;
    if (const Preferences *prefs = m_dataManager->preferences()) {
        folder = prefs->hyvData.fileLocation;
        QDir().mkpath(folder);
    }
    // An ID that gives no serial number still gets its log, named without one.
    QString model, serial, version;
    // Without a serial number the name simply has nothing after "SN", as in "HYV-SN-<time
    // stamp>.txt".
    if (!parseHyvId(id, model, serial, version)) {
        qWarning().noquote() << QStringLiteral("The HYV ID \"%1\" gives no serial number; the "
                                               "HYV log is named without one.")
                                    .arg(id);
        serial.clear();
    }
    // All four parts go in by one arg call, so a percent sign in the folder is not taken for a
    // place marker. Folder "/data", serial "123" and "txt" give "/data/HYV-SN123-<time
    // stamp>.txt"; an empty extension leaves the final dot for the caller to build on.
    return QStringLiteral("%1/HYV-SN%2-%3.%4")
        .arg(folder, serial,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")),
             extension);
}

void HyvFileManager::onHyvMeasAvail()
{
    const Preferences *prefs = m_dataManager->preferences();
    if (!prefs)
        return;
    const Pref::HyvData &data = prefs->hyvData;
    QString stem;
    if (data.textDataAutoSave) {
        // A log gone or replaced is not appended to: its lines would stand
        // without their header, or in another file.
        const QString lost = m_textFailed ? QString() : lostTextLog();
        // Kept for the warning below, since the name is cleared here and then replaced by the new
        // one.
        const QString lostName = m_textFileName;
        if (!lost.isEmpty())
            m_textFileName.clear();
        // One stem serves both files only when both need a name. Two calls of makeFileName could
        // differ in their milliseconds, and the pair would no longer match. If the binary file
        // already has its name, a restarted text log gets a stem of its own.
        if (data.binaryDataAutoSave && m_textFileName.isEmpty() && m_binaryFileName.isEmpty())
            stem = makeFileName(QString());
        if (m_textFileName.isEmpty()) {
            const QString name = stem.isEmpty() ? makeFileName(QStringLiteral("txt"))
                                                : stem + QStringLiteral("txt");
            if (!name.isEmpty()) {
                m_textFileName = name;
                Q_EMIT textDataFileNameChanged(name);
                QString error;
                // The error text is passed by reference, so noteTextWrite sees what the write put
                // there whatever the order in which the arguments are evaluated.
                noteTextWrite(ViewFileManager::writeLinesToFile(name, headerLines(), &error),
                              error);
            }
        }
        if (!lost.isEmpty())
            qWarning().noquote() << QStringLiteral("The HYV text log %1 %2; the log starts again "
                                                   "in %3 with its header.")
                                        .arg(QDir::toNativeSeparators(lostName), lost,
                                             QDir::toNativeSeparators(m_textFileName));
        // Checked again after the header: if that write failed, no data line is tried. A new log
        // therefore gets its header and its first sample in the same call.
        if (!m_textFileName.isEmpty() && !m_textFailed
            && m_dataManager->measData()->sampleCount() > 0) {
            QString error;
            noteTextWrite(
                ViewFileManager::appendLinesToFile(m_textFileName, {newestDataLine()}, &error),
                error);
        }
    } else {
        // Switching auto-save off ends the log, and switching it on again starts a new file rather
        // than continuing the old one. It also lifts the rest after a failure.
        m_textFileName.clear();
        m_textFile = FileIdentity();
        m_textFailed = false;
    }
    if (data.binaryDataAutoSave) {
        if (m_binaryFileName.isEmpty())
            m_binaryFileName = stem.isEmpty() ? makeFileName(QStringLiteral("hyvData"))
                                              : stem + QStringLiteral("hyvData");
    } else {
        m_binaryFileName.clear();
    }
}

// Compares the file now under the name with the state noted after the last write. Both identity
// and size must match: a log left at 4096 bytes and found at 4100 was changed by someone else.
// With no name or no noted state there is nothing to compare, and the log does not count as lost.
QString HyvFileManager::lostTextLog() const
{
    if (m_textFileName.isEmpty() || !m_textFile.exists())
        return QString();
    const FileIdentity now = FileIdentity::ofPath(m_textFileName);
    if (!now.exists())
        return QStringLiteral("is gone");
    if (now.isOtherThan(m_textFile) || now.size() != m_textFile.size())
        return QStringLiteral("was replaced or changed outside the program and is left as it is");
    return QString();
}

// Must run after each write, with m_textFileName already set. Otherwise the growth from the
// program's own line would look like an outside change at the next sample, and a new log would
// start.
void HyvFileManager::noteTextWrite(bool written, const QString &reason)
{
    // The log as written, to tell it from a file put in its place later.
    m_textFile = written ? FileIdentity::ofPath(m_textFileName) : FileIdentity();
    // The first failure of a log is told; the log then rests until a new
    // one starts.
    if (written || m_textFailed)
        return;
    m_textFailed = true;
    ScanPlotFiles::reportFailedAutoSave(Prompts::window(), m_textFileName, reason);
}

QStringList HyvFileManager::headerLines() const
{
    const HyvMeasData *history = m_dataManager->measData();
    const DeviceProxy *proxy = m_dataManager->deviceProxy();
    const QDateTime &connected = m_dataManager->connectionTime();
    QStringList lines = textFileHeader();
    lines << tr("HYV ID, %1").arg(proxy ? proxy->hyvId() : QString());
    lines << tr("Connected at, %1")
                 .arg(connected.isValid() ? connected.toLocalTime().toString(timeStampFormat)
                                          : tr("N/A"));
    lines << QString() << QString();
    const QString title = tr("HYV Measurements");
    // The underline follows the length of the translated title: "HYV Measurements" gets 16 dashes.
    lines << title << QString(title.size(), QLatin1Char('-')) << QString();
    QStringList cells {TrendText::field(tr("Local Time"))};
    // Columns cover all known ids, not just those of the connected family, and must keep the order
    // used in newestDataLine, or values would stand under the wrong heading.
    for (int id : hyvAllMeasIds) {
        QString unit;
        if (hyvPressureMeasIds.contains(id))
            unit = history->pressureUnitText();
        else if (hyvTemperatureMeasIds.contains(id))
            unit = QStringLiteral("C");
        else if (id == 2200)
            unit = hyvSpeedUnitText;
        else
            unit = hyvCurrentUnitText;
        cells << TrendText::field(QStringLiteral("%1 (%2)").arg(hyvMeasNames.value(id), unit));
    }
    lines << TrendText::line(cells);
    return lines;
}

QString HyvFileManager::newestDataLine() const
{
    const HyvMeasData *history = m_dataManager->measData();
    // The index -1 means the newest entry. The time is in seconds since the start time, so 12.345
    // adds 12345 ms to it; without a valid start time the bare seconds are written.
    const double t = history->timeAt(-1);
    const QString time = history->startTime().isValid() ? history->startTime()
                                                              .toLocalTime()
                                                              .addMSecs(qRound64(t * 1000.0))
                                                              .toString(timeStampFormat)
                                                        : QString::number(t, 'f', 3);
    QStringList cells {TrendText::field(time)};
    for (int id : hyvAllMeasIds) {
        // An id the family does not measure has no value: its cell stays empty.
        const double value = history->valueAt(id, -1);
        // Five significant digits: 0.00123456 is written as 0.0012346.
        cells << TrendText::field(isHyvMissingValue(value) ? QString()
                                                           : QString::number(value, 'g', 5));
    }
    return TrendText::line(cells);
}
