/*
 * Checks the text that trend plots produce for the clipboard and for auto-save files, and the
 * dialog that selects its columns. A PvstStep from the fixtures receives gases and measuring
 * cycles, the plot takes new cycles over in updateData(), and the export turns the curves into
 * lines of text. Auto-save has an order of its own: a start call writes the header, then each
 * append adds the newest cycle as one row. Auxiliary command text, clipboard and dialog runner are
 * global, so they are reset around every case.
 */
#include "TrendPlotFixtures.h"

#include "common/TextFiles.h"
#include "foundation/AdvancedSettings.h"
#include "scanplots/ExportDataSelectionDialog.h"
#include "scanplots/PlotDataBuffer.h"

#include "foundation/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Spells out the padding in expected lines where a case checks the raw layout, not the result of
// TrendText.
QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

class TrendExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void tableLayout();
    void headerDescribesStep();
    void clipboardLines();
    void auxHeadings_data();
    void auxHeadings();
    void localTimeNeedsStartTime();
    void shortCurveLeavesCellEmpty();
    void autoSaveRows();
    void autoSaveKeepsItsTimeFormat();
    void autoSaveWithoutSelection();
    void leakTestSavesNoAuxColumns();
    void selectionBoxes_data();
    void selectionBoxes();
    void selectionCancelWritesNothing();
    void selectionAccepted();

private:
    // Shared by all cases of the run, so each auto-save case uses a file name of its own.
    QTemporaryDir m_dir;
};

void TrendExportTest::init()
{
    // A leftover command text would change the heading of the flange temperature column.
    auxCmdText.clear();
    // A known text on the clipboard lets a case prove that nothing was copied.
    QApplication::clipboard()->setText(QStringLiteral("before"));
}

void TrendExportTest::cleanup()
{
    auxCmdText.clear();
    // The runners capture local variables of their test functions, so they must not outlive the
    // case.
    Prompts::setDialogRunner({});
}

void TrendExportTest::tableLayout()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    data.cycle(12.5, {1.234e-07}, AuxSample {2.5e-06});
    PvstPlot plot(data.step.get());
    // The total pressure curve is requested through the step after the plot exists. From then on
    // the plot lists id 1000 among its visible curves.
    data.step->requestSsChartAdd(1000, {});
    plot.updateData();

    QList<int> massIds;
    QList<int> auxIds;
    plot.visibleCurveIds(massIds, auxIds);
    QCOMPARE(massIds, QList<int> {28});
    QCOMPARE(auxIds, QList<int> {1000});
    QStringList lines;
    plot.textDataTable(massIds, auxIds, lines);
    // Keeps the index arithmetic on the last lines within the list.
    QVERIFY(lines.size() >= 5);
    // Each field is padded to 24 characters, and fields are joined by a comma and two blanks.
    // Three fields and two joints make 3 * 24 + 2 * 3 = 78 characters.
    const QString heading = blanks(8) + QStringLiteral("Elapsed Time (s),") + blanks(17)
        + QStringLiteral("N2 (Torr),") + blanks(5) + QStringLiteral("Total Pressure (Torr)");
    QCOMPARE(heading.size(), 78);
    QCOMPARE(lines.at(lines.size() - 2), heading);
    // The same widths hold for the values: 18 blanks and "12.500" fill the first 24 characters.
    // Gas values have four decimals in exponent form, while the total pressure is written in its
    // short form.
    QCOMPARE(lines.last(),
             blanks(18) + QStringLiteral("12.500,") + blanks(16) + QStringLiteral("1.2340e-07,")
                 + blanks(19) + QStringLiteral("2.5e-06"));
    // The underline is as long as the title, 27 characters, and an empty line follows it.
    const qsizetype title = lines.indexOf(QStringLiteral("Pressure vs. Time Scan Data"));
    QVERIFY(title >= 0);
    QCOMPARE(lines.at(title + 1), QString(27, QLatin1Char('-')));
    QCOMPARE(lines.at(title + 2), QString());
}

