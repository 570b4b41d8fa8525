/*
 * Checks the auxiliary-signal table of MassTablePanel: which rows can be used, which signals may
 * be checked together, and how values look on screen and in the export. The tests build a step
 * fixture and then a panel on it; where a status manager is needed, a Status is built before both.
 * Readings go in through cycle() and reach the cells with refresh(). Clicks call the panel's slot
 * directly, and the results are read from the table items, the step's chart signals and the
 * exported lines. The text auxCmdText is shared by all tests, so it is emptied after each one.
 */
#include "ScanViewFixtures.h"

#include "core/AnalogInMap.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ToolTipText.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ScanDataManager.h"
#include "scan/ViewConfig.h"
#include "scanviews/MassTablePanel.h"

#include <QAction>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QtTest>

namespace {
// The ids of the six table rows. queried() walks this list, so an id missing here would get no
// query option at all.
const QList<int> allIds {1000, 1100, 1200, 1300, 1400, 1500};

// Gives every id in allIds an entry, so an unlisted signal is present but off rather than absent.
// For {1000, 1200} those two map to 1 and the other four to 0.
SSQueryMapSharedPointer queried(const QList<int> &ids)
{
    SSQueryMapSharedPointer options(new QMap<int, int>);
    for (int id : allIds)
        options->insert(id, ids.contains(id) ? 1 : 0);
    return options;
}

// A status manager with a parameter set of one series and query options.
struct Status
{
    explicit Status(bool z20, const QList<int> &ids = allIds)
    {
        if (z20)
            params = std::make_unique<RgaZ20Params>();
        else
            params = std::make_unique<RgaV00Params>();
        // The status manager gets a plain pointer; params stays the owner.
        status.setRgaParams(params.get());
        status.setSsQueryOpts(queried(ids));
        host.status = &status;
    }

    // Members are destroyed from the last to the first, so status goes before the parameter set it
    // was given a pointer to. Keep params declared above status.
    TestViewHost host;
    std::unique_ptr<RgaParams> params;
    StatusState status;
};

bool isEnabled(const MassTablePanel &panel, int id)
{
    // The flags and the check state sit on the name cell in column 0; column 1 holds the value.
    return panel.ssItemById(id, 0)->flags() & Qt::ItemIsEnabled;
}

bool isChecked(const MassTablePanel &panel, int id)
{
    return panel.ssItemById(id, 0)->checkState() == Qt::Checked;
}

void click(MassTablePanel &panel, int id)
{
    // Calls the slot itself instead of sending a mouse event, so the call also arrives for a
    // disabled row and the panel has to refuse it.
    panel.toggleSSSelection(panel.ssItemById(id, 0));
}

QString exportValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        const QString field = name + QLatin1Char(',');
        if (line.trimmed().startsWith(field))
            return line.trimmed().mid(field.size()).trimmed();
    }
    return QStringLiteral("<none>");
}
} // namespace

class TestSsTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Runs after each data row too, so the command text set for one row does not rename the signal
    // in the next.
    void cleanup() { auxCmdText.clear(); }

    void usability_data();
    void usability();
    void exclusionGroups();
    void valueAndExportFormats_data();
    void valueAndExportFormats();
    void totalPressureInAmps();
    void queryOptionGoneUnchecks();
    void savedCheckedSignalShown();
    void showAndCloseTable();
    void noAuxiliaryPartInLeakTests();
    void mappedNameKeepsTheTableWidth();
};

void TestSsTable::usability_data()
{
    QTest::addColumn<int>("series"); // 0 none, 100 V00, 120 Z20
    QTest::addColumn<QList<int>>("queriedIds");
    QTest::addColumn<QList<int>>("usableIds");
    // With the V00 parameter set only the total pressure can be used, even though every signal is
    // queried.
    QTest::newRow("V00 queries all") << 100 << allIds << QList<int> {1000};
    QTest::newRow("Z20 queries all") << 120 << allIds << allIds;
    // With the Z20 parameter set the query options decide: the usable rows are exactly the queried
    // ones.
    QTest::newRow("Z20 queries two") << 120 << QList<int> {1100, 1500} << QList<int> {1100, 1500};
    QTest::newRow("no parameter set") << 0 << allIds << QList<int> {};
}

