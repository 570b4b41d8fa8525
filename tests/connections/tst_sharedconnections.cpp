// Windows of the program on one settings store, each with its saved
// connections: what one adds, edits or deletes in its Connections dialog
// stays when another, open since before, saves its own change or quits, in
// turn and at once; the passwords follow their connections.
#include "common/DialogAnswerer.h"
#include "common/FakeSecretStores.h"
#include "common/HyvMode.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "core/ConnectionTarget.h"
#include "foundation/RegistryManager.h"
#include "scan/DeviceProxy.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The secret service every window of a test shares.
QString secretsPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("secrets.json"));
}

// The secret service a window finds: the one the windows of a test share,
// or none on this desktop.
enum class Secrets { Shared, NoService };

std::unique_ptr<SecretStore> secretStore(Secrets secrets)
{
    if (secrets == Secrets::NoService)
        return std::make_unique<NoServiceSecretStore>();
    return std::make_unique<FileSecretStore>(secretsPath());
}

// One window of the program as far as its saved connections go: the settings
// registry, the connection manager and the Connections dialog, driven as a
// user drives them. A step is a line: "add <address> <user> <password>",
// "edit <address> <user> <password>", "login <address> <new address>
// <user>" (an edit that leaves the password as shown), "delete <address>",
// "close" (the dialog), "quit" (the window's save at its close), "wait <file>".
class ConnectionsWindow
{
public:
    explicit ConnectionsWindow(Secrets secrets = Secrets::Shared)
        : m_registry(std::make_unique<RegistryManager>(secretStore(secrets)))
        , m_manager(nullptr, &m_proxy, m_registry.get())
    {
    }

    // False, with the reason in failure, when the step could not be taken.
    bool run(const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString command = words.value(0);
        if (command == QLatin1String("wait"))
            return waitFor(words.value(1));
        if (command == QLatin1String("quit")) {
            m_dialog.reset();
            return m_registry->saveAll() || fail(m_registry->saveFailure());
        }
        if (command == QLatin1String("close")) {
            if (m_dialog)
                m_dialog->close();
            m_dialog.reset();
            return true;
        }
        if (!m_dialog) {
            m_dialog = std::make_unique<ConnectDialog>(&m_proxy, &m_manager, m_registry.get());
            m_dialog->show();
        }
        ConnectionTable *table = m_dialog->rgaTable();
        const QString address = words.value(1);
        if (command == QLatin1String("delete")) {
            const int row = table->rowOf(address);
            if (row < 0)
                return fail(QStringLiteral("no row of ") + address);
            table->selectRow(row);
            QTest::keyClick(table, Qt::Key_Delete);
            return true;
        }
        const bool adding = command == QLatin1String("add");
        const bool login = command == QLatin1String("login");
        const int row = adding ? table->firstEmptyRow() : table->rowOf(address);
        if (row < 0 || (!adding && !login && command != QLatin1String("edit")))
            return fail(QStringLiteral("cannot take the step ") + step);
        table->selectRow(row);
        DialogAnswerer answer(QStringLiteral("EthernetDialog"), [&](QWidget *dialog) {
            auto *ip = dialog->findChild<QLineEdit *>(QStringLiteral("ipEdit"));
            auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("userEdit"));
            if (login) {
                if (words.value(2) != address) {
                    ip->clear();
                    QTest::keyClicks(ip, words.value(2));
                }
                user->setText(words.value(3));
            } else {
                if (adding)
                    QTest::keyClicks(ip, address);
                user->setText(words.value(2));
                dialog->findChild<QLineEdit *>(QStringLiteral("pwdEdit"))->setText(words.value(3));
            }
            dialog->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
        });
        m_dialog->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
        return answer.answered() == 1 || fail(QStringLiteral("no Ethernet dialog for ") + step);
    }

    bool run(const QStringList &steps)
    {
        for (const QString &step : steps) {
            if (!run(step))
                return false;
        }
        return true;
    }

    QString failure() const { return m_failure; }