void TrendExportTest::headerDescribesStep()
{
    PvstStep data({{28, QStringLiteral("N2"), false}, {32, QStringLiteral("O2"), true}});
    data.cfg->gases().first()->setScanRate(2.5);
    data.cycle(1.0, {1e-7});
    TrendHost host;
    RgaZ20Params params;
    host.params = &params;
    PvstPlot plot(data.step.get());
    QStringList lines;
    // The ids passed here decide the content: mass 28 gets a row in the gas table, and the
    // auxiliary id 1100 brings in the RTD status line.
    plot.textDataHeader({28}, {1100}, lines);
    QVERIFY(lines.contains(QStringLiteral("RGA ID, ") + params.id()));
    QVERIFY(lines.contains(QStringLiteral("Step Number, 1")));
    QVERIFY(lines.contains(QStringLiteral("Detector, Faraday Cup")));
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
        return l.startsWith(QStringLiteral("RTD Status, "));
    }));
    // In this table the comma lies inside the 25 characters, and the last column has the full 25
    // without one. That makes its last column one character wider than in the data table.
    const auto cell = [](const QString &t) { return QStringLiteral("%1").arg(t, 25); };
    QVERIFY(lines.contains(cell(QStringLiteral("Mass,")) + blanks(2) + cell(QStringLiteral("Name,"))
                           + blanks(2) + cell(QStringLiteral("Scan Rate,")) + blanks(2)
                           + cell(QStringLiteral("Scaling Factor"))));
    // The scan rate of 2.5 was set on the first gas above. The scaling factor was left alone and
    // appears as 1.00.
    QVERIFY(lines.contains(cell(QStringLiteral("28,")) + blanks(2) + cell(QStringLiteral("N2,"))
                           + blanks(2) + cell(QStringLiteral("2.50,")) + blanks(2)
                           + cell(QStringLiteral("1.00"))));
    // Two empty lines close the header.
    QCOMPARE(lines.mid(lines.size() - 2), QStringList({QString(), QString()}));

    // A leak test describes its unit in two additional lines. Without auxiliary ids there is no
    // RTD status line, although the same host is still in place.
    PvstStep leak({{4, QStringLiteral("He"), false}}, 4);
    leak.cfg->setLeakUnit(1);
    LeaktestPlot leakPlot(leak.step.get());
    QStringList leakLines;
    leakPlot.textDataHeader({4}, {}, leakLines);
    QVERIFY(leakLines.contains(QStringLiteral("Leak Units, Leak Rate")));
    QVERIFY(std::any_of(leakLines.cbegin(), leakLines.cend(), [](const QString &l) {
        return l.startsWith(QStringLiteral("Leak Rate Factor, "))
            && l.endsWith(QStringLiteral(", L/s"));
    }));
    QVERIFY(!leakLines.join(QString()).contains(QStringLiteral("RTD Status")));
}

void TrendExportTest::clipboardLines()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    data.cycle(1.0, {1e-7});
    data.cycle(2.0, {2e-7});
    PvstPlot plot(data.step.get());
    plot.updateData();
    plot.copyTextDataToClipboard();
    const QString text = QApplication::clipboard()->text();
    QStringList lines;
    plot.textDataTable({28}, {}, lines);
    // Lines are joined with a carriage return and line feed on every platform. A join puts nothing
    // after the last line, so the text ends with the value of the second cycle.
    QCOMPARE(text, lines.join(QStringLiteral("\r\n")));
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    QVERIFY(text.endsWith(QStringLiteral("2.0000e-07")));
}

void TrendExportTest::auxHeadings_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("auxCmd");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("value");
    QTest::newRow("GPIO") << 1500 << ""
                          << "GPIO Input"
                          << "1";
    QTest::newRow("RTD") << 1100 << ""
                         << "RTD Temperature (C)"
                         << "23.46";
    QTest::newRow("flange") << 1200 << ""
                            << "Flange Temperature (C)"
                            << "-1000.00";
    // A command text replaces the whole heading, unit included, and the value loses the two
    // decimals of a temperature: -1000 and not -1000.00.
    QTest::newRow("aux command") << 1200 << "EM1"
                                 << "EM1"
                                 << "-1000";
    QTest::newRow("voltage") << 1300 << ""
                             << "Analog Input Voltage (V)"
                             << "-1000";
    QTest::newRow("total") << 1000 << ""
                           << "Total Pressure (Torr)"
                           << "0";
}

void TrendExportTest::auxHeadings()
{
    QFETCH(int, id);
    QFETCH(QString, auxCmd);
    QFETCH(QString, heading);
    QFETCH(QString, value);
    auxCmdText = auxCmd;
    PvstStep data({{28, QStringLiteral("N2"), false}});
    AuxSample aux;
    aux.totalPressure = 0.0;
    aux.rtdTemperature = 23.456;
    aux.gpioInput = 1.0;
    data.cycle(1.0, {1e-7}, aux);
    PvstPlot plot(data.step.get());
    plot.updateData();
    QStringList lines;
    // An empty list of masses is allowed and leaves the time column and one auxiliary column.
    plot.textDataTable({}, {id}, lines);
    QCOMPARE(lines.at(lines.size() - 2),
             TrendText::line({TrendText::field(QStringLiteral("Elapsed Time (s)")),
                              TrendText::field(heading)}));
    QCOMPARE(lines.last(),
             TrendText::line({TrendText::field(QStringLiteral("1.000")), TrendText::field(value)}));
}

