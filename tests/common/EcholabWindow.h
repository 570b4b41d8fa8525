#pragma once

#include "common/EndToEndFixture.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "mainwindow/MainWindow.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The fixture's main window of an end-to-end test on the simulator program
// (port 818): made as the program makes it, shown at the size, connected
// through the simulator's own connection and idle, with the run's questions
// answered, short waits and no automatic save. The test's initTestCase
// starts the simulator first (it may skip); callers check
// QTest::currentTestFailed() afterwards.
inline void openEcholabWindow(EndToEndFixture &endToEnd, QSize size)
{
    QVERIFY(endToEnd.openWindow(size));
    MainWindow *window = endToEnd.window();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isStartingUp(), 10000);
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
    window->configurationManager()->setTimeScale(0.01);
    window->preferences()->rgaData.autoSave.enabled = false;
    Prompts::setChoiceBox(
        [](QWidget *, Prompts::Choice &) { return int(FileManager::UnsavedAnswer::Continue); });
    ConnectionManager *connections = window->connectionManager();
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    DeviceProxy *proxy = window->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaParams() && proxy->pendingRgaCommandCount() == 0
                                 && !window->progressDialog()->isRunning(),
                             30000);
}