void TestSsTable::usability()
{
    QFETCH(int, series);
    QFETCH(QList<int>, queriedIds);
    QFETCH(QList<int>, usableIds);
    Status s(series == 120, queriedIds);
    // Series 0 was built with the V00 set, which is taken away here before the panel exists.
    if (series == 0)
        s.status.setRgaParams(nullptr);
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    // Signals that cannot be used keep their rows and are disabled, so the count is six in every
    // case.
    QCOMPARE(panel.ssTable()->rowCount(), 6);
    for (int id : allIds)
        QCOMPARE(isEnabled(panel, id), usableIds.contains(id));
    // A disabled row cannot be checked.
    click(panel, 1300);
    // 1300 is usable only in the row "Z20 queries all"; there the click checks it, and in the
    // other three it must stay unchecked.
    QCOMPARE(isChecked(panel, 1300), usableIds.contains(1300));
}

// 1100 and 1200 may be checked together, 1300 displaces both, and 1500 displaces 1300. 1000 stays
// checked throughout.
void TestSsTable::exclusionGroups()
{
    Status s(true);
    PvstStep p({{28, QStringLiteral("N2")}});
    // Declared before the panel, which is given its address, so that it is destroyed after the
    // panel.
    MassTableViewCfg cfg;
    MassTablePanel panel(p.step.get(), &cfg);
    // Both signals write to one list, so the order between them is tested as well: the displaced
    // curves are removed before the new one is added.
    QStringList requests;
    connect(p.step.get(), &BaseStepData::ssChartAddRequested, this,
            [&](int id, const KvbQtPlot::CurveAttributes &attrs) {
                requests << QStringLiteral("add %1 %2").arg(id).arg(attrs.lineColor.name());
            });
    connect(p.step.get(), &BaseStepData::ssChartRemoveRequested, this,
            [&](int id) { requests << QStringLiteral("remove %1").arg(id); });

    click(panel, 1100);
    click(panel, 1200);
    QVERIFY(isChecked(panel, 1100) && isChecked(panel, 1200));
    click(panel, 1000);
    click(panel, 1300);
    QVERIFY(!isChecked(panel, 1100) && !isChecked(panel, 1200));
    QVERIFY(isChecked(panel, 1000) && isChecked(panel, 1300));
    click(panel, 1500);
    QCOMPARE(
        requests,
        (QStringList {"add 1100 #ff0000", "add 1200 #800000", "add 1000 #000000", "remove 1100",
                      "remove 1200", "add 1300 #00ffff", "remove 1300", "add 1500 #008000"}));
    // The view configuration has to follow the table, including a row unchecked by another row's
    // click.
    QVERIFY(cfg.massCfgs().value(1500).checked);
    QVERIFY(!cfg.massCfgs().value(1300).checked);
    // A click on the value column does nothing.
    panel.toggleSSSelection(panel.ssItemById(1000, 1));
    QVERIFY(isChecked(panel, 1000));
}

// The shown and the exported text differ on purpose. A reading that stands for "none" leaves the
// cell blank, but the export still writes its number.
void TestSsTable::valueAndExportFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("auxCmd");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("exported");
    // Two decimals are shown and four exported: 1.234567e-7 gives 1.23e-07 and 1.2346e-07.
    QTest::newRow("total pressure") << 1000 << 1.234567e-7 << ""
                                    << "1.23e-07"
                                    << "1.2346e-07";
    // Zero means no reading for the total pressure, so the cell is blank. For the current below,
    // zero is a real value and is shown as 0.
    QTest::newRow("no total pressure") << 1000 << 0.0 << ""
                                       << ""
                                       << "0.0000e+00";
    QTest::newRow("rtd") << 1100 << 21.5 << ""
                         << "21.50"
                         << "21.50";
    QTest::newRow("no rtd") << 1100 << -1000.0 << ""
                            << ""
                            << "-1000.00";
    QTest::newRow("flange") << 1200 << 23.456 << ""
                            << "23.46"
                            << "23.46";
    // With a command text set, row 1200 is no longer formatted as a temperature; two decimals
    // would turn 0.0001234 into 0.00.
    QTest::newRow("aux command") << 1200 << 0.0001234 << "IG"
                                 << "1.23e-04"
                                 << "0.0001234";
    QTest::newRow("voltage") << 1300 << 2.5 << ""
                             << "2.5"
                             << "2.5";
    // A small voltage changes to exponent form on screen, where 2.5 stays plain.
    QTest::newRow("small voltage") << 1300 << 0.0005 << ""
                                   << "5.00e-04"
                                   << "0.0005";
    QTest::newRow("negative current") << 1400 << -3.25 << ""
                                      << "-3.25e+00"
                                      << "-3.25";
    QTest::newRow("zero current") << 1400 << 0.0 << ""
                                  << "0"
                                  << "0";
    QTest::newRow("gpio") << 1500 << 3.0 << ""
                          << "3"
                          << "3";
    QTest::newRow("no gpio") << 1500 << -1.0 << ""
                             << ""
                             << "-1";
}

