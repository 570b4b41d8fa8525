/*
 * Drives the HYV log writer with single readings taken on demand and checks the text files it
 * leaves on disk. A reading goes from the proxy double through the data manager to the writer, and
 * each test then reads the file back and compares names, line counts and cells. A log needs a
 * connection, the text switch on and a sample: connecting or changing a setting creates no file by
 * itself. A complete text log has ten header lines, so a log with n samples has 10 + n lines,
 * which is where the 11 and 12 in the tests come from.
 */
#include "common/HyvFacade.h"
#include "common/MessageCapture.h"
#include "common/TextFiles.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvFileManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The serial number after S/N: goes into the file name, here as SN12345, and the whole ID is
// repeated in the third line of the header.
const QByteArray plainId = "KVB_HYV,S/N:12345,V.1.00";
const QByteArray ltId = "KVB_HYV_LT,S/N:777,V.1.00";
// The layout of both the connection time in the header and the time at the start of each sample
// line. A change of the log's time format has to be made here too.
const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// The log writer on a facade double, logging into a folder of its own
// (made by the writer: it does not exist yet).
struct LogRig
{
    // The settings are filled in before the manager and the writer are built, so the tests can
    // connect and sample at once without announcing a change of settings first.
    explicit LogRig(bool text = true, bool binary = false)
        : prefs(nullptr)
    {
        folder = dir.filePath(QStringLiteral("logs/hyv"));
        prefs.hyvData.fileLocation = folder;
        prefs.hyvData.textDataAutoSave = text;
        prefs.hyvData.binaryDataAutoSave = binary;
        manager = new HyvDataManager(&proxy, &prefs);
        writer = new HyvFileManager(nullptr, manager, nullptr);
    }
    ~LogRig()
    {
        // The writer was given a pointer to the manager, so it goes first. Both go before the
        // proxy and the settings they point to, because members are destroyed only after this body
        // has run.
        delete writer;
        delete manager;
    }
    void sample()
    {
        // File names carry milliseconds: keep two logs apart.
        QTest::qWait(3);
        // Takes one reading directly instead of waiting for a timer. The tests open the file right
        // after this call, so a sample has to be on disk when it returns.
        manager->readMeasurements();
    }
    // Leaving out the unit sets it back to 0, which is itself a unit change if another one was in
    // use. Tests that have gone to unit 3 therefore pass 3 again when they only mean to flip a
    // switch.
    void setPrefs(bool text, bool binary, int unit = 0)
    {
        Pref::HyvData data = prefs.hyvData;
        data.textDataAutoSave = text;
        data.binaryDataAutoSave = binary;
        data.pressureUnit = unit;
        // The stored settings are replaced before the signal goes out, so a slot sees the same
        // values whether it uses the argument or reads the preferences.
        prefs.hyvData = data;
        Q_EMIT prefs.hyvDataChanged(data);
    }
    // Counts text logs only. A folder that does not exist yet gives an empty list, so this also
    // works before the first sample.
    QStringList logs() const
    {
        return QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    }

    // Declared first and therefore destroyed last: the folder is removed from disk after
    // everything that uses it is gone.
    QTemporaryDir dir;
    QString folder;
    HyvFacade proxy;
    Preferences prefs;
    HyvDataManager *manager = nullptr;
    HyvFileManager *writer = nullptr;
};
} // namespace

class TestHyvLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameAndHeader();
    void missingMeasurementsAreEmptyCells();
    void newFileOnUnitChangeAndSwitch();
    void bothSwitchesShareOneStem();
    void autoSaveSwitchedOnStartsAtNextSample();
    void unparsableIdStillLogs();
    void unwritableLogIsToldOnce();
    void goneOrReplacedLogStartsAgain_data();
    void goneOrReplacedLogStartsAgain();
};

