/*
 * Drives the view configuration classes through JSON text and through their setters, and compares
 * the values they hold afterwards. Most cases build a configuration, change it, write it with
 * toJson or read it with fromJson, and then look at the result. The modified flag runs through the
 * tests: it is lowered with setModified(false) before a step, so that a later isModified() speaks
 * for that step alone, and reading JSON is expected to leave it down. The log auto-save question
 * belongs to the AnalysisViewCfg class and not to an object, so it stays in force from one
 * configuration to the next.
 */
#include "scan/ViewConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot.h>

#include <limits>

// The view configurations: their JSON, legacy keys, setter rules and the
// modified flag.
class TestViewConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void annunciatorReadsRatio_data();
    void annunciatorReadsRatio();
    void annunciatorSetter_data();
    void annunciatorSetter();
    void massTableWritesOnlyWhatIsSet();
    void massTableReadsLegacyAndCurrentRows();
    void massTablePassesOverRowsOfNoSignal();
    void massTableSetters();
    void massTableThresholdsNameTheirUnit();
    void analysisPlotsReadOnlyTheirOwnType();
    void compositionTable();
    void analysisViewRefusesUnsafeLogSettings();
    void plotSetterRules();
};

namespace {

// Text that is not valid JSON gives an empty object here, so a slip in a literal shows up as a
// failed comparison and not as a parse error.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

void TestViewConfig::annunciatorReadsRatio_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("ratio");
    // The test sets 0.3 before it reads, so 0.0 here means that an object without height keys
    // resets the ratio.
    QTest::newRow("no height keys") << QByteArray(R"({"rtti": 10200})") << 0.0;
    QTest::newRow("legacy percentage")
        << QByteArray(R"({"annunciatorHeightPercentage": 40})") << 0.4;
    // 1.5 is out of range and is refused, so the 0.3 set before the read survives. A missing key
    // behaves differently and gives 0.0.
    QTest::newRow("ratio above 1 kept") << QByteArray(R"({"annunciatorHeightRatio": 1.5})") << 0.3;
    QTest::newRow("ratio") << QByteArray(R"({"annunciatorHeightRatio": 0.25})") << 0.25;
    // Text counts as 0, which lies within the range, so it replaces the 0.3.
    QTest::newRow("ratio not a number") << QByteArray(R"({"annunciatorHeightRatio": "x"})") << 0.0;
    QTest::newRow("ratio wins over percentage")
        << QByteArray(R"({"annunciatorHeightRatio": 0.5, "annunciatorHeightPercentage": 40})")
        << 0.5;
}

void TestViewConfig::annunciatorReadsRatio()
{
    QFETCH(QByteArray, json);
    QFETCH(double, ratio);
    AnnunciatorViewCfg cfg;
    QJsonObject fresh;
    cfg.toJson(fresh);
    // -1 stands for a ratio that was never set, and it is written out as such.
    QCOMPARE(fresh.value("annunciatorHeightRatio").toDouble(), -1.0);
    // 0.3 differs from both the initial -1 and the 0.0 of a reset, so the rows can tell a kept
    // value from a replaced one. It also raises the flag that fromJson has to lower.
    cfg.setHeightRatio(0.3);
    QVERIFY(cfg.isModified());
    cfg.fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(cfg.heightRatio(), ratio);
    QVERIFY(!cfg.isModified());
}

void TestViewConfig::annunciatorSetter_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("stored");
    // Both ends of the range 0 to 1 are accepted; a refused value leaves the initial -1 in place.
    QTest::newRow("1.0") << 1.0 << 1.0;
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("1.01") << 1.01 << -1.0;
    QTest::newRow("-0.1") << -0.1 << -1.0;
    // NaN compares false with everything, so a check for "below 0 or above 1" alone would let it
    // through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << -1.0;
}

