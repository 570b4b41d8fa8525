/*
 * Checks the text export of stored scans from header and row layout to the files themselves, and
 * also the peak search and the tables of auxiliary signals. StoredScans builds a step with
 * predictable values, and SpectrumPlotItems or an AnalogPlot reads that step and writes one file
 * per scan. The folder question and the line writer are global hooks, so a case can answer the
 * dialog, write to a temporary folder or simulate a failing disk. Some hooks also look at the user
 * interface, or destroy objects, while the export is still running.
 */
#include "common/ScanPlotFixtures.h"

#include "foundation/Prompts.h"
#include "instrument/RgaZ20Params.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/ScanPlotTables.h"
#include "scanplots/SpectrumPlotItems.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <qwt_series_data.h>

class TestSpectrumExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void headerWithoutHost();
    void headerWithRga();
    void headerWithoutConfigurationIsEmpty();
    void rowFormat_data();
    void rowFormat();
    void oneFilePerScan();
    void longExportShowsProgress_data();
    void longExportShowsProgress();
    void sameMillisecondKeepsBothFiles();
    void failedFilesAreCounted();
    void nothingToExport();
    void cancelledDirectoryWritesNothing();
    void exportStopsWhenThePlotOrStepGoes_data();
    void exportStopsWhenThePlotOrStepGoes();
    void peakSearch_data();
    void peakSearch();
    void auxSignalTables();
};

namespace {

// A configuration and a step that holds `count` scans. The default range, 1 to 3 with two points
// per AMU, has the five masses 1.0, 1.5, 2.0, 2.5 and 3.0.
struct StoredScans
{
    explicit StoredScans(int count, int start = 1, int stop = 3, int ppa = 2)
        : cfg(analogCfg(start, stop, ppa))
        , step(4, cfg.get(), nullptr)
    {
        cfg->setScanRate(12.5);
        const int n = step.pointsPerScan();
        for (int i = 0; i < count; ++i) {
            auto scan = std::make_unique<SpectrumScan>();
            // Each scan gets its own time, because the file names are made from it.
            scan->time = 1000 * (i + 1);
            // Values alternate in sign and grow with the scan number, so a row shows which scan it
            // came from. The second scan holds 5e-10, -2e-9, 5e-10 and so on.
            for (int j = 0; j < n; ++j)
                scan->values << (j % 2 ? -1e-9 : 2.5e-10) * (i + 1);
            step.appendStoredScan(*scan);
        }
    }
    // Must stay declared before `step`: the step is built with a pointer to the configuration and
    // has to be destroyed first.
    std::unique_ptr<MassRangeCfg> cfg;
    SpectrumStepData step;
};

} // namespace

// Runs after each case and row, also when a check failed. The hooks capture local variables of the
// test functions by reference, so none may stay installed once its case has returned.
void TestSpectrumExport::cleanup()
{
    Prompts::setFolderDialog({});
    ScanPlotFiles::setLineWriter({});
}

void TestSpectrumExport::headerWithoutHost()
{
    StoredScans s(1);
    SpectrumPlotItems items(&s.step);
    QStringList lines;
    items.textDataHeader(lines);
    // Two leading lines and the fourteen below. The second line carries the current time, so only
    // its beginning is compared.
    QCOMPARE(lines.size(), 16);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Document created on, ")));
    // The step was built with index 4 and is shown as 5. The number of points is (3 - 1) * 2 + 1 =
    // 5, and the scan rate 12.5 is written with two decimals.
    QCOMPARE(lines.mid(2),
             (QStringList {"RGA ID, N/A", "", "", "Step Number, 5", "Scan Mode, Analog",
                           "Number of Data Points, 5", "Units, Torr", "Start Mass, 1, AMU",
                           "Stop Mass, 3, AMU", "Points Per AMU, 2", "Scan Rate, 12.50, AMU/s",
                           "Detector, Faraday Cup", "", ""}));
}

void TestSpectrumExport::headerWithRga()
{
    StandInHost host;
    RgaZ20Params params;
    params.setValues({{"ID", "KVBMSQ200VER0.98SN12345"}});
    host.params = &params;
    StoredScans s(1);
    SpectrumPlotItems items(&s.step);
    QStringList lines;
    items.textDataHeader(lines);
    QCOMPARE(lines.at(2), QStringLiteral("RGA ID, KVBMSQ200VER0.98SN12345"));
    // The expected settings are taken from the parameters themselves, so the case checks their
    // place and not their wording.
    QStringList report;
    params.settingsReport(report);
    // The report begins at index 14, directly after the detector line, and adds exactly its own
    // length to the 16 lines of a header without a host.
    QCOMPARE(lines.mid(14, report.size()), report);
    QCOMPARE(lines.size(), 16 + report.size());
}

