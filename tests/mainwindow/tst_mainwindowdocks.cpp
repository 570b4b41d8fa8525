// The main window as the docks' host: the run steps' docks sit on its right
// side with their entries in its View menu, and a live spectrum reaches the
// analog dock. With DOCK_SHOTS=<folder> under Xvfb, a picture of the window
// with that dock is written as mainwindow-analog-dock.png.

#include "common/DialogAnswerer.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/ConfigurationManager.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/PlotDataBuffer.h"

#include <QDir>
#include <QMenu>
#include <QtTest>

#include <cmath>
#include <memory>

class TestMainWindowDocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void stepDocksOnTheRight();

private:
    std::unique_ptr<DialogAnswerer> m_startUpDialogCloser;
};

void TestMainWindowDocks::initTestCase()
{
    m_startUpDialogCloser = closeStartUpConnectDialog();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
}

void TestMainWindowDocks::stepDocksOnTheRight()
{
    QByteArray name("vapomon");
    char *argv[] = {name.data()};
    int argc = 1;
    MainWindow window(argc, argv);
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    DockManager *docks = window.dockManager();
    const int steps = int(window.configurationManager()->cfgs().size());
    QVERIFY(steps >= 1);
    QCOMPARE(docks->docks().size(), steps);
    auto *dock = qobject_cast<PlotDock *>(docks->docks().first().data());
    QVERIFY(dock);
    QCOMPARE(dock->parent(), &window);
    QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    QTRY_VERIFY(dock->isVisible());
    QCOMPARE(window.visibleRightDockWidget(), dock);
    // The preferences' layout is no unsaved view change.
    QVERIFY(!docks->hasUnsavedChanges());
    bool inViewMenu = false;
    for (QAction *action : window.form()->menuView->actions())
        inViewMenu = inViewMenu || action->menu() == dock->dockMenu();
    QVERIFY(inViewMenu);

    ScanDataManager *data = window.scanDataManager();
    auto *step = qobject_cast<SpectrumStepData *>(data->stepData(0));
    auto *plot = qobject_cast<AnalogPlot *>(dock->mainWidget());
    // The default first step is an analog step, shown in an analog plot.
    QVERIFY(step);
    QVERIFY(plot);
    QList<double> values;
    for (int i = 0; i < step->pointsPerScan(); ++i) {
        const double mass = step->startMass() + double(i) / step->pointsPerAmu();
        double v = 2e-11;
        for (auto [peak, height] :
             {std::pair {18.0, 6e-9}, {28.0, 1e-8}, {32.0, 2e-9}, {44.0, 1e-9}})
            v += height * std::exp(-std::pow((mass - peak) * 3.0, 2.0));
        values << v;
    }
    // A finished scan in the step's history, shown as its latest.
    SpectrumScan scan;
    scan.values = values;
    step->appendStoredScan(scan);
    step->showLastScan();
    Q_EMIT data->scanStarted(0);
    Q_EMIT data->spectrumDataAvailable(0);
    QCOMPARE(int(plot->intensityCurve()->dataSize()), int(values.size()));
    QCOMPARE(plot->intensityCurve()->sample(0).y(), values.first());

    const QString folder = qEnvironmentVariable("DOCK_SHOTS");
    if (!folder.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(window.grab().save(QDir(folder).filePath("mainwindow-analog-dock.png")));
    }
}

QTEST_MAIN(TestMainWindowDocks)
#include "tst_mainwindowdocks.moc"
