#pragma once

// A main window for the command and notice tests: started without its
// start-up connect dialog and without its record of the local simulator,
// optionally logged in to a series Z20 simulator on a thread of its own
// (loopback, free port), with the run's questions answered and a short
// analog step ready to run.
#include "common/ChoiceAnswers.h"
#include "common/DialogAnswerer.h"
#include "common/HyvMode.h"
#include "common/ThreadedServer.h"
#include "connections/ConnectionManager.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/Prompts.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ToolDialogs.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "simulator/RgaSimulator.h"

#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

// Takes the window's record of the local simulator away, as the window does
// when it stops the simulator it started: the connect dialog, also the one
// that opens by itself at start-up, would probe that record on port 818,
// which belongs to the tests that hold its lock.
inline void dropLocalSimulatorRecord(MainWindow *window)
{
    window->connectionManager()->removeConnection(SW::CommDevice_RGA,
                                                  QStringLiteral("127.0.0.1"));
}

class ConnectedWindow
{
public:
    // The answer to every choice box a test leaves: go on without saving.
    static constexpr int kChoiceAnswer = int(FileManager::UnsavedAnswer::Continue);

    explicit ConnectedWindow(bool hyv = false)
    {
        QSettings().clear();
        setHyvMode(hyv);
        m_closer = closeStartUpConnectDialog();
        QByteArray program("vapomon"), option("-y");
        std::vector<char *> argv {program.data()};
        if (hyv)
            argv.push_back(option.data());
        int argc = int(argv.size());
        window = std::make_unique<MainWindow>(argc, argv.data());
        dropLocalSimulatorRecord(window.get());
        window->show();
        Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
        Prompts::setChoiceBox([](QWidget *, Prompts::Choice &) { return kChoiceAnswer; });
        window->configurationManager()->setTimeScale(0.01);
        window->preferences()->rgaData.autoSave.enabled = false;
    }

    ~ConnectedWindow()
    {
        if (window && window->isRunInProgress())
            window->configurationManager()->stop();
        closeBoxes();
        window.reset();
        Prompts::setConfirmationBox({});
        Prompts::setChoiceBox({});
        setHyvMode(false);
    }

    // Waits for the start-up; true when the window is ready.
    bool started() const
    {
        return QTest::qWaitFor([this] { return !window->isStartingUp(); }, 10000);
    }

    // Starts the simulator on a thread (an HYV analyzer with hyv) unless it
    // runs already; its port.
    quint16 startSimulator(bool hyv = false)
    {
        if (!m_simulator)
            m_simulator = std::make_unique<ThreadedServer>(
                [hyv] { return new sim::RgaSimulator(0, sim::EcholabVariant {hyv, false}); });
        return m_simulator->port();
    }

