/*
 * Tests the words and links that the update dialog and the About box show. An update row starts a
 * local page server on its own thread, builds the dialog on that server's address and reads the
 * title and status label as soon as the constructor returns. The About tests parse a command line
 * into the shared ArgvParser first, then build the box and look its labels up by object name. That
 * parser is process-wide state, so cleanup() destroys it before the next row runs.
 */
#include "foundation/ArgvParser.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/CheckUpdateDialog.h"

#include "SuiteConfig.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <atomic>

namespace {

// A one-page HTTP server on its own thread: the update check blocks the GUI
// thread while it waits for the page.
class PageServer : public QThread
{
public:
    PageServer(QByteArray body, int delayMs) : m_body(std::move(body)), m_delayMs(delayMs) {}
    // quit() ends exec() and wait() blocks until run() has returned, because a QThread must not be
    // destroyed while it runs. The sockets are children of the server in run(), so they go with
    // it, and an answer still waiting on its timer is dropped instead of holding up the
    // destructor.
    ~PageServer() override
    {
        quit();
        wait();
    }

    // start() returns before the server listens, so the semaphore holds the caller until run() has
    // stored the port. If listening failed the port is 0, which the caller has to check.
    quint16 startServing()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        // Created inside run() so that the server belongs to this thread and its signals are
        // handled by exec() below.
        QTcpServer server;
        // Port 0 lets the system pick a free port, so a fixed number cannot clash with another
        // program.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, this] {
                    // The answer waits for the blank line that ends the request head. The property
                    // stops a second answer when more data arrives while the first is still
                    // delayed.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    // A timer, unlike a sleep, keeps the event loop running during the delay, so
                    // quit() still takes effect.
                    QTimer::singleShot(m_delayMs, socket, [socket, this] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                      "Content-Length: "
                                      + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                        // Closes only after the bytes written above have gone out.
                        socket->disconnectFromHost();
                    });
                });
            }
        });
        m_port = server.serverPort();
        // Must follow the store to m_port, since startServing() reads the port as soon as it gets
        // through.
        m_ready.release();
        exec();
    }

private:
    QByteArray m_body;
    int m_delayMs;
    std::atomic<quint16> m_port{0};
    QSemaphore m_ready;
};

// A missing label gives a marker text with its name, so the comparison fails with a readable
// message instead of crashing on a null pointer.
QString labelText(const QWidget &dialog, const char *name)
{
    auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

const QString kCurrent = QStringLiteral("Current version = " VAPOMON_VERSION "<br>");

} // namespace

class TestHelpDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void updateCheck_data();
    void updateCheck();
    void updateCheckWithoutCurlAnswersAtOnce();
    void aboutBox_data();
    void aboutBox();
    void aboutLinksOnlyToShippedFiles_data();
    void aboutLinksOnlyToShippedFiles();
};

void TestHelpDialogs::initTestCase()
{
    // The identity the main window sets before anything else.
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
}

// Qt Test calls this after each data row, also when the row failed.
void TestHelpDialogs::cleanup()
{
    ArgvParser::destroyInstance();
}

