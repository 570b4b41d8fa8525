// Whole-file writes: a copy, move or append either completes or leaves what
// was there before; and two spellings of one file are known as one file.
#include "common/FileSizeLimit.h"
#include "foundation/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a missing target compares equal to QByteArray().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden files are listed too, so that a temporary file left behind under a dotted name shows up.
// Sorting by name lets two lists be compared directly.
QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameFile_data();
    void sameFile();
    void copyReplacesOnlyWhenWhole_data();
    void copyReplacesOnlyWhenWhole();
    void moveReplacesTheTarget();
    void appendKeepsWholeLines_data();
    void appendKeepsWholeLines();
};

void TestWholeFile::sameFile_data()
{
    // "%1" stands for the temporary folder, which exists only once the test body runs.
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same text") << "%1/data.bin" << true;
    QTest::newRow("doubled separator") << "%1//data.bin" << true;
    QTest::newRow("through the parent") << "%1/sub/../data.bin" << true;
    // Holds only while the temporary folder is the working directory, which the test sets around
    // the calls.
    QTest::newRow("relative") << "data.bin" << true;
    QTest::newRow("linked folder") << "%1/linked/data.bin" << true;
    QTest::newRow("linked file") << "%1/soft.bin" << true;
    QTest::newRow("hard link") << "%1/hard.bin" << true;
    QTest::newRow("another file") << "%1/other.bin" << false;
    QTest::newRow("missing file") << "%1/missing.bin" << false;
    QTest::newRow("other case") << "%1/DATA.bin" << false;
}

void TestWholeFile::sameFile()
{
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    QVERIFY(writeFile(path, "data"));
    // The same bytes as data.bin, so that comparing contents would give the wrong answer for this
    // file.
    QVERIFY(writeFile(dir.filePath("other.bin"), "data"));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // The link leads to the very folder it lies in, so linked/data.bin is data.bin again.
    QVERIFY(QFile::link(dir.path(), dir.filePath("linked")));
    QVERIFY(QFile::link(path, dir.filePath("soft.bin")));
    // QFile::link() makes symbolic links on Unix, so the hard link takes the system call.
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(dir.filePath("hard.bin")).constData()),
             0);
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const bool result = WholeFile::sameFile(path, second.arg(dir.path()));
    // The answer must not depend on the order of the two paths.
    const bool reverse = WholeFile::sameFile(second.arg(dir.path()), path);
    // The working directory belongs to the whole process. It is restored before the comparisons,
    // because a failing QCOMPARE returns at once and would leave the process in a folder that is
    // about to be removed.
    QDir::setCurrent(working);
    QCOMPARE(result, same);
    QCOMPARE(reverse, same);
}

void TestWholeFile::copyReplacesOnlyWhenWhole_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("fullDisk");
    // The finisher is the callback given to copy(), which may change the copy or refuse it.
    QTest::addColumn<bool>("finisherRefuses");
    QTest::newRow("new file") << false << false << false;
    QTest::newRow("over a file") << true << false << false;
    QTest::newRow("new file, full disk") << false << true << false;
    QTest::newRow("over a file, full disk") << true << true << false;
    QTest::newRow("over a file, finish refused") << true << false << true;
}

