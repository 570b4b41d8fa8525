/*
 * Compares the plot's text output, line for line, with rows put together by hand. The text reaches
 * the tests in two ways: through the clipboard, and through files written in one go or as
 * auto-save. Auto-save has a fixed order: the header call settles the columns and the time format
 * for a path, and later appends add rows that keep to them. The files share one temporary folder,
 * so each case uses a file name of its own.
 */
#include "uds/UdsPlot.h"

#include "UdsViewFixtures.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <qwt_plot_curve.h>

namespace {

// One text cell as the exports write it: the text and its comma right in 25.
QString cells(const QStringList &texts)
{
    QString line;
    for (const QString &text : texts)
        line += QStringLiteral("%1  ").arg(text + QLatin1Char(','), 25);
    // The blanks go first, so that the comma of the last cell is the final character and can be
    // cut off next. For "10.000" and "5001.1" the row is 18 blanks, "10.000,", 20 blanks and
    // "5001.1".
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    line.chop(1);
    return line;
}

QStringList copiedLines(UdsPlot &plot)
{
    // A known text is put there first. If copying did nothing, "before" would come back as a line
    // and could not be taken for an empty result.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    plot.copyTextDataToClipboard();
    const QString text = QGuiApplication::clipboard()->text();
    // Splitting an empty text would give a list with one empty line, so the empty case is returned
    // as an empty list.
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

// The part after the header block: from the title line on.
QStringList fromTitle(const QStringList &lines)
{
    // Looks for the title as a whole line. In the result the title is at index 0, its underline at
    // 1, a blank line at 2 and the column headings at 3, which is where the tests look for them.
    const qsizetype at = lines.indexOf(QStringLiteral("User-Defined Signal vs. Time Data"));
    return at < 0 ? QStringList() : lines.mid(at);
}

} // namespace

// The plot's text: clipboard and file layout, hidden curves, auto-save
// columns fixed by the header, local-time cells and short curves.
class TestUdsPlotExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clipboardLayout();
    void valueAndTimeTexts_data();
    void valueAndTimeTexts();
    void emptyGroupAndNoVisibleCurve();
    void hiddenCurvesLeftOutButAutoSaved();
    void autoSaveColumnsFixedByHeader();
    void autoSaveWithoutCurvesWritesNothing();
    void shorterCurveLeavesCellEmpty();
    void fileExportMatchesClipboard();

private:
    // Lives as long as the test object and removes the folder with its files when that is
    // destroyed.
    QTemporaryDir dir;
};

// Pins the whole text for one left and one right signal: the list of definitions, then the table
// of values.
void TestUdsPlotExport::clipboardLayout()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("L"));
    f.addSignal(5002, 2, QStringLiteral("Ratio"), true, QStringLiteral("mbar"));
    f.fill(2);
    UdsPlot plot(f.group, nullptr);
    plot.addCurve(5002);
    plot.addCurve(5001);
    const QStringList lines = copiedLines(plot);
    // The first two lines are not compared. Definitions are set to the left: "Name," and 22 blanks
    // make 27 characters, a field of 25 and a gap of two, and "Expr: a*2; a = 1;" with 8 blanks
    // fills the next 25. Table cells are set to the right, with the comma inside the 25. The
    // underline has 33 dashes, the length of the title.
    QCOMPARE(
        lines.mid(2),
        QStringList({
            QString(),
            QString(),
            QStringLiteral("User-Defined Signals"),
            QStringLiteral("--------------------"),
            QString(),
            QStringLiteral("Name,") + QString(22, QLatin1Char(' ')) + QStringLiteral("Definition")
                + QString(15, QLatin1Char(' ')),
            // Left curves first, then the right ones, whatever the order added.
            QStringLiteral("L,") + QString(25, QLatin1Char(' '))
                + QStringLiteral("Expr: a*2; a = 1;") + QString(8, QLatin1Char(' ')),
            QStringLiteral("Ratio,") + QString(21, QLatin1Char(' '))
                + QStringLiteral("Expr: a*2; a = 1;") + QString(8, QLatin1Char(' ')),
            QString(),
            QString(),
            QStringLiteral("User-Defined Signal vs. Time Data"),
            QString(33, QLatin1Char('-')),
            QString(),
            QString(8, QLatin1Char(' ')) + QStringLiteral("Elapsed Time (s),")
                + QString(25, QLatin1Char(' ')) + QStringLiteral("L,")
                + QString(14, QLatin1Char(' ')) + QStringLiteral("Ratio (mbar)"),
            QString(19, QLatin1Char(' ')) + QStringLiteral("0.000,") + QString(22, QLatin1Char(' '))
                + QStringLiteral("5001,") + QString(22, QLatin1Char(' ')) + QStringLiteral("5002"),
            cells({QStringLiteral("10.000"), QStringLiteral("5001.1"), QStringLiteral("5002.1")}),
        }));
}

