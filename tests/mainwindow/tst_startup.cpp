#include "SuiteConfig.h"
#include "common/DialogAnswerer.h"
#include "common/MainWindowMaker.h"
#include "foundation/AdvancedIni.h"
#include "foundation/ArgvParser.h"
#include "gaslibrary/GasLibrary.h"
#include "mainwindow/MainWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <vector>

#include <unistd.h>

// The program as a whole: its command line and its log file, run as a real
// process, and the main window's start-up in this process.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionOption();
    void helpOption();
    void unknownOption();
    void applicationArgumentsNeverReachTheParser();
    void everyProcessWritesItsOwnLogFile();
    void plantedLogFolderLinkIsPassedBy();
    void runAndQuitKeepsLoggingToTheEnd();
    void mainWindowTakesIdentityAndCommandLine();
    void commandLineGeometry_data();
    void commandLineGeometry();
    void connectDialogFollowsTheShownWindow();

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run runProgram(const QStringList &arguments, const QString &tmpDir = QString(),
                   const QProcessEnvironment &extra = QProcessEnvironment());
};

TestStartup::Run TestStartup::runProgram(const QStringList &arguments, const QString &tmpDir,
                                         const QProcessEnvironment &extra)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!tmpDir.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), tmpDir);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VAPOMON_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestStartup::versionOption()
{
    const Run run = runProgram({QStringLiteral("--version")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("Vapomon " VAPOMON_VERSION "\n"));
}

void TestStartup::helpOption()
{
    const Run run = runProgram({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("Vapomon Application")));
    for (const char *expected :
         {"-y, --hyv", "Shows HYV interface", "--cis", "-g, --geometry <rect>",
          "Specifies window's geometry as '@Rect(x, y, width, height)'", "-f, --file <filename>",
          "Opens data file <filename>.rgadata", "--version", "--help"}) {
        // The help text wraps long descriptions.
        QVERIFY2(run.out.simplified().contains(QLatin1String(expected)), expected);
    }
}

void TestStartup::unknownOption()
{
    Run run = runProgram({QStringLiteral("--bogus")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Unknown option 'bogus'.")), qPrintable(run.err));

    run = runProgram({QStringLiteral("--geometry")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Missing value after '--geometry'.")),
             qPrintable(run.err));
}

// The program started with its event loop ended from outside: it shows its
// window, quits with exit code 0 and tears down in order, so the log file,
// alive to the very end, holds the main window's last words.
void TestStartup::runAndQuitKeepsLoggingToTheEnd()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Debug level, so that the window's farewell at destruction is written.
    const QString dataHome = tmp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dataHome + QStringLiteral("/KVB/Vapomon")));
    QFile ini(dataHome + QStringLiteral("/KVB/Vapomon/rgacfg.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Log]\nLogLevel=4\n");
    ini.close();

    QProcessEnvironment extra;
    extra.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUIT_SOON_LIBRARY));
    // A sanitizer build wants its runtime first; the preloaded library comes before it.
    const QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
    extra.insert(QStringLiteral("ASAN_OPTIONS"),
                 asanOptions + (asanOptions.isEmpty() ? "" : ":")
                     + QStringLiteral("verify_asan_link_order=0"));
    const Run run = runProgram({}, tmp.path(), extra);
    QCOMPARE(run.exitCode, 0);

    const QDir logFolder(tmp.filePath(QStringLiteral("Vapomon")));
    const QStringList files = logFolder.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile log(logFolder.filePath(files.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().contains(QStringLiteral("\tINFO\tlogFileName = \"")),
             qPrintable(lines.first()));
    QCOMPARE(lines.filter(QStringLiteral("\tDEBUG\tMainWindow being deleted on thread")).size(), 1);
}

// The application object takes its own options out of the argument list
// before the parser sees it; otherwise they would be unknown options.
void TestStartup::applicationArgumentsNeverReachTheParser()
{
    const Run run = runProgram(
        {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("Vapomon " VAPOMON_VERSION "\n"));
}

void TestStartup::everyProcessWritesItsOwnLogFile()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QCOMPARE(runProgram({QStringLiteral("--version")}, tmp.path()).exitCode, 0);
    QCOMPARE(runProgram({QStringLiteral("--version")}, tmp.path()).exitCode, 0);

    const QDir logFolder(tmp.path() + QStringLiteral("/Vapomon"));
    const QStringList files = logFolder.entryList(QDir::Files);
    QCOMPARE(files.size(), 2);
    const QRegularExpression firstLine(
        QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{6}\tINFO\t"
                       "logFileName = \"([^\"]+)\" \\(.+:\\d+, .+\\)$"));
    for (const QString &name : files) {
        QVERIFY2(name.startsWith(QStringLiteral("vapomon.pid")), qPrintable(name));
        QFile file(logFolder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        const QRegularExpressionMatch match = firstLine.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QCOMPARE(QFileInfo(match.captured(1)).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
    }
}

// A link planted where the shared log folder belongs, pointing at another
// user's choice of folder: the program logs to a folder of the user's own
// and writes nothing through the link.
void TestStartup::plantedLogFolderLinkIsPassedBy()
{
    QTemporaryDir tmp;
    QTemporaryDir chosen;
    QVERIFY(tmp.isValid() && chosen.isValid());
    QVERIFY(QFile::link(chosen.path(), tmp.filePath(QStringLiteral("Vapomon"))));

    QCOMPARE(runProgram({QStringLiteral("--version")}, tmp.path()).exitCode, 0);
    QCOMPARE(QDir(chosen.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    const QDir own(tmp.filePath(QStringLiteral("Vapomon-%1").arg(::getuid())));
    const QStringList files = own.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(QFileInfo(own.path()).permissions() & ~QFileDevice::Permissions(0x7700),
             QFileDevice::Permissions());
    QCOMPARE(QFileInfo(own.filePath(files.first())).permissions()
                 & ~QFileDevice::Permissions(0x6600),
             QFileDevice::Permissions());
}

void TestStartup::mainWindowTakesIdentityAndCommandLine()
{
    QByteArray program("vapomon"), hyv("-y"), geometry("-g=@Rect(10 20 300 400)");
    std::vector<char *> argv {program.data(), hyv.data(), geometry.data()};
    int argc = int(argv.size());
    auto *window = new MainWindow(argc, argv.data());
    QCOMPARE(MainWindow::instance(), window);
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Velmora"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vapomon"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(VAPOMON_VERSION));
    QVERIFY(ArgvParser::isHyv());
    // The desktop shows the window under the HYV mode's own launcher entry.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.velmora.vapomon.hyv"));
    QCOMPARE(window->windowTitle(), QStringLiteral("KVB Hyvmon"));
    QCOMPARE(window->geometry(), QRect(10, 20, 300, 400));
    QVERIFY(!window->isMaximized());
    // The first run copied the default advanced settings and read them.
    QFile shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/rgacfg.ini"));
    QFile copied(advancedIniPath());
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), shipped.readAll());
    // And the default gas library.
    QFile shippedLibrary(QCoreApplication::applicationDirPath() + QStringLiteral("/gaslib.json"));
    QFile copiedLibrary(GasLibrary::defaultFilePath());
    QVERIFY(shippedLibrary.open(QIODevice::ReadOnly));
    QVERIFY(copiedLibrary.open(QIODevice::ReadOnly));
    QCOMPARE(copiedLibrary.readAll(), shippedLibrary.readAll());
    delete window;
    QCOMPARE(MainWindow::instance(), nullptr);
    QVERIFY2(!ArgvParser::isHyv(), "the parser ends with the window");
    ArgvParser::destroyInstance();
}

void TestStartup::commandLineGeometry_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<bool>("applied");
    QTest::newRow("blanks") << QByteArray("-g=@Rect(30 40 500 350)") << true;
    QTest::newRow("long name") << QByteArray("--geometry=@Rect(30 40 500 350)") << true;
    // The form the help text shows reads as a rectangle without width.
    QTest::newRow("commas") << QByteArray("-g=@Rect(30, 40, 500, 350)") << false;
    QTest::newRow("zero height") << QByteArray("-g=@Rect(30 40 500 0)") << false;
    QTest::newRow("a size") << QByteArray("-g=@Size(500 350)") << false;
    QTest::newRow("no geometry") << QByteArray("--cis") << false;
}