void TestViewConfig::annunciatorSetter()
{
    QFETCH(double, ratio);
    QFETCH(double, stored);
    AnnunciatorViewCfg cfg;
    cfg.setHeightRatio(ratio);
    QCOMPARE(cfg.heightRatio(), stored);
    // Value and flag must agree: 1.0 is stored and raises the flag, while 1.01 leaves -1 and the
    // flag down.
    QCOMPARE(cfg.isModified(), stored != -1.0);
}

void TestViewConfig::massTableWritesOnlyWhatIsSet()
{
    MassTableViewCfg table;
    // The masses go in as 28, 18, 44, 40, so the ascending order in the output cannot come from
    // the order of the calls.
    table.setMassCfg(28, MassTableRowCfg());
    table.setMassCfg(18, MassTableRowCfg(true));
    // -1 marks a threshold that is not set. One set entry is enough for all five to be written,
    // since the position tells which threshold is meant.
    MassTableRowCfg alarm(AlarmThresholds {-1, 2e-6, -1, -1, -1});
    // The excess is about 45 times the spacing of doubles just above 1.0, so an exact comparison
    // would see a difference and write the factor.
    alarm.scalingFactor = 1.0 + 1e-14; // 1.0 within the tolerance
    table.setMassCfg(44, alarm);
    table.setMassCfg(40, MassTableRowCfg(2.5));
    QJsonObject json;
    table.toJson(json);
    QVERIFY(!json.contains("timeFormat"));
    const QJsonArray rows = json.value("massCfgs").toArray();
    QCOMPARE(rows.size(), 4);
    // Ascending mass; defaults write "mass" and "checked" only.
    QCOMPARE(rows.at(0).toObject(), parse(R"({"mass": 18, "checked": true})"));
    QCOMPARE(rows.at(1).toObject(), parse(R"({"mass": 28, "checked": false})"));
    QCOMPARE(rows.at(2).toObject(),
             parse(R"({"mass": 40, "checked": false, "scalingFactor": 2.5})"));
    QCOMPARE(rows.at(3).toObject().value("alarmThresholds").toArray(),
             QJsonArray({-1, 2e-6, -1, -1, -1}));
    QVERIFY(!rows.at(3).toObject().contains("scalingFactor"));

    table.setTimeFormat(1);
    // toJson fills the object it is given, so a new one keeps the keys of the first write out of
    // this check.
    json = QJsonObject();
    table.toJson(json);
    QCOMPARE(json.value("timeFormat").toInt(), 1);
}

void TestViewConfig::massTableReadsLegacyAndCurrentRows()
{
    MassTableViewCfg table;
    // Mass 2 is not in the JSON below. Reading merges by mass and does not replace the table, so
    // this row stays and the total is 2, 18, 28 and 40, four rows.
    table.setMassCfg(2, MassTableRowCfg(QStringLiteral("kept")));
    table.setMassCfg(18, MassTableRowCfg(AlarmThresholds {1, 2, 3, 4, 5}));
    // The row for 28 uses the older keys. "nocolour" is no valid colour, so the line colour falls
    // back to the named one, blue.
    table.fromJson(parse(R"({"massCfgs": [
        {"mass": 28, "massChecked": true, "massLineColor": "nocolour", "massNamedColor": "blue"},
        {"mass": 18, "checked": true, "name": "H2O", "alarmThresholds": [7, 8],
         "curveAttrs": {"lineWidth": 3}},
        {"mass": 40, "scalingFactor": "x"}]})"));
    QVERIFY(!table.isModified());
    QCOMPARE(table.timeFormat(), -1);
    QCOMPARE(table.massCfgs().size(), 4);
    QCOMPARE(table.massCfgs().value(2).name, QStringLiteral("kept"));
    const MassTableRowCfg legacy = table.massCfgs().value(28);
    QVERIFY(legacy.checked);
    QCOMPARE(legacy.curveAttrs.lineColor, QColor(Qt::blue));
    // Attributes the older row does not give come out as -1, unlike the INT_MIN width left in a
    // row that setCurveAttributes creates.
    QCOMPARE(legacy.curveAttrs.lineStyle, -1);
    QCOMPARE(legacy.curveAttrs.lineWidth, -1);
    QCOMPARE(legacy.curveAttrs.symbolStyle, -1);
    QCOMPARE(legacy.curveAttrs.symbolWidth, -1);
    // The row is read afresh: two thresholds change only the first two.
    const MassTableRowCfg water = table.massCfgs().value(18);
    QCOMPARE(water.name, QStringLiteral("H2O"));
    QCOMPARE(water.alarmThresholds, AlarmThresholds({7, 8, -1, -1, -1}));
    QCOMPARE(water.curveAttrs.lineWidth, 3);
    // A factor that is no number becomes the neutral 1.0, not the 0 that a plain conversion of the
    // text would give.
    QCOMPARE(table.massCfgs().value(40).scalingFactor, 1.0);
}

