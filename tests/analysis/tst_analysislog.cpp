// The composition log: its file names, header, tables and rows, written by
// the analysis dock on import and by Save As.

#include "AnalysisDockFixture.h"

#include "analysis/AnalysisLog.h"
#include "common/FileSizeLimit.h"
#include "common/MessageCapture.h"
#include "common/TextFiles.h"
#include "foundation/EnumTexts.h"
#include "instrument/RgaZ20Params.h"
#include "instrument/Z20Mnemonics.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstring>

// The first tests call AnalysisLog directly and compare exact text. The later ones drive an
// AnalysisDock from the fixture and read back what it left in the fixture's folder, so they also
// cover when a file is begun, continued or given up.
class TestAnalysisLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so that numbers formatted through the default locale use a
    // decimal point, as the expected texts do.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void filePath_data();
    void filePath();
    void tablesByWeight();
    void rowCells();
    void importWritesANewFile();
    void saveAs_data();
    void saveAs();
    void failedSaveAsIsTold();
    void fullDiskIsLoggedOnce();
    void rowThatDoesNotFitIsNotCut();
    void typedPrefixMustBeAName();
};

namespace {

// The result follows the order of testGases(), not that of names, and a name not found there is
// dropped without notice.
QList<MassData> gases(const QStringList &names)
{
    QList<MassData> list;
    for (const TestGas &gas : testGases()) {
        if (names.contains(gas.name))
            list << massData(gas);
    }
    return list;
}

// Values are given as the text the instrument would send. Some are written to the log as they
// stand, such as "-90". Others are formatted anew: "0.000123456" becomes 0.0001235 and "1.5"
// becomes 1.50.
void setParams(RgaZ20Params &params)
{
    params.setValues({{Z20Cmd::idUpper, "Z20-300 Test"},
                      {Z20Cmd::ionizerFocusVolt, "-90"},
                      {Z20Cmd::ionizerIonVolt, "12"},
                      {Z20Cmd::ionizerElectronVolt, "70"},
                      {Z20Cmd::cemVolt, "1400"},
                      {Z20Cmd::cemStoredGain, "1000"},
                      {Z20Cmd::ppSensitivity, "0.000123456"},
                      {Z20Cmd::ionizerEmission, "1.5"}});
}

// Sorted by name. For files of one prefix this is also the order of their time stamps, so the last
// entry is the newest log.
QStringList logFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

} // namespace

void TestAnalysisLog::filePath_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("pattern");
    // Eight digits, six digits and three digits before the extension. The closing $ keeps anything
    // from following ".txt".
    const QString stamp = QStringLiteral("\\d{8}-\\d{6}-\\d{3}\\.txt$");
    QTest::newRow("default") << "Analysis" << "/Analysis-" + stamp;
    // With no prefix the dash goes too: the name starts with the digits of the stamp.
    QTest::newRow("empty prefix") << "" << "/" + stamp;
    // An empty pattern marks a prefix that must be refused. This row and those below hold
    // separators, a bare ".." or a control character, which could lead out of the log folder or
    // make a bad file name.
    QTest::newRow("up and out") << "../x" << "";
    QTest::newRow("folder") << "a/b" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("dots") << ".." << "";
    QTest::newRow("control character") << "a\tb" << "";
}

void TestAnalysisLog::filePath()
{
    QFETCH(QString, prefix);
    QFETCH(QString, pattern);
    QTemporaryDir dir;
    const QString path = AnalysisLog::newFilePath(dir.path(), prefix);
    // A refused prefix yields an empty path, not a corrected name, so callers have to test for it.
    if (pattern.isEmpty()) {
        QVERIFY(path.isEmpty());
        return;
    }
    // The folder is escaped because a temporary path may hold characters with a meaning in a
    // regular expression, such as a dot.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(dir.path()) + pattern).match(path).hasMatch(),
             qPrintable(path));
    // The next name differs, if only in its milliseconds.
    QVERIFY(AnalysisLog::newFilePath(dir.path(), prefix) != path);
    // An empty folder stands for the current working directory.
    QCOMPARE(QFileInfo(AnalysisLog::newFilePath(QString(), prefix)).absolutePath(), QDir::currentPath());
}