void TestHyvLog::nameAndHeader()
{
    LogRig rig;
    QSignalSpy names(rig.writer, &HyvFileManager::textDataFileNameChanged);
    rig.proxy.connectHyv(10, plainId);
    // Connecting announces an empty name once, meaning that no log is open yet.
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.first().first().toString(), QString());
    QVERIFY(rig.logs().isEmpty());

    rig.sample();
    rig.sample();
    // Two signals after two samples: the empty name from connecting and the real one from the
    // first sample. The second sample goes on in the same file and announces nothing.
    QCOMPARE(names.size(), 2);
    const QString name = names.last().first().toString();
    QCOMPARE(rig.writer->textFileName(), name);
    // After the serial number come the date in 8 digits, the time in 6 and the milliseconds in 3.
    const QRegularExpression pattern(QRegularExpression::escape(rig.folder)
                                     + QStringLiteral("/HYV-SN12345-\\d{8}-\\d{6}-\\d{3}\\.txt"));
    QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
    // The time stamp is the first sample's local time.
    const QDateTime stamp
        = QDateTime::fromString(name.section(QStringLiteral("SN12345-"), 1).left(19),
                                QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QVERIFY(qAbs(stamp.msecsTo(rig.manager->measData()->startTime().toLocalTime())) < 1000);

    const QStringList lines = readTextLines(name);
    QCOMPARE(lines.size(), 12);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(" - Residual Gas Analyzer Software")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Document created on, ")));
    const QString connected = rig.manager->connectionTime().toLocalTime().toString(timeFormat);
    // Eight lines from index 2 up to the column titles at index 9. The padding counts: the time
    // column is 24 characters wide and the measurement columns 26, with the titles set to the
    // right. Temperatures are titled with a plain C, without the degree sign.
    QCOMPARE(
        lines.mid(2, 8),
        QStringList({"HYV ID, KVB_HYV,S/N:12345,V.1.00", "Connected at, " + connected, "", "",
                     "HYV Measurements", "----------------", "",
                     "              Local Time,        Bypass Line (Torr),      Roughing Line "
                     "(Torr),            Chamber (Torr),        External CM (Torr),            "
                     "Turbo Pump (C),                 Elbow (C),               Chamber (C),     "
                     "      Sample Line (C),             Capillary (C),           TP Speed "
                     "(kRPM),           TP Current (mA)"}));
    // Eleven commas separate twelve columns, the local time and eleven measurements.
    QCOMPARE(lines.at(9).count(QLatin1Char(',')) + 1, 12);
    const HyvMeasData *history = rig.manager->measData();
    // A line's time is the start of the history plus the sample's offset, which is in seconds: an
    // offset of 1.25 adds 1250 ms. Rounding keeps a product such as 2.9999 from losing a
    // millisecond.
    const QString second = history->startTime()
                               .toLocalTime()
                               .addMSecs(qRound64(history->timeAt(1) * 1000.0))
                               .toString(timeFormat);
    QVERIFY(lines.at(11).startsWith(QStringLiteral(" %1,  ").arg(second)));
}

void TestHyvLog::missingMeasurementsAreEmptyCells()
{
    LogRig rig;
    rig.proxy.connectHyv(40, ltId);
    // Only five values are set, and the expected line shows how they are scaled: 1500000 becomes
    // 1.5, 2000000 becomes 2e-06, and 500 becomes 30, which is 500 * 60 / 1000. 38 and 250 are
    // written unchanged.
    rig.proxy.setMeas("ZQAD:0", "1500000");
    rig.proxy.setMeas("ZQAD:3", "2000000");
    rig.proxy.setMeas("ZQTT", "38");
    rig.proxy.setMeas("ZQHZ", "500");
    rig.proxy.setMeas("ZQCU", "250");
    rig.sample();
    const QStringList lines = readTextLines(rig.writer->textFileName());
    QCOMPARE(lines.size(), 11);
    const HyvMeasData *history = rig.manager->measData();
    const QString time = history->startTime().toLocalTime().toString(timeFormat);
    // A value that was not delivered leaves a blank cell of full width, not a zero and not a
    // shorter line, so the later values stay in their columns. The first sample has offset 0, so
    // its time is the start time itself.
    QCOMPARE(
        lines.at(10),
        QStringLiteral(" %1,  ").arg(time)
            + QStringLiteral(
                "                        ,                       1.5,                     2e-06,  "
                "                        ,                        38,                          ,  "
                "                        ,                          ,                          ,  "
                "                      30,                       250"));
}

void TestHyvLog::newFileOnUnitChangeAndSwitch()
{
    LogRig rig;
    rig.proxy.connectHyv(10, plainId);
    rig.sample();
    rig.sample();
    const QString first = rig.writer->textFileName();
    QCOMPARE(readTextLines(first).size(), 12);

    // A unit change ends the log; the next sample starts one in the new unit.
    rig.setPrefs(true, false, 3);
    // The name is empty as soon as the settings have changed, before another sample comes.
    QVERIFY(rig.writer->textFileName().isEmpty());
    rig.sample();
    const QString second = rig.writer->textFileName();
    QVERIFY(second != first);
    QVERIFY(readTextLines(second).at(9).contains(QStringLiteral("Bypass Line (mbar)")));
    // One sample in the new log, while the old one keeps its two: nothing is added to a log once
    // it has ended, so no file mixes units.
    QCOMPARE(readTextLines(second).size(), 11);
    QCOMPARE(readTextLines(first).size(), 12);

    // Auto-save off and on again.
    rig.setPrefs(false, false, 3);
    // The reading is still taken with auto-save off, but neither the old log nor a new one gets a
    // line.
    rig.sample();
    QVERIFY(rig.writer->textFileName().isEmpty());
    QCOMPARE(readTextLines(second).size(), 11);
    rig.setPrefs(true, false, 3);
    rig.sample();
    const QString third = rig.writer->textFileName();
    QVERIFY(third != second && !third.isEmpty());
    // One log in Torr, one in mbar and one from after the switch was turned on again.
    QCOMPARE(rig.logs().size(), 3);

    // A new connection starts a new log too.
    rig.proxy.disconnectHyv();
    QVERIFY(rig.writer->textFileName().isEmpty());
    rig.proxy.connectHyv(10, plainId);
    rig.sample();
    QCOMPARE(rig.logs().size(), 4);
}

