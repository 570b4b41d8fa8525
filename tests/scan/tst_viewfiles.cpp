/*
 * Checks how text and JSON reach the disk: line endings, results on failure, what an export asks
 * the user, and what remains after a write that does not fit. Dialogs are replaced by functions
 * installed in Prompts, which answer at once and record what they were shown. Those functions are
 * shared by the whole program and refer to locals of the test, so each test puts empty ones back
 * before it ends. The files live in a QTemporaryDir, which removes them when the test is over.
 */
#include "common/FileSizeLimit.h"
#include "common/MessageCapture.h"
#include "foundation/Prompts.h"
#include "scan/RunDataFile.h"
#include "scan/ViewFileManager.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// The text helpers beside the view files: line files, appends, the
// user's text export, and whole-file saves on a full disk.
class TestViewFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesKeepLfAndReplaceOrAppend();
    void unwritableFileFails();
    void exportAsksAndRemembersTheFolder();
    void exportNameGetsTheSuffixAskedAbout();
    void exportFailureIsShown();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

namespace {

// A file that cannot be opened reads as empty, so this alone does not tell a missing file from an
// empty one; tests that need the difference also ask whether it exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestViewFiles::linesKeepLfAndReplaceOrAppend()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    QVERIFY(ViewFileManager::writeLinesToFile(path, {"a\tb", "ä"}));
    // The bytes are read without text translation, so a CR would show. Each line, the last
    // included, ends in LF, and "ä" takes two bytes in UTF-8.
    QCOMPARE(readAll(path), QByteArray("a\tb\n\xc3\xa4\n"));
    QVERIFY(ViewFileManager::appendLinesToFile(path, {"c"}));
    QCOMPARE(readAll(path), QByteArray("a\tb\n\xc3\xa4\nc\n"));
    QVERIFY(ViewFileManager::writeLinesToFile(path, {"d"}));
    QCOMPARE(readAll(path), QByteArray("d\n"));
    // Appending nothing still creates the file.
    QVERIFY(ViewFileManager::appendLinesToFile(dir.filePath("new.txt"), {}));
    QVERIFY(QFile::exists(dir.filePath("new.txt")));
}

void TestViewFiles::unwritableFileFails()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so opening fails for any account, which a read-only file
    // would not ensure.
    const QString path = dir.filePath("missing/log.txt");
    // Each expectation is used up by one message and must stand before the call that logs it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to open file for writing: "));
    QVERIFY(!ViewFileManager::writeLinesToFile(path, {"x"}));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to open file for writing: "));
    QVERIFY(!ViewFileManager::appendLinesToFile(path, {"x"}));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to write to "));
    QVERIFY(!ViewFileManager::writeJsonFile(path, {{"a", 1}}));
    QVERIFY(!QFile::exists(path));
}

void TestViewFiles::exportAsksAndRemembersTheFolder()
{
    QTemporaryDir dir;
    QString remembered;
    // The first function supplies the folder the dialog starts in, the second is told what was
    // chosen.
    ViewFileManager::setLocationFunctions([&dir] { return dir.path(); },
                                          [&remembered](const QString &p) { remembered = p; });
    QString caption, start, filter;
    // The dialog function refers to this variable, so changing it later changes the next reply.
    QString answer = dir.filePath("out.txt");
    Prompts::setSaveFileDialog(
        [&](QWidget *, const QString &c, const QString &p, const QString &f, QString *) {
            caption = c;
            start = p;
            filter = f;
            return answer;
        });
    QVERIFY(ViewFileManager::exportTextData(nullptr, {"1", "2"}));
    QCOMPARE(caption, QStringLiteral("Export Text Data"));
    QCOMPARE(start, dir.path() + "/Untitled.txt");
    QCOMPARE(filter, QStringLiteral("Text Files (*.txt)"));
    QCOMPARE(readAll(answer), QByteArray("1\n2\n"));
    // What is passed on is the full path of the file, not just its folder.
    QCOMPARE(remembered, answer);

    // An empty path is how a file dialog reports cancelling; nothing may then be written or
    // remembered.
    answer.clear(); // cancelled
    remembered.clear();
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"1"}));
    QVERIFY(remembered.isEmpty());

    // Without location functions the dialog starts in the current folder. The answer is still
    // empty, so the export returns false, but the start path has been recorded by then.
    ViewFileManager::setLocationFunctions({}, {});
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"1"}));
    QCOMPARE(start, QStringLiteral("./Untitled.txt"));
    Prompts::setSaveFileDialog({});
}

