#pragma once

#include "common/DialogAnswerer.h"
#include "common/MainWindowMaker.h"
#include "common/SimulatorProcess.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QTest>

#include <memory>

// What an end-to-end test sets up before it drives the program: a simulator
// program on the instrument port, and the main window made as the program
// makes it, shown at a size, with the connect dialog that the window opens
// by itself at start-up closed. Torn down in reverse order when it goes out
// of scope: window, dialog closer, simulator.
class EndToEndFixture
{
public:
    EndToEndFixture() = default;
    ~EndToEndFixture()
    {
        closeWindow();
        stopSimulator();
    }
    EndToEndFixture(const EndToEndFixture &) = delete;
    EndToEndFixture &operator=(const EndToEndFixture &) = delete;

    // Use START_SIMULATOR_OR_SKIP, which skips the test when the port is not
    // to be had.
    SimulatorProcess &startSimulator(const QString &program, const QStringList &arguments = {})
    {
        m_simulator = std::make_unique<SimulatorProcess>(program, arguments);
        return *m_simulator;
    }
    SimulatorProcess *simulator() const { return m_simulator.get(); }
    void stopSimulator() { m_simulator.reset(); }

    // What the window does besides showing: filter the application's events
    // from before it shows, as the program sets it up; leave the connect
    // dialog that it opens by itself at start-up to the test instead of
    // closing it.
    enum WindowSetUp { Shown = 0, FiltersAppEvents = 1, LeavesConnectDialog = 2 };

    // Makes the window with these options after the program name and shows
    // it at the size (an invalid size keeps the window's own); true once it
    // is exposed (QVERIFY it).
    bool openWindow(QSize size = QSize(1280, 900), const QList<QByteArray> &options = {},
                    int setUp = Shown)
    {
        if (!(setUp & LeavesConnectDialog))
            m_startUpDialogCloser = closeStartUpConnectDialog();
        m_window = makeMainWindow(options);
        if (setUp & FiltersAppEvents)
            qApp->installEventFilter(m_window.get());
        if (size.isValid())
            m_window->resize(size);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    MainWindow *window() const { return m_window.get(); }
    void closeWindow()
    {
        m_window.reset();
        m_startUpDialogCloser.reset();
    }

private:
    std::unique_ptr<SimulatorProcess> m_simulator;
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
    std::unique_ptr<MainWindow> m_window;
};

// Starts the simulator program of the fixture with the command-line arguments
// that follow if any, or skips the test when the instrument port is not free
// here.
#define START_SIMULATOR_OR_SKIP(fixture, program, ...)                                             \
    SKIP_UNLESS_INSTRUMENT_PORT_FREE();                                                            \
    VERIFY_SIMULATOR_UP_OR_SKIP((fixture).startSimulator(program, QStringList {__VA_ARGS__}))