// The rows need VAPOMON_VERSION to be at least 4.3.300 and below 4.4.3: the first row expects
// 4.4.3 to be newer, the third expects 4.3.300 not to be. Raise the numbers along with the
// program's version.
void TestHelpDialogs::updateCheck_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // %1: the page address

    const QString error = QStringLiteral(
        "Failed to get update information. Please check your connection to "
        "<a href=\"%1\">KVB website</a>.");
    const QString download
        = QStringLiteral("Download new version on <a href=\"%1\">KVB download page</a>");
    const QString latest = QStringLiteral("You are using the latest version.");

    QTest::newRow("newer") << QByteArray("<p>Get Vapomon-4.4.3 now</p>") << 0
                           << "New version available"
                           << kCurrent + "Available version = 4.4.3<br><br>" + download;
    QTest::newRow("same") << QByteArray("<li>Vapomon_v" VAPOMON_VERSION ".zip</li>") << 0
                          << "No new version"
                          << kCurrent + "Available version = " VAPOMON_VERSION "<br><br>" + latest;
    // Compared part by part: a large micro number does not spill into minor.
    QTest::newRow("older with large micro")
        << QByteArray("Vapomon-4.3.300") << 0 << "No new version"
        << kCurrent + "Available version = 4.3.300<br><br>" + latest;
    // Guards the search for the first digit: a pattern that swallowed the leading 1 would report
    // 4.4.2.
    QTest::newRow("shortest prefix") << QByteArray("Vapomon-14.4.2") << 0
                                     << "New version available"
                                     << kCurrent + "Available version = 14.4.2<br><br>" + download;
    // Markup around the number never reaches the rich-text label.
    QTest::newRow("markup around the number")
        << QByteArray("Vapomon-<b><i>4.5.0</i></b>") << 0 << "New version available"
        << kCurrent + "Available version = 4.5.0<br><br>" + download;
    QTest::newRow("unreadable page") << QByteArray("<html>Downloads coming soon</html>") << 0
                                     << "Error" << error;
    QTest::newRow("two-part version") << QByteArray("Vapomon-4.4 released") << 0 << "Error"
                                      << error;
    // The delay is longer than the 6000 ms allowed in updateCheck(), so the dialog must give up by
    // itself. Had it waited, 9.9.9 would have shown as a new version.
    QTest::newRow("server slower than the wait")
        << QByteArray("Vapomon-9.9.9") << 8000 << "Error" << error;
}

void TestHelpDialogs::updateCheck()
{
    QFETCH(QByteArray, page);
    QFETCH(int, delayMs);
    QFETCH(QString, title);
    QFETCH(QString, text);
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        QSKIP("no curl on the program search path");

    // Declared before the dialog, so it is destroyed after it.
    PageServer server(page, delayMs);
    const quint16 port = server.startServing();
    QVERIFY(port != 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/downloads").arg(port);

    QElapsedTimer clock;
    clock.start();
    // The constructor runs the whole check, which is why the clock starts just before it.
    CheckUpdateDialog dialog(nullptr, address);
    // The wait is bounded whatever the server does.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(labelText(dialog, "statusLabel"), text.replace(QStringLiteral("%1"), address));
}

void TestHelpDialogs::updateCheckWithoutCurlAnswersAtOnce()
{
    QTemporaryDir emptyFolder;
    QVERIFY(emptyFolder.isValid());
    const QByteArray path = qgetenv("PATH");
    // With an empty folder as the whole search path, curl cannot be found there.
    qputenv("PATH", QFile::encodeName(emptyFolder.path()));
    QElapsedTimer clock;
    clock.start();
    CheckUpdateDialog dialog(nullptr, QStringLiteral("http://127.0.0.1:9/downloads"));
    const qint64 elapsed = clock.elapsed();
    // Restored before the first check, because a failing QVERIFY leaves the function and later
    // tests would inherit the empty path.
    qputenv("PATH", path);
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Error"));
    QVERIFY(labelText(dialog, "statusLabel").startsWith(QStringLiteral("Failed to get update")));
}

void TestHelpDialogs::aboutBox_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("version");
    const QString version = QStringLiteral("KVB Vapomon " VAPOMON_VERSION);
    QTest::newRow("RGA") << false << "About KVB Vapomon" << version;
    QTest::newRow("HYV") << true << "About KVB Hyvmon" << version + " (Hyvmon mode)";
}