private:
    bool fail(const QString &why)
    {
        m_failure = why;
        return false;
    }

    bool waitFor(const QString &file)
    {
        const QDeadlineTimer deadline(60000);
        while (!QFile::exists(file) && !deadline.hasExpired())
            QTest::qWait(10);
        return QFile::exists(file) || fail(QStringLiteral("never told to go"));
    }

    DeviceProxy m_proxy;
    std::unique_ptr<RegistryManager> m_registry;
    ConnectionManager m_manager;
    std::unique_ptr<ConnectDialog> m_dialog;
    QString m_failure;
};

// Another window: this test program again, taking its steps once it has
// started and said so.
class WindowProcess
{
public:
    explicit WindowProcess(const QStringList &steps)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList {QStringLiteral("--window")} + steps);
    }
    ~WindowProcess()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    // Whether it printed a line starting with text within a minute.
    bool said(const QByteArray &text)
    {
        const QDeadlineTimer deadline(60000);
        while (!m_output.contains(text) && !deadline.hasExpired()) {
            if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
            m_output += m_process.readAllStandardOutput();
        }
        m_output += m_process.readAllStandardOutput();
        return m_output.contains(text);
    }
    bool finished()
    {
        return said("DONE") && m_process.waitForFinished(30000) && m_process.exitCode() == 0;
    }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The connections the next start lists, as "address user password".
QStringList nextStartLists(Secrets secrets = Secrets::Shared)
{
    RegistryManager next(secretStore(secrets));
    QStringList listed;
    for (const ConnectionTarget *record : std::as_const(next.connections))
        listed << QStringList {record->target, record->userName, record->password}.join(' ');
    listed.sort();
    return listed;
}

// The secret service's keys, as "address/user", but the local simulator's,
// which every start makes anew.
QStringList secretsKept()
{
    QStringList keys;
    const QMap<QString, QString> secrets = FileSecretStore::contents(secretsPath());
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
        if (!it.key().contains(QLatin1String("/127.0.0.1/")))
            keys << it.key().section(QLatin1Char('/'), 1);
    }
    keys.sort();
    return keys;
}

// The secrets that connections listed as "address user password" keep.
QStringList secretsOf(const QStringList &listed)
{
    QStringList keys;
    for (const QString &connection : listed)
        keys << connection.section(QLatin1Char(' '), 0, 1).replace(QLatin1Char(' '), QLatin1Char('/'));
    return keys;
}

int runWindow(const QStringList &steps)
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    setHyvMode(false);
    ConnectionsWindow window;
    std::printf("READY\n");
    std::fflush(stdout);
    const bool done = window.run(steps);
    std::printf("%s %s\n", done ? "DONE" : "FAILED", qPrintable(window.failure()));
    std::fflush(stdout);
    ArgvParser::destroyInstance();
    return done ? 0 : 1;
}

} // namespace

class TestSharedConnections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void changesInTurn_data();
    void changesInTurn();
    void otherFieldEditedHereAfterChangeThere_data();
    void otherFieldEditedHereAfterChangeThere();
    void changesAtOnce();
    void filePasswordFollowsItsLogin_data();
    void filePasswordFollowsItsLogin();
};

void TestSharedConnections::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    qRegisterMetaType<ConnectionStatus>();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    setHyvMode(false);
}

void TestSharedConnections::init()
{
    QSettings().clear();
    QSettings().sync();
    QFile::remove(secretsPath());
}

void TestSharedConnections::cleanupTestCase()
{
    ArgvParser::destroyInstance();
}

