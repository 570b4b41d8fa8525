/*
 * Checks the logging chain from a Qt message to a line in a private file. The message handler
 * filters by type, text and the global logLevel, then passes what is left to the current worker
 * and to the default handler. logFolder() picks a folder that belongs to the user alone,
 * addFileSink() creates a new file in it, and write() and shutdown() fill and finish that file.
 * The handler, the worker pointer and logLevel are global to the process, so tests that change
 * them put them back before they read the results.
 */
#include "foundation/AppLog.h"
#include "foundation/PrivateLogFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using AppLog::Level;

// The folder and file tests use real temporary folders, links and permission bits, and so need a
// Unix-like system.
class TestAppLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelTable_data();
    void levelTable();
    void detailsPrefix();
    void filter_data();
    void filter();
    void sourceLocationSuffix();
    void handlerWritesFilteredLinesToFile();
    void droppedMessagesNeverReachThePreviousHandler();
    void unwritableFolderLeavesNoSink();
    void logFolderOfAnotherUserIsPassedBy();
    void logFolderIsPrivate();
    void plantedFolderLinkIsPassedBy();
    void folderOwnedByAnotherUserIsPassedBy();
    void plantedFileLinkIsNeverFollowed();
};

namespace {

// Permission bits of a file or folder, not following a link.
int modeOf(const QString &path)
{
    // The keyword is needed because a function of the same name hides the type.
    struct stat status = {};
    // lstat() reports on a link itself rather than its target. The -1 cannot be mistaken for a
    // mode, as real ones are not negative.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask drops the file type: a regular file with mode 0100600 yields 0600.
    return int(status.st_mode & 07777);
}

// The marker text keeps a file that cannot be opened apart from an empty one in comparisons.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Value and rank run in opposite directions: the graver the message, the higher its value and the
// lower its rank. The rank is what a log level is measured against.
void TestAppLog::levelTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("rank");
    QTest::newRow("debug") << int(QtDebugMsg) << "DEBUG" << 100 << 4;
    QTest::newRow("info") << int(QtInfoMsg) << "INFO" << 300 << 3;
    QTest::newRow("warning") << int(QtWarningMsg) << "WARNING" << 500 << 2;
    QTest::newRow("critical") << int(QtCriticalMsg) << "CRITICAL" << 501 << 1;
    QTest::newRow("fatal") << int(QtFatalMsg) << "FATAL" << 1000 << 0;
}

// The message type travels as an int and is cast back here, which saves registering the enum with
// Qt's meta types.
void TestAppLog::levelTable()
{
    QFETCH(int, type);
    const Level level = AppLog::levelForMessageType(QtMsgType(type));
    QTEST(QString::fromLatin1(AppLog::levelText(level)), "text");
    QTEST(int(level), "value");
    QTEST(AppLog::levelRank(level), "rank");
}

void TestAppLog::detailsPrefix()
{
    // Built in local time, so the formatter must print local time too. The last group joins three
    // digits of milliseconds and three of microseconds: 8 ms and 9 µs give 008009, which also
    // shows that both are padded with zeros.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    const auto timePoint = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(when.toMSecsSinceEpoch()) + std::chrono::microseconds(9));
    QCOMPARE(QString::fromStdString(AppLog::formatLogDetails(timePoint, Level::Critical)),
             QStringLiteral("2026/03/04 05:06:07 008009\tCRITICAL\t"));
}

void TestAppLog::filter_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    const QString geometryNoise =
        QStringLiteral("QWindowsWindow::setGeometry: Unable to set geometry 10x10");
    // A message stays when its rank is not above the threshold. Debug has rank 4, so it is dropped
    // at 3 and kept at 4; a threshold of 9 keeps no more than 4 does.
    QTest::newRow("3: debug dropped") << 3 << int(QtDebugMsg) << "x" << false;
    QTest::newRow("3: info kept") << 3 << int(QtInfoMsg) << "x" << true;
    QTest::newRow("3: warning kept") << 3 << int(QtWarningMsg) << "x" << true;
    QTest::newRow("3: critical kept") << 3 << int(QtCriticalMsg) << "x" << true;
    QTest::newRow("3: fatal kept") << 3 << int(QtFatalMsg) << "x" << true;
    QTest::newRow("4: debug kept") << 4 << int(QtDebugMsg) << "x" << true;
    QTest::newRow("9: debug kept") << 9 << int(QtDebugMsg) << "x" << true;
    QTest::newRow("2: info dropped") << 2 << int(QtInfoMsg) << "x" << false;
    QTest::newRow("2: warning kept") << 2 << int(QtWarningMsg) << "x" << true;
    QTest::newRow("1: warning dropped") << 1 << int(QtWarningMsg) << "x" << false;
    QTest::newRow("1: critical kept") << 1 << int(QtCriticalMsg) << "x" << true;
    // This one text is dropped although a warning passes at level 3. The exception covers warnings
    // only and is case-sensitive, as the next two rows show.
    QTest::newRow("geometry warning dropped") << 3 << int(QtWarningMsg) << geometryNoise << false;
    QTest::newRow("geometry critical kept") << 3 << int(QtCriticalMsg) << geometryNoise << true;
    QTest::newRow("geometry warning, other case")
        << 3 << int(QtWarningMsg) << geometryNoise.toLower() << true;
}