void TestAnalysisLog::tablesByWeight()
{
    const QList<MassData> list = gases({"Nitrogen", "Oxygen", "Water", "Argon"});
    const QStringList table = AnalysisLog::sensitivityTable(list);
    // Cells are right-aligned in 25 characters, comma included: 19 blanks and "Water," make 25.
    // The gases were asked for with Nitrogen first, yet Water leads, as rows are ordered by
    // weight. The empty first line sets the table off from what precedes it.
    QCOMPARE(table, QStringList({"",
                                 QString(11, ' ') + "Chemical Name," + QString(7, ' ') + "Sensitivity Factor",
                                 QString(19, ' ') + "Water," + QString(20, ' ') + "1.200",
                                 QString(16, ' ') + "Nitrogen," + QString(20, ' ') + "1.000",
                                 QString(18, ' ') + "Oxygen," + QString(20, ' ') + "0.900",
                                 QString(19, ' ') + "Argon," + QString(20, ' ') + "1.300"}));
    const QStringList header = AnalysisLog::columnHeader(list);
    QCOMPARE(header.size(), 2);
    // The gas columns keep the same order by weight as the table. The last cell has no comma and
    // is 24 wide, so 16 blanks go before the 8 characters of "Argon(%)".
    QCOMPARE(header.at(1), QString(19, ' ') + "Scan#," + QString(17, ' ') + "Time(s)," + QString(16, ' ')
                               + "Water(%)," + QString(13, ' ') + "Nitrogen(%)," + QString(15, ' ') + "Oxygen(%),"
                               + QString(16, ' ') + "Argon(%)");
    // Without gases Time(s) is the last column and so loses its comma.
    QCOMPARE(AnalysisLog::columnHeader({}).at(1), QString(19, ' ') + "Scan#," + QString(17, ' ') + "Time(s)");
}

void TestAnalysisLog::rowCells()
{
    AnalysisFixture f;
    f.storeScans(3);
    QList<MassData> list = gases({"Nitrogen"});
    list[0].percentage = 12.5;
    // The index counts from 0 but the log counts scans from 1, so index 2 is written as scan 3,
    // here with time 2. Percentages get five decimals.
    QCOMPARE(AnalysisLog::row(f.step, 2, list),
             QString(23, ' ') + "3," + QString(23, ' ') + "2," + QString(16, ' ') + "12.50000");
    // No scan shown: number 0, time 0.
    QCOMPARE(AnalysisLog::row(f.step, -1, {}), QString(23, ' ') + "0," + QString(23, ' ') + "0");
    // A long name is written whole and shifts the rest.
    list[0].name = QString(30, 'N');
    // Two columns of 25 make 50, then 30 letters and "(%)" make 33. That is more than the cell's
    // 24, so no padding is added and nothing is cut.
    QCOMPARE(AnalysisLog::columnHeader(list).at(1).size(), 50 + 33);
}

