// The main window's handling of instrument and connection errors and of the
// RGA's status reports: each reported bit is a notice, warning, error or
// critical error; the most serious one decides the box, the log line and
// whether the run stops. The user may silence a code's box for the
// program's run; its log lines go on.
#include "MainWindow.h"

#include "PlainMessageBox.h"
#include "core/LinkCodes.h"
#include "core/TextLength.h"
#include "foundation/Alert.h"
#include "foundation/ColorFontButtons.h"
#include "foundation/EnumTexts.h"
#include "instrument/StatusEnums.h"
#include "instrument/StatusTexts.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"

#include <QCheckBox>
#include <QDebug>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>

#include <algorithm>

namespace {

// Ordered from mild to grave, because classify() picks the worst with std::max; a new value has to
// go in at its rank.
enum class Severity { Notice, Warning, Error, Critical };

// The longest connection or command a box names in full, in characters.
constexpr qsizetype kShownNameLength = 80;

constexpr uint bitCode(uint status, uint bit)
{
    // The status goes into the upper 16 bits and the bit into the lower 16, the same layout as the
    // reported codes. Status 2 with bit 0x10 gives 0x20010, or 131088.
    return (status << 16) + bit;
}

namespace V00 = FW::RgaV00;
namespace Z20 = FW::RgaZ20;

// The classes of the reported bits that are not errors.
struct StatusClasses
{
    // A bit found in none of the three lists counts as an error, so a bit that is new or unknown
    // is shown and not overlooked.
    QList<uint> notices;
    QList<uint> warnings;
    QList<uint> criticals;
};

const StatusClasses &v00Classes()
{
    // Built on the first call and then reused. The list of criticals is empty, so a V00 bit can be
    // an error at worst.
    static const StatusClasses classes {{bitCode(V00::RS232_ERR, V00::Bad_Command_Received),
                                         bitCode(V00::RS232_ERR, V00::Parameter_Conflict),
                                         bitCode(V00::CEM_ERR, V00::EM7_No_Electron_Multiplier)},
                                        {bitCode(V00::FIL_ERR, V00::FL0_Single_Filament_Operation)},
                                        {}};
    return classes;
}

const StatusClasses &z20Classes()
{
    static const StatusClasses classes {
        {bitCode(Z20::CEM, Z20::No_CEM_Detected), bitCode(Z20::Electronics, Z20::Power_On_Reset)},
        {bitCode(Z20::Filament, Z20::Single_Filament_Detected)},
        {bitCode(Z20::Auxiliary_IO, Z20::HV_Disabled),
         bitCode(Z20::Detector, Z20::Detector_Latchup),
         bitCode(Z20::Electronics, Z20::Watchdog_Reset),
         bitCode(Z20::Electronics, Z20::Unexpected_Instrument_Reset)}};
    return classes;
}

// The most serious class among the set bits of one status code.
Severity classify(uint status, uint bits, const StatusClasses &classes)
{
    // The mildest class to start from; it would also be the result for no set bits, which the
    // callers sort out themselves.
    Severity worst = Severity::Notice;
    // Walks the 16 bits from 1 to 0x8000. For bits 0x0005 it looks at 0x1 and 0x4; if one is a
    // warning and the other is unlisted, the result is Error.
    for (uint bit = 1; bit != 0 && bit <= 0x8000; bit <<= 1) {
        if (!(bits & bit))
            continue;
        const uint code = bitCode(status, bit);
        Severity severity = Severity::Error;
        if (classes.criticals.contains(code))
            severity = Severity::Critical;
        else if (classes.warnings.contains(code))
            severity = Severity::Warning;
        else if (classes.notices.contains(code))
            severity = Severity::Notice;
        worst = std::max(worst, severity);
    }
    return worst;
}

// One report of a status code, by the most serious class of its bits.
void report(MainWindow &window, Severity severity, const QString &text, uint code)
{
    // A critical error stops a run in any case, an error only if the user's setting says so, and a
    // warning does not. A notice goes to the log without a box.
    switch (severity) {
    case Severity::Critical:
        window.showRgaCriticalError(text, code);
        break;
    case Severity::Error:
        window.showRgaError(text, code, window.stopScanOnErrors());
        break;
    case Severity::Warning:
        window.showRgaWarning(text, code);
        break;
    case Severity::Notice:
        qInfo().noquote() << MainWindow::tr("RGA reports: %1.").arg(text);
        break;
    }
}

QString codeName(uint code)
{
    // The code in decimal serves as the name of its box, which is how hasMessageBox() finds one
    // that still exists.
    return QString::number(code);
}

QString notificationState(uint code)
{
    return MainWindow::suppressedNotificationCodes.contains(code) ? QStringLiteral("off")
                                                                  : QStringLiteral("on");
}

void openWithOptOut(QMessageBox *box)
{
    auto *check = new QCheckBox(MainWindow::tr("Do not show this message again."));
    check->setChecked(false);
    box->setCheckBox(check);
    // Tied to accepted(), so a box dismissed in another way does not silence its code. The box is
    // also the context, and the connection ends with it.
    QObject::connect(box, &QMessageBox::accepted, box,
                     [box] { MainWindow::rememberSuppressedCode(box); });
    Alert::showModeless(box);
}

} // namespace

