#pragma once

#include "common/DialogAnswerer.h"
#include "common/MainWindowMaker.h"
#include "common/SimulatorProcess.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "mainwindow/MainWindow.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunHooks.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The main window of an end-to-end test on the simulator program (port
// 818): made as the program makes it, shown at the size, connected through
// the simulator's own connection and idle, with the run's questions
// answered, short waits and no automatic save. The test's initTestCase
// starts the simulator first (it may skip); callers check
// QTest::currentTestFailed() afterwards.
inline void openEcholabWindow(std::unique_ptr<MainWindow> &window,
                              std::unique_ptr<DialogAnswerer> &startUpDialogCloser, QSize size)
{
    startUpDialogCloser = closeStartUpConnectDialog();
    window = makeMainWindow();
    window->resize(size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isStartingUp(), 10000);
    RunHooks::setQuestionFunction([](QWidget *, RunHooks::Question &) { return true; });
    window->configurationManager()->setTimeScale(0.01);
    window->preferences()->rgaData.autoSave.enabled = false;
    FileHooks::setUnsavedQuestion([](QWidget *) { return FileHooks::UnsavedAnswer::Continue; });
    ConnectionManager *connections = window->connectionManager();
    QSignalSpy connected(connections, &ConnectionManager::rgaConnected);
    QVERIFY(connections->connectTarget(connections->addSimulatorConnection()));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    DeviceProxy *proxy = window->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->rgaParams() && proxy->pendingRgaCommandCount() == 0
                                 && !window->progressDialog()->isRunning(),
                             30000);
}
