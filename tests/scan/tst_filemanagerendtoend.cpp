#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "common/ThreadedServer.h"
#include "docks/DockManager.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunHooks.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/ViewFileManager.h"
#include "simulator/RgaSimulator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

// A run through the scan engine against Echolab with auto-save every 2nd
// cycle, reopened and loaded back as a configuration.
class TestFileManagerEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void autoSavedRunReopensAndLoads();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestFileManagerEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    setHyvMode(false);
}

void TestFileManagerEndToEnd::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    ArgvParser::destroyInstance();
}

void TestFileManagerEndToEnd::autoSavedRunReopensAndLoads()
{
    ThreadedServer simulator([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    QVERIFY(simulator.port() != 0);
    DeviceProxy proxy;
    QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), simulator.port(), SW::CommDevice_RGA);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(proxy.rgaParams() && proxy.pendingRgaCommandCount() == 0
                                 && proxy.electronEnergy() > 0,
                             20000);

    QWidget window;
    Prompts::setWindow(&window);
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &question) {
        question.checked = true;
        return true;
    });
    RunHooks::setFilamentSwitch([&proxy](bool on) { proxy.setFilamentOn(on); });
    QStringList asked;
    Prompts::setQuestionBox([&asked](QWidget *, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        asked << title + ": " + text;
        return QMessageBox::Yes;
    });
    Prompts::setCriticalMessage([&asked](QWidget *, const QString &title, const QString &text) {
        asked << title + ": " + text;
    });

    QTemporaryDir dir;
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    registry.setSsQueryOpts({{1000, 1}, {1100, 0}, {1200, 0}, {1500, 0}});
    Pref::RgaData &prefs = registry.preferences()->rgaData;
    prefs.fileLocation = dir.path();
    prefs.autoSave.enabled = true;
    prefs.autoSave.saveEveryNScan = 2;
    prefs.autoSave.fileNameOption = SW::UserDefined;
    prefs.autoSave.userDefinedText = QStringLiteral("E2E");
    prefs.pressureUnit = PressureUnit_Torr;
    ConfigurationManager manager(&proxy, &registry);
    manager.setTimeScale(0.01);

    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(20);
    analog->setPointsPerAmu(10);
    analog->setScanRate(100.0);
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int m : {18, 28}) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        gas->setScanRate(20.0);
        pvst->addGas(gas);
    }
    QList<BaseCfg *> cfgs {analog, pvst};
    manager.setCfgs(cfgs);
    qDeleteAll(cfgs);
    manager.schedule()->t_setInterval(0);
    manager.schedule()->t_setEnableNCycles(true);
    manager.schedule()->t_setNCycles(4);
    manager.setPressureReduction(true, 3.0);

    StatusState status;
    status.setCfgs(manager.cfgs());
    status.setSchedule(manager.schedule());
    status.setRgaParams(proxy.rgaParams());
    status.setPressureReduction(true, 3.0);
    ScanDataManager data(&proxy, &manager, registry.preferences());
    data.setStatusManager(&status);
    data.onCfgsUpdated();
    DockManager docks(&data, nullptr);
    FileManager files(nullptr, &status, &registry, &data, &docks);
    manager.setFileManager(&files);
    data.setFileManager(&files);

    // Live copies of the saved cycles (2 and 4).
    QList<QList<double>> liveSpectra;
    QList<QList<double>> livePressures;
    QObject::connect(&data, &ScanDataManager::cycleEnded, &window, [&] {
        if (data.cycleCount() % 2 != 0)
            return;
        liveSpectra << qobject_cast<SpectrumStepData *>(data.stepData(0))->lastScan()->values;
        auto *series = qobject_cast<PvstStepData *>(data.stepData(1));
        livePressures << QList<double> {series->massSeries(0)->values.last(),
                                        series->massSeries(1)->values.last()};
    });
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    QSignalSpy header(&files, &FileManager::dataHeaderWritten);
    manager.run();
    QVERIFY2(manager.isRunning(), qPrintable(asked.join(" | ")));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    QCOMPARE(data.cycleCount(), 4);
    QCOMPARE(liveSpectra.size(), 2);

    const QString path = header.first().first().toString();
    QVERIFY2(QFileInfo(path).fileName().startsWith("E2E-"), qPrintable(path));
    QCOMPARE(files.recordsWritten(), 2);
    QVERIFY(QFile::exists(ViewFileManager::viewFilePath(path)));

    // Reopened: exactly the saved cycles.
    QCOMPARE(files.openDataFile(path), 0);
    QCOMPARE(files.lastError(), QString());
    QCOMPARE(data.stepCount(), 2);
    QCOMPARE(data.cycleCount(), 2);
    auto *readAnalog = qobject_cast<SpectrumStepData *>(data.stepData(0));
    QCOMPARE(readAnalog->history().size(), 2);
    auto *readPvst = qobject_cast<PvstStepData *>(data.stepData(1));
    for (int c = 0; c < 2; ++c) {
        QCOMPARE(readAnalog->scanAt(c)->values.size(), liveSpectra.at(c).size());
        for (int i = 0; i < liveSpectra.at(c).size(); ++i)
            QCOMPARE(float(readAnalog->scanAt(c)->values.at(i)), float(liveSpectra.at(c).at(i)));
        for (int m = 0; m < 2; ++m)
            QCOMPARE(float(readPvst->massSeries(m)->values.at(c)),
                     float(livePressures.at(c).at(m)));
    }

    // Loaded as configuration: steps, schedule and reduction come back.
    manager.setCfgs({});
    manager.schedule()->t_setNCycles(9);
    manager.setPressureReduction(false, 1.0);
    QTest::qWait(10);
    QCOMPARE(files.loadConfigFromFile(path, &proxy), 0);
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(" | ")));
    manager.setPressureReductionEnabled(files.pressureReductionEnabled());
    if (files.pressureReductionEnabled())
        manager.setPressureReductionFactor(files.pressureReductionFactor());
    QCOMPARE(manager.cfgs().size(), 2);
    auto *loaded = qobject_cast<MassRangeCfg *>(manager.cfgs().at(0));
    QVERIFY(loaded);
    QCOMPARE(loaded->stopMass(), 20);
    QCOMPARE(loaded->pointsPerAmu(), 10);
    auto *loadedPvst = qobject_cast<MultiMassCfg *>(manager.cfgs().at(1));
    QVERIFY(loadedPvst);
    QCOMPARE(loadedPvst->gases().size(), 2);
    QCOMPARE(loadedPvst->gases().at(1)->mass(), 28);
    QCOMPARE(manager.schedule()->t_nCycles(), 4);
    QVERIFY(manager.isPressureReductionEnabled());
    QCOMPARE(manager.pressureReductionFactor(), 3.0);
    QCOMPARE(files.dataFileName(), QString());

    Prompts::setQuestionBox({});
    Prompts::setCriticalMessage({});
    Prompts::setConfirmationBox({});
    RunHooks::setFilamentSwitch({});
    Prompts::setWindow(nullptr);
    proxy.disconnectDevice();
}

QTEST_MAIN(TestFileManagerEndToEnd)
#include "tst_filemanagerendtoend.moc"