void TestViewConfig::massTablePassesOverRowsOfNoSignal()
{
    // A view file's rows become table searches: only masses and the
    // auxiliary signals are kept, however many rows the file lists.
    QJsonArray rows;
    // Four of these are kept: 18, 320, 1000 and 1500. 320 passes and 321 does not, and 1050 lies
    // between signals without being one.
    for (int mass : {18, 320, 1000, 1500, 321, -5, 1050, 2147483647})
        rows.append(QJsonObject {{"mass", mass}, {"checked", true}});
    for (int i = 0; i < 100000; ++i)
        rows.append(QJsonObject {{"mass", 2000 + i}, {"checked", true}});
    MassTableViewCfg table;
    // The expectation has to stand before the read that logs it. The four refused masses above and
    // the 100000 generated rows are told in one message, 100004 in total.
    QTest::ignoreMessage(QtWarningMsg,
                         "Mass table view: passed over 100004 rows of no mass or signal");
    table.fromJson(QJsonObject {{"massCfgs", rows}});
    QCOMPARE(table.massCfgs().keys(), QList<int>({18, 320, 1000, 1500}));
    QVERIFY(table.massCfgs().value(1500).checked);
}

void TestViewConfig::massTableSetters()
{
    MassTableViewCfg table;
    // Unchecking a mass that is not listed adds no row, because an absent row already counts as
    // unchecked; checking it creates the row.
    table.setMassChecked(18, false);
    QVERIFY(table.massCfgs().isEmpty());
    QVERIFY(!table.isModified());
    table.setMassChecked(18, true);
    QCOMPARE(table.massCfgs().value(18), MassTableRowCfg(true));
    QVERIFY(table.isModified());

    // Unlisted masses: names, factors and thresholds are ignored.
    table.setModified(false);
    table.setMassName(99, "x");
    table.setScalingFactor(99, 2.0);
    table.setAlarmThresholds(99, {1, 1, 1, 1, 1});
    QVERIFY(!table.isModified());
    QVERIFY(!table.massCfgs().contains(99));

    KvbQtPlot::CurveAttributes attrs;
    attrs.lineWidth = 0;
    attrs.lineStyle = 2;
    table.setCurveAttributes(44, attrs); // new row: a width of 0 is not taken
    // The style from the same attributes is taken, so only the zero width was dropped and the row
    // keeps its unset value.
    QCOMPARE(table.massCfgs().value(44).curveAttrs.lineWidth, INT_MIN);
    QCOMPARE(table.massCfgs().value(44).curveAttrs.lineStyle, 2);
    QVERIFY(!table.massCfgs().value(44).checked);
    table.setCurveAttributes(18, attrs); // listed row: it is
    QCOMPARE(table.massCfgs().value(18).curveAttrs.lineWidth, 0);

    table.setAlarmThresholds(18, {1e-6, -1, -1, -1, -1});
    table.setModified(false);
    // Only thresholds that are set are multiplied: 1e-6 becomes 1e-5, while the marker -1 must not
    // turn into -10. Neither this nor the removal below counts as a user's change.
    table.scaleAlarmThresholds(10);
    QVERIFY(!table.isModified());
    QCOMPARE(table.massCfgs().value(18).alarmThresholds.at(0), 1e-5);
    QCOMPARE(table.massCfgs().value(18).alarmThresholds.at(1), -1.0);
    table.removeMassCfgs({18, 44});
    QVERIFY(!table.isModified());
    QCOMPARE(table.massCfgs().size(), 0);
}

