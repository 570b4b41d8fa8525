// The main road end to end: the window built as the program builds it, the
// connect dialog that opens by itself, a connection to the simulator, a run
// of the default configuration from the side bar, the analog dock following
// the scans, a stop, and the run's data and view files.
// With VAPOMON_TEST_KEEP naming a folder, the data and view files and a
// picture of the window in the third cycle are copied there.
#include "common/EndToEndFixture.h"
#include "common/MainWindowConnect.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "connections/ConnectionManager.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/ProgressDialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/RgaSideBar.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewFileManager.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestMainRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void connectRunStopAndFindTheData();
};

void TestMainRoad::cleanup()
{
    if (QTest::currentTestFailed())
        printRecentMessages();
}

void TestMainRoad::connectRunStopAndFindTheData()
{
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH));
    UnexpectedBoxes boxes;

    // The connect dialog that opens by itself: a new Ethernet connection to
    // the simulator with the demo account, then Connect.
    openWindowOnEcholab(endToEnd);
    if (QTest::currentTestFailed())
        return;
    MainWindow *window = endToEnd.window();
    // "Reading RGA status" runs until the full status arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressDialog()->isRunning(), 30000);
    DeviceProxy *proxy = window->deviceProxy();
    QTRY_VERIFY_WITH_TIMEOUT(proxy->pendingRgaCommandCount() <= 0, 20000);
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Connected to 127.0.0.1")));

    // The default configuration: one analog step of 1 to 65 AMU, 10 points per AMU.
    ConfigurationManager *manager = window->configurationManager();
    ScanDataManager *data = window->scanDataManager();
    auto *step = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(step);
    QCOMPARE(step->startMass(), 1.0);
    QCOMPARE(step->pointsPerAmu(), 10);
    QCOMPARE(step->pointsPerScan(), 641);

    DockManager *docks = window->dockManager();
    QVERIFY(docks);
    auto *dock = qobject_cast<PlotDock *>(docks->docks().value(0).data());
    QVERIFY(dock);
    QVERIFY(dock->windowTitle().contains(QStringLiteral("1 - Analog")));
    auto *plot = qobject_cast<AnalogPlot *>(dock->mainWidget());
    QVERIFY(plot);

    SideBar *sideBar = window->sideBar();
    QPushButton *run = namedButton(sideBar, "run");
    QVERIFY(run->isEnabled());
    QSignalSpy cycles(manager, &ConfigurationManager::cycleEnded);
    QSignalSpy scansFinished(data, &ScanDataManager::scanFinished);
    run->click();
    QCOMPARE(sideBar->runPanel()->runState(), int(RgaSideBar::Running));
    QCOMPARE(window->form()->actionRun->text(), QStringLiteral("&Pause"));
    QTRY_VERIFY_WITH_TIMEOUT(dock->windowTitle().startsWith(QStringLiteral("\u25B6 ")), 10000);

    // The curve grows while the first scan runs.
    QTRY_VERIFY_WITH_TIMEOUT(plot->intensityCurve()->dataSize() > 10, 30000);
    const size_t early = plot->intensityCurve()->dataSize();
    if (early < 641)
        QTRY_VERIFY_WITH_TIMEOUT(plot->intensityCurve()->dataSize() > early, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!scansFinished.isEmpty(), 30000);
    // The finished scan joins the step's history when the step ends, a turn of the event loop later.
    QTRY_VERIFY_WITH_TIMEOUT(step->lastScan(), 10000);
    const SpectrumScan *last = step->lastScan();
    QCOMPARE(int(plot->intensityCurve()->dataSize()), int(last->values.size()));
    for (int i = 0; i < int(last->values.size()); i += 64)
        QCOMPARE(plot->intensityCurve()->sample(i).y(), last->values.at(i));

    const QString keep = qEnvironmentVariable("VAPOMON_TEST_KEEP");
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2, 60000);
    if (!keep.isEmpty()) {
        // A picture in the third cycle, once its scan has drawn a part.
        QTest::qWait(3000);
        QVERIFY(window->grab().save(QDir(keep).filePath(QStringLiteral("mainroad-third-cycle.png"))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 3, 60000);
    QSignalSpy runEnded(manager, &ConfigurationManager::runEnded);
    namedButton(sideBar, "stop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!runEnded.isEmpty(), 30000);
    const int completed = int(cycles.size());
    QVERIFY(!dock->windowTitle().startsWith(QStringLiteral("\u25B6 ")));
    QCOMPARE(window->form()->actionRun->text(), QStringLiteral("&Run"));
    QCOMPARE(window->form()->actionRun->icon().cacheKey(), run->icon().cacheKey());
    QCOMPARE(sideBar->runPanel()->runState(), int(RgaSideBar::Ready));

    // The data file: header text, version 18, one record per completed cycle.
    const QString path = window->fileManager()->currentDataFileName();
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(RunDataFile::headerTextSize), RunDataFile::headerText());
    RunDataFileReader reader;
    QCOMPARE(reader.open(path), 0);
    RunFileHeader header;
    const int read = reader.readHeader(header, 0);
    // The header holds the live instrument's parameter set and the steps.
    QCOMPARE(read, 0);
    QCOMPARE(header.version, 18);
    QCOMPARE(header.index.recordCount, completed);
    // A record: the auxiliary readings (five floats and an integer), then
    // the step's part: its time (64 bits), the point count and 641 floats.
    const qint64 partSize = 8 + 4 + 641 * 4;
    QCOMPARE(header.index.partSizes.value(0), partSize);
    QCOMPARE(header.index.firstRecordSize, 6 * 4 + partSize);
    QCOMPARE(QFileInfo(path).size(), header.index.dataStart + completed * header.index.firstRecordSize);

    // Its view file holds the docks' part, one element per step.
    const QString viewPath = ViewFileManager::viewFilePath(path);
    QFile viewFile(viewPath);
    QVERIFY2(viewFile.open(QIODevice::ReadOnly), qPrintable(viewPath));
    const QJsonObject view = QJsonDocument::fromJson(viewFile.readAll()).object();
    QCOMPARE(view.value(QStringLiteral("dockWidgets")).toArray().size(), 1);

    if (!keep.isEmpty()) {
        QFile::remove(QDir(keep).filePath(QFileInfo(path).fileName()));
        QFile::remove(QDir(keep).filePath(QFileInfo(viewPath).fileName()));
        QVERIFY(QFile::copy(path, QDir(keep).filePath(QFileInfo(path).fileName())));
        QVERIFY(QFile::copy(viewPath, QDir(keep).filePath(QFileInfo(viewPath).fileName())));
    }
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QStringLiteral(" | "))));
    endToEnd.closeWindow();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