void TestHyvLog::bothSwitchesShareOneStem()
{
    LogRig rig(true, true);
    QSignalSpy binaryNames(rig.writer, &HyvFileManager::binaryDataFileNameChanged);
    rig.proxy.connectHyv(10, plainId);
    rig.sample();
    const QString text = rig.writer->textFileName();
    const QString binary = rig.writer->binaryFileName();
    QVERIFY(text.endsWith(QStringLiteral(".txt")));
    QVERIFY(binary.endsWith(QStringLiteral(".hyvData")));
    // Taking off "txt" and "hyvData" leaves both names up to and including the dot, so the time
    // stamps have to be identical as well.
    QCOMPARE(text.chopped(3), binary.chopped(7));
    // The binary file only gets its name.
    QVERIFY(!QFile::exists(binary));
    QCOMPARE(binaryNames.size(), 1); // the connection's empty name only
    rig.sample();
    QCOMPARE(rig.writer->binaryFileName(), binary);
    // Switching off the binary file must not disturb the text log: neither its own switch nor the
    // unit has changed, so it keeps its name.
    rig.setPrefs(true, false);
    rig.sample();
    QVERIFY(rig.writer->binaryFileName().isEmpty());
    QCOMPARE(rig.writer->textFileName(), text);
}

void TestHyvLog::autoSaveSwitchedOnStartsAtNextSample()
{
    LogRig rig(false);
    rig.proxy.connectHyv(10, plainId);
    rig.sample();
    // With both switches off not even the folder is made.
    QVERIFY(!QDir(rig.folder).exists());
    rig.setPrefs(true, false);
    QVERIFY(rig.logs().isEmpty());
    rig.sample();
    QCOMPARE(rig.logs().size(), 1);
    // Ten header lines and one sample: the reading taken before the switch was turned on is not
    // added afterwards.
    QCOMPARE(readTextLines(rig.writer->textFileName()).size(), 11);
}

// An analyzer whose ID gives no serial number still has its measurements
// logged, in a file named without one, and the log says why.
void TestHyvLog::unparsableIdStillLogs()
{
    // Set up before the rig, so that messages given while connecting are caught as well.
    MessageCapture messages;
    LogRig rig;
    rig.proxy.connectHyv(10, "KVB_XYZ,S/N:1");
    rig.sample();
    rig.sample();
    const QString name = rig.writer->textFileName();
    // With no serial number, "SN-" is followed directly by the date.
    const QRegularExpression pattern(QRegularExpression::escape(rig.folder)
                                     + QStringLiteral("/HYV-SN-\\d{8}-\\d{6}-\\d{3}\\.txt"));
    QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
    QCOMPARE(rig.logs().size(), 1);
    const QStringList lines = readTextLines(name);
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.at(2), QStringLiteral("HYV ID, KVB_XYZ,S/N:1"));
    QVERIFY(MessageCapture::contains(
        QtWarningMsg, QStringLiteral("The HYV ID \"KVB_XYZ,S/N:1\" gives no serial number")));
}