// A name typed without ".txt" gets it, and the replace question is about
// the file that is written; a folder's name is refused.
void TestViewFiles::exportNameGetsTheSuffixAskedAbout()
{
    QTemporaryDir dir;
    QString answer = dir.filePath(QStringLiteral("tendance_\u00e9t\u00e9"));
    const QString written = answer + QStringLiteral(".txt");
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return answer; });
    QStringList asked;
    QMessageBox::StandardButton reply = QMessageBox::No;
    Prompts::setQuestionBox([&](QWidget *, const QString &title, const QString &text,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        asked << title + ": " + text;
        return reply;
    });
    QStringList refused;
    Prompts::setCriticalMessage([&refused](QWidget *, const QString &title, const QString &text) {
        refused << title + ": " + text;
    });
    // A failed check returns from the method at once, and the guard still runs. Being declared
    // last, it is destroyed first, while the locals those functions refer to still exist.
    const auto restore = qScopeGuard([] {
        Prompts::setSaveFileDialog({});
        Prompts::setQuestionBox({});
        Prompts::setCriticalMessage({});
    });

    QVERIFY(ViewFileManager::exportTextData(nullptr, {"1"}));
    // Comparing the whole listing shows that nothing was left under the name without the suffix.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QFileInfo(written).fileName()});
    QCOMPARE(readAll(written), QByteArray("1\n"));
    QVERIFY(asked.isEmpty());

    const QString question = QStringLiteral("Export Text Data: %1 already exists.\nDo you want to "
                                            "replace it?")
                                 .arg(QFileInfo(written).fileName());
    // The dialog again gives the name without ".txt", which does not exist; the question arises
    // because the suffixed file does. The reply is no, so the old content stays.
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"2"}));
    QCOMPARE(asked, QStringList {question});
    QCOMPARE(readAll(written), QByteArray("1\n"));
    reply = QMessageBox::Yes;
    QVERIFY(ViewFileManager::exportTextData(nullptr, {"3"}));
    QCOMPARE(readAll(written), QByteArray("3\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QFileInfo(written).fileName()});

    // The name already ends in ".txt", so no suffix is added and the folder itself is the target.
    answer = dir.filePath(QStringLiteral("folder.txt"));
    QVERIFY(QDir().mkdir(answer));
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"4"}));
    QCOMPARE(refused,
             QStringList {QStringLiteral("Export Text Data: %1 is a folder.\nNothing was "
                                         "saved: please choose a file name.")
                              .arg(answer)});
    // These two are the earlier no and yes: the folder is refused without a replace question.
    QCOMPARE(asked.size(), 2);
    QVERIFY(QFileInfo(answer).isDir());
}

void TestViewFiles::exportFailureIsShown()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/out.txt");
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return path; });
    QStringList shown;
    Prompts::setConfirmationBox([&shown](QWidget *, Prompts::Confirmation &box) {
        if (box.icon == QMessageBox::Critical)
            shown << box.title + ": " + box.text;
        return true;
    });
    // The file and the system's reason, once in the box and once in the log.
    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression("^Failed to write " + QRegularExpression::escape(path) + ": \\S"));
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"1"}));
    QCOMPARE(shown.size(), 1);
    const QString told = "Error: Failed to write " + path + ": ";
    // The system's reason differs between platforms, so the check asks only that some text follows
    // the fixed part.
    QVERIFY2(shown.first().startsWith(told) && shown.first().size() > told.size(),
             qPrintable(shown.first()));
    Prompts::setSaveFileDialog({});
    Prompts::setConfirmationBox({});
}

void TestViewFiles::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    // Each writes about 1,000 bytes where files may not grow past 500.
    QTest::newRow("view file over an old one") << "view";
    QTest::newRow("text auto-save, a new file") << "auto-save";
    QTest::newRow("configuration over an old one") << "configuration";
    QTest::newRow("text export over an old one") << "export";
}

// A save that does not fit leaves the old file with its bytes and no empty
// or cut file beside it, and says so once: a log line, or a box for the
// user's export.
void TestViewFiles::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString name = kind == "view" ? "run.rgaview"
        : kind == "configuration"       ? "setup.rgadata"
                                        : "scan.txt";
    const QString path = dir.filePath(name);
    // The auto-save case starts without a file, so its failure must leave the folder empty.
    const bool existing = kind != "auto-save";
    // Written before the limit applies, since 700 bytes would not fit under 500. The letter
    // differs from that of the new text, so a partial overwrite would show.
    const QByteArray old(700, 'o');
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    // 25 lines of 39 characters and a line feed make 1000 bytes, twice the limit. Joined by commas
    // for the JSON cases they are 999 before the rest of the document.
    const QStringList lines(25, QString(39, QLatin1Char('x')));
    int boxes = 0;
    Prompts::setSaveFileDialog([&](QWidget *, const QString &, const QString &, const QString &,
                                   QString *) { return path; });
    Prompts::setConfirmationBox([&boxes](QWidget *, Prompts::Confirmation &box) {
        boxes += box.icon == QMessageBox::Critical;
        return true;
    });
    // The export replaces the old file when asked.
    Prompts::setQuestionBox([](QWidget *, const QString &, const QString &,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Yes; });
    bool saved = true;
    int logged = 0;
    {
        // The capture and the limit end with this block, so the checks after it run without them.
        MessageCapture messages;
        FileSizeLimit limit(500);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        if (kind == "view")
            saved = ViewFileManager::writeJsonFile(path, {{"dockWidgets", lines.join(',')}});
        else if (kind == "auto-save")
            saved = ViewFileManager::writeLinesToFile(path, lines);
        else if (kind == "configuration")
            saved = RunDataFileWriter::writeHeaderOnly(path, {{"cfgs", lines.join(',')}});
        else
            saved = ViewFileManager::exportTextData(nullptr, lines);
        for (const auto &message : MessageCapture::messages())
            logged += message.first == QtCriticalMsg;
    }
    Prompts::setSaveFileDialog({});
    Prompts::setConfirmationBox({});
    Prompts::setQuestionBox({});
    QVERIFY(!saved);
    QCOMPARE(readAll(path), existing ? old : QByteArray());
    // Needed beside the content check, which a leftover empty file would pass in the auto-save
    // case.
    QCOMPARE(QFileInfo::exists(path), existing);
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             existing ? QStringList {name} : QStringList());
    // The configuration's failure is told by the file manager.
    QCOMPARE(logged, kind == "configuration" ? 0 : 1);
    QCOMPARE(boxes, kind == "export" ? 1 : 0);
}

QTEST_MAIN(TestViewFiles)
#include "tst_viewfiles.moc"