void TestSsTable::valueAndExportFormats()
{
    QFETCH(int, id);
    QFETCH(double, value);
    QFETCH(QString, auxCmd);
    QFETCH(QString, shown);
    QFETCH(QString, exported);
    auxCmdText = auxCmd;
    Status s(true);
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    AuxSample aux;
    // Puts the value into the one field that feeds the row under test; the other fields keep their
    // defaults. The default branch serves 1500.
    switch (id) {
    case 1000:
        aux.totalPressure = value;
        break;
    case 1100:
        aux.rtdTemperature = value;
        break;
    case 1200:
        aux.flangeTemperature = value;
        break;
    case 1300:
        aux.analogInVoltage = value;
        break;
    case 1400:
        aux.analogInCurrent = value;
        break;
    default:
        aux.gpioInput = value;
    }
    p.cycle(1.0, {1e-9}, aux);
    panel.refresh();
    QCOMPARE(panel.ssItemById(id, 1)->text(), shown);
    // The row's own label is the key for finding its export line, so the table and the export must
    // use the same name.
    const QString name = panel.ssItemById(id, 0)->text();
    if (id == 1200 && !auxCmd.isEmpty())
        QCOMPARE(name, auxCmd);
    QCOMPARE(exportValue(panel.exportLines(), name), exported);
}

void TestSsTable::totalPressureInAmps()
{
    Status s(true);
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    AuxSample aux;
    aux.totalPressure = 2e-6;
    p.cycle(1.0, {1e-9}, aux);
    panel.refresh();
    // The unit changes after the refresh and no second refresh follows, so the panel has to
    // convert the value by itself.
    p.step->setDataUnit(4);
    const double factor = ScanDataManager::conversionFactor(4, 0, s.params->tpSensitivity());
    QCOMPARE(panel.ssItemById(1000, 0)->text(), QStringLiteral("Total Pressure (Torr)"));
    // ValueRole holds the unrounded number, which the cell's text would not give.
    QCOMPARE(panel.ssItemById(1000, 1)->data(MassTablePanel::ValueRole).toDouble(), 2e-6 * factor);
    QCOMPARE(panel.massTable()->horizontalHeaderItem(1)->text(), QStringLiteral("Ion Current"));
}

void TestSsTable::queryOptionGoneUnchecks()
{
    Status s(true);
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    AuxSample aux;
    // Gives the cell a text, so that its being empty later proves it was cleared.
    aux.rtdTemperature = 30.0;
    p.cycle(1.0, {1e-9}, aux);
    panel.refresh();
    click(panel, 1100);
    // Created after the click, so it counts only what the change of options causes.
    QSignalSpy removed(p.step.get(), &BaseStepData::ssChartRemoveRequested);
    // 1100 is now off and 1200 still on. Setting the options must by itself remove the curve,
    // uncheck and disable the row and empty its value.
    s.status.setSsQueryOpts(queried({1000, 1200}));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(0).toInt(), 1100);
    QVERIFY(!isChecked(panel, 1100));
    QVERIFY(!isEnabled(panel, 1100));
    QVERIFY(panel.ssItemById(1100, 1)->text().isEmpty());
    QVERIFY(isEnabled(panel, 1200));
}

void TestSsTable::savedCheckedSignalShown()
{
    Status s(true);
    SpectrumStep sp(1, 10);
    MassTablePanel panel(sp.step.get(), nullptr);
    // Has to exist before applyRowCfg(), which is expected to ask for the curve once as well as
    // check the row.
    QSignalSpy added(sp.step.get(), &BaseStepData::ssChartAddRequested);
    MassTableRowCfg row(true);
    panel.applyRowCfg(1200, row);
    QVERIFY(isChecked(panel, 1200));
    QCOMPARE(added.size(), 1);
}