void TestAnalysisLog::importWritesANewFile()
{
    AnalysisFixture f;
    RgaZ20Params params;
    setParams(params);
    f.host.params = &params;
    f.storeScans(4);
    AnalysisDock *dock = f.makeDock();
    // Named with Oxygen first, so that finding Nitrogen first in the file below proves the
    // sorting.
    f.analyse({"Oxygen", "Nitrogen"});
    dock->logAutoSaveBox()->setChecked(true);
    QCOMPARE(dock->logDirEdit()->text(), f.dir.path());
    // Both ends of the range are included, so this import writes three rows. The second import
    // must begin a file of its own instead of adding to the first.
    dock->importScans(1, 3);
    dock->importScans(0, 0);

    const QStringList files = logFiles(f.dir.path());
    QCOMPARE(files.size(), 2);
    QVERIFY(files.first().startsWith(QStringLiteral("Analysis-")));
    // The dock reports the log of the latest import, which sorts last by its stamp.
    QCOMPARE(dock->logFilePath(), QDir(f.dir.path()).filePath(files.last()));
    const QStringList lines = readTextLines(QDir(f.dir.path()).filePath(files.first()));
    const QStringList header = textFileHeader();
    // textFileHeader() is built anew here, later than the one in the file, and the header carries
    // a time stamp. So only the start of its last line is compared.
    QCOMPARE(lines.mid(header.size() - 1, 1).first().left(10), header.last().left(10));
    // The scan settings agree with each other: masses 1 to 50 at 2 points per AMU give 49 * 2 + 1
    // = 99 data points.
    const QStringList expectedHead {"RGA ID, Z20-300 Test", "", "SCAN ANALYSIS", "", "Step Number, 1",
                                    "Scan Mode, Analog", "Number of Data Points, 99", "Units, Torr",
                                    "Start Mass, 1, AMU", "Stop Mass, 50, AMU", "Points Per AMU, 2",
                                    "Scan Rate, 10.00, AMU/s", "Detector, Faraday Cup", "Focus Voltage, -90, V",
                                    "Ion Energy, 12, eV", "Electron Energy, 70, eV", "CEM Voltage, 1400, V",
                                    "CEM Gain, 1000", "Partial Pressure Sensitivity Factor, 0.0001235",
                                    "Filament Current, 1.50, mA", ""};
    QCOMPARE(lines.mid(header.size(), expectedHead.size()), expectedHead);
    const QStringList rest = lines.mid(header.size() + expectedHead.size());
    // Four lines of sensitivity table (blank, titles, two gases), two of column header and three
    // rows. The rows therefore start at index 6.
    QCOMPARE(rest.size(), 4 + 2 + 3);
    QVERIFY(rest.at(2).trimmed().startsWith(QStringLiteral("Nitrogen,")));
    QVERIFY(rest.at(3).trimmed().startsWith(QStringLiteral("Oxygen,")));
    for (int i = 0; i < 3; ++i) {
        const QString row = rest.at(6 + i);
        // The first row is scan index 1, written as number 2 with time 1. Each cell is cut out by
        // its 25 character width and still has its comma.
        QCOMPARE(row.left(25).trimmed(), QStringLiteral("%1,").arg(i + 2));
        QCOMPARE(row.mid(25, 25).trimmed(), QStringLiteral("%1,").arg(i + 1));
        QVERIFY(!row.endsWith(QLatin1Char(',')));
    }
}

void TestAnalysisLog::saveAs_data()
{
    QTest::addColumn<bool>("scanShown");
    QTest::newRow("no scan shown") << false;
    QTest::newRow("scan shown") << true;
}

void TestAnalysisLog::saveAs()
{
    QFETCH(bool, scanShown);
    AnalysisFixture f;
    f.storeScans(3);
    AnalysisDock *dock = f.makeDock();
    f.analyse({"Nitrogen"});
    // The automatic log is not switched on here, so this import only makes a scan the shown one,
    // whose row Save As then adds.
    if (scanShown)
        dock->importScans(1, 1);
    const QString path = QDir(f.dir.path()).filePath(QStringLiteral("saved.txt"));
    QString caption;
    // Stands in for the file dialog, which would otherwise wait for a user. The lambda refers to
    // locals of this test.
    Prompts::setSaveFileDialog(
        [&](QWidget *, const QString &title, const QString &, const QString &filters, QString *) {
            caption = title + QLatin1Char('|') + filters;
            return path;
        });
    dock->onSaveAsButtonClicked();
    // Taken out before the checks, since a failed check returns at once and would leave a handler
    // that refers to dead locals.
    Prompts::setSaveFileDialog({});
    QCOMPARE(caption, QStringLiteral("Save As|Text Files (*.txt)"));
    // No instrument: the file starts with the sensitivity table.
    const QStringList lines = readTextLines(path);
    // Three lines of table (blank, titles, Nitrogen) and two of column header, plus a row if a
    // scan is shown.
    QCOMPARE(lines.size(), 3 + 2 + (scanShown ? 1 : 0));
    if (scanShown)
        QCOMPARE(lines.last().left(25).trimmed(), QStringLiteral("2,"));
    // A file written by Save As does not become the automatic log, so later imports are not added
    // to it.
    QVERIFY(dock->logFilePath().isEmpty());
}