void TestSpectrumExport::headerWithoutConfigurationIsEmpty()
{
    // With no configuration the header adds no line at all, not even the creation date.
    SpectrumStepData step(0, nullptr, nullptr);
    SpectrumPlotItems items(&step);
    QStringList lines;
    items.textDataHeader(lines);
    QVERIFY(lines.isEmpty());
}

// Both columns are right-aligned to 25 characters. The comma counts as part of the mass column,
// and a value that is not negative has a blank where the minus sign would stand, which keeps the
// digits aligned.
void TestSpectrumExport::rowFormat_data()
{
    QTest::addColumn<double>("mass");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("row");
    QTest::newRow("positive") << 1.5 << 1.2345e-9
                              << QStringLiteral("%1%2").arg("1.50,", 25).arg(" 1.2345e-09", 25);
    QTest::newRow("negative") << 300.0 << -2.0e-12
                              << QStringLiteral("%1%2").arg("300.00,", 25).arg("-2.0000e-12", 25);
    QTest::newRow("zero") << 0.0 << 0.0
                          << QStringLiteral("%1%2").arg("0.00,", 25).arg(" 0.0000e+00", 25);
}

void TestSpectrumExport::rowFormat()
{
    QFETCH(double, mass);
    QFETCH(double, value);
    QFETCH(QString, row);
    QCOMPARE(spectrumTextRow(mass, value), row);
}

void TestSpectrumExport::oneFilePerScan()
{
    StoredScans s(3);
    QTemporaryDir dir;
    QString caption;
    // Stores the caption for a later check and answers with the temporary folder.
    Prompts::setFolderDialog([&](QWidget *, const QString &c, const QString &start) {
        caption = c;
        Q_UNUSED(start)
        return dir.path();
    });
    SpectrumPlotItems items(&s.step);
    QVERIFY(items.exportScanData(QStringLiteral("Analog Scan Data"), QStringLiteral("heading"),
                                 QStringLiteral("Analog")));
    QCOMPARE(caption, QStringLiteral("Export Text Data"));
    // The names contain date and time, so sorting by name also sorts by scan time, and index 1 is
    // the second scan.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    QFile file(dir.filePath(files.at(1)));
    // Opened without text mode, so that a carriage return would still be in the bytes.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains('\r')); // the platform's line end
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The title is searched for, because the number of header lines before it is not what this
    // case is about.
    const int title = int(lines.indexOf(QStringLiteral("Analog Scan Data")));
    QVERIFY(title > 0);
    // The underline is as long as the title: "Analog Scan Data" has 16 characters.
    QCOMPARE(lines.at(title + 1), QString(16, QLatin1Char('-')));
    QVERIFY(lines.at(title + 2).startsWith(QStringLiteral("Scan Timestamp, ")));
    QCOMPARE(lines.at(title + 3), QString());
    QCOMPARE(lines.at(title + 4), QStringLiteral("heading"));
    // Five rows follow, one per mass, at title + 5 to title + 9. These are the second scan's
    // values, twice those of the first.
    QCOMPARE(lines.at(title + 5), spectrumTextRow(1.0, 5e-10));
    QCOMPARE(lines.at(title + 6), spectrumTextRow(1.5, -2e-9));
    QCOMPARE(lines.at(title + 9), spectrumTextRow(3.0, 5e-10));
    // The last row ends with a line break, which leaves one empty piece after the split.
    QCOMPARE(lines.at(title + 10), QString());
    QVERIFY(
        QRegularExpression("^Analog-\\d{8}-\\d{6}-\\d{3}\\.txt$").match(files.at(0)).hasMatch());
}

// The two rows sit on either side of the limit: up to 20 scans show a wait cursor, and 21 bring up
// the progress dialog.
void TestSpectrumExport::longExportShowsProgress_data()
{
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("progress");
    QTest::newRow("20: wait cursor") << 20 << false;
    QTest::newRow("21: progress") << 21 << true;
}

void TestSpectrumExport::longExportShowsProgress()
{
    QFETCH(int, scans);
    QFETCH(bool, progress);
    StoredScans s(scans);
    Prompts::setFolderDialog(
        [](QWidget *, const QString &, const QString &) { return QStringLiteral("/nowhere"); });
    int written = 0;
    bool sawProgress = false;
    bool sawCursor = false;
    // Takes the place of real file writing, so the folder "/nowhere" is not touched. It is called
    // once per file in the middle of the export, the only moment when dialog and cursor can be
    // observed.
    ScanPlotFiles::setLineWriter([&](const QString &, const QStringList &, QString *) {
        ++written;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(w)) {
                // The dialog's maximum must equal the number of scans, so that one step stands for
                // one file.
                sawProgress = dialog->labelText() == QStringLiteral("Exporting to files")
                    && dialog->windowModality() == Qt::ApplicationModal
                    && dialog->maximum() == scans;
            }
        }
        sawCursor = QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        return true;
    });
    SpectrumPlotItems items(&s.step);
    QVERIFY(items.exportScanData(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("f")));
    QCOMPARE(written, scans);
    QCOMPARE(sawProgress, progress);
    QCOMPARE(sawCursor, !progress);
    // Cursor and dialog must both be gone as soon as the export returns, without waiting for
    // further events.
    QVERIFY(!QApplication::overrideCursor());
    bool left = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        left = left || qobject_cast<QProgressDialog *>(w);
    QVERIFY(!left);
}