bool MainWindow::hasMessageBox(uint code) const
{
    // Searches the window's children, so a box counts as long as it exists. This keeps an error
    // that is reported over and over from piling up boxes.
    return findChild<QMessageBox *>(codeName(code)) != nullptr;
}

void MainWindow::onDeviceError(MsgCode code, QString info)
{
    const bool rga = m_deviceProxy->isRgaConnected();
    if (!rga && !m_deviceProxy->isHyvConnected())
        return;
    // With only the Hyv connected, an error leaves the run alone.
    const auto stopRunWithRga = [this, rga] {
        if (rga && isRunInProgress())
            m_configurationManager->stop();
    };
    switch (code) {
    case LinkError::TriggerTimeout: {
        const QString text = errorText(code, QStringLiteral("instrument"));
        stopRunWithRga();
        qWarning().noquote() << text;
        Alert::warning(this, tr("Hardware Trigger Timeout"), text);
        break;
    }
    case LinkError::TriggerError:
        stopRunWithRga();
        qCritical().noquote() << info;
        Alert::showModeless(
            plainMessageBox(QMessageBox::Critical, this, tr("Error"), info, QString()));
        break;
    case LinkError::IdMismatch:
        onRgaIdMismatched(info);
        break;
    case LinkError::V00Status:
        notifyV00Status(info);
        break;
    case LinkError::Z20Status:
        notifyZ20Status(info);
        break;
    // With a text this falls through to the time-out handling, but it is not treated as a silent
    // link: timeOut stays false, and the box shows the plain error text.
    case LinkError::RetriesSpent:
        // Bytes that nobody asked for (no info) are only logged; a query or
        // scan given up is the user's to know, like a time-out.
        if (info.isEmpty())
            break;
        [[fallthrough]];
    case LinkError::BusyTimeout:
    case LinkError::IdleTimeout: {
        QString text = errorText(code, info.isEmpty() ? QStringLiteral("instrument") : info);
        // Read before the run is stopped, because the text below must still know that there was
        // one.
        const bool running = rga && isRunInProgress();
        stopRunWithRga();
        // A link that stopped answering is told once, named with what it
        // left unanswered (a line the user typed may be long).
        const LinkSilence &silence = m_deviceProxy->silence();
        const bool timeOut = code != LinkError::RetriesSpent && !silence.command.isEmpty();
        // A script line's box may have told it already.
        if (timeOut && (silence.number == m_toldSilence || silence.told)) {
            // The run was stopped above already, so a repeated report skips only the second box.
            // If silence 7 has been told, a further time-out with number 7 is just logged, while
            // number 8, not yet told, opens a box again.
            qInfo().noquote() << text << "The link's silence is told already.";
            break;
        }
        if (timeOut) {
            m_toldSilence = silence.number;
            // Both names go in with one arg() call, so a percent sign in a command is not taken
            // for a place marker.
            text += QStringLiteral("\n\n")
                + tr("The instrument on %1 stopped answering. The last command sent to it was "
                     "\"%2\".")
                      .arg(TextLength::shortened(silence.connection, kShownNameLength),
                           TextLength::shortened(QString::fromLatin1(silence.command),
                                                 kShownNameLength));
            if (running)
                text += QStringLiteral("\n\n") + tr("The run is stopped.");
        }
        qCritical().noquote() << text;
        Alert::showModeless(
            plainMessageBox(QMessageBox::Critical, this, tr("Error"), text, QString()));
        break;
    }
    default:
        // Connection errors reach the user through the connection manager.
        break;
    }
}

