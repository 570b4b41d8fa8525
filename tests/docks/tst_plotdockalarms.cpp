/*
 * Checks how a plot dock treats alarm thresholds, the annunciator pane's share of the height, and
 * display settings taken over from a CDisplayAttributes record. A test builds a fixture, takes the
 * dock from it and changes the dock's own view configurations through the pointers that massCfgOf
 * and annunciatorCfgOf return. It then calls the dock method under test and reads the result back
 * from the same configurations, the splitter sizes or the plot title. Splitter checks first wait
 * for a real height, because sizes mean nothing before the layout has run.
 */
#include "DockFixture.h"

#include "Display.h"
#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "prefalarms/AnnunciatorPane.h"
#include "foundation/Preferences.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/PvstPlot.h"

#include <QSplitter>
#include <QtTest>

#include <climits>
#include <cstring>

namespace {
// A value of -1.0 marks a threshold that is not set. The gaps between real values let a test see
// that a conversion leaves unset slots alone.
const AlarmThresholds someSet {1e-6, -1.0, 2e-7, -1.0, 4e-7};

// The dock fixture with a preference model behind the scan data.
struct AlarmFixture
{
    explicit AlarmFixture(int preferredUnit)
        : prefs(nullptr)
        , cfgs(nullptr, nullptr)
        , data(nullptr, &cfgs, &prefs)
        , manager(&data, nullptr)
        , host(&window, &manager)
    {
        // The unit must be in place before makeDock, so that the dock is created with this
        // preference already set.
        prefs.rgaData.pressureUnit = PressureUnit(preferredUnit);
        DockHost::setInstance(&host);
        window.resize(1000, 700);
        window.setCentralWidget(new QWidget);
        window.show();
    }

    // Returns null when no dock came up: value(0) on an empty list gives an empty entry, and
    // qobject_cast passes null on. The configuration is deleted right after setCfgs, so cfg must
    // not be used below that point.
    PlotDock *makeDock(int mode)
    {
        BaseCfg *cfg = cfgs.createCfg(mode);
        cfgs.setCfgs({cfg});
        delete cfg;
        Q_EMIT cfgs.cfgsUpdated();
        return qobject_cast<PlotDock *>(manager.docks().value(0).data());
    }

    // Members are built in this order whatever the initializer list says, and destroyed in
    // reverse. The preferences and configurations must stay above the data manager, which holds
    // their addresses, and the window above the dock manager and host.
    Preferences prefs;
    ConfigurationManager cfgs;
    ScanDataManager data;
    QMainWindow window;
    DockManager manager;
    TestDockHost host;
};

// Gives the first match or null. The static_cast is valid only because the isMassTableViewCfg test
// comes first.
MassTableViewCfg *massCfgOf(PlotDock *dock)
{
    for (WidgetViewCfg *cfg : dock->viewConfigurations()) {
        if (cfg->isMassTableViewCfg())
            return static_cast<MassTableViewCfg *>(cfg);
    }
    return nullptr;
}

AnnunciatorViewCfg *annunciatorCfgOf(PlotDock *dock)
{
    for (WidgetViewCfg *cfg : dock->viewConfigurations()) {
        if (cfg->isAnnunciatorViewCfg())
            return static_cast<AnnunciatorViewCfg *>(cfg);
    }
    return nullptr;
}

// Builds the expected list. With a factor of 100, 1e-6 becomes 1e-4, but -1.0 stays -1.0 instead
// of turning into -100.
AlarmThresholds scaled(const AlarmThresholds &list, double factor)
{
    AlarmThresholds out;
    for (double v : list)
        out << (v > -1.0 ? v * factor : v);
    return out;
}

// The size check comes first because at(i) needs a valid index. A failure here is recorded but
// returns only from this helper, so the calling test runs on. The comparison is relative, which
// suits values as small as 1e-7.
void compareThresholds(const AlarmThresholds &actual, const AlarmThresholds &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        QVERIFY2(qFuzzyCompare(actual.at(i), expected.at(i)),
                 qPrintable(
                     QStringLiteral("%1: %2 != %3").arg(i).arg(actual.at(i)).arg(expected.at(i))));
}

// QSplitter leaves the handle out of its sizes, so a ratio to this total is a share of the panes
// alone.
int sum(const QList<int> &sizes)
{
    int total = 0;
    for (int s : sizes)
        total += s;
    return total;
}
} // namespace

class TestPlotDockAlarms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void thresholdsConvertedByUnit_data();
    void thresholdsConvertedByUnit();
    void fileDataUnit_data();
    void fileDataUnit();
    void annunciatorRatio();
    void legacyRecord_data();
    void legacyRecord();
    void legacyTitleReadToItsEnd();
};

void TestPlotDockAlarms::thresholdsConvertedByUnit_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("factor");
    QTest::newRow("mbar to Pa") << 3 << 5 << 100.0;
    // For example, 4e-7 Torr becomes about 5.33e-7 mbar.
    QTest::newRow("Torr to mbar") << 0 << 3 << 1.333223684;
    QTest::newRow("same unit") << 2 << 2 << 1.0;
}