// A log saved where it cannot be written: the user is told the file and
// why; the automatic log is not touched.
void TestAnalysisLog::failedSaveAsIsTold()
{
    AnalysisFixture f;
    f.storeScans(2);
    AnalysisDock *dock = f.makeDock();
    f.analyse({"Nitrogen"});
    dock->logAutoSaveBox()->setChecked(true);
    // The folder "missing" is never made, so opening the file fails.
    const QString path = QDir(f.dir.path()).filePath(QStringLiteral("missing/saved.txt"));
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return path; });
    QStringList told;
    Prompts::setCriticalMessage([&](QWidget *, const QString &title, const QString &text) {
        told << title + QStringLiteral(": ") + text;
    });
    dock->onSaveAsButtonClicked();
    Prompts::setSaveFileDialog({});
    Prompts::setCriticalMessage({});
    const QString start
        = QStringLiteral("Error: Failed to write %1: ").arg(QDir::toNativeSeparators(path));
    QCOMPARE(told.size(), 1);
    // The reason comes from the system and differs between platforms, so the test only asks that
    // some text follows the file name.
    QVERIFY2(told.first().startsWith(start) && told.first().size() > start.size(),
             qPrintable(told.first()));
    QVERIFY(dock->logAutoSaveBox()->isChecked());
    QVERIFY(!QFile::exists(path));
}

namespace {

// The one box that told of a log that could not be written, with its file
// and the system's reason for a full disk; taken away once read.
QString takeFullDiskBox(AnalysisDock *dock, const QString &file)
{
    const QList<QMessageBox *> boxes = dock->findChildren<QMessageBox *>();
    const QString text = boxes.size() == 1 ? boxes.first()->text() : QString::number(boxes.size());
    // The text has been copied by now. Deleting the boxes also takes them out of the dock's
    // children, so a later search would not find them again.
    qDeleteAll(boxes);
    // EFBIG is what a write past RLIMIT_FSIZE reports. Both values go through one arg() call, so a
    // "%2" within the file name would not be replaced.
    const QString told
        = QStringLiteral("Text auto-save failed to write %1: %2\nThese data are no "
                         "longer saved as text.")
              .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(EFBIG)));
    return text == told ? QString() : text;
}

} // namespace

// On a full disk an import's log is not begun: no empty or cut file is left,
// the failure is told once, in a box and the log, and the automatic log
// stops, its box unchecked.
void TestAnalysisLog::fullDiskIsLoggedOnce()
{
    AnalysisFixture f;
    f.storeScans(4);
    AnalysisDock *dock = f.makeDock();
    f.analyse({"Oxygen", "Nitrogen"});
    dock->logAutoSaveBox()->setChecked(true);
    int logged = 0;
    QString failed;
    {
        MessageCapture messages;
        // The limit holds for the whole process, so it is kept to this block and lifted before the
        // files are looked at. At 100 bytes not even the tables fit.
        FileSizeLimit limit(100);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        dock->importScans(1, 3);
        for (const auto &message : MessageCapture::messages()) {
            if (message.first == QtCriticalMsg) {
                ++logged;
                failed = message.second;
            }
        }
    }
    QCOMPARE(logged, 1);
    // The log that was to begin: in the log folder, named by its time.
    static const QRegularExpression named(
        QStringLiteral("write (.+/Analysis-\\d{8}-\\d{6}-\\d{3}\\.txt):"));
    const QRegularExpressionMatch match = named.match(failed);
    QVERIFY2(match.hasMatch(), qPrintable(failed));
    QCOMPARE(QFileInfo(match.captured(1)).path(), QDir::toNativeSeparators(f.dir.path()));
    QCOMPARE(takeFullDiskBox(dock, match.captured(1)), QString());
    QVERIFY(!dock->logAutoSaveBox()->isChecked());
    QCOMPARE(logFiles(f.dir.path()), QStringList());
    QVERIFY(dock->logFilePath().isEmpty());
}