// Format 1 writes elapsed seconds with three decimals, format 2 the local time with milliseconds.
void TestUdsPlotExport::valueAndTimeTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("valueText");
    QTest::newRow("half") << 0.5 << 12.5 << 1 << "12.500"
                          << "0.5";
    // Values keep six significant digits, so 1.234567e-9 is rounded to 1.23457e-09.
    QTest::newRow("small") << 1.234567e-9 << 0.0 << 1 << "0.000"
                           << "1.23457e-09";
    // 12.5 s after the start is 10:11:24.500, so the signals of the fixture start at 10:11:12.
    QTest::newRow("local time") << 3.0 << 12.5 << 2 << "2024-01-02 10:11:24.500"
                                << "3";
    // 86400 s are one full day: the clock time repeats and the date has to move on.
    QTest::newRow("local, a day on") << 3.0 << 86400.0 << 2 << "2024-01-03 10:11:12.000"
                                     << "3";
}

// The same sample is written through the clipboard and through auto-save, and both have to give
// the same cells.
void TestUdsPlotExport::valueAndTimeTexts()
{
    QFETCH(double, value);
    QFETCH(double, seconds);
    QFETCH(int, format);
    QFETCH(QString, timeText);
    QFETCH(QString, valueText);
    UdsGroupFixture f;
    UdsData *data = f.addSignal(5001, 1, QStringLiteral("L"));
    data->appendValue(value);
    data->appendTime(seconds);
    UdsPlot plot(f.group, nullptr);
    plot.setTimeFormat(format);
    plot.addCurve(5001);
    const QStringList lines = copiedLines(plot);
    QCOMPARE(lines.last(), cells({timeText, valueText}));
    // The line above the single data row holds the headings, and the first one changes with the
    // time format.
    QCOMPARE(lines.at(lines.size() - 2),
             cells({format == 2 ? QStringLiteral("Local Time") : QStringLiteral("Elapsed Time (s)"),
                    QStringLiteral("L")}));

    // The auto-save row has the same cells in the format of its header.
    const QString path = dir.filePath(QStringLiteral("texts-%1.txt").arg(QTest::currentDataTag()));
    plot.writeTextHeader(path);
    // The plot is switched to the other format between header and row. A row under an "Elapsed
    // Time (s)" heading must still read 12.500, though the plot itself now shows local time.
    plot.setTimeFormat(format == 2 ? 1 : 2);
    plot.appendTextData(path);
    QCOMPARE(readTextLines(path).last(), cells({timeText, valueText}));
}

// A group without signals copies nothing at all. A group with signals but no curve still gives the
// title and the time heading, but no rows, although three cycles are there.
void TestUdsPlotExport::emptyGroupAndNoVisibleCurve()
{
    UdsGroupFixture f;
    UdsPlot empty(f.group, nullptr);
    QVERIFY(copiedLines(empty).isEmpty());

    f.addSignal(5001, 1, QStringLiteral("L"));
    f.fill(3);
    UdsPlot plot(f.group, nullptr);
    const QStringList lines = fromTitle(copiedLines(plot));
    QCOMPARE(lines,
             QStringList({QStringLiteral("User-Defined Signal vs. Time Data"),
                          QString(33, QLatin1Char('-')), QString(),
                          cells({QStringLiteral("Elapsed Time (s)")})}));
}