// A rectangle given with blanks becomes the window's geometry; any other text
// leaves the window as it would be without the option.
void TestStartup::commandLineGeometry()
{
    QFETCH(QByteArray, option);
    QFETCH(bool, applied);
    QByteArray program("vapomon");
    std::vector<char *> plain {program.data()};
    int plainCount = 1;
    auto *reference = new MainWindow(plainCount, plain.data());
    const QRect defaultGeometry = reference->geometry();
    delete reference;

    std::vector<char *> argv {program.data(), option.data()};
    int argc = int(argv.size());
    auto *window = new MainWindow(argc, argv.data());
    QCOMPARE(window->geometry(), applied ? QRect(30, 40, 500, 350) : defaultGeometry);
    delete window;
    ArgvParser::destroyInstance();
}

// The connect dialog comes half a second after the window is shown, however
// long the start took before it, and not at all once the user has closed the
// window again (else the program would stay with a dialog and no window).
void TestStartup::connectDialogFollowsTheShownWindow()
{
    QElapsedTimer sinceShown;
    qint64 dialogAfterMs = -1;
    DialogAnswerer answerer(QStringLiteral("ConnectDialog"), [&](QWidget *dialog) {
        dialogAfterMs = sinceShown.elapsed();
        dialog->close();
    });
    {
        auto window = makeMainWindow();
        // A start held up on a loaded machine: the half second is over
        // before the window is shown.
        QThread::msleep(700);
        sinceShown.start();
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.answered(), 1, 20000);
        QVERIFY2(dialogAfterMs >= 500, qPrintable(QString::number(dialogAfterMs)));
    }
    ArgvParser::destroyInstance();
    {
        auto window = makeMainWindow();
        window->show();
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isStartingUp(), 20000);
        QCOMPARE(answerer.answered(), 1);
    }
    ArgvParser::destroyInstance();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