void TestSharedConnections::changesInTurn_data()
{
    QTest::addColumn<QStringList>("seeded");
    QTest::addColumn<QStringList>("there");
    QTest::addColumn<QStringList>("here");
    QTest::addColumn<QStringList>("listed");
    const QStringList two {"add 127.0.10.1 a pa", "add 127.0.10.2 b pb"};
    QTest::newRow("added there, added here")
        << QStringList() << QStringList {"add 127.0.10.5 u5 p5", "close", "quit"}
        << QStringList {"add 127.0.10.6 u6 p6", "close", "quit"}
        << QStringList {"127.0.10.5 u5 p5", "127.0.10.6 u6 p6"};
    QTest::newRow("deleted there, nothing changed here")
        << two << QStringList {"delete 127.0.10.1", "close", "quit"} << QStringList {"quit"}
        << QStringList {"127.0.10.2 b pb"};
    QTest::newRow("deleted there, another edited here")
        << two << QStringList {"delete 127.0.10.1", "close", "quit"}
        << QStringList {"edit 127.0.10.2 c pc", "close", "quit"} << QStringList {"127.0.10.2 c pc"};
    QTest::newRow("edited there, another added here")
        << two << QStringList {"edit 127.0.10.1 x px", "close", "quit"}
        << QStringList {"add 127.0.10.6 u6 p6", "close", "quit"}
        << QStringList {"127.0.10.1 x px", "127.0.10.2 b pb", "127.0.10.6 u6 p6"};
    QTest::newRow("edited there, deleted here after")
        << two << QStringList {"edit 127.0.10.1 x px", "close", "quit"}
        << QStringList {"delete 127.0.10.1", "close", "quit"} << QStringList {"127.0.10.2 b pb"};
}

// This window starts; the other starts, takes its steps and quits; then this
// one takes its steps. The next start lists what both did.
void TestSharedConnections::changesInTurn()
{
    QFETCH(QStringList, seeded);
    QFETCH(QStringList, there);
    QFETCH(QStringList, here);
    QFETCH(QStringList, listed);
    if (!seeded.isEmpty()) {
        ConnectionsWindow seeding;
        QVERIFY2(seeding.run(seeded + QStringList {"close", "quit"}), qPrintable(seeding.failure()));
    }
    ConnectionsWindow window;
    {
        WindowProcess other(there);
        QVERIFY2(other.finished(), qPrintable(other.output()));
    }
    QVERIFY2(window.run(here), qPrintable(window.failure()));

    QCOMPARE(nextStartLists(), listed);
    QCOMPARE(secretsKept(), secretsOf(listed));
}

void TestSharedConnections::otherFieldEditedHereAfterChangeThere_data()
{
    QTest::addColumn<QStringList>("there");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("deleted there")
        << QStringList {"delete 127.0.10.1", "close", "quit"} << QStringList {"127.0.10.2 b pb"};
    QTest::newRow("user name changed there")
        << QStringList {"edit 127.0.10.1 x pa", "close", "quit"}
        << QStringList {"127.0.10.1 x pa", "127.0.10.2 b pb"};
    QTest::newRow("password changed there") << QStringList {"edit 127.0.10.1 a pz", "close", "quit"}
                                            << QStringList {"127.0.10.1 a pz", "127.0.10.2 b pb"};
}

// Two connections saved by an earlier version, which kept no port: this
// window opens the first one's Ethernet dialog and accepts it as it stands,
// which gives it the port, after the other window deleted it, changed its
// user name or its password and quit. The deleted connection is not brought
// back, the renamed one not put back under its old name, and each listed one
// keeps the password the secret service holds for it now.
void TestSharedConnections::otherFieldEditedHereAfterChangeThere()
{
    QFETCH(QStringList, there);
    QFETCH(QStringList, listed);
    {
        ConnectionsWindow seeding;
        QVERIFY2(seeding.run({"add 127.0.10.1 a pa", "add 127.0.10.2 b pb", "close", "quit"}),
                 qPrintable(seeding.failure()));
    }
    {
        QSettings store;
        const int size = store.value(QStringLiteral("Connection/Connections/size")).toInt();
        QCOMPARE(size, 3);
        for (int i = 1; i <= size; ++i)
            store.remove(QStringLiteral("Connection/Connections/%1/Port").arg(i));
    }
    ConnectionsWindow window;
    {
        WindowProcess other(there);
        QVERIFY2(other.finished(), qPrintable(other.output()));
    }
    QVERIFY2(window.run({"edit 127.0.10.1 a pa", "close", "quit"}), qPrintable(window.failure()));

    QCOMPARE(nextStartLists(), listed);
    QCOMPARE(secretsKept(), secretsOf(listed));
}