void TestSpectrumExport::sameMillisecondKeepsBothFiles()
{
    StoredScans s(0);
    for (int i = 0; i < 2; ++i) {
        auto scan = std::make_unique<SpectrumScan>();
        // Equal times give equal file names, so the second file needs a suffix to avoid replacing
        // the first.
        scan->time = 1234;
        scan->values = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}; // one more than the step's masses
        s.step.appendStoredScan(*scan);
    }
    QTemporaryDir dir;
    Prompts::setFolderDialog(
        [&](QWidget *, const QString &, const QString &) { return dir.path(); });
    SpectrumPlotItems items(&s.step);
    QVERIFY(items.exportScanData(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("f")));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    // One of the two names ends in "-1" after the milliseconds.
    QCOMPARE(files.filter(QRegularExpression("-\\d{3}-1\\.txt$")).size(), 1);
    // Both scans hold the same values, so it does not matter which file sorts first.
    QFile file(dir.filePath(files.at(0)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The fifth value belongs to the last mass, 3.0. The sixth has no mass and must not appear.
    QVERIFY(text.contains(spectrumTextRow(3.0, 5.0)));
    QVERIFY(!text.contains(QStringLiteral(" 6.0000e+00")));
}

void TestSpectrumExport::failedFilesAreCounted()
{
    StoredScans s(4);
    Prompts::setFolderDialog(
        [](QWidget *, const QString &, const QString &) { return QStringLiteral("/nowhere"); });
    int calls = 0;
    QStringList failed;
    // Calls 1 and 3 succeed, 2 and 4 fail. The export carries on after a failure, hence four
    // calls.
    ScanPlotFiles::setLineWriter([&](const QString &path, const QStringList &, QString *error) {
        if (++calls % 2 == 1)
            return true;
        // every second file fails, and says why
        failed << path;
        *error = QStringLiteral("No space left on device");
        return false;
    });
    SpectrumPlotItems items(&s.step);
    QVERIFY(!items.exportScanData(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("f")));
    QCOMPARE(calls, 4);
    // The message gives the failure count but quotes only the first failed path with its reason.
    QCOMPARE(items.errorText,
             QStringLiteral("2 of 4 files could not be written. %1: No space "
                            "left on device")
                 .arg(failed.value(0)));
}

void TestSpectrumExport::nothingToExport()
{
    StoredScans s(0);
    SpectrumPlotItems items(&s.step);
    QVERIFY(!items.exportScanData(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("f")));
    QCOMPARE(items.errorText, QStringLiteral("Not enough data to save"));

    // The plot's all-scans action shows it in a box.
    QWidget window;
    // The window owns the plot and lives on the stack, so it takes the plot and the message box
    // with it at the end.
    auto *plot = new AnalogPlot(&s.step, &window);
    window.show();
    plot->findChild<QAction *>(QStringLiteral("allTextDataToFileAct"))->trigger();
    // trigger() has to return before the box can be looked for, so the box must not block. It may
    // appear a little later, which is why the check polls.
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = window.findChild<QMessageBox *>()) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Export Data"));
    QCOMPARE(box->text(), QStringLiteral("Not enough data to save"));
}

void TestSpectrumExport::cancelledDirectoryWritesNothing()
{
    StoredScans s(2);
    // An empty path is the answer of a cancelled dialog. Cancelling is not an error: the export
    // returns true and writes nothing.
    Prompts::setFolderDialog([](QWidget *, const QString &, const QString &) { return QString(); });
    int calls = 0;
    ScanPlotFiles::setLineWriter(
        [&](const QString &, const QStringList &, QString *) { return ++calls > 0; });
    SpectrumPlotItems items(&s.step);
    QVERIFY(items.exportScanData(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("f")));
    QCOMPARE(calls, 0);
}

// Crosses the two objects that can vanish with the two display modes: 10 scans stay below the
// limit of 20, and 30 lie above it.
void TestSpectrumExport::exportStopsWhenThePlotOrStepGoes_data()
{
    QTest::addColumn<bool>("plotGoes");
    QTest::addColumn<int>("scans");
    QTest::newRow("plot, wait cursor") << true << 10;
    QTest::newRow("plot, progress") << true << 30;
    QTest::newRow("step data, wait cursor") << false << 10;
    QTest::newRow("step data, progress") << false << 30;
}

