#include "scan/ConfigurationManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "uds/UdsCfg.h"
#include "uds/UdsData.h"
#include "uds/UdsDataManager.h"

#include "UdsFixtures.h"
#include "common/EcholabRun.h"
#include "common/QuietMessages.h"
#include "common/SimulatorProcess.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void addSignals(UdsDataManager &manager)
{
    auto *group = new UdsGroupData(1000);
    QVERIFY(manager.insertSigGroup(1000, group));
    // Mass 28 of the analog step over mass 32 of the pressure step, and the
    // analog step's total pressure.
    group->insertSignal(5001, udsSignal(5001, "a/b", {linkedVar("a", 28), linkedVar("b", udsLinkedId(1, 32))}));
    group->insertSignal(5002, udsSignal(5002, "tp*1e6", {linkedVar("tp", 1000)}));
}

bool close(double a, double b)
{
    return qAbs(a - b) <= 1e-5 * qMax(qAbs(a), qAbs(b));
}

} // namespace

// A run of three cycles against the simulator program through the scan
// engine: the signals follow each cycle with the step data's own values, and
// the written run file, reopened, recomputes the same values.
class TestUdsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeCyclesAndTheReopenedFile();
};

void TestUdsEndToEnd::threeCyclesAndTheReopenedFile()
{
    START_ECHOLAB_OR_SKIP(echolab);
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);

    DeviceProxy proxy;
    connectToEcholab(proxy);
    if (QTest::currentTestFailed())
        return;
    EcholabRun controller(proxy);
    controller.setAnalogAndPvstSteps({28, 32, 40}, 3);
    ConfigurationManager &manager = controller.manager;

    ScanDataManager data(&proxy, &manager, nullptr);
    data.onCfgsUpdated();
    UdsDataManager uds(&data);
    addSignals(uds);
    UdsGroupData *group = uds.group(1000);

    QTemporaryDir dir;
    const QString path = dir.filePath("run.rgadata");
    RunDataFileWriter writer;
    recordRunFile(writer, path, data, manager);
    // What the step data hold at each cycle end, read after the signals.
    QList<double> quotients, pressures, times;
    QObject::connect(&uds, &UdsDataManager::cycleEnded, [&] {
        quotients.append(data.stepData(0)->intensityById(28, -1)
                         / data.stepData(1)->intensityById(32, -1));
        pressures.append(data.stepData(0)->intensityById(1000, -1) * 1e6);
        times.append(data.stepData(0)->timeAt(-1));
    });
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    QSignalSpy udsEnded(&uds, &UdsDataManager::runEnded);
    manager.run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    QCOMPARE(udsEnded.size(), 1);
    QCOMPARE(data.cycleCount(), 3);
    QCOMPARE(group->dataCount(), 3);
    QCOMPARE(group->scanStartTime(), data.stepData(0)->scanStartTime());
    QVERIFY(group->scanStartTime() && group->scanStartTime()->isValid());
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(group->value(5001, c), quotients.at(c));
        QCOMPARE(group->value(5002, c), pressures.at(c));
        QCOMPARE(group->data(5001)->timeAt(c), times.at(c));
        QVERIFY(group->value(5001, c) > 0 && group->value(5002, c) > 0);
    }

    // The reopened file: its steps in a scan data manager, as the file
    // manager loads them, then the signals recomputed over its cycles.
    RunDataFileReader reader;
    QCOMPARE(reader.open(path), 0);
    RunFileHeader read;
    QCOMPARE(reader.readHeader(read, data.dataUnit()), 0);
    ScanDataManager loaded(nullptr, nullptr, nullptr);
    loaded.setFollowedCfgs(&read.cfgs);
    loaded.setFollowedSchedule(read.schedule.get());
    loaded.createSteps();
    int records = 0;
    QCOMPARE(reader.readRecords(read, loaded.steps(), data.dataUnit(), &records), 0);
    QCOMPARE(records, 3);
    loaded.setCycleCount(records);
    UdsDataManager reopened(&loaded);
    addSignals(reopened);
    reopened.setScanStartTime(loaded.stepData(0)->scanStartTime());
    QSignalSpy updated(&reopened, &UdsDataManager::dataUpdated);
    reopened.recomputeGroup(1000);
    QCOMPARE(updated.size(), 1);
    const UdsGroupData *again = reopened.group(1000);
    QCOMPARE(again->dataCount(), 3);
    for (int c = 0; c < 3; ++c) {
        // The file keeps single precision.
        QVERIFY2(close(again->value(5001, c), quotients.at(c)),
                 qPrintable(QString::number(again->value(5001, c)) + " "
                            + QString::number(quotients.at(c))));
        QVERIFY(close(again->value(5002, c), pressures.at(c)));
        QCOMPARE(again->data(5001)->timeAt(c), times.at(c));
    }

    proxy.disconnectDevice();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestUdsEndToEnd)
#include "tst_udsendtoend.moc"