// Thresholds are written in the unit asked for and name it; a reader is
// given the unit each row names (-1 for none, as older views are) to bring
// them into the unit they are held in.
void TestViewConfig::massTableThresholdsNameTheirUnit()
{
    MassTableViewCfg table;
    table.setMassCfg(2, MassTableRowCfg(AlarmThresholds {-1, -1, 5e-9, -1, -1}));
    table.setMassCfg(18, MassTableRowCfg(true));
    QJsonObject json;
    // The first number is the unit recorded in each row with thresholds, the second the factor
    // applied on writing: 5e-9 * 0.75 = 3.75e-9.
    table.toJson(json, 0, 0.75); // held in mbar, written in Torr
    QJsonArray rows = json.value("massCfgs").toArray();
    const QJsonObject hydrogen = rows.at(0).toObject();
    // keys() is sorted, so this compares the complete set of keys and would also catch an extra
    // one.
    QCOMPARE(hydrogen.keys(), QStringList({"alarmThresholds", "alarmThresholdsUnit", "checked",
                                           "mass"}));
    QCOMPARE(hydrogen.value("alarmThresholdsUnit"), QJsonValue(0));
    const QJsonArray written = hydrogen.value("alarmThresholds").toArray();
    QCOMPARE(written.size(), 5);
    QVERIFY(qFuzzyCompare(written.at(2).toDouble(), 3.75e-9));
    QCOMPARE(written.at(1).toDouble(), -1.0);
    // A row without thresholds has nothing to convert and names no unit.
    QCOMPARE(rows.at(1).toObject(), parse(R"({"mass": 18, "checked": true})"));
    // Held as they are.
    QJsonObject asHeld;
    table.toJson(asHeld);
    QCOMPARE(asHeld.value("massCfgs").toArray().at(0).toObject().value("alarmThresholds"),
             QJsonValue(QJsonArray {-1, -1, 5e-9, -1, -1}));
    QVERIFY(!asHeld.value("massCfgs").toArray().at(0).toObject().contains("alarmThresholdsUnit"));

    // This row names no unit, so the reader is handed -1 for it, and it lists three thresholds, so
    // the last two are filled with -1.
    rows.append(parse(R"({"mass": 28, "alarmThresholds": [1e-6, -1, 2e-7]})"));
    json.insert("massCfgs", rows);
    MassTableViewCfg read;
    QMap<int, int> unitsSeen;
    // The function returns the factor for the unit it is given. Unit 0 undoes the writing, 3.75e-9
    // / 0.75 = 5e-9; the row without a unit is multiplied by 100, so 1e-6 becomes 1e-4.
    read.fromJson(json, [&unitsSeen](int unit) {
        ++unitsSeen[unit];
        return unit == 0 ? 1.0 / 0.75 : 100.0;
    });
    // The factor is asked for once per row and not once per threshold: only mass 2 names unit 0.
    QCOMPARE(unitsSeen.value(0), 1);
    QVERIFY(qFuzzyCompare(read.massCfgs().value(2).alarmThresholds.at(2), 5e-9));
    QCOMPARE(read.massCfgs().value(2).alarmThresholds.at(0), -1.0);
    const AlarmThresholds older = read.massCfgs().value(28).alarmThresholds;
    QCOMPARE(older.size(), 5);
    QVERIFY(qFuzzyCompare(older.at(0), 1e-4));
    QVERIFY(qFuzzyCompare(older.at(2), 2e-5));
    QCOMPARE(older.at(1), -1.0);
    QCOMPARE(older.at(4), -1.0);
    QVERIFY(!read.isModified());

    MassTableViewCfg taken;
    // Without a function the numbers are taken as they stand, so mass 2 holds 3.75e-9 here and not
    // 5e-9.
    taken.fromJson(json);
    QCOMPARE(taken.massCfgs().value(2).alarmThresholds.at(2), written.at(2).toDouble());
}