    // Logs the window's facade in to an HYV analyzer simulator on a thread,
    // or through port (a relay to it); true when the analyzer's full status
    // has been read.
    bool connectHyvSimulator(quint16 port = 0)
    {
        const quint16 simulator = startSimulator(true);
        DeviceProxy *proxy = window->deviceProxy();
        QSignalSpy status(proxy, &DeviceManager::hyvFullStatusReady);
        proxy->connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                          QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                          QStringLiteral("127.0.0.1"), port ? port : simulator, SW::CommDevice_HYV);
        return QTest::qWaitFor([&] { return !status.isEmpty(); }, 30000);
    }

    // Logs the window's facade in to the simulator, or through port (a
    // relay to it); true when its full status has been read.
    bool connectSimulator(quint16 port = 0)
    {
        const quint16 simulator = startSimulator();
        DeviceProxy *proxy = window->deviceProxy();
        QSignalSpy status(proxy, &DeviceManager::rgaFullStatusReady);
        proxy->connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                          QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                          QStringLiteral("127.0.0.1"), port ? port : simulator, SW::CommDevice_RGA);
        return QTest::qWaitFor(
            [&] { return !status.isEmpty() && proxy->pendingRgaCommandCount() == 0; }, 30000);
    }

    // Starts endless cycles of a short analog step (or histogram step, mode
    // 2), or of several such steps, at the scan rate in AMU/s; true once
    // running.
    bool startRun(int mode = 1, double scanRate = 100.0, int steps = 1)
    {
        ConfigurationManager *manager = window->configurationManager();
        QList<BaseCfg *> cfgs;
        for (int i = 0; i < steps; ++i) {
            auto *analog = new MassRangeCfg(mode, nullptr);
            analog->setStartMass(1);
            analog->setStopMass(8);
            analog->setPointsPerAmu(mode == 1 ? 10 : 1);
            analog->setScanRate(scanRate);
            cfgs.append(analog);
        }
        manager->setCfgs(cfgs);
        qDeleteAll(cfgs);
        // Told as a loaded configuration is: the step editors and the step
        // data follow the new steps before the run starts on them.
        Q_EMIT manager->cfgsUpdated();
        ScanDataManager *data = window->scanDataManager();
        if (!QTest::qWaitFor([data, steps] { return data->stepCount() == steps; }, 10000))
            return false;
        manager->schedule()->t_setInterval(0);
        manager->schedule()->t_setEnableNCycles(false);
        manager->run();
        return QTest::qWaitFor(
            [manager] { return manager->runState() == ConfigurationManager::RunState::Running; },
            20000);
    }

    bool waitForIdle() const
    {
        return QTest::qWaitFor([this] { return !window->isRunInProgress(); }, 30000);
    }

    // The message boxes the window shows now.
    QList<QMessageBox *> boxes() const
    {
        QList<QMessageBox *> shown;
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            if (box->isVisible())
                shown << box;
        }
        return shown;
    }

    void closeBoxes()
    {
        if (!window)
            return;
        qDeleteAll(window->findChildren<QMessageBox *>());
    }

    std::unique_ptr<MainWindow> window;

private:
    std::unique_ptr<DialogAnswerer> m_closer;
    std::unique_ptr<ThreadedServer> m_simulator;
};

// Tool dialogs that answer at once and note what was asked of them.
class AnsweringDialogs : public ToolDialogs
{
public:
    // Dialogs whose note begins with this text are rejected, the rest accepted.
    QString rejected = QStringLiteral("-");
    QStringList opened;

    int degas(DeviceProxy *, QWidget *) override { return note(QStringLiteral("degas")); }
    int detectorCalibration(DeviceProxy *, int standAlone, QWidget *) override
    {
        return note(QStringLiteral("detectorCalibration %1").arg(standAlone));
    }
    int calibrationOption(const QString &title, bool &calibrate, QWidget *) override
    {
        calibrate = calibrateDetector;
        return note(QStringLiteral("calibrationOption ") + title);
    }
    int cemTuning(DeviceProxy *, QWidget *) override { return note(QStringLiteral("cemTuning")); }
    int sensitivityTuning(DeviceProxy *, QWidget *) override
    {
        return note(QStringLiteral("sensitivityTuning"));
    }
    int eventEnableSetup(DeviceProxy *, QList<int> &values, QWidget *) override
    {
        if (!rejected.startsWith(QStringLiteral("eventEnableSetup")))
            values = eventValues;
        return note(QStringLiteral("eventEnableSetup"));
    }
    int pressureReduction(bool &enabled, double &factor, QWidget *) override
    {
        if (!rejected.startsWith(QStringLiteral("pressureReduction"))) {
            enabled = reductionEnabled;
            factor = reductionFactor;
        }
        return note(QStringLiteral("pressureReduction"));
    }
    int commonGases(QMap<double, QString> &gases, QWidget *) override
    {
        if (!rejected.startsWith(QStringLiteral("commonGases")))
            gases = gasTable;
        return note(QStringLiteral("commonGases"));
    }
    int hyvBakeSettings(DeviceProxy *, QWidget *) override
    {
        return note(QStringLiteral("hyvBakeSettings"));
    }

    bool calibrateDetector = false;
    QList<int> eventValues;
    bool reductionEnabled = false;
    double reductionFactor = 1.0;
    QMap<double, QString> gasTable;

private:
    int note(const QString &what)
    {
        opened << what;
        return what.startsWith(rejected) ? QDialog::Rejected : QDialog::Accepted;
    }
};
