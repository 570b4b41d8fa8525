#include "foundation/Prompts.h"
#include "scan/ViewFileManager.h"

#include <QTemporaryDir>
#include <QtTest>

// The text helpers beside the view files: line files, appends and the
// user's text export.
class TestViewFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesKeepLfAndReplaceOrAppend();
    void unwritableFileFails();
    void exportAsksAndRemembersTheFolder();
    void exportFailureIsShown();
};

namespace {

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
    QCOMPARE(readAll(path), QByteArray("a\tb\n\xc3\xa4\n"));
    QVERIFY(ViewFileManager::appendLinesToFile(path, {"c"}));
    QCOMPARE(readAll(path), QByteArray("a\tb\n\xc3\xa4\nc\n"));
    QVERIFY(ViewFileManager::writeLinesToFile(path, {"d"}));
    QCOMPARE(readAll(path), QByteArray("d\n"));
    QVERIFY(ViewFileManager::appendLinesToFile(dir.filePath("new.txt"), {}));
    QVERIFY(QFile::exists(dir.filePath("new.txt")));
}

void TestViewFiles::unwritableFileFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/log.txt");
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
    ViewFileManager::setLocationFunctions([&dir] { return dir.path(); },
                                          [&remembered](const QString &p) { remembered = p; });
    QString caption, start, filter;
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
    QCOMPARE(remembered, answer);

    answer.clear(); // cancelled
    remembered.clear();
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"1"}));
    QVERIFY(remembered.isEmpty());

    ViewFileManager::setLocationFunctions({}, {});
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"1"}));
    QCOMPARE(start, QStringLiteral("./Untitled.txt"));
    Prompts::setSaveFileDialog({});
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
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Failed to open file for writing: "));
    QVERIFY(!ViewFileManager::exportTextData(nullptr, {"1"}));
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().startsWith("Error: Failed to open file for writing: " + path));
    Prompts::setSaveFileDialog({});
    Prompts::setConfirmationBox({});
}

QTEST_MAIN(TestViewFiles)
#include "tst_viewfiles.moc"