// A row that fills the disk is not left half written: the log ends with its
// last whole row, the failure is logged once, and the log is not continued.
void TestAnalysisLog::rowThatDoesNotFitIsNotCut()
{
    AnalysisFixture f;
    f.storeScans(4);
    AnalysisDock *dock = f.makeDock();
    f.analyse({"Oxygen", "Nitrogen"});
    dock->logAutoSaveBox()->setChecked(true);
    // A first import without a limit shows how long the log is and where its last row starts.
    dock->importScans(1, 3);
    QFile whole(dock->logFilePath());
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray all = whole.readAll();
    // The search starts before the final line break and so finds the one that ends the row before.
    // For "ab\ncd\n", size 6, it starts at 4, finds 2 and gives 3, which is both the start of the
    // last row and the length of all before it.
    const qsizetype lastRow = all.lastIndexOf('\n', all.size() - 2) + 1;
    // Removed so that the limited import's log is the only file in the folder.
    QVERIFY(QFile::remove(whole.fileName()));

    int logged = 0;
    {
        MessageCapture messages;
        // Ends halfway through the last row, so all earlier rows fit and the last can only be
        // written in part.
        FileSizeLimit limit(lastRow + (all.size() - lastRow) / 2);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        dock->importScans(1, 3);
        for (const auto &message : MessageCapture::messages())
            logged += message.first == QtCriticalMsg;
    }
    QCOMPARE(logged, 1);
    const QStringList files = logFiles(f.dir.path());
    QCOMPARE(files.size(), 1);
    QCOMPARE(takeFullDiskBox(dock, QDir(f.dir.path()).filePath(files.first())), QString());
    QVERIFY(!dock->logAutoSaveBox()->isChecked());
    QFile cut(QDir(f.dir.path()).filePath(files.first()));
    QVERIFY(cut.open(QIODevice::ReadOnly));
    // The same log but for its last row; the time stamp in its header aside.
    const QByteArray kept = cut.readAll();
    // Exactly the whole rows remain: the part of the last row that did fit has been taken off
    // again.
    QCOMPARE(kept.size(), lastRow);
    // Skips as many lines as the header has, moving past one line break at a time. The two logs
    // were begun at different times, so their headers may differ.
    const auto withoutStamp = [](const QByteArray &text) {
        qsizetype at = 0;
        for (qsizetype line = 0; line < textFileHeader().size(); ++line)
            at = text.indexOf('\n', at) + 1;
        return text.mid(at);
    };
    QCOMPARE(withoutStamp(kept), withoutStamp(all.left(lastRow)));
    QVERIFY(dock->logFilePath().isEmpty());
}

void TestAnalysisLog::typedPrefixMustBeAName()
{
    AnalysisFixture f;
    f.storeScans(1);
    AnalysisDock *dock = f.makeDock();
    // Text set by code does not count as finished editing in a QLineEdit, so the slot is called by
    // hand.
    dock->logPrefixEdit()->setText(QStringLiteral("Run7"));
    dock->onLogFilePrefixEdited();
    QCOMPARE(dock->viewCfg()->logFilePrefix(), QStringLiteral("Run7"));
    dock->logPrefixEdit()->setText(QStringLiteral("../../escape"));
    dock->onLogFilePrefixEdited();
    // A refused prefix is neither stored nor left in the field, which goes back to the last
    // accepted one.
    QCOMPARE(dock->logPrefixEdit()->text(), QStringLiteral("Run7"));
    QCOMPARE(dock->viewCfg()->logFilePrefix(), QStringLiteral("Run7"));

    dock->logAutoSaveBox()->setChecked(true);
    dock->importScans(0, 0);
    QCOMPARE(logFiles(f.dir.path()).size(), 1);
    // The accepted prefix, not the refused one, names the next automatic log.
    QVERIFY(logFiles(f.dir.path()).first().startsWith(QStringLiteral("Run7-")));
}

// The dock is a widget and needs the application object that QTEST_MAIN makes.
QTEST_MAIN(TestAnalysisLog)
#include "tst_analysislog.moc"