// A hardware-control step that stopped at a line is told as an RGA error
// is: the run ends when errors stop it, else the step waits at the line
// until the user stops the run.
void MainWindow::onScriptStalled(const QString &line, const QString &why)
{
    if (!m_deviceProxy->isRgaConnected() && !m_deviceProxy->isHyvConnected())
        return;
    QString text = tr("The hardware control step stopped at command \"%1\".\n\n%2").arg(line, why);
    // The ending tells which of two things happens to the run: stopped here, or left waiting at
    // the line. With no run in progress neither sentence is added.
    if (isRunInProgress()) {
        if (m_stopScanOnErrors) {
            m_configurationManager->stop();
            text += tr("\n\nThe run is stopped.");
        } else {
            text += tr("\n\nThe step waits there until the run is stopped.");
        }
    }
    Alert::showModeless(plainMessageBox(QMessageBox::Critical, this, tr("Error"), text, QString()));
}

void MainWindow::onConnectionError(QString msg)
{
    if (isRunInProgress())
        m_configurationManager->stop();
    updateWindowTitle();
    // An open connection dialog holds back the box, as does an empty message; by then the run has
    // been stopped and the title updated in either case.
    if (msg.isEmpty() || findTopLevelWidget("ConnectDialog"))
        return;
    Alert::showModeless(plainMessageBox(QMessageBox::Critical, this, tr("Error"), msg, QString()));
}

void MainWindow::notifyV00Status(const QString &info)
{
    // The number arrives as decimal text: "131088" splits into status 2 and bits 0x10. Text that
    // is no number converts to 0, has no bits set and is dropped below.
    const uint code = info.toUInt();
    const uint status = code >> 16;
    const uint bits = code & 0xFFFF;
    const QString keys
        = QString::fromLatin1(QMetaEnum::fromType<V00::StatusErrorByte>().valueToKeys(int(status)));
    const QString text
        = QStringLiteral("%1 - %2").arg(keys, v00ErrorByteText(int(status), int(bits)));
    if (bits == 0)
        return;
    report(*this, classify(status, bits, v00Classes()), text, code);
}

void MainWindow::notifyZ20Status(const QString &info)
{
    // Packed in the same way as the V00 code, but looked up in the Z20's own register names and
    // classes.
    const uint code = info.toUInt();
    const uint status = code >> 16;
    const uint bits = code & 0xFFFF;
    const QString keys
        = QString::fromLatin1(QMetaEnum::fromType<Z20::GlobalStatus>().valueToKeys(int(status)));
    const QString text = QStringLiteral("%1 - %2 (Register %3 - Bit %4)")
                             .arg(keys, z20RegisterText(int(status), int(bits)),
                                  setBitsText(status), setBitsText(bits));
    if (bits == 0)
        return;
    report(*this, classify(status, bits, z20Classes()), text, code);
}