void TestViewConfig::analysisPlotsReadOnlyTheirOwnType()
{
    AnalysisViewCfg view;
    view.analysisPlotViewCfg()->setFrontViewOption(3);
    view.compvstPlotViewCfg()->setDataOption(2);
    view.analysisPlotViewCfg()->setLogScale(true);
    QJsonObject json;
    view.toJson(json);
    // Both plots are nested under "scanAnalysis", each below its own key, and carry an "rtti" that
    // the reader checks.
    const QJsonObject analysis = json.value("scanAnalysis").toObject();
    QCOMPARE(analysis.value("analysisPlot").toObject().value("rtti").toInt(), 600);
    QCOMPARE(analysis.value("compvstPlot").toObject().value("dataOption").toInt(), 2);

    AnalysisViewCfg other;
    other.fromJson(json);
    QCOMPARE(other.analysisPlotViewCfg()->frontViewOption(), 3);
    QCOMPARE(other.compvstPlotViewCfg()->dataOption(), 2);
    QCOMPARE(other.analysisPlotViewCfg()->attributes().logScale, 1);

    // A composition plot's object under "analysisPlot" is not read.
    AnalysisPlotViewCfg plot;
    // The key fits but 610 is not the 600 this plot writes for itself, so the 5 is dropped and the
    // option keeps its default.
    plot.fromJson(parse(R"({"analysisPlot": {"rtti": 610, "frontViewOption": 5}})"));
    QCOMPARE(plot.frontViewOption(), 0);

    // A plain widget of type -1 is no plot configuration.
    WidgetViewCfg plain(-1);
    QVERIFY(!plain.isPlotViewCfg());
    QVERIFY(PlotViewCfg(700).isPlotViewCfg());
    QVERIFY(MassTableViewCfg().isMassTableViewCfg());
}

void TestViewConfig::compositionTable()
{
    CompTableViewCfg table;
    // Only the first entry names a gas. An empty title, a missing title and a value that is no
    // object are each skipped.
    table.fromJson(parse(R"({"molecules": [{"title": "N2", "sensitivityFactor": 1.2},
                                            {"title": ""}, {}, 5]})"));
    QCOMPARE(table.gases().size(), 1);
    QCOMPARE(table.gases().first().sensitivityFactor, 1.2);
    table.setModified(true);
    GasViewCfg gas;
    gas.title = "N2";
    // Gases are told apart by title, so a second "N2" adds nothing.
    table.addGas(gas);
    QCOMPARE(table.gases().size(), 1);
    table.setGasColor("N2", QColor());
    table.setModified(false);
    table.setGasColor("N2", Qt::red);
    QVERIFY(table.isModified());
    QCOMPARE(table.gases().first().curveAttrs.lineColor, QColor(Qt::red));
    KvbQtPlot::CurveAttributes attrs;
    attrs.lineColor = Qt::green; // taken only by setGasColor
    attrs.symbolStyle = 1;
    table.setCurveAttributes("N2", attrs);
    QCOMPARE(table.gases().first().curveAttrs.lineColor, QColor(Qt::red));
    QCOMPARE(table.gases().first().curveAttrs.symbolStyle, 1);
    table.clear();
    QVERIFY(table.isModified());
    // The flag is still up from the first clear, so the second one must lower it: clear() sets the
    // flag by whether there was anything to remove.
    table.clear();
    QVERIFY(!table.isModified());
}