void TestHelpDialogs::aboutBox()
{
    QFETCH(bool, hyv);
    QFETCH(QString, title);
    QFETCH(QString, version);
    // argv holds pointers into these arrays, so they are named variables that outlive the parse.
    QByteArray program("vapomon"), hyvOption("--hyv");
    std::vector<char *> argv{program.data()};
    if (hyv)
        argv.push_back(hyvOption.data());
    ArgvParser::instance()->parse(int(argv.size()), argv.data());

    AboutDialog dialog;
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(labelText(dialog, "version"), version);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("version"))->font().bold());

    // Allows just one space before the day, so a one-digit day padded with a second space, as
    // __DATE__ writes it, would fail.
    const QRegularExpression built(QStringLiteral("^Built on [A-Z][a-z]{2} \\d{1,2} \\d{4}$"));
    QVERIFY2(built.match(labelText(dialog, "builtDate")).hasMatch(),
             qPrintable(labelText(dialog, "builtDate")));
    const QStringList credits = labelText(dialog, "credits").split(QLatin1Char('\n'));
    QCOMPARE(credits.size(), 2);
    QCOMPARE(credits.at(0), QStringLiteral("Based on Qt %1 (licensed under LGPLv3)")
                                .arg(QString::fromLatin1(qVersion())));
    QVERIFY(credits.at(1).startsWith(QStringLiteral("Based in part on the work of the Qwt project (")));

    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("kvbTitle"))->pixmap().isNull());

    const QString shots = qEnvironmentVariable("ABOUT_SHOTS");
    // The folder must already exist, since saving a picture does not create it.
    if (!shots.isEmpty()) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(shots + (hyv ? "/about-hyv.png" : "/about.png")));
    }
}

void TestHelpDialogs::aboutLinksOnlyToShippedFiles_data()
{
    QTest::addColumn<QStringList>("shipped");
    QTest::newRow("none") << QStringList();
    QTest::newRow("release notes") << QStringList {QStringLiteral("ReleaseNotes.txt")};
    QTest::newRow("both") << QStringList {QStringLiteral("ReleaseNotes.txt"),
                                          QStringLiteral("licenses/License.txt")};
}

// The files are found where an installed suite keeps them, in a data folder.
void TestHelpDialogs::aboutLinksOnlyToShippedFiles()
{
    QFETCH(QStringList, shipped);
    const QString dataFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vapomon";
    // Removes what an earlier row or a failed run left, so that "none" really starts without
    // files.
    QDir(dataFolder).removeRecursively();
    for (const QString &file : shipped) {
        QVERIFY(QDir().mkpath(QFileInfo(dataFolder + '/' + file).absolutePath()));
        // Opening for writing creates an empty file; the test needs it to exist, not to hold text.
        QFile text(dataFolder + '/' + file);
        QVERIFY(text.open(QIODevice::WriteOnly));
    }
    ArgvParser::instance()->parse(0, nullptr);

    AboutDialog dialog;
    // isVisible() is true only for a child of a shown window, so the dialog is shown before the
    // labels are checked.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString style = QStringLiteral("style=\"color:#444444;\"");
    // Each entry packs the file and the link text around a bar: "licenses/License.txt|License
    // Information" splits into the path, section 0, and the words, section 1.
    const QList<std::pair<const char *, QString>> links {
        {"releaseNotes", QStringLiteral("ReleaseNotes.txt|Release Notes")},
        {"license", QStringLiteral("licenses/License.txt|License Information")}};
    for (const auto &[name, link] : links) {
        const QString file = link.section('|', 0, 0);
        const QLabel *label = dialog.findChild<QLabel *>(QLatin1String(name));
        QVERIFY(label);
        QCOMPARE(label->isVisible(), shipped.contains(file));
        QVERIFY(label->openExternalLinks());
        if (shipped.contains(file)) {
            // The three-argument arg() fills all markers in one pass, so a percent sign in the
            // path is not taken for a marker.
            QCOMPARE(label->text(),
                     QStringLiteral("<a href=\"%1\" %2>%3</a>")
                         .arg(QUrl::fromLocalFile(dataFolder + '/' + file).toString(), style,
                              link.section('|', 1)));
        }
    }
    QDir(dataFolder).removeRecursively();
}

QTEST_MAIN(TestHelpDialogs)
#include "tst_helpdialogs.moc"