void TestWholeFile::copyReplacesOnlyWhenWhole()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, fullDisk);
    QFETCH(bool, finisherRefuses);
    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    const QString target = dir.filePath("target.bin");
    // More than one chunk of the copy, and a patch at its start.
    QByteArray bytes(3 * 1024 * 1024 + 17, 'x');
    // Written before the size limit is set, since RLIMIT_FSIZE holds for every file the process
    // writes.
    QVERIFY(writeFile(source, bytes));
    const QByteArray old(100, 'o');
    if (targetExists)
        QVERIFY(writeFile(target, old));
    // Taken after the files are set up: a failed copy must leave exactly this list.
    const QStringList before = filesIn(dir);

    QString error;
    bool copied = false;
    {
        // The source has 3145745 bytes. With the "full disk" the limit is one byte less, so nearly
        // all of the copy fits and only its end fails; otherwise 1024 bytes are to spare. The
        // block keeps the limit away from the checks below.
        FileSizeLimit limit(fullDisk ? bytes.size() - 1 : bytes.size() + 1024);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        copied = WholeFile::copy(source, target, &error, [&](QFileDevice &copy, QString *why) {
            if (finisherRefuses) {
                *why = QStringLiteral("refused");
                // The reason set here must come out unchanged as the error of copy().
                return false;
            }
            // Overwrites the first five bytes in place, so the length of the copy stays the same.
            return copy.seek(0) && copy.write("PATCH") == 5;
        });
    }
    const bool whole = !fullDisk && !finisherRefuses;
    QCOMPARE(copied, whole);
    QCOMPARE(readAll(source), bytes);
    if (whole) {
        QVERIFY(error.isEmpty());
        // replace() changes bytes itself, so the source has to be compared with it before this
        // line.
        QCOMPARE(readAll(target), bytes.replace(0, 5, "PATCH"));
        QCOMPARE(filesIn(dir), (QStringList {"source.bin", "target.bin"}));
        return;
    }
    QVERIFY(!error.isEmpty());
    if (finisherRefuses)
        QCOMPARE(error, QStringLiteral("refused"));
    QCOMPARE(readAll(target), targetExists ? old : QByteArray());
    // Tells a missing target from an empty one, which readAll() cannot, and shows that no partial
    // copy stayed behind.
    QCOMPARE(filesIn(dir), before);
}

void TestWholeFile::moveReplacesTheTarget()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    const QString target = dir.filePath("target.bin");
    QVERIFY(writeFile(source, "new"));
    QVERIFY(writeFile(target, "old"));
    // For a file the user owns, Qt reports the owner's rights under the User flags too, so both
    // sets are needed for the comparison with permissions() to match.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(target, shared));
    // A link to the target keeps leading to it.
    QVERIFY(QFile::link(target, dir.filePath("link.bin")));
    QString error;
    // The target is named through the link: the new content must land in target.bin, with its
    // permissions kept, while link.bin remains a link.
    QVERIFY(WholeFile::move(source, dir.filePath("link.bin"), &error));
    QCOMPARE(readAll(target), QByteArray("new"));
    QCOMPARE(QFileInfo(dir.filePath("link.bin")).symLinkTarget(), target);
    QCOMPARE(QFile::permissions(target), shared);
    QVERIFY(!QFile::exists(source));

    // A folder that is not there: the source stays, with the reason.
    QVERIFY(writeFile(source, "kept"));
    QVERIFY(!WholeFile::move(source, dir.filePath("missing/target.bin"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(source), QByteArray("kept"));
}

void TestWholeFile::appendKeepsWholeLines_data()
{
    QTest::addColumn<bool>("exists");
    // The largest size the whole file may reach, old content included, not the space left for the
    // new line.
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("appended");
    QTest::newRow("to a file") << true << qint64(1000) << true;
    QTest::newRow("new file") << false << qint64(1000) << true;
    // The old line takes 9 bytes, so 14 leaves room for 5 of the 9 new ones. Those must be taken
    // back, leaving the old line alone.
    QTest::newRow("part of the line fits") << true << qint64(14) << false;
    QTest::newRow("nothing fits") << true << qint64(10) << false;
    // Only 3 of 9 bytes fit, and the file did not exist before, so it must be gone afterwards.
    QTest::newRow("new file, part fits") << false << qint64(3) << false;
}

void TestWholeFile::appendKeepsWholeLines()
{
    QFETCH(bool, exists);
    QFETCH(qint64, room);
    QFETCH(bool, appended);
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    const QByteArray old("line one\n");
    if (exists)
        QVERIFY(writeFile(path, old));
    QString error;
    bool opened = false;
    bool result = false;
    {
        FileSizeLimit limit(room);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        result = WholeFile::append(path, "line two\n", &error, &opened);
    }
    // True even when the write fails: the flag separates a file that could not be opened from one
    // that could not be written in full.
    QVERIFY(opened);
    QCOMPARE(result, appended);
    QCOMPARE(error.isEmpty(), appended);
    const QByteArray start = exists ? old : QByteArray();
    QCOMPARE(readAll(path), appended ? start + "line two\n" : start);
    QCOMPARE(QFile::exists(path), exists || appended);

    // Here the opening itself fails for want of the folder, and opened must change from true back
    // to false.
    QVERIFY(!WholeFile::append(dir.filePath("missing/log.txt"), "x\n", &error, &opened));
    QVERIFY(!opened);
}

QTEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