// Hiding a curve affects what the user copies, not what is recorded: the clipboard drops signal B,
// while auto-save keeps its column.
void TestUdsPlotExport::hiddenCurvesLeftOutButAutoSaved()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("A"));
    f.addSignal(5002, 1, QStringLiteral("B"));
    f.fill(2);
    UdsPlot plot(f.group, nullptr);
    plot.addCurve(5001);
    plot.addCurve(5002);
    plot.curves().at(1)->setVisible(false);
    QStringList copied = copiedLines(plot);
    QCOMPARE(fromTitle(copied).at(3),
             cells({QStringLiteral("Elapsed Time (s)"), QStringLiteral("A")}));
    QCOMPARE(copied.last(), cells({QStringLiteral("10.000"), QStringLiteral("5001.1")}));
    // Searches the whole text, so B may not turn up among the definitions either.
    QVERIFY(!copied.join(QLatin1Char('\n')).contains(QStringLiteral("B,")));

    const QString path = dir.filePath(QStringLiteral("hidden.txt"));
    plot.writeTextHeader(path);
    plot.appendTextData(path);
    const QStringList saved = readTextLines(path);
    QCOMPARE(fromTitle(saved).at(3),
             cells({QStringLiteral("Elapsed Time (s)"), QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(saved.last(),
             cells({QStringLiteral("10.000"), QStringLiteral("5001.1"), QStringLiteral("5002.1")}));
}

// The columns of an auto-save file stay those of its header, even if curves come and go between
// two appends.
void TestUdsPlotExport::autoSaveColumnsFixedByHeader()
{
    UdsGroupFixture f;
    for (int id : {5001, 5002, 5003}) {
        f.addSignal(id, 1, QStringLiteral("S%1").arg(id));
    }
    UdsPlot plot(f.group, nullptr);
    plot.addCurve(5001);
    plot.addCurve(5002);
    const QString path = dir.filePath(QStringLiteral("fixed.txt"));
    // The header is written before there is any sample, with columns for 5001 and 5002.
    plot.writeTextHeader(path);
    f.fill(1);
    // The curves were added while the signals were empty, so the plot takes in the new cycle
    // before it is appended.
    plot.updateData();
    plot.appendTextData(path);
    plot.removeCurve(5002);
    plot.addCurve(5003);
    // Gives all three signals one more cycle at 10 s, with values such as 5001.5. Signal 5003 thus
    // has data to write and is left out just because the header lacks it.
    for (UdsData *data : f.group->signalMap()) {
        data->appendValue(data->id() + 0.5);
        data->appendTime(10.0);
    }
    plot.updateData();
    // The second append must add the new cycle alone; writing the first one again would give the
    // table an extra row.
    plot.appendTextData(path);

    const QStringList lines = readTextLines(path);
    QCOMPARE(lines.count(QStringLiteral("User-Defined Signal vs. Time Data")), 1);
    const QStringList table = fromTitle(lines);
    QCOMPARE(table.mid(3),
             QStringList({
                 cells({QStringLiteral("Elapsed Time (s)"), QStringLiteral("S5001"),
                        QStringLiteral("S5002")}),
                 cells({QStringLiteral("0.000"), QStringLiteral("5001"), QStringLiteral("5002")}),
                 // S5002 left, S5003 came after the header: neither has a cell.
                 cells({QStringLiteral("10.000"), QStringLiteral("5001.5")}),
             }));
}

// The header comes while the plot has no curve, so it fixes no columns. The curve added afterwards
// cannot bring any in, and not even an empty file may appear.
void TestUdsPlotExport::autoSaveWithoutCurvesWritesNothing()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("A"));
    f.fill(2);
    UdsPlot plot(f.group, nullptr);
    const QString path = dir.filePath(QStringLiteral("nothing.txt"));
    plot.writeTextHeader(path);
    plot.addCurve(5001);
    plot.appendTextData(path);
    QVERIFY(!QFile::exists(path));
}

// Curves of unequal length share the rows of the longer one. After its single sample the short
// signal leaves an empty cell whose comma stays, so the values 1 and 2 keep to the third column.
void TestUdsPlotExport::shorterCurveLeavesCellEmpty()
{
    UdsGroupFixture f;
    UdsData *shortOne = f.addSignal(5001, 1, QStringLiteral("S"));
    UdsData *longOne = f.addSignal(5002, 2, QStringLiteral("L"));
    for (int i = 0; i < 3; ++i) {
        longOne->appendValue(i);
        longOne->appendTime(i);
    }
    shortOne->appendValue(7.0);
    shortOne->appendTime(0.0);
    UdsPlot plot(f.group, nullptr);
    plot.addCurve(5001);
    plot.addCurve(5002);
    const QStringList lines = copiedLines(plot);
    QCOMPARE(
        lines.mid(lines.size() - 3),
        QStringList({cells({QStringLiteral("0.000"), QStringLiteral("7"), QStringLiteral("0")}),
                     cells({QStringLiteral("1.000"), QString(), QStringLiteral("1")}),
                     cells({QStringLiteral("2.000"), QString(), QStringLiteral("2")})}));
}

void TestUdsPlotExport::fileExportMatchesClipboard()
{
    UdsGroupFixture f;
    f.addSignal(5001, 1, QStringLiteral("A"));
    f.fill(2);
    UdsPlot plot(f.group, nullptr);
    plot.addCurve(5001);
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    // Replaces the file dialog by a function that returns the path, so the export runs without a
    // window waiting for an answer.
    Prompts::setSaveFileDialog([&path](QWidget *, const QString &, const QString &, const QString &,
                                       QString *) { return path; });
    plot.exportTextDataToFile();
    // The replacement is shared state and refers to the local path, so it is taken out before the
    // test ends.
    Prompts::setSaveFileDialog({});
    // Both sides are compared from the title on, which leaves the lines before it out.
    QCOMPARE(fromTitle(readTextLines(path)), fromTitle(copiedLines(plot)));
}

QTEST_MAIN(TestUdsPlotExport)
#include "tst_udsplotexport.moc"