// Logs first, then stops the run, and only then looks at the box. Silencing a code therefore hides
// its box but changes neither its log line nor its effect on the run.
void MainWindow::showRgaError(const QString &text, uint code, bool stop)
{
    QString message = tr("RGA reports: %1.").arg(text);
    QString hints;
    // The hints go to the log only; the advice for the box is chosen further down.
    appendErrorHints(code, hints);
    qCritical().noquote() << message << tr("Notification is %1.").arg(notificationState(code))
                          << hints;
    if (stop && isRunInProgress())
        m_configurationManager->stop();
    if (suppressedNotificationCodes.contains(code) || hasMessageBox(code))
        return;
    const uint status = code >> 16;
    const uint bits = code & 0xFFFF;
    // Status and bits are tested as masks, so a report with several bits set takes the first
    // branch that matches. For this overpressure report outside a filament switch no advice is
    // added and the ordinary box opens.
    if ((status & Z20::Overpressure) && (bits & Z20::Pirani_Test_Fail)) {
        if (m_filamentToggling) {
            askFilamentOverpressureBypass(message, code);
            return;
        }
    } else if ((status & Z20::Filament) && (bits & (0x8 | 0x10 | 0x4))) {
        message += tr("\n\nThis error can occur when toggling filament on/off. Wait a minute and "
                      "try again. See the "
                      "hardware manual for full description of the error.");
    } else if ((status & Z20::Ionizer) && (bits & Z20::Repeller_Overcurrent)) {
        message
            += tr("\n\nThe typical reason for this error is that the repeller cage has shorted by "
                  "contacting the "
                  "metal of the vacuum chamber. Make sure the resistance between the repeller and "
                  "the chamber is "
                  "larger than 1 MOhm. See the hardware manual for full description of the error.");
    } else {
        message += tr("\n\nPlease see the hardware manual for full description of the error.");
    }
    openWithOptOut(
        plainMessageBox(QMessageBox::Critical, this, tr("RGA Error"), message, codeName(code)));
}

void MainWindow::showRgaCriticalError(const QString &text, uint code)
{
    // Stops the run whatever the setting for errors says. Suppressed codes are not consulted
    // either, and the box has no opt-out; only an existing box for the same code holds back a
    // second.
    if (isRunInProgress())
        m_configurationManager->stop();
    QString message = tr("RGA reports: %1.").arg(text);
    QString hints;
    appendErrorHints(code, hints);
    qCritical().noquote() << message << hints;
    message
        += tr("\n\nPlease refer to the hardware manual and app logs for additional error details.");
    if (!hasMessageBox(code))
        Alert::showModeless(
            plainMessageBox(QMessageBox::Critical, this, tr("RGA Error"), message, codeName(code)));
}

void MainWindow::showRgaWarning(const QString &text, uint code)
{
    QString message = tr("RGA reports: %1.").arg(text);
    qWarning().noquote() << message << tr("Notification is %1.").arg(notificationState(code));
    message += tr("\n\nPlease refer to the hardware manual and app logs for additional details.");
    // The run goes on. The box needs both tests: one for a code the user has silenced, the other
    // for one whose box is still there.
    if (!suppressedNotificationCodes.contains(code) && !hasMessageBox(code))
        openWithOptOut(plainMessageBox(QMessageBox::Warning, this, tr("RGA Warning"), message,
                                       codeName(code)));
}

void MainWindow::askFilamentOverpressureBypass(const QString &message, uint code)
{
    QMessageBox *box = plainMessageBox(QMessageBox::Warning, this, tr("Turning On Filament"),
                                       message + QStringLiteral("\n\n")
                                           + tr("While enabling filament emission, the system "
                                                "performed a safety test to detect overpressure "
                                                "conditions. This test has detected a potential "
                                                "issue with pressure near the RGA filament.\n"
                                                "Please verify that your pressure conditions are "
                                                "within the operational limits of the RGA. If you "
                                                "are certain that the pressure is within limits, "
                                                "you may bypass this test and continue enabling "
                                                "filament emission. \n\nDo you want to continue?"),
                                       codeName(code));
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter does not switch the test off.
    box->setDefaultButton(QMessageBox::Cancel);
    QAbstractButton *proceed = box->button(QMessageBox::Ok);
    proceed->setText(tr("Continue Anyway"));
    box->button(QMessageBox::Cancel)->setText(tr("Cancel"));
    DeviceProxy *proxy = m_deviceProxy;
    // The answer is recognised by the button itself, as its text has been changed and may be
    // translated.
    connect(box, &QMessageBox::buttonClicked, this, [proxy, proceed](QAbstractButton *clicked) {
        if (clicked != proceed)
            return;
        // The interlock goes off before the filament is turned on; in the other order the new
        // attempt could meet the same test again.
        proxy->setPiraniInterlockEnabled(false);
        proxy->setFilamentOn(true);
    });
    // open() returns at once, so the answer arrives in the handler above after this method has
    // ended; hence the captures by value.
    box->open();
}
