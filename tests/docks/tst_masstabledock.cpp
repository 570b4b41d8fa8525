#include "DockFixture.h"

#include "analysis/AnalysisDock.h"
#include "instrument/RgaZ20Params.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/ViewConfig.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "scanviews/ScanViewHost.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

namespace {
// The window's services as the table asks them: common gases and a series
// Z20 RGA that queries every auxiliary signal.
class TableHost : public ScanViewHost
{
public:
    TableHost()
    {
        // status is given the address of params, so params is declared before status: members are
        // destroyed in reverse order and the pointer stays valid for as long as status lives.
        status.setRgaParams(&params);
        SSQueryMapSharedPointer options(new QMap<int, int>);
        for (int id : {1000, 1100, 1200, 1300, 1400, 1500})
            options->insert(id, 1);
        status.setSsQueryOpts(options);
        ScanViewHost::setInstance(this);
    }
    ~TableHost() override { ScanViewHost::setInstance(nullptr); }

    QWidget *dialogParent() const override { return nullptr; }
    StatusState *statusManager() const override { return const_cast<StatusState *>(&status); }
    Preferences *preferences() const override { return nullptr; }
    bool isRunInProgress() const override { return false; }
    bool canSetUpAuxiliarySignals() const override { return true; }
    bool canSetUpIO() const override { return true; }
    // Both ends of the window count, and since QMap iterates by rising key the lightest match
    // wins: mass 36 with tolerance 8 spans 28 to 44 and gives "N2 or CO". Without a match the name
    // is a null string.
    QString commonGasNameAt(double mass, double tolerance) const override
    {
        for (auto it = gases.cbegin(); it != gases.cend(); ++it) {
            if (mass - tolerance <= it.key() && it.key() <= mass + tolerance)
                return it.value();
        }
        return QString();
    }
    void openSSQuerySetup() override { }
    void openIOSetup() override { }

    RgaZ20Params params;
    StatusState status;
    QMap<double, QString> gases {{18.0, QStringLiteral("H2O")},
                                 {28.0, QStringLiteral("N2 or CO")},
                                 {44.0, QStringLiteral("CO2")}};
};
} // namespace

class TestMassTableDock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected cell texts are formatted with QLocale(), so the default is fixed to keep number
    // formats independent of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void analogDockWithCommonGases();
};

void TestMassTableDock::analogDockWithCommonGases()
{
    // Declared before the fixture, so the host is still registered while the fixture's widgets are
    // destroyed.
    TableHost tableHost;
    DockFixture f;
    auto *range = qobject_cast<MassRangeCfg *>(f.cfgs.createCfg(1));
    range->setStartMass(1);
    range->setStopMass(100);
    range->setPointsPerAmu(10);
    f.cfgs.setCfgs({range});
    // The test frees the range it created; from here on the scan's limits are read from the step.
    delete range;
    Q_EMIT f.cfgs.cfgsUpdated();
    PlotDock *dock = f.plotDock(0);
    QVERIFY(dock);
    auto *step = qobject_cast<SpectrumStepData *>(dock->step());
    QVERIFY(step);

    // A finished 1-100 AMU scan: gas peaks over a low floor.
    QList<double> values;
    for (int i = 0; i < step->pointsPerScan(); ++i) {
        const double mass = step->startMass() + double(i) / step->pointsPerAmu();
        double v = 2e-11;
        // The factor 4 makes a peak fall to 1/e a quarter of an AMU from its centre, so
        // neighbouring peaks do not overlap.
        for (const auto &[peak, height] :
             {std::pair {18.0, 4e-8}, {28.0, 1.5e-8}, {44.0, 3e-9}, {2.0, 6e-9}, {32.0, 2e-9}})
            v += height * std::exp(-std::pow((mass - peak) * 4.0, 2.0));
        values << v;
    }
    // A finished scan in the step's history, shown as its latest.
    SpectrumScan scan;
    scan.values = values;
    step->appendStoredScan(scan);
    step->showLastScan();
    AuxSample aux;
    aux.totalPressure = 7.5e-8;
    aux.rtdTemperature = 24.31;
    aux.flangeTemperature = 31.5;
    aux.analogInVoltage = 2.5;
    aux.gpioInput = 3;
    step->appendAuxSample(aux);
    Q_EMIT f.data.scanStarted(0);
    Q_EMIT f.data.spectrumDataAvailable(0);

    MassTablePanel *panel = dock->massTablePanel();
    QTableWidget *table = panel->massTable();
    QCOMPARE(table->rowCount(), 100);
    // Row 17 is mass 18, as rows start at mass 1. At 10 points per AMU the same mass is sample (18
    // - 1) * 10 = 170, the top of the highest peak.
    QCOMPARE(table->item(17, 1)->text(), QLocale().toString(values.at(170), 'e', 2));
    QCOMPARE(panel->ssItemById(1100, 1)->text(), QStringLiteral("24.31"));

    panel->action(QStringLiteral("Select Common Gases"))->trigger();
    dock->massTableAction()->setChecked(true);
    dock->ssTableAction()->setChecked(true);
    panel->toggleSSSelection(panel->ssItemById(1000, 0));
    // The count is the total after both the gas selection and the toggle of row 1000.
    QCOMPARE(step->derivedData().series.size(), 3);
    QCOMPARE(table->item(27, 2)->text(), QStringLiteral("N2 or CO"));
    QTRY_VERIFY(panel->splitter()->sizes().at(1) > 0);
    QVERIFY(panel->ssTable()->isVisible());

    const QString folder = qEnvironmentVariable("MASS_TABLE_SHOTS");
    if (!folder.isEmpty()) {
        dock->toolBarAction()->setChecked(true);
        dock->derivedPlotAction()->setChecked(true);
        // A central widget of no width leaves the window to the docks, so the table and plots fill
        // the picture.
        f.window.centralWidget()->setMaximumWidth(0);
        f.window.resize(1400, 800);
        QTest::qWait(300);
        const int width = dock->tableSplitter()->width();
        dock->tableSplitter()->setSizes({width - 430, 430});
        QTest::qWait(300);
        table->scrollToItem(table->item(12, 0));
        QTest::qWait(100);
        QVERIFY(f.window.grab().save(QDir(folder).filePath("masstable-dock.png")));
    }
}

QTEST_MAIN(TestMassTableDock)
#include "tst_masstabledock.moc"
