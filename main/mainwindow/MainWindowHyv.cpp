// The HYV menu's commands: confirmed state changes of the analyzer, its
// set-up dialogs, the status refresh and the automatic valves.
#include "MainWindow.h"

#include "ToolDialogs.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "hyv/HyvMnemonics.h"
#include "hyv/HyvParams.h"
#include "scan/DeviceProxy.h"

#include <QDebug>
#include <QMessageBox>

namespace {

// The mode values are compared with what the device reports and are not sent to it: 8 selects the
// wake wording in startHyv, 12 makes toggleHyvSystemBake offer to turn the bake off.
constexpr int kModeIdle = 8;
constexpr int kModeSystemBake = 12;
// The heater values serve both ways, as the state read and as the state requested. A reading other
// than 0 or 2, such as 1, is refused by toggleHyvSampleHeaters.
constexpr int kHeatersOff = 0;
constexpr int kHeatersOn = 2;

} // namespace

// Gate for the commands that change the analyzer's state. The command runs inside this call, and
// only after the user accepts; during a scan the user gets a refusal with a single button instead,
// and the command is dropped, not queued.
void MainWindow::confirmHyvCommand(const QString &title, const QString &question,
                                   const std::function<void()> &command)
{
    Prompts::Choice box;
    box.title = title;
    if (m_deviceProxy->isRgaConnected() && isRunInProgress()) {
        box.text = tr("RGA scan is in progress. Please stop the scan and try again.");
        box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok}};
        box.objectName = QStringLiteral("HyvCommandRefusal");
        Prompts::choose(this, box);
        return;
    }
    box.text = question;
    box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    box.objectName = QStringLiteral("HyvCommandQuestion");
    // The result is compared with 0, the position of Ok in box.buttons, so Ok has to stay first in
    // that list.
    if (Prompts::choose(this, box) == 0)
        command();
}

void MainWindow::startHyv()
{
    // The mode only picks the wording; waking and starting both end in hyvAutoStart.
    const bool idle = m_deviceProxy->hyvSystemMode() == kModeIdle;
    confirmHyvCommand(idle ? tr("HYV - Wake") : tr("HYV - Start"),
                      idle ? tr("Do you want to wake up the system?")
                           : tr("Do you want to start up the system?"),
                      [this] { m_deviceProxy->hyvAutoStart(); });
}

void MainWindow::stopHyv()
{
    confirmHyvCommand(
        tr("HYV - Shutdown"),
        tr("Shutdown will turn off RGA and other components. Do you want to continue?"),
        [this] { m_deviceProxy->hyvAutoStop(); });
}

void MainWindow::turnHyvIdle()
{
    confirmHyvCommand(
        tr("HYV - Sleep Mode"),
        tr("Sleep mode will turn off RGA and put HYV to idle state. Do you want to continue?"),
        [this] { m_deviceProxy->hyvAutoSleep(); });
}

void MainWindow::toggleHyvSystemBake()
{
    const HyvParams *params = m_deviceProxy->hyvParams();
    // Without parameters the present mode is unknown, so neither a question nor a command follows.
    if (!params)
        return;
    // Read once and captured by value, so the command matches the question the user answered even
    // if the mode changes while the box is open. Mode 12 leads to a request of 0, any other mode
    // to a request of 1.
    const bool baking = params->systemMode() == kModeSystemBake;
    confirmHyvCommand(
        tr("HYV - System Bake"),
        baking ? tr("Do you want to turn off system bake?")
               : tr("RGA is turned off in the baking process. Do you want to turn on system bake?"),
        [this, baking] { m_deviceProxy->setSystemBakeMode(baking ? 0 : 1); });
}

void MainWindow::toggleHyvSampleHeaters()
{
    const HyvParams *params = m_deviceProxy->hyvParams();
    if (!params)
        return;
    const int state = params->heaterState();
    // A toggle needs a definite state to reverse. Anything else ends here with a log line, before
    // the user is asked.
    if (state != kHeatersOff && state != kHeatersOn) {
        qWarning() << "Sample heaters are not ready.";
        return;
    }
    // State 2 asks about turning off and sends 0; state 0 asks about turning on and sends 2.
    const bool on = state == kHeatersOn;
    confirmHyvCommand(tr("HYV - Sample Heaters"),
                      on ? tr("Do you want to turn off sample heaters?")
                         : tr("Do you want to turn on sample heaters?"),
                      [this, on] { m_deviceProxy->setHeaterState(on ? kHeatersOff : kHeatersOn); });
}

void MainWindow::openHyvBakeSettings()
{
    m_toolDialogs->hyvBakeSettings(m_deviceProxy, this);
}

void MainWindow::openHyvHeaterSettings()
{
    m_toolDialogs->hyvHeaterSettings(m_deviceProxy, this);
}

void MainWindow::refreshHyvStatus()
{
    m_deviceProxy->reqHyvStatus();
}

// Sent at once without a question or a scan check, unlike the commands that go through
// confirmHyvCommand; the same holds for enableAutoSampleValve.
void MainWindow::enableAutoVentValve(bool enabled)
{
    m_deviceProxy->sendHyvSetCmd(HyvCmd::zpav, enabled ? 1 : 0);
}

void MainWindow::enableAutoSampleValve(bool enabled)
{
    m_deviceProxy->sendHyvSetCmd(HyvCmd::zpas, enabled ? 1 : 0);
}

void MainWindow::openHyvEthernetSetup()
{
    // The dialog opens only when a HYV is connected and the port is a serial one; otherwise the
    // request is ignored without a message.
    if (!m_deviceProxy->isHyvConnected() || m_deviceProxy->portType() != Device::SerialPortType)
        return;
    m_toolDialogs->hyvIpSetup(m_deviceProxy, this);
}