void TestPlotDockAlarms::thresholdsConvertedByUnit()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, factor);
    DockFixture f;
    f.makeSteps({3});
    PlotDock *dock = f.plotDock(0);
    MassTableViewCfg *cfg = massCfgOf(dock);
    QVERIFY(cfg);
    cfg->setMassCfg(28, MassTableRowCfg(someSet));
    // This row is given only a name, so its five thresholds are unset and must still read -1.0
    // after the conversion.
    cfg->setMassCfg(32, MassTableRowCfg(QStringLiteral("O2")));
    dock->convertAlarmThresholds(from, to);
    compareThresholds(cfg->massCfgs().value(28).alarmThresholds, scaled(someSet, factor));
    compareThresholds(cfg->massCfgs().value(32).alarmThresholds, AlarmThresholds(5, -1.0));
}

void TestPlotDockAlarms::fileDataUnit_data()
{
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("fileUnit");
    QTest::addColumn<double>("factor");
    QTest::newRow("file in the preferred unit") << 3 << 3 << 1.0;
    // The file's values stay in its unit, and the thresholds with them.
    QTest::newRow("file in Torr, mbar preferred") << 3 << 0 << 1.0;
}

void TestPlotDockAlarms::fileDataUnit()
{
    QFETCH(int, preferred);
    QFETCH(int, fileUnit);
    QFETCH(double, factor);
    AlarmFixture f(preferred);
    PlotDock *dock = f.makeDock(3);
    QVERIFY(dock);
    MassTableViewCfg *cfg = massCfgOf(dock);
    cfg->setMassCfg(28, MassTableRowCfg(someSet));
    // Applied after the thresholds are stored, so that an unwanted conversion would show in them.
    dock->applyFileDataUnit(fileUnit);
    QCOMPARE(dock->fileDataUnit(), fileUnit);
    compareThresholds(cfg->massCfgs().value(28).alarmThresholds, scaled(someSet, factor));
}

void TestPlotDockAlarms::annunciatorRatio()
{
    DockFixture f;
    f.makeSteps({3});
    PlotDock *dock = f.plotDock(0);
    auto *pane = qobject_cast<AnnunciatorPane *>(dock->lowerWidget());
    QVERIFY(pane);
    AnnunciatorViewCfg *cfg = annunciatorCfgOf(dock);
    QVERIFY(cfg);
    QSplitter *splitter = dock->plotSplitter();
    QTRY_VERIFY(splitter->height() > 50);
    splitter->setSizes({300, 100});
    // Read back because the splitter spreads 300 to 100 over its actual height, so the real sizes
    // can differ from those asked for.
    const QList<int> before = splitter->sizes();
    QVERIFY(sum(before) > 10);

    // Not set: the sizes stay.
    dock->applyAnnunciatorViewCfg(cfg);
    QCOMPARE(splitter->sizes(), before);

    // The pane's resize records its share.
    emit pane->sizeChanged(QSize());
    QCOMPARE(cfg->heightRatio(), double(before.at(1)) / sum(before));

    AnnunciatorViewCfg restored;
    restored.setHeightRatio(0.25);
    const int total = sum(before);
    dock->applyAnnunciatorViewCfg(&restored);
    // The product is truncated and the plot gets the remainder: a total of 402 gives 100 for the
    // pane and 302 for the plot.
    QCOMPARE(splitter->sizes(), (QList<int> {total - int(total * 0.25), int(total * 0.25)}));
    // The ratio is recorded on the pane's sizeChanged signal, so a pane left blocked after the
    // restore would record no later resize.
    QVERIFY(!pane->signalsBlocked());
}

void TestPlotDockAlarms::legacyRecord_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("flags"); // table, panel, trend, leak
    QTest::addColumn<bool>("massTableShown");
    QTest::addColumn<bool>("paneOnly");
    QTest::addColumn<bool>("thresholdsImported");
    QTest::newRow("table") << 3 << QList<int> {1, 0, 0, 0} << true << true << true;
    QTest::newRow("panel") << 3 << QList<int> {0, 1, 0, 0} << false << true << true;
    QTest::newRow("pressure versus time")
        << 3 << QList<int> {0, 0, 1, 0} << false << false << false;
    // With both flags set the thresholds are imported as for the table alone, but the layout ends
    // as for the trend alone.
    QTest::newRow("table then pvst") << 3 << QList<int> {1, 0, 1, 0} << false << false << true;
    QTest::newRow("leak") << 4 << QList<int> {0, 0, 0, 1} << false << false << true;
    QTest::newRow("none") << 3 << QList<int> {0, 0, 0, 0} << false << false << false;
}