void TestAppLog::filter()
{
    QFETCH(int, threshold);
    QFETCH(int, type);
    QFETCH(QString, text);
    QTEST(AppLog::passesFilter(QtMsgType(type), text, threshold), "kept");
}

// The origin is added as "(file:line, function)" only if the context names a file. A
// default-constructed context has none, and the text stays as it is.
void TestAppLog::sourceLocationSuffix()
{
    const QMessageLogContext withFile("a", 12, "f", "default");
    QCOMPARE(AppLog::composeLogText(withFile, QStringLiteral("hello")),
             QStringLiteral("hello (a:12, f)"));
    const QMessageLogContext withoutFile;
    QCOMPARE(AppLog::composeLogText(withoutFile, QStringLiteral("hello")), QStringLiteral("hello"));
}

// Messages that pass through the handler land in the file, one line each,
// in order; filtered ones leave no trace.
void TestAppLog::handlerWritesFilteredLinesToFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Owned by this test. The global pointer set below only borrows it, so it must be cleared
    // before the delete.
    auto *worker = new AppLog::LogWorker;
    QVERIFY(worker->addFileSink(folder.path(), QStringLiteral("vapomon"), QStringLiteral("pid42")));
    const QString fileName = worker->fileName();
    // The name starts with the two given parts; a time stamp follows, which the test does not pin
    // down.
    QVERIFY(fileName.startsWith(folder.path() + QStringLiteral("/vapomon.pid42.")));

    AppLog::setWorker(worker);
    const QtMessageHandler before = qInstallMessageHandler(AppLog::messageHandler);
    // The level is read for each message, so raising it to 4 between two calls lets the second
    // debug message through. Of the five messages, three remain.
    logLevel = 3;
    qDebug("hidden debug");
    qInfo("first info");
    qWarning("QWindowsWindow::setGeometry: Unable to set geometry");
    qCritical("a critical one");
    logLevel = 4;
    qDebug("shown debug");
    logLevel = 3;
    // Order matters: first no new messages may arrive, then the global pointer is cleared, and
    // only then is the worker deleted. The file is read after that, when all kept lines are
    // expected in it.
    qInstallMessageHandler(before);
    AppLog::setWorker(nullptr);
    delete worker;

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Checked before the loop, which reads exactly three entries by index.
    QCOMPARE(lines.size(), 3);
    // The groups are level, text, file, line and function. The date and the six fractional digits
    // are checked for shape only, since their values change with each run.
    const QRegularExpression linePattern(QStringLiteral(
        "^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{6}\t(INFO|CRITICAL|DEBUG)\t"
        "(.*) \\((.+):(\\d+), (.+)\\)$"));
    const QStringList expected{QStringLiteral("INFO\tfirst info"),
                               QStringLiteral("CRITICAL\ta critical one"),
                               QStringLiteral("DEBUG\tshown debug")};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch match = linePattern.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(match.captured(1) + '\t' + match.captured(2), expected.at(i));
        // Only the end is compared, because the path before it depends on how the compiler was
        // called. Qt fills in file and function in debug builds; a release build needs
        // QT_MESSAGELOGCONTEXT defined.
        QVERIFY(match.captured(3).endsWith(QStringLiteral("tst_applog.cpp")));
        QVERIFY(match.captured(5).contains(QStringLiteral("handlerWritesFilteredLinesToFile")));
    }
}