// Three windows and this one, all started on the same list, change it at the
// same moment: each its own connection.
void TestSharedConnections::changesAtOnce()
{
    {
        ConnectionsWindow seeding;
        QVERIFY2(seeding.run({"add 127.0.10.1 a pa", "add 127.0.10.2 b pb", "close", "quit"}),
                 qPrintable(seeding.failure()));
    }
    const QString go = QDir(QDir::tempPath()).filePath(QStringLiteral("go"));
    QFile::remove(go);
    ConnectionsWindow window;
    const QString wait = QStringLiteral("wait ") + go;
    std::vector<std::unique_ptr<WindowProcess>> others;
    for (const QStringList &steps :
         {QStringList {wait, "add 127.0.10.21 u1 p1", "close", "quit"},
          QStringList {wait, "edit 127.0.10.2 b2 pb2", "close", "quit"},
          QStringList {wait, "add 127.0.10.23 u3 p3", "close", "quit"}})
        others.push_back(std::make_unique<WindowProcess>(steps));
    for (const auto &other : others)
        QVERIFY2(other->said("READY"), qPrintable(other->output()));
    QFile started(go);
    QVERIFY(started.open(QIODevice::WriteOnly));
    QVERIFY2(window.run({"delete 127.0.10.1", "close", "quit"}), qPrintable(window.failure()));
    for (const auto &other : others)
        QVERIFY2(other->finished(), qPrintable(other->output()));

    QCOMPARE(nextStartLists(),
             QStringList({"127.0.10.2 b2 pb2", "127.0.10.21 u1 p1", "127.0.10.23 u3 p3"}));
    QCOMPARE(secretsKept(), QStringList({"127.0.10.2/b2", "127.0.10.21/u1", "127.0.10.23/u3"}));
}

void TestSharedConnections::filePasswordFollowsItsLogin_data()
{
    QTest::addColumn<bool>("storedPort");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("listed");
    QTest::newRow("user name changed")
        << true << "login 127.0.10.1 127.0.10.1 userA2" << "127.0.10.1 userA2 abcde";
    QTest::newRow("address changed")
        << true << "login 127.0.10.1 127.0.10.9 userA" << "127.0.10.9 userA abcde";
    // An earlier version kept no port: the dialog gives it the one it shows.
    QTest::newRow("port changed")
        << false << "login 127.0.10.1 127.0.10.1 userA" << "127.0.10.1 userA abcde";
}

// No secret service on this desktop, a password the settings file holds (a
// hand-made store, in the file's Base64 form): the user edits the login of
// its connection in the Connections dialog, leaves the password as shown,
// and closes the dialog and the window. The file keeps the password with the
// connection, and the next start has it.
void TestSharedConnections::filePasswordFollowsItsLogin()
{
    QFETCH(bool, storedPort);
    QFETCH(QString, step);
    QFETCH(QString, listed);
    const QByteArray inFile = QByteArray("abcde").toBase64();
    {
        QSettings store;
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        store.setArrayIndex(0);
        store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
        store.setValue(QStringLiteral("Device"), 1);
        store.setValue(QStringLiteral("Target"), QStringLiteral("127.0.10.1"));
        if (storedPort)
            store.setValue(QStringLiteral("Port"), QStringLiteral("818"));
        store.setValue(QStringLiteral("UserName"), QStringLiteral("userA"));
        store.setValue(QStringLiteral("Password"), inFile);
        store.endArray();
    }
    {
        ConnectionsWindow window(Secrets::NoService);
        QVERIFY2(window.run({step, "close", "quit"}), qPrintable(window.failure()));
    }
    QSettings store;
    store.sync();
    QCOMPARE(store.value(QStringLiteral("Connection/Connections/1/Port")).toString(),
             QStringLiteral("818"));
    QCOMPARE(store.value(QStringLiteral("Connection/Connections/1/Password")).toByteArray(),
             inFile);
    QCOMPARE(nextStartLists(Secrets::NoService), QStringList {listed});
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--window") == 0) {
        QStringList steps;
        for (int i = 2; i < argc; ++i)
            steps << QString::fromLocal8Bit(argv[i]);
        return runWindow(steps);
    }
    TestSharedConnections test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedconnections.moc"