void TestPlotDockAlarms::legacyRecord()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, flags);
    QFETCH(bool, massTableShown);
    QFETCH(bool, paneOnly);
    QFETCH(bool, thresholdsImported);
    DockFixture f;
    f.makeSteps({mode});
    PlotDock *dock = f.plotDock(0);
    auto *multi = qobject_cast<MultiMassCfg *>(dock->step()->cfg());
    QVERIFY(multi);
    // Two imported masses: one with every property, one without the audible
    // reference and with a text where a number belongs.
    auto *n2 = new SingleMassCfg;
    n2->setMass(28);
    n2->setProperty("Alarm_HH", 1e-5);
    n2->setProperty("Alarm_H", 5e-6);
    n2->setProperty("Alarm_L", 1e-8);
    n2->setProperty("Alarm_LL", 1e-9);
    n2->setProperty("Alarm_AudioRef", 2e-6);
    multi->addGas(n2);
    auto *o2 = new SingleMassCfg;
    o2->setMass(32);
    o2->setProperty("Alarm_HH", 3e-6);
    o2->setProperty("Alarm_L", QStringLiteral("high"));
    multi->addGas(o2);
    MassTableViewCfg *cfg = massCfgOf(dock);
    QVERIFY(cfg);
    // The row exists before the import, which must fill in its thresholds and keep its name.
    cfg->setMassCfg(32, MassTableRowCfg(QStringLiteral("O2")));
    QTRY_VERIFY(dock->plotSplitter()->height() > 50);
    // The mass table is opened first, so that the rows expecting it hidden prove that the record
    // closed it.
    dock->massTableAction()->setChecked(true);
    QTRY_VERIFY(dock->tableSplitter()->sizes().at(1) > 0);

    CDisplayAttributes record;
    std::strcpy(record.title, "Chamber A");
    record.tableFlag = flags.at(0);
    record.panelFlag = flags.at(1);
    record.trendFlag = flags.at(2);
    record.leakFlag = flags.at(3);
    dock->applyLegacyDisplayAttributes(0, record);

    auto *plot = qobject_cast<VoidPlot *>(dock->mainWidget());
    QVERIFY(plot->title().text().contains(QStringLiteral("Chamber A")));
    // The "none" and "leak" rows are left out, so their massTableShown values are not compared.
    if (flags != QList<int> {0, 0, 0, 0} && flags.at(3) == 0)
        QCOMPARE(dock->tableSplitter()->sizes().at(1) > 0, massTableShown);
    if (paneOnly) {
        QCOMPARE(dock->plotSplitter()->sizes().at(0), 0);
        QVERIFY(dock->plotSplitter()->sizes().at(1) > 0);
        QVERIFY(!dock->plotToolBar()->isVisible());
    }
    if (flags.at(2))
        QCOMPARE(dock->plotSplitter()->sizes().at(1), 0);
    if (thresholdsImported) {
        // The slots run HH, H, L, LL, audible reference.
        QCOMPARE(cfg->massCfgs().value(28).alarmThresholds,
                 (AlarmThresholds {1e-5, 5e-6, 1e-8, 1e-9, 2e-6}));
        // Only HH was a usable number. The text "high" and the missing properties all end as -1.0.
        QCOMPARE(cfg->massCfgs().value(32).alarmThresholds,
                 (AlarmThresholds {3e-6, -1.0, -1.0, -1.0, -1.0}));
        QCOMPARE(cfg->massCfgs().value(32).name, QStringLiteral("O2"));
    } else {
        // Mass 28 is a gas of the step, yet without an import it gets no row in the mass table.
        QVERIFY(!cfg->massCfgs().contains(28));
        QCOMPARE(cfg->massCfgs().value(32).alarmThresholds, AlarmThresholds(5, -1.0));
    }
}

void TestPlotDockAlarms::legacyTitleReadToItsEnd()
{
    DockFixture f;
    f.makeSteps({3});
    PlotDock *dock = f.plotDock(0);
    auto *plot = qobject_cast<VoidPlot *>(dock->mainWidget());

    // No NUL in the 150 bytes: the title ends with the array, not in the flags.
    CDisplayAttributes record;
    std::memset(record.title, 'T', sizeof(record.title));
    // The X is a marker: a title read on into this flag would show "TX".
    record.tableFlag = 'X';
    dock->applyLegacyDisplayAttributes(0, record);
    QVERIFY(plot->title().text().contains(QString(150, QLatin1Char('T'))));
    QVERIFY(!plot->title().text().contains(QStringLiteral("TX")));

    // Markup stays text.
    CDisplayAttributes markup;
    std::strcpy(markup.title, "<b>Bake</b>");
    dock->applyLegacyDisplayAttributes(0, markup);
    QVERIFY(plot->title().text().contains(QStringLiteral("<b>Bake</b>")));
    // QwtText equality also covers the text engine, so a title set with automatic format
    // detection, which would take the tags for rich text, would differ from this plain copy.
    QwtText plain = plot->title();
    plain.setText(plain.text(), QwtText::PlainText);
    QVERIFY(plot->title() == plain);

    // A widget that is no plot is skipped.
    dock->applyLegacyDisplayAttributes(1, markup);
    dock->applyLegacyDisplayAttributes(7, markup);
}

QTEST_MAIN(TestPlotDockAlarms)
#include "tst_plotdockalarms.moc"