void TrendExportTest::localTimeNeedsStartTime()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    data.cycle(12.5, {1e-7});
    PvstPlot plot(data.step.get());
    // Format 2 is local time. As long as no start time is known, the heading already says so, but
    // the cells still hold elapsed seconds.
    plot.setTimeFormat(2);
    plot.updateData();
    QStringList lines;
    plot.textDataTable({28}, {}, lines);
    QVERIFY(lines.at(lines.size() - 2).trimmed().startsWith(QStringLiteral("Local Time,")));
    QVERIFY(lines.last().trimmed().startsWith(QStringLiteral("12.500,")));

    // The start time is set after updateData(), and the table is simply built again: time cells
    // are worked out when the text is made. 10:00:00 plus 12.5 s gives 10:00:12.500.
    data.schedule.setScanStartTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
    lines.clear();
    plot.textDataTable({28}, {}, lines);
    QVERIFY2(lines.last().trimmed().startsWith(QStringLiteral("2026-05-01 10:00:12.500,")),
             qPrintable(lines.last()));
}

void TrendExportTest::shortCurveLeavesCellEmpty()
{
    PvstStep data({{2, QStringLiteral("H2"), false}, {28, QStringLiteral("N2"), false}});
    data.cycle(1.0, {1e-7, 2e-7}, AuxSample {1e-6});
    // Only H2 has a second value, so the N2 curve is one point shorter than the time column.
    data.cycle(2.0, {3e-7}, AuxSample {2e-6}); // N2 still short of this cycle
    PvstPlot plot(data.step.get());
    data.step->requestSsChartAdd(1000, {});
    plot.updateData();
    QStringList lines;
    plot.textDataTable({2, 28}, {1000}, lines);
    // The missing value leaves a blank field of full width, so the total pressure stays under its
    // own heading.
    QCOMPARE(
        lines.last(),
        TrendText::line({TrendText::field(QStringLiteral("2.000")),
                         TrendText::field(QStringLiteral("3.0000e-07")),
                         TrendText::field(QString()), TrendText::field(QStringLiteral("2e-06"))}));
}

void TrendExportTest::autoSaveRows()
{
    TrendHost host;
    // With all options present and an instrument of the Z20 series, auto-save writes all six
    // auxiliary columns, whether or not their curves are shown.
    host.queryAll();
    RgaZ20Params params;
    host.params = &params;
    PvstStep data({{28, QStringLiteral("N2"), false}});
    PvstPlot plot(data.step.get());
    const QString path = m_dir.filePath(QStringLiteral("rows.txt"));
    // Started before the first cycle: the columns are settled here, and the file ends with the
    // heading line until a row is added.
    plot.autoSaveStart(path);
    const QStringList header = readTextLines(path);
    QVERIFY(!header.isEmpty());
    QVERIFY(header.last().contains(QStringLiteral("N2 (Torr),")));
    QVERIFY(header.last().endsWith(QStringLiteral("GPIO Input")));

    AuxSample aux;
    aux.totalPressure = 1e-6;
    aux.rtdTemperature = 21.0;
    aux.gpioInput = 0.0;
    data.cycle(1.0, {1e-7}, aux);
    // updateData() has to come before each append, because the row is taken from what the plot has
    // already read.
    plot.updateData();
    plot.autoSaveAppend(path);
    // A cycle whose auxiliary sample has not arrived yet: its cells stay empty.
    data.step->appendRecord(2000, {2e-7});
    plot.updateData();
    plot.autoSaveAppend(path);

    const QStringList lines = readTextLines(path);
    // One row per append, and no repeated header.
    QCOMPARE(lines.size(), header.size() + 2);
    // After time and N2 come the six signals in the order of their ids, 1000 to 1500. Flange
    // temperature and both analog inputs were not set and show -1000.
    QCOMPARE(lines.at(lines.size() - 2),
             TrendText::line({TrendText::field(QStringLiteral("1.000")),
                              TrendText::field(QStringLiteral("1.0000e-07")),
                              TrendText::field(QStringLiteral("1e-06")),
                              TrendText::field(QStringLiteral("21.00")),
                              TrendText::field(QStringLiteral("-1000.00")),
                              TrendText::field(QStringLiteral("-1000")),
                              TrendText::field(QStringLiteral("-1000")),
                              TrendText::field(QStringLiteral("0"))}));
    QStringList second {TrendText::field(QStringLiteral("2.000")),
                        TrendText::field(QStringLiteral("2.0000e-07"))};
    // One blank field for each of the six auxiliary columns keeps the row as wide as its heading.
    for (int i = 0; i < 6; ++i)
        second << TrendText::field(QString());
    QCOMPARE(lines.last(), TrendText::line(second));
}