// The handler passes what it keeps on to the platform's default handler,
// which writes to stderr; what it drops must not show up there either.
void TestAppLog::droppedMessagesNeverReachThePreviousHandler()
{
    QTemporaryFile capture;
    QVERIFY(capture.open());
    // Text still buffered from earlier would otherwise end up in the capture file.
    std::fflush(stderr);
    // The duplicate keeps the real stderr reachable while descriptor 2 points to the temporary
    // file.
    const int savedStderr = dup(STDERR_FILENO);
    QVERIFY(savedStderr >= 0);
    QVERIFY(dup2(capture.handle(), STDERR_FILENO) >= 0);

    // With no worker set, the forwarding to the previous handler is tested on its own.
    AppLog::setWorker(nullptr);
    const QtMessageHandler before = qInstallMessageHandler(AppLog::messageHandler);
    logLevel = 3;
    qDebug("debug below the level");
    qWarning("QWindowsWindow::setGeometry: Unable to set geometry of a warning");
    qInfo("info passed on");
    qCritical("QWindowsWindow::setGeometry: Unable to set geometry of a critical");
    // A warning has rank 2, so level 1 drops it.
    logLevel = 1;
    qWarning("warning below the level");
    logLevel = 3;
    qInstallMessageHandler(before);

    // Flushed while descriptor 2 still leads to the file, or the last messages could go to the
    // real stderr. Then the old target is restored and the spare descriptor closed.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    // Opened anew by name, so reading starts at the first byte; the capturing handle shares its
    // position with the redirected stderr.
    QFile written(capture.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    QVERIFY2(text.contains(QStringLiteral("info passed on")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Unable to set geometry of a critical")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("debug below the level")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("of a warning")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("warning below the level")), qPrintable(text));
    // The previous handler gets the text as it came in, without the origin.
    QVERIFY2(!text.contains(QStringLiteral("info passed on (")), qPrintable(text));
}

// No folder can be created below /proc, not even by root. A worker whose sink failed has no file
// name, and writing to it must do nothing.
void TestAppLog::unwritableFolderLeavesNoSink()
{
    AppLog::LogWorker worker;
    QVERIFY(!worker.addFileSink(QStringLiteral("/proc/no-such-folder"), QStringLiteral("vapomon"),
                                QStringLiteral("pid1")));
    QVERIFY(worker.fileName().isEmpty());
    worker.write(Level::Info, QStringLiteral("goes nowhere, harmlessly"));
}

// Another user's "Vapomon" in the shared temporary folder cannot be written;
// a file of that name stands in for it, since a test running as root could
// write into any folder.
void TestAppLog::logFolderOfAnotherUserIsPassedBy()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString shared = temp.path() + QStringLiteral("/Vapomon");
    // First the plain case: with nothing in the way, the shared name is used and the folder is
    // created.
    QCOMPARE(AppLog::logFolder(temp.path()), shared);
    QVERIFY(QFileInfo(shared).isDir());

    QTemporaryDir otherTemp;
    QFile taken(otherTemp.path() + QStringLiteral("/Vapomon"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString own = AppLog::logFolder(otherTemp.path());
    // With the shared name taken, the user id is appended, for instance -1000 for user 1000.
    QCOMPARE(own, QStringLiteral("%1/Vapomon-%2").arg(otherTemp.path()).arg(::getuid()));
    AppLog::LogWorker worker;
    QVERIFY(worker.addFileSink(own, QStringLiteral("vapomon"), QStringLiteral("pid1")));
    QVERIFY(QFileInfo::exists(worker.fileName()));

    // No folder at all can be made below a file.
    QCOMPARE(AppLog::logFolder(taken.fileName()), QString());
}

// Made or found, the folder is the user's alone, and so is every log file.
void TestAppLog::logFolderIsPrivate()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Missing parent folders are created along the way.
    const QString made = AppLog::logFolder(temp.path() + QStringLiteral("/missing/parent"));
    QCOMPARE(made, temp.path() + QStringLiteral("/missing/parent/Vapomon"));
    QCOMPARE(modeOf(made), 0700);

    // A folder of the user's own left open by an earlier version is narrowed.
    const QString shared = temp.path() + QStringLiteral("/Vapomon");
    QVERIFY(QDir().mkdir(shared));
    // Set separately because the process umask may narrow the mode that mkdir() gives; chmod() is
    // not subject to it.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
    QCOMPARE(AppLog::logFolder(temp.path()), shared);
    QCOMPARE(modeOf(shared), 0700);

    AppLog::LogWorker worker;
    QVERIFY(worker.addFileSink(shared, QStringLiteral("vapomon"), QStringLiteral("pid7")));
    // Readable and writable by the owner only, independent of the folder's own mode.
    QCOMPARE(modeOf(worker.fileName()), 0600);
}

// A link planted where the shared folder belongs leads nowhere: the user's
// own folder is taken and the link's target stays untouched.
void TestAppLog::plantedFolderLinkIsPassedBy()
{
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    QVERIFY(temp.isValid() && elsewhere.isValid());
    // QTemporaryDir creates its folder with mode 0700, the very mode logFolder() sets. With 0755
    // instead, a change made through the link would be seen in the check further down.
    QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755) == 0);
    const QString shared = temp.path() + QStringLiteral("/Vapomon");
    // The first argument is the target, the second the name of the new link.
    QVERIFY(QFile::link(elsewhere.path(), shared));

    const QString own = AppLog::logFolder(temp.path());
    QCOMPARE(own, QStringLiteral("%1/Vapomon-%2").arg(temp.path()).arg(::getuid()));
    AppLog::LogWorker worker;
    QVERIFY(worker.addFileSink(own, QStringLiteral("vapomon"), QStringLiteral("pid1")));
    worker.write(Level::Info, QStringLiteral("stays with the user"));
    // Finishes the file before it is read. The worker still knows its file name afterwards.
    worker.shutdown();
    QVERIFY(contentsOf(worker.fileName()).contains("stays with the user"));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(QFileInfo(shared).isSymLink());
    QCOMPARE(modeOf(elsewhere.path()), 0755);

    // The per-user folder is held to the same rule.
    QVERIFY(QDir(own).removeRecursively());
    QVERIFY(QFile::link(elsewhere.path(), own));
    QCOMPARE(AppLog::logFolder(temp.path()), QString());
}

// Another user's folder is never written into, however open its mode. As
// root the folder is really handed to "nobody"; without root no such folder
// can be made, and the test is skipped.
void TestAppLog::folderOwnedByAnotherUserIsPassedBy()
{
    if (::geteuid() != 0)
        QSKIP("Only root can give a folder to another user.");
    const uid_t nobody = 65534;
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString shared = temp.path() + QStringLiteral("/Vapomon");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chown(QFile::encodeName(shared).constData(), nobody, nobody) == 0);
    // Open to everyone, so a trial write would succeed; only a look at the owner can rule this
    // folder out.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);

    const QString own = AppLog::logFolder(temp.path());
    QCOMPARE(own, QStringLiteral("%1/Vapomon-%2").arg(temp.path()).arg(::getuid()));
    QCOMPARE(modeOf(shared), 0777); // left as its owner keeps it
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // Now the per-user folder belongs to someone else as well, which leaves no folder to use.
    QVERIFY(::chown(QFile::encodeName(own).constData(), nobody, nobody) == 0);
    QCOMPARE(AppLog::logFolder(temp.path()), QString());
}

