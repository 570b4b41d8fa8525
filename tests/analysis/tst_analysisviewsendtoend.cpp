/*
 * Takes a measurement through the whole chain once, in a single slot that runs straight down:
 * simulator, session, a run of two cycles, a fit of the last scan, then table, analysis plot and
 * composition plot. AnalysisManager is the shared state in the middle. It gets its mass limit,
 * unit and gases first and the spectrum next; after compute(), the bar samples and the display
 * range are worked out, and the views read the results from it. Later stages depend on what
 * earlier ones left there, so their order matters.
 */
#include "AnalysisManager.h"
#include "AnalysisPlot.h"
#include "CompositionTable.h"
#include "CompvstPlot.h"
#include "GasFragmentsDialog.h"

#include "common/ScanPlotFixtures.h"

#include "common/EcholabSession.h"
#include "common/SimulatorProcess.h"
#include "gaslibrary/GasLibrary.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scanplots/PlotDataBuffer.h"

#include "PeakLabel.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <qwt_plot_multi_barchart.h>

// An analog step of the run engine against the simulator program, its last
// scan fitted with common air gases and shown the way the analysis dock
// drives its views.
class TestAnalysisViewsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void airIsFittedAndShown();
};

void TestAnalysisViewsEndToEnd::airIsFittedAndShown()
{
    if (!instrumentPortFree())
        QSKIP("port 818 is taken or cannot be bound here");
    // The port can still be lost between the check above and the simulator's start, hence the
    // second check, which also skips instead of failing.
    SimulatorProcess echolab(QStringLiteral(ECHOLAB_PATH));
    if (echolab.portTaken())
        QSKIP("port 818 was taken by another program");
    QVERIFY2(echolab.ready(), echolab.output().constData());
    EcholabSession session;
    QVERIFY(session.connected());
    ConfigurationManager &configs = *session.manager;

    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(50);
    analog->setPointsPerAmu(10);
    analog->setScanRate(100.0);
    QList<BaseCfg *> cfgs {analog};
    configs.setCfgs(cfgs);
    // The configurations are deleted right after the hand-over, so analog must not be used below
    // this line.
    qDeleteAll(cfgs);
    configs.schedule()->t_setInterval(0);
    // The limit of two cycles makes the run end by itself, which the wait for runEnded relies on.
    configs.schedule()->t_setEnableNCycles(true);
    configs.schedule()->t_setNCycles(2);

    ScanDataManager data(&session.proxy, &configs, nullptr);
    // Called by hand because the configurations were set before this object existed to hear of it.
    data.onCfgsUpdated();
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));
    QVERIFY(step);
    // The spy is created before run(), so the end of the run cannot be missed.
    QSignalSpy ended(&data, &ScanDataManager::runEnded);
    configs.run();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    const SpectrumScan *last = step->lastScan();
    QVERIFY(last);

    // The default library next to the program.
    GasLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/gaslib.json"));
    QVERIFY(library.load() > 0);
    AnalysisManager manager;
    manager.setMaxMass(50);
    manager.setDataUnit(step->dataUnit());
    // The library names its gases in full; they are picked by formula.
    for (const char *formula : {"N2", "O2", "H2O", "Ar", "CO2", "H2"}) {
        // Null is left when no species has the formula, and the check below then names it. Of
        // several matches the last one counts.
        const MassData *gas = nullptr;
        for (const MassData *one : library.species()) {
            if (one->formula == formula)
                gas = one;
        }
        QVERIFY2(gas, formula);
        QVERIFY(manager.addGas(*gas, KvbQtPlot::CurveAttributes()));
    }
    // The scan has ten points per AMU, while the fit wants one value per mass, in the order of
    // masses().
    QList<double> wholeMass;
    step->integerMassValues(last->values, wholeMass);
    manager.setData(step->masses(), wholeMass);
    manager.compute();
    manager.computeBarSamples();
    manager.updateDisplayRange();
    manager.appendTimePoint(0.0);

    CompositionTable table(&manager);
    table.resize(520, 260);
    table.updateRows();
    QTableWidget *t = table.table();
    QCOMPARE(t->rowCount(), 6);
    QStringList names;
    QList<double> shares;
    for (int row = 0; row < 6; ++row) {
        // The table has its own row order, so each share is looked up by gas name and not by row
        // number.
        const QString name = t->item(row, 0)->data(CompositionTable::NameRole).toString();
        names << name;
        shares << manager.gasAt(manager.indexOfGas(name))->percentage;
    }
    // The rows rise by principal mass: 2, 18, 28, 32, 40 and 44.
    QCOMPARE(names,
             QStringList({"Hydrogen", "Water", "Nitrogen", "Oxygen", "Argon", "Carbon Dioxide"}));
    const double n2 = shares.at(2);
    const double o2 = shares.at(3);
    // The ranking is checked, not exact shares: nitrogen must exceed the other five, and oxygen
    // those left after nitrogen.
    for (int row = 0; row < 6; ++row) {
        if (row != 2)
            QVERIFY2(n2 > shares.at(row), qPrintable(names.at(row)));
        if (row != 2 && row != 3)
            QVERIFY2(o2 > shares.at(row), qPrintable(names.at(row)));
    }

    StandInHost host;
    host.gases = {{18.0, QStringLiteral("H2O")},
                  {28.0, QStringLiteral("N2 or CO")},
                  {32.0, QStringLiteral("O2")}};
    AnalysisPlot plot(step);
    plot.resize(900, 560);
    plot.setPeakLabelVisible(true);
    QList<QwtSetSample> bars(manager.barSamples().cbegin(), manager.barSamples().cend());
    plot.updateMultiBarChart(&bars, manager.gasColors(), manager.gasTitles());
    plot.setMassRange(manager.rangeLow(), manager.rangeHigh());
    QList<double> values = last->values;
    plot.showScanAsCurve(&step->pointAxis(), &values);
    plot.setScanNumber(2);
    QCOMPARE(plot.barChart()->barTitles().size(), 6);
    QStringList labels;
    for (const PeakLabel *label : plot.peakLabels())
        labels << QStringLiteral("%1@%2").arg(label->text()).arg(label->userData(0).toInt());
    QVERIFY2(labels.contains(QStringLiteral("N2 or CO@28")), qPrintable(labels.join(',')));

    // Twenty fits for the composition plot.
    CompvstPlot compvst(step);
    compvst.resize(900, 400);
    compvst.setSeries(manager.series(), &manager.times());
    // The first fit above gave time point 0, so nineteen more make twenty. The modulus starts over
    // in the history when it holds fewer scans than that.
    for (int i = 1; i < 20; ++i) {
        const auto scan = step->scanAt(i % step->history().size());
        step->integerMassValues(scan->values, wholeMass);
        manager.setData(step->masses(), wholeMass);
        manager.compute();
        manager.appendTimePoint(10.0 * i);
        compvst.updateData();
    }
    QCOMPARE(manager.times().size(), qsizetype(20));
    QCOMPARE(dynamic_cast<PlotDataCurve *>(compvst.curves().first())->dataSize(), size_t(20));

    // Pictures are written only if this variable names a folder, which is created if needed; an
    // ordinary run ends here.
    const QString shots = qEnvironmentVariable("ANALYSIS_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        plot.replot();
        QVERIFY(plot.grab().save(shots + QStringLiteral("/analysis-plot.png")));
        table.show();
        QVERIFY(table.grab().save(shots + QStringLiteral("/composition-table.png")));
        GasFragmentsDialog dialog(manager.gasAt(manager.indexOfGas(QStringLiteral("Nitrogen"))));
        dialog.show();
        QTest::qWait(50);
        QVERIFY(dialog.grab().save(shots + QStringLiteral("/fragments-dialog.png")));
        // The twenty points lie at 0, 10 and so on up to 190, so a fixed range to 200 shows them
        // together.
        compvst.setAxisScale(QwtPlot::xBottom, 0, 200);
        compvst.replot();
        QVERIFY(compvst.grab().save(shots + QStringLiteral("/composition-plot.png")));
    }
}

QTEST_MAIN(TestAnalysisViewsEndToEnd)
#include "tst_analysisviewsendtoend.moc"