void TrendExportTest::autoSaveKeepsItsTimeFormat()
{
    TrendHost host;
    host.queryAll();
    PvstStep data({{28, QStringLiteral("N2"), false}});
    // Needed for the case to prove anything: without a start time, local time would also be
    // written as plain seconds.
    data.schedule.setScanStartTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
    PvstPlot plot(data.step.get());
    const QString path = m_dir.filePath(QStringLiteral("format.txt"));
    plot.autoSaveStart(path);
    QVERIFY(readTextLines(path).last().contains(QStringLiteral("Elapsed Time (s),")));
    // Changes the format of the plot while the file is open. The heading already says elapsed
    // time, so the rows must keep to it: 3.000 and no date.
    plot.updateTimeFormat(2);
    data.cycle(3.0, {1e-7});
    plot.updateData();
    plot.autoSaveAppend(path);
    QVERIFY2(readTextLines(path).last().trimmed().startsWith(QStringLiteral("3.000,")),
             qPrintable(readTextLines(path).last()));
    // Without an RGA of the Z20 series only the total pressure is saved.
    QCOMPARE(plot.property("AutoSaveAllSecondaries").value<QList<int>>(), QList<int> {1000});
}

void TrendExportTest::autoSaveWithoutSelection()
{
    // The flag set to true keeps this gas out of the plot, which then has no curve to save.
    PvstStep data({{28, QStringLiteral("N2"), true}});
    PvstPlot plot(data.step.get());
    QVERIFY(plot.curves().isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("nothing.txt"));
    plot.autoSaveStart(path);
    plot.autoSaveAppend(path);
    // Neither start nor append may create a file, not even one with a header alone.
    QVERIFY(!QFile::exists(path));
}

void TrendExportTest::leakTestSavesNoAuxColumns()
{
    TrendHost host;
    host.queryAll();
    RgaZ20Params params;
    host.params = &params;
    PvstStep data({{4, QStringLiteral("He"), false}}, 4);
    LeaktestPlot plot(data.step.get());
    const QString path = m_dir.filePath(QStringLiteral("leak.txt"));
    plot.autoSaveStart(path);
    // The sample holds a total pressure and a temperature, and the host offers all signals. The
    // leak test file must still contain nothing but time and helium.
    data.cycle(1.0, {1e-9}, AuxSample {1e-6, 20.0});
    plot.updateData();
    plot.autoSaveAppend(path);
    const QStringList lines = readTextLines(path);
    QCOMPARE(lines.at(lines.size() - 2),
             TrendText::line({TrendText::field(QStringLiteral("Elapsed Time (s)")),
                              TrendText::field(QStringLiteral("He (Torr)"))}));
    QCOMPARE(lines.last(),
             TrendText::line({TrendText::field(QStringLiteral("1.000")),
                              TrendText::field(QStringLiteral("1.0000e-09"))}));
}

void TrendExportTest::selectionBoxes_data()
{
    QTest::addColumn<int>("instrument"); // 0 none, 1 series V00, 2 series Z20
    QTest::addColumn<bool>("withOptions");
    QTest::addColumn<QList<bool>>("enabled"); // the six auxiliary boxes
    // The V00 series offers the total pressure only, the Z20 series all six signals. Without
    // options nothing can be chosen, whatever the instrument.
    QTest::newRow("V00") << 1 << true << QList<bool> {true, false, false, false, false, false};
    QTest::newRow("Z20") << 2 << true << QList<bool> {true, true, true, true, true, true};
    QTest::newRow("no options") << 2 << false
                                << QList<bool> {false, false, false, false, false, false};
}