void TestViewConfig::analysisViewRefusesUnsafeLogSettings()
{
    QTemporaryDir dir;
    // The caller owns the returned configuration; each call below hands it to the unique_ptr.
    const auto read = [](const QJsonObject &view) {
        auto *cfg = new AnalysisViewCfg;
        cfg->fromJson(QJsonObject {{"scanAnalysis", view}});
        return cfg;
    };
    QList<QString> asked;
    // The class keeps this function, which refers to a local list, so it has to be replaced before
    // the method returns.
    AnalysisViewCfg::setLogAutoSaveQuestion([&asked](const QString &d, const QString &) {
        asked << d;
        return false;
    });
    std::unique_ptr<AnalysisViewCfg> cfg(read({{"logDir", dir.path()},
                                               {"logFilePrefix", "comp"},
                                               {"logAutoSave", true},
                                               {"showNavPanel", true}}));
    QCOMPARE(cfg->logDir(), dir.path());
    QCOMPARE(cfg->logFilePrefix(), QStringLiteral("comp"));
    QVERIFY(!cfg->logAutoSave());
    // The question is put once, with the folder the view asks for. Answering no turns off
    // auto-save only; folder, prefix and panel stay.
    QCOMPARE(asked, QList<QString>({dir.path()}));
    QVERIFY(cfg->showNavPanel());
    QVERIFY(cfg->scanDataAutoUpdate());

    // Agreeing covers the auto-save alone: a folder that does not exist and a prefix that climbs
    // out of it are still emptied.
    AnalysisViewCfg::setLogAutoSaveQuestion([](const QString &, const QString &) { return true; });
    cfg.reset(read(
        {{"logDir", dir.filePath("missing")}, {"logFilePrefix", "../up"}, {"logAutoSave", true}}));
    QVERIFY(cfg->logDir().isEmpty());
    QVERIFY(cfg->logFilePrefix().isEmpty());
    QVERIFY(cfg->logAutoSave());
    // Both kinds of separator are refused whatever the platform, and so is the parent folder's
    // name by itself.
    for (const char *prefix : {"a/b", "a\\b", ".."}) {
        cfg.reset(read({{"logFilePrefix", prefix}}));
        QVERIFY2(cfg->logFilePrefix().isEmpty(), prefix);
    }
    // With no function set nobody can agree, so auto-save stays off even though the view asks for
    // it.
    AnalysisViewCfg::setLogAutoSaveQuestion({});
    cfg.reset(read({{"logAutoSave", true}}));
    QVERIFY(!cfg->logAutoSave());
}

void TestViewConfig::plotSetterRules()
{
    PlotViewCfg plot(200);
    plot.setMarkerLabelAlignment(0);
    QVERIFY(!plot.isModified());
    plot.setMarkerLabelAlignment(Qt::AlignTop);
    QVERIFY(plot.isModified());
    plot.setModified(false);
    // NaN raises the flag here, whereas the annunciator's ratio refuses it.
    plot.setBarChartBaseline(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(plot.isModified());

    QwtText title("Pressure");
    title.setColor(Qt::red);
    plot.setModified(false);
    plot.setAxisTitle(QwtPlot::yLeft, title);
    QVERIFY(plot.isModified());
    // The text is unchanged, so only the colour could raise the flag; red has to survive.
    title.setColor(QColor());
    plot.setModified(false);
    plot.setAxisTitle(QwtPlot::yLeft, title); // an invalid colour is not taken
    QVERIFY(!plot.isModified());
    QCOMPARE(plot.attributes().yLeftTitle.color(), QColor(Qt::red));

    // The JSON round trip through the plot library clears the flag.
    plot.setLogScale(true);
    QJsonObject json;
    plot.toJson(json);
    PlotViewCfg copy(200);
    // Raises the flag, so that the check after the read shows fromJson lowering it.
    copy.setPenWidth(3);
    copy.fromJson(json);
    QVERIFY(!copy.isModified());
    QCOMPARE(copy.attributes().logScale, 1);
    QCOMPARE(copy.attributes().yLeftTitle.text(), QStringLiteral("Pressure"));
}

QTEST_MAIN(TestViewConfig)
#include "tst_viewconfig.moc"
