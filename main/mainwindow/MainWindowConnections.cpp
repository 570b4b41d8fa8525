// The main window's connect and disconnect commands.
#include "MainWindow.h"

#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionUi.h"
#include "core/ConnectionTarget.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>

namespace {

// Runs a switch-off that reports its end through a callback and returns once
// it has ended, the event loop running meanwhile.
void switchOffAndWait(const std::function<void(std::function<void()>)> &switchOff)
{
    // The flag is shared and the loop is watched through a QPointer, so a callback that fires
    // again after this function has returned touches no dead stack variable.
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    switchOff([done, guard] {
        *done = true;
        if (guard)
            guard->quit();
    });
    // A switch-off that ends at once calls back before the loop runs, and quit() has no effect on
    // a loop not yet started. Without this test exec() would then wait for a callback that has
    // already come.
    if (!*done)
        loop.exec();
}

} // namespace

void MainWindow::openConnections()
{
    QPointer<ConnectDialog> dialog
        = new ConnectDialog(m_deviceProxy, m_connectionManager, m_registryManager, this);
    connect(dialog, &ConnectDialog::fileSaveRequested, this, [this](bool &continued) {
        saveFileOnRequest(continued);
        // The connection asked for lets the last run go unasked: its
        // temporary file, and the cycles no file took.
        if (continued && holdsUnsavedData())
            m_dataFiles->letRunGo();
    });
    connect(dialog, &ConnectDialog::controlHwOnDisconnectRequested, this, &MainWindow::controlHwOnDisconnect);
    connect(dialog, &ConnectDialog::startEcholabRequested, this, &MainWindow::startEcholab);
    connect(dialog, &ConnectDialog::stopEcholabRequested, this, &MainWindow::stopEcholab);
    Prompts::execDialog(dialog);
    delete dialog;
    // A connection made has taken that answer; one that failed, or never
    // came, leaves a later connection to ask again.
    m_dataFiles->withdrawRunLetGo();
}

// The order is fixed: end the run, switch the hardware off, then disconnect, because the
// switch-off commands need a link that is still up. Declining the question about a run leaves
// everything as it was.
void MainWindow::disconnectDevice()
{
    if (isRunInProgress()) {
        if (!ConnectionUi::confirmDisconnectDuringRun(this))
            return;
        m_configurationManager->stop();
    }
    controlHwOnDisconnect();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_connectionManager->disconnectDevice();
    QApplication::restoreOverrideCursor();
}

// Treats CEM and filament alike: one that is on is switched off without a question if its shutdown
// preference is set, is asked about if only its reminder is set, and is left on if neither is.
void MainWindow::controlHwOnDisconnect()
{
    if (!m_deviceProxy || !m_deviceProxy->isRgaConnected())
        return;
    // A missing record does not end the method; only a record with the loopback address does.
    const ConnectionTarget *record = m_connectionManager->connectionByKindAndId(SW::CommDevice_RGA, Connected);
    // The local simulator is never asked.
    if (record && record->target == QStringLiteral("127.0.0.1"))
        return;

    // A reference, so the remembered answer below goes straight into the preferences that
    // saveMaintenance() stores.
    Pref::DisconnectHwControl &choice = m_preferences->disconnectHwControl;
    DeviceProxy *proxy = m_deviceProxy;
    const auto cemOff = [proxy] {
        switchOffAndWait([proxy](std::function<void()> done) { proxy->turnOffCemAndWait(std::move(done)); });
    };
    const auto filamentOff = [proxy] {
        switchOffAndWait(
            [proxy](std::function<void()> done) { proxy->turnOffFilamentAndWait(std::move(done)); });
    };
    bool askCem = false;
    bool askFilament = false;
    if (proxy->isCemOn()) {
        if (choice.shutdownCem) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            cemOff();
            QApplication::restoreOverrideCursor();
        } else {
            askCem = choice.remindCemShutdown;
        }
    }
    // Emission below the active minimum counts as filament off, so it leads neither to a
    // switch-off nor to a question.
    if (proxy->electronEmissionCurrent() >= proxy->activeMinEmissionCurrent()) {
        if (choice.shutdownFilament) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            filamentOff();
            QApplication::restoreOverrideCursor();
        } else {
            askFilament = choice.remindFilamentShutdown;
        }
    }
    if (!askCem && !askFilament)
        return;

    QString title;
    QString text;
    if (askFilament && askCem) {
        title = tr("Turn off Filament and CEM?");
        text = tr("Do you want to turn off RGA filament and CEM?");
    } else if (askFilament) {
        title = tr("Turn off Filament?");
        text = tr("Do you want to turn off RGA filament?");
    } else {
        title = tr("Turn off CEM?");
        text = tr("Do you want to turn off CEM?");
    }
    Prompts::Choice box;
    box.icon = QMessageBox::Question;
    box.title = title;
    box.text = text;
    box.buttons = {{QString(), QMessageBox::YesRole, QMessageBox::Yes},
                   {QString(), QMessageBox::NoRole, QMessageBox::No}};
    box.checkBoxText = tr("Remember my choice and skip this prompt.");
    const int answer = Prompts::choose(boxParent(), box);
    const bool yes = answer == 0;
    if (yes) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (askCem)
            cemOff();
        if (askFilament)
            filamentOff();
        QApplication::restoreOverrideCursor();
    }
    // The answer is kept for both parts, whichever were asked about, and both reminders end. With
    // Yes the next disconnect switches off whatever is on; with No it leaves both on without a
    // word. A negative result is no answer, so nothing is stored for it.
    if (answer >= 0 && box.checked) {
        choice.remindCemShutdown = false;
        choice.remindFilamentShutdown = false;
        choice.shutdownCem = yes;
        choice.shutdownFilament = yes;
        m_preferences->saveMaintenance();
    }
}