void TestHyvLog::unwritableLogIsToldOnce()
{
    // The log cannot be written (a file stands where its folder goes, as
    // good as a full disk): told once, in a box and in the log; the log then
    // rests until a new one starts.
    MessageCapture messages;
    QWidget window;
    Prompts::setWindow(&window);
    // Runs on an early return from a failed check too. It is declared after the window and so runs
    // before the window is destroyed, which keeps Prompts from holding a dangling pointer.
    const auto forgetWindow = qScopeGuard([] { Prompts::setWindow(nullptr); });
    LogRig rig;
    QVERIFY(QDir().mkpath(QFileInfo(rig.folder).path()));
    // Creates an empty file named "hyv" where the log folder should go. The temporary QFile closes
    // it at the end of the statement.
    QVERIFY(QFile(rig.folder).open(QIODevice::WriteOnly));
    rig.proxy.connectHyv(10, plainId);
    for (int i = 0; i < 3; ++i)
        rig.sample();
    const QString name = rig.writer->textFileName();
    // The failed log keeps its name, which the message below has to quote.
    QVERIFY(!name.isEmpty());
    QList<QMessageBox *> boxes;
    // A message box is a top-level widget even when it has a parent, so this finds boxes with and
    // without one. They are still open here, so sample() must not wait for an answer.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            boxes << box;
    }
    QCOMPARE(boxes.size(), 1);
    // A box of the program's window, not one without a window.
    QCOMPARE(boxes.first()->parentWidget(), &window);
    // The file and the system's reason, no guess.
    const QString text = boxes.first()->text();
    const QString failed
        = QStringLiteral("Text auto-save failed to write %1: ").arg(QDir::toNativeSeparators(name));
    const QString stopped = QStringLiteral("\nThese data are no longer saved as text.");
    // The length check makes sure that some text, the system's reason, stands between the two
    // fixed parts.
    QVERIFY2(text.startsWith(failed) && text.endsWith(stopped)
                 && text.size() > failed.size() + stopped.size(),
             qPrintable(text));
    int told = 0;
    for (const auto &message : MessageCapture::messages())
        told += message.first == QtCriticalMsg && message.second == boxes.first()->text();
    QCOMPARE(told, 1);
    qDeleteAll(boxes);

    // With the obstacle gone, a new connection starts a new log, and the earlier failure must not
    // keep that one from being written.
    QVERIFY(QFile::remove(rig.folder));
    rig.proxy.disconnectHyv();
    rig.proxy.connectHyv(10, plainId);
    rig.sample();
    QCOMPARE(rig.logs().size(), 1);
}

// The log removed, or another file put in its place (moved there, or
// written over it in place), while measurements go on: the next sample
// starts a new log with its header and its line, the log says so once, and
// what stands under the old name is left as it is. Later samples go on in
// the new log.
void TestHyvLog::goneOrReplacedLogStartsAgain_data()
{
    // The first column picks the branch that tampers with the file, the second is the wording
    // expected in the warning.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::newRow("removed") << "removed"
                             << "is gone";
    QTest::newRow("another file moved in its place")
        << "moved in its place"
        << "was replaced or changed outside the program";
    QTest::newRow("written over in place") << "written over"
                                           << "was replaced or changed outside the program";
}

void TestHyvLog::goneOrReplacedLogStartsAgain()
{
    QFETCH(QString, change);
    QFETCH(QString, told);
    MessageCapture messages;
    LogRig rig;
    QSignalSpy names(rig.writer, &HyvFileManager::textDataFileNameChanged);
    rig.proxy.connectHyv(10, plainId);
    rig.sample();
    rig.sample();
    const QString first = rig.writer->textFileName();
    QCOMPARE(readTextLines(first).size(), 12);
    const QByteArray other("a file of the user's\n");
    if (change == "removed") {
        QVERIFY(QFile::remove(first));
    } else if (change == "moved in its place") {
        // Prepared outside the log folder, then renamed to the log's name. The log is removed
        // first because QFile::rename does not overwrite an existing file.
        const QString mine = rig.dir.filePath(QStringLiteral("mine.txt"));
        QFile file(mine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(other), qint64(other.size()));
        file.close();
        QVERIFY(QFile::remove(first));
        QVERIFY(QFile::rename(mine, first));
    } else {
        QFile file(first);
        // Truncating keeps the directory entry and changes only the contents, so checking that the
        // path still exists would not notice this case. The file is closed at the end of the
        // block, before the next sample.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(other), qint64(other.size()));
    }

    rig.sample();
    const QString second = rig.writer->textFileName();
    QVERIFY(second != first && !second.isEmpty());
    QCOMPARE(names.last().first().toString(), second);
    const QStringList lines = readTextLines(second);
    // The header and the new sample only; the two samples of the lost log are not written again.
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.mid(2, 1), QStringList {QStringLiteral("HYV ID, KVB_HYV,S/N:12345,V.1.00")});
    QVERIFY(lines.at(9).startsWith(QStringLiteral("              Local Time,")));
    if (change == "removed") {
        QVERIFY(!QFile::exists(first));
    } else {
        QFile left(first);
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), other);
    }
    rig.sample();
    QCOMPARE(rig.writer->textFileName(), second);
    QCOMPARE(readTextLines(second).size(), 12);
    // Counts exact matches over all messages, so a second warning from the later sample would fail
    // the test. The words about leaving the file as it is are expected only when there still is a
    // file under the old name.
    int toldTimes = 0;
    for (const auto &message : MessageCapture::messages()) {
        toldTimes += message.first == QtWarningMsg
            && message.second
                == QStringLiteral("The HYV text log %1 %2; the log starts again in %3 with its "
                                  "header.")
                       .arg(QDir::toNativeSeparators(first),
                            told == "is gone" ? told
                                              : told + QStringLiteral(" and is left as it is"),
                            QDir::toNativeSeparators(second));
    }
    QCOMPARE(toldTimes, 1);
}

QTEST_MAIN(TestHyvLog)
#include "tst_hyvlog.moc"