void TestSsTable::showAndCloseTable()
{
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel panel(p.step.get(), nullptr);
    panel.resize(300, 600);
    panel.show();
    // The splitter sizes are read only once the window is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.splitter()->sizes().at(1), 0);
    panel.showSsTable(true);
    QVERIFY(panel.splitter()->sizes().at(1) > 0);
    QSignalSpy showed(&panel, &MassTablePanel::ssTableShowed);
    // Stands in for a drag of the handle. The table is open at this point, so the signal must
    // carry true.
    panel.onVSplitterMoved(0, 1);
    QCOMPARE(showed.size(), 1);
    QCOMPARE(showed.first().at(0).toBool(), true);
    panel.showSsTable(false);
    QCOMPARE(panel.splitter()->sizes().at(1), 0);
}

void TestSsTable::noAuxiliaryPartInLeakTests()
{
    // Every signal is usable in this status, so the empty table below comes from the kind of step
    // and not from missing options.
    Status s(true);
    PvstStep p({{4, QStringLiteral("He")}}, 4);
    MassTablePanel panel(p.step.get(), nullptr);
    QCOMPARE(panel.ssTable()->rowCount(), 0);
    QVERIFY(panel.ssTable()->isHidden());
    QVERIFY(!panel.action(QStringLiteral("Set Up Auxiliary Signals...")));
    QVERIFY(!panel.action(QStringLiteral("Set Up I/O...")));
    p.cycle(1.0, {1e-9});
    panel.refresh();
    const QStringList lines = panel.exportLines();
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("AUXILIARY")));
    QVERIFY(lines.last().isEmpty());
    // The export ends with the mass row, one more line and an empty line, which puts the mass
    // value third from the end.
    QVERIFY(lines.at(lines.size() - 3).contains(QStringLiteral("1.0000e-09,")));
}

// A mapped analog input's name and unit at their longest, in a wide
// letter, leave the panel as wide as with the input's own name: the row
// shows them cut short and the tool tip whole.
void TestSsTable::mappedNameKeepsTheTableWidth()
{
    Status s(true);
    PvstStep p({{28, QStringLiteral("N2")}});
    MassTablePanel plain(p.step.get(), nullptr);
    // The reference width, taken while the step has no analog input mapped.
    const int width = plain.minimumSizeHint().width();

    AnalogInMap voltage(SW::Analog_V);
    voltage.enabled = true;
    voltage.measName = QString(AnalogInMap::maxTextLength, QLatin1Char('W'));
    voltage.unit = voltage.measName;
    p.step->setAnalogInMaps(&voltage, nullptr);
    MassTablePanel mapped(p.step.get(), nullptr);
    const QTableWidgetItem *row = mapped.ssItemById(1300, 0);
    QCOMPARE(row->toolTip(), QStringLiteral("%1 (%2)").arg(voltage.measName, voltage.unit));
    // 0x2026 is the ellipsis character that marks a text cut short.
    QVERIFY2(row->text().endsWith(QChar(0x2026)), qPrintable(row->text()));
    QCOMPARE(mapped.minimumSizeHint().width(), width);

    // Renamed in the I/O set-up while shown: a short name is shown whole.
    voltage.measName = QStringLiteral("Pirani");
    voltage.unit = QStringLiteral("Torr");
    mapped.updateAnalogInName(SW::Analog_V, &voltage);
    // The item fetched before the renaming is read again, so the update must change it in place
    // and not replace it.
    QCOMPARE(row->text(), QStringLiteral("Pirani (Torr)"));
    // A name shown whole needs no tool tip, so the earlier one has to be cleared.
    QCOMPARE(row->toolTip(), QString());

    // A run file's name of any length: the tool tip shows its beginning.
    voltage.measName = QStringLiteral("Pirani gauge at the pump inlet ").repeated(1057).left(32767);
    // The repeated text has 31 characters, and 31 x 1057 = 32767, so left() drops nothing and the
    // panel gets the name at that full length.
    mapped.updateAnalogInName(SW::Analog_V, &voltage);
    QVERIFY(row->toolTip().startsWith(voltage.measName.left(100)));
    QVERIFY2(row->toolTip().size() <= 2 * ToolTipText::maxCharacters,
             qPrintable(QString::number(row->toolTip().size())));
}

QTEST_MAIN(TestSsTable)
#include "tst_sstable.moc"