// A link planted at the log file's name, or at any name the next seconds
// could give it, is neither followed nor replaced: the worker goes without a
// file and the link's target keeps its bytes.
void TestAppLog::plantedFileLinkIsNeverFollowed()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString victim = temp.filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    const QString folder = AppLog::logFolder(temp.path());
    QVERIFY(!folder.isEmpty());

    // An existing name is refused even if it is an ordinary file: the function only ever creates,
    // and -1 stands where a descriptor would be.
    QCOMPARE(PrivateLogFile::createNewFile(victim), -1);
    const QString planted = folder + QStringLiteral("/planted.log");
    QVERIFY(QFile::link(victim, planted));
    QCOMPARE(PrivateLogFile::createNewFile(planted), -1);

    // The log file's name carries the time to the second, so the exact name cannot be known
    // beforehand. Thirty links cover the current second and the 29 after it: starting at 10:15:58,
    // the last one is for 10:16:27.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 30; ++second) {
        const QString stamp = now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY(QFile::link(victim, folder + QStringLiteral("/vapomon.pid9.%1.log").arg(stamp)));
    }
    AppLog::LogWorker worker;
    QVERIFY(!worker.addFileSink(folder, QStringLiteral("vapomon"), QStringLiteral("pid9")));
    QVERIFY(worker.fileName().isEmpty());
    worker.write(Level::Critical, QStringLiteral("goes nowhere"));
    worker.shutdown();
    // The final proof: neither the refused creations nor the two writes to the worker without a
    // file changed the target.
    QCOMPARE(contentsOf(victim), QByteArray("precious\n"));
}

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestAppLog)
#include "tst_applog.moc"