void TestSpectrumExport::exportStopsWhenThePlotOrStepGoes()
{
    QFETCH(bool, plotGoes);
    QFETCH(int, scans);
    // Both objects live on the heap, because the timer below deletes one of them during the
    // export. The QPointer turns null by itself when the plot goes, while `s` has to be reset by
    // hand.
    auto *s = new StoredScans(scans);
    QPointer<AnalogPlot> plot = new AnalogPlot(&s->step);
    Prompts::setFolderDialog(
        [](QWidget *, const QString &, const QString &) { return QStringLiteral("/nowhere"); });
    int written = 0;
    ScanPlotFiles::setLineWriter([&](const QString &, const QStringList &, QString *) {
        // Tested for equality, so that the deletion is scheduled once only.
        if (++written == 2) {
            // Gone while the export lets events run, as a closing dock would.
            QTimer::singleShot(0, [&] {
                if (plotGoes) {
                    delete plot.data();
                } else {
                    delete s;
                    s = nullptr;
                }
            });
        }
        return true;
    });
    // Stopping early counts as success, just as cancelling does.
    QVERIFY(plot->exportScanData(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("f")));
    // The timer fires only when the export processes events, so a file or two may still follow the
    // second. Reaching 10 or 30 would mean that the loss went unnoticed.
    QVERIFY(written >= 2 && written <= 4);
    QVERIFY(!QApplication::overrideCursor());
    // Only the chosen object may be gone, and the other one must have survived.
    QCOMPARE(plot.isNull(), plotGoes);
    QCOMPARE(s == nullptr, !plotGoes);
    // Deleting a null pointer does nothing, so one clean-up serves all rows. The plot goes before
    // the step it was built on.
    delete plot.data();
    delete s;
}

void TestSpectrumExport::peakSearch_data()
{
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("halfWidth");
    QTest::addColumn<int>("found");
    QTest::newRow("empty") << QList<double> {} << 0 << 3 << -1;
    // The window is index 5 plus or minus 3, cut off at the last sample: 2 to 6. The two 9s lie
    // outside it, so the 5 at index 4 wins.
    QTest::newRow("window 2..6") << QList<double> {9, 9, 1, 2, 5, 3, 4} << 5 << 3 << 4;
    // On a tie the lowest index is returned, here 1 and not 2.
    QTest::newRow("first of equals") << QList<double> {1, 5, 5, 1} << 1 << 2 << 1;
    // Negative samples do not count as a peak, so the result is -1, the same as for an empty
    // series.
    QTest::newRow("all below floor") << QList<double> {-2, -3} << 0 << 1 << -1;
    // Only the sample itself is looked at, and the higher neighbour is ignored.
    QTest::newRow("half width 0") << QList<double> {1, 7, 3} << 2 << 0 << 2;
}

void TestSpectrumExport::peakSearch()
{
    QFETCH(QList<double>, ys);
    QFETCH(int, index);
    QFETCH(int, halfWidth);
    QFETCH(int, found);
    QVector<QPointF> points;
    for (int i = 0; i < ys.size(); ++i)
        points << QPointF(i, ys.at(i));
    QwtPointSeriesData series(points);
    QCOMPARE(findPeakSampleIndex(&series, index, halfWidth), found);
}

void TestSpectrumExport::auxSignalTables()
{
    // The order matters as well as the content. The total pressure, 1000, belongs to neither
    // temperatures nor inputs, and 1500 is an input but not an analog one.
    QCOMPARE(AuxSignals::all(), (QList<int> {1000, 1100, 1200, 1300, 1400, 1500}));
    QCOMPARE(AuxSignals::temperatures(), (QList<int> {1100, 1200}));
    QCOMPARE(AuxSignals::inputs(), (QList<int> {1300, 1400, 1500}));
    QCOMPARE(AuxSignals::analogInputs(), (QList<int> {1300, 1400}));
    QCOMPARE(AuxSignals::name(1200), QStringLiteral("Flange Temperature"));
    QCOMPARE(AuxSignals::name(1400), QStringLiteral("Analog Input Current"));
    // An unlisted id yields an empty name but still a usable colour, dark cyan.
    QVERIFY(AuxSignals::name(999).isEmpty());
    QCOMPARE(AuxSignals::color(1200), QColor(Qt::darkRed));
    QCOMPARE(AuxSignals::color(5000), QColor(Qt::darkCyan));
}

QTEST_MAIN(TestSpectrumExport)
#include "tst_spectrumexport.moc"