void TrendExportTest::selectionBoxes()
{
    QFETCH(int, instrument);
    QFETCH(bool, withOptions);
    QFETCH(QList<bool>, enabled);
    TrendHost host;
    if (withOptions)
        host.queryAll();
    RgaV00Params v00;
    RgaZ20Params z20;
    // The casts give both branches one common pointer type, which the conditional operator needs.
    host.params = instrument == 1 ? static_cast<RgaParams *>(&v00)
        : instrument == 2         ? static_cast<RgaParams *>(&z20)
                                  : nullptr;
    PvstStep data({{2, QStringLiteral("H2"), false}, {28, QStringLiteral("N2"), false}});
    data.cycle(1.0, {1e-7, 2e-7}, AuxSample {1e-6});
    PvstPlot plot(data.step.get());
    // The dialog starts from what the plot shows. The total pressure was added, so its box is
    // checked, and the hidden H2 curve leaves its box unchecked.
    data.step->requestSsChartAdd(1000, {});
    plot.curves().first()->setVisible(false);

    QStringList pressureBoxes;
    QList<bool> pressureChecked;
    QList<bool> auxEnabled;
    QList<bool> auxChecked;
    bool auxGroupVisible = false;
    QString acceptText;
    // Called in place of running the dialog, so nobody has to click. It only records: a failing
    // QCOMPARE returns from the function it stands in, which here would be the lambda and not the
    // test.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        auto *selection = qobject_cast<ExportDataSelectionDialog *>(dialog);
        const auto boxes = selection->pressureGroup()->findChildren<QCheckBox *>();
        for (const QCheckBox *box : boxes) {
            pressureBoxes << box->text();
            pressureChecked << box->isChecked();
        }
        for (const QCheckBox *box : selection->auxGroup()->findChildren<QCheckBox *>()) {
            auxEnabled << box->isEnabled();
            auxChecked << box->isChecked();
        }
        // isHidden() tells whether the group was hidden on purpose. isVisible() would be false for
        // any child of a dialog that was not shown.
        auxGroupVisible = !selection->auxGroup()->isHidden();
        // Optional picture for a person to look at, taken in the V00 row only and only when the
        // variable names a folder. The short wait lets the dialog paint first.
        const QString shots = qEnvironmentVariable("SCANPLOT_SHOTS");
        if (!shots.isEmpty() && instrument == 1) {
            dialog->show();
            QTest::qWait(50);
            dialog->grab().save(shots + QStringLiteral("/select-data.png"));
        }
        // Finds the button by its text, so `acceptText` stays empty when no button carries it.
        for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Copy to Clipboard"))
                acceptText = button->text();
        }
        return int(QDialog::Rejected);
    });
    plot.selectTextDataToClipboard();
    QCOMPARE(pressureBoxes, QStringList({QStringLiteral("H2"), QStringLiteral("N2")}));
    QCOMPARE(pressureChecked, QList<bool>({false, true}));
    QCOMPARE(auxEnabled, enabled);
    // The same in all rows: a box can be checked and disabled at once, as for the total pressure
    // without options.
    QCOMPARE(auxChecked, QList<bool>({true, false, false, false, false, false}));
    QVERIFY(auxGroupVisible);
    QCOMPARE(acceptText, QStringLiteral("Copy to Clipboard"));
}

void TrendExportTest::selectionCancelWritesNothing()
{
    PvstStep data({{28, QStringLiteral("N2"), false}});
    data.cycle(1.0, {1e-7});
    PvstPlot plot(data.step.get());
    plot.updateData();
    // Checks every box before rejecting, so that a choice would be there to copy if the result
    // were ignored.
    Prompts::setDialogRunner([](QDialog *dialog) {
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(true);
        return int(QDialog::Rejected);
    });
    plot.selectTextDataToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void TrendExportTest::selectionAccepted()
{
    TrendHost host;
    host.queryAll();
    RgaV00Params v00;
    host.params = &v00;
    PvstStep data({{2, QStringLiteral("H2"), false}, {28, QStringLiteral("N2"), false}});
    // The sample also has a temperature, but the V00 series leaves that box disabled, so its
    // column must stay away.
    data.cycle(1.0, {1e-7, 2e-7}, AuxSample {1e-6, 20.0});
    PvstPlot plot(data.step.get());
    plot.updateData();
    Prompts::setDialogRunner([](QDialog *dialog) {
        // A disabled box is never chosen, even when checked.
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(box->text() != QStringLiteral("H2"));
        return int(QDialog::Accepted);
    });
    plot.selectTextDataToClipboard();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // One cycle makes one row, so the heading is the line before the last. H2 was unchecked, and
    // of the checked auxiliary boxes only the enabled one, total pressure, gives a column.
    QCOMPARE(lines.at(lines.size() - 2),
             TrendText::line({TrendText::field(QStringLiteral("Elapsed Time (s)")),
                              TrendText::field(QStringLiteral("N2 (Torr)")),
                              TrendText::field(QStringLiteral("Total Pressure (Torr)"))}));
}

QTEST_MAIN(TrendExportTest)
#include "tst_trendexport.moc"
