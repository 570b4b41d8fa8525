/*
 * Runs three cycles of a two-step measurement against a simulator process, records them to a file
 * and reads that file back into a second set of step data. The live steps and the reopened ones
 * are then compared value by value. The step data must exist before the writer is attached, and
 * the writer before the run starts, because the comparison needs the same three cycles in memory
 * and on disk.
 */
#include "common/QuietMessages.h"
#include "scan/ConfigurationManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"

#include "common/EcholabRun.h"
#include "common/SimulatorProcess.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// A run of three cycles against the simulator program, written cycle by
// cycle and read back.
class TestScanDataEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeCyclesReopenAsWritten();
};

void TestScanDataEndToEnd::threeCyclesReopenAsWritten()
{
    START_ECHOLAB_OR_SKIP(echolab);
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);

    DeviceProxy proxy;
    connectToEcholab(proxy);
    // A check that fails inside the helper returns from the helper alone, so the failure has to be
    // picked up here or the run would go on without a connection.
    if (QTest::currentTestFailed())
        return;
    EcholabRun controller(proxy);
    controller.setAnalogAndPvstSteps({18, 28, 44}, 3);
    ConfigurationManager &manager = controller.manager;

    ScanDataManager data(&proxy, &manager, nullptr);
    data.onCfgsUpdated();
    QCOMPARE(data.stepCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath("run.rgadata");
    RunDataFileWriter writer;
    recordRunFile(writer, path, data, manager);
    // The spy is in place before the run starts, so the end signal cannot slip past it.
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    manager.run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    QCOMPARE(data.cycleCount(), 3);
    QCOMPARE(writer.recordCount(), 3);

    OpenedRun run;
    QCOMPARE(openRunFile(path, data.dataUnit(), run), 0);
    QCOMPARE(run.recordCount, 3);
    auto *liveAnalog = qobject_cast<SpectrumStepData *>(data.stepData(0));
    auto *readAnalog = qobject_cast<SpectrumStepData *>(run.steps.at(0));
    QCOMPARE(readAnalog->pointsPerScan(), 491);
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(readAnalog->scanAt(c)->time, liveAnalog->scanAt(c)->time);
        QCOMPARE(readAnalog->scanAt(c)->values.size(), 491);
        // Both sides are narrowed to float, so a difference beyond single precision does not count
        // as a mismatch.
        for (int i = 0; i < 491; ++i)
            QCOMPARE(float(readAnalog->scanAt(c)->values.at(i)),
                     float(liveAnalog->scanAt(c)->values.at(i)));
    }
    auto *livePvst = qobject_cast<PvstStepData *>(data.stepData(1));
    auto *readPvst = qobject_cast<PvstStepData *>(run.steps.at(1));
    QCOMPARE(readPvst->scanStartTimes(), livePvst->scanStartTimes());
    for (int m = 0; m < 3; ++m) {
        QCOMPARE(readPvst->massSeries(m)->values.size(), 3);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(float(readPvst->massSeries(m)->values.at(c)),
                     float(livePvst->massSeries(m)->values.at(c)));
    }
    // The record head carries the analog step's total pressure.
    QCOMPARE(float(readAnalog->totalPressure(2)), float(liveAnalog->totalPressure(2)));

    proxy.disconnectDevice();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestScanDataEndToEnd)
#include "tst_scandataendtoend.moc"
