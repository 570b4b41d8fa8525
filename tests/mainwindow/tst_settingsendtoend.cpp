#include "common/LinkText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The real program on a prepared settings store, closed like a user closes
// it: the file it leaves behind. No secret service is reachable, as on a
// headless machine.
class TestSettingsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingWritesEverythingBack();
    void silentSecretServiceCostsOneBoundedWait();
    void linkedStoreStaysALink_data();
    void linkedStoreStaysALink();

private:
    void startProgram(QProcess &process, const QTemporaryDir &tmp, const QString &busPath);
    static bool endsInTime(QProcess &process);
    static QByteArray logText(const QTemporaryDir &tmp);
};

// The program with its settings and logs in the temporary folder, closed by
// the preloaded helper once its window is shown.
void TestSettingsEndToEnd::startProgram(QProcess &process, const QTemporaryDir &tmp,
                                        const QString &busPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + busPath);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CLOSE_SOON_LIBRARY));
    const QString asanOptions = qEnvironmentVariable("ASAN_OPTIONS");
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asanOptions + (asanOptions.isEmpty() ? "" : ":")
                           + QStringLiteral("verify_asan_link_order=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VAPOMON_PROGRAM), QStringList());
}

// Waits for the program to end by itself. One that has not ended long after
// its window was closed is killed and what it wrote is printed, so that the
// case fails with the program's own words and well within the entry's time.
bool TestSettingsEndToEnd::endsInTime(QProcess &process)
{
    constexpr int longestRunMs = 150000;
    if (process.waitForFinished(longestRunMs))
        return true;
    process.kill();
    process.waitForFinished(10000);
    qWarning("The program had not ended %d s after its start; killed. It wrote:\n%s\n%s",
             longestRunMs / 1000, process.readAllStandardOutput().constData(),
             process.readAllStandardError().constData());
    return false;
}

QByteArray TestSettingsEndToEnd::logText(const QTemporaryDir &tmp)
{
    const QDir logFolder(tmp.filePath(QStringLiteral("Vapomon")));
    const QStringList logs = logFolder.entryList(QDir::Files);
    if (logs.size() != 1)
        return QByteArray();
    QFile log(logFolder.filePath(logs.first()));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void TestSettingsEndToEnd::closingWritesEverythingBack()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString storePath = tmp.filePath(QStringLiteral("config/Velmora/Vapomon.conf"));
    const QByteArray password("hunter2");
    {
        QSettings store(storePath, QSettings::IniFormat);
        store.setValue(QStringLiteral("Scan/StopScanOnErrors"), true);
        store.setValue(QStringLiteral("SN1234/EmissionCurrent"), 1.5);
        store.setValue(QStringLiteral("Preferences/Geometry"), QRect(5, 6, 700, 500));
        store.setValue(QStringLiteral("Preferences/General/Plots/ZoomStyle"),
                       QStringLiteral("Drag Zoom"));
        store.setValue(QStringLiteral("Plot/CustomScales/Spectrum"), QStringLiteral("kept"));
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        for (int i = 0; i < 2; ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
            store.setValue(QStringLiteral("Device"), 1);
            store.setValue(QStringLiteral("Target"), QStringLiteral("127.9.9.9"));
            store.setValue(QStringLiteral("Port"), QStringLiteral("818"));
            store.setValue(QStringLiteral("UserName"), QStringLiteral("admin"));
            store.setValue(QStringLiteral("Password"), password.toBase64());
        }
        store.setArrayIndex(2);
        store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
        store.setValue(QStringLiteral("Target"), QStringLiteral("127.0.0.1"));
        store.setArrayIndex(3);
        store.setValue(QStringLiteral("Type"), QStringLiteral("Serial"));
        store.setValue(QStringLiteral("Target"), QStringLiteral("/dev/ttyUSB1"));
        store.endArray();
        store.beginWriteArray(QStringLiteral("File/RecentCfgFiles"));
        store.setArrayIndex(0);
        store.setValue(QStringLiteral("FileName"), QStringLiteral("/runs/last.json"));
        store.endArray();
    }

    QProcess process;
    // A session bus that is not there: no secret service, and none touched.
    startProgram(process, tmp, tmp.filePath(QStringLiteral("no-bus")));
    QVERIFY(endsInTime(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QFile file(storePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // No secret store took the password: the file keeps it as it held it.
    QCOMPARE(text.count("Password="), 1);
    QVERIFY(text.contains("Password=\"@ByteArray(" + password.toBase64() + ")\""));
    QVERIFY(!text.contains(password));

    QSettings store(storePath, QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("MainWindow/Maximized")).toBool(), false);
    QVERIFY(store.value(QStringLiteral("MainWindow/Geometry")).toRect().isValid());
    QCOMPARE(store.value(QStringLiteral("Scan/StopScanOnErrors")).toBool(), true);
    QCOMPARE(store.value(QStringLiteral("SN1234/EmissionCurrent")).toDouble(), 1.5);
    QCOMPARE(store.value(QStringLiteral("Preferences/Geometry")).toRect(), QRect(5, 6, 700, 500));
    QCOMPARE(store.value(QStringLiteral("Plot/CustomScales/Spectrum")).toString(),
             QStringLiteral("kept"));
    QCOMPARE(store.value(QStringLiteral("Preferences/Version")).toInt(), 1);
    QCOMPARE(store.value(QStringLiteral("Preferences/Plots/ZoomType")).toInt(), 1);
    QVERIFY(!store.contains(QStringLiteral("Preferences/HyvData/DataLogging/FileLocation")));
    QVERIFY(store.contains(QStringLiteral("AuxiliarySignal/QueryOpts")));
    QVERIFY(store.contains(QStringLiteral("AuxiliarySignal/AnalogVin/InputMax")));

    // The duplicate collapsed; the stored simulator connection was not
    // loaded, the program's own took its place, with the simulator's login.
    QCOMPARE(store.beginReadArray(QStringLiteral("Connection/Connections")), 3);
    store.setArrayIndex(0);
    QCOMPARE(store.value(QStringLiteral("Target")).toString(), QStringLiteral("127.9.9.9"));
    QCOMPARE(store.value(QStringLiteral("UserName")).toString(), QStringLiteral("admin"));
    store.setArrayIndex(1);
    QCOMPARE(store.value(QStringLiteral("Target")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(store.value(QStringLiteral("UserName")).toString(), QStringLiteral("vumpt"));
    store.setArrayIndex(2);
    QCOMPARE(store.value(QStringLiteral("Type")).toString(), QStringLiteral("Serial"));
    QCOMPARE(store.value(QStringLiteral("BaudRate")), QVariant(QStringLiteral("0")));
    store.endArray();
    QVERIFY(!text.contains("Connections\\4\\"));
    QCOMPARE(store.beginReadArray(QStringLiteral("File/RecentCfgFiles")), 1);
    store.endArray();

    // One warning that the password stays for this session, without it.
    const QByteArray log = logText(tmp);
    QCOMPARE(log.count("kept for this session only"), 1);
    QVERIFY(!log.contains(password));
}

// A session bus that takes the connection but never answers holds the
// program up once, for a few seconds, and not once per saved password: the
// window comes, the passwords are told to be kept for this session only and
// the settings are saved at close, all while the bus stays silent, whichever
// library the secret store reaches the bus through. That library may keep
// the process until the bus goes away, or let it end at once.
void TestSettingsEndToEnd::silentSecretServiceCostsOneBoundedWait()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString storePath = tmp.filePath(QStringLiteral("config/Velmora/Vapomon.conf"));
    // Enough passwords that a wait for each would take far longer than the
    // bound below.
    const int saved = 12;
    {
        QSettings store(storePath, QSettings::IniFormat);
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        for (int i = 0; i < saved; ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
            store.setValue(QStringLiteral("Target"), QStringLiteral("127.8.8.%1").arg(i + 1));
        }
        store.endArray();
    }
    auto silentBus = std::make_unique<QLocalServer>();
    silentBus->setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY(silentBus->listen(tmp.filePath(QStringLiteral("silent-bus"))));

    QProcess process;
    QElapsedTimer clock;
    clock.start();
    startProgram(process, tmp, silentBus->fullServerName());
    // Written at close, after the window was shown, so the start-up was not held up.
    QTRY_VERIFY_WITH_TIMEOUT(
        QSettings(storePath, QSettings::IniFormat).contains(QStringLiteral("Preferences/Version")),
        30000);
    QVERIFY2(clock.elapsed() < 25000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(logText(tmp).count("kept for this session only"), 1);
    // The saved ones, in the program's form; the simulator's own, made at
    // every start, is no change of the window's and is not added.
    QCOMPARE(QSettings(storePath, QSettings::IniFormat)
                 .value(QStringLiteral("Connection/Connections/size")),
             QVariant(QString::number(saved)));
    QCOMPARE(QSettings(storePath, QSettings::IniFormat)
                 .value(QStringLiteral("Connection/Connections/%1/Port").arg(saved)),
             QVariant(QString()));

    silentBus.reset();
    QVERIFY(endsInTime(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

namespace {

// Where the store's link leads: to a file saved before, to one not made
// yet, or into a folder that does not exist.
enum class LinkTarget { Live, Dangling, MissingFolder };

} // namespace

void TestSettingsEndToEnd::linkedStoreStaysALink_data()
{
    QTest::addColumn<LinkTarget>("target");
    QTest::newRow("live link") << LinkTarget::Live;
    QTest::newRow("dangling link") << LinkTarget::Dangling;
    QTest::newRow("link into a missing folder") << LinkTarget::MissingFolder;
}

// Dotfiles kept in a folder of their own, the store linked into the settings
// folder before the first start (a link relative to its folder): the program
// starts and quits, and the settings are in the file the link leads to, made
// when it was not there, the link as the user made it. A link into a folder
// that does not exist: the quit says that the file was left as it was, and
// why, and the link stays.
void TestSettingsEndToEnd::linkedStoreStaysALink()
{
    QFETCH(LinkTarget, target);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("config/Velmora"));
    const QString link = folder + QStringLiteral("/Vapomon.conf");
    const QString dotfiles = tmp.filePath(QStringLiteral("dotfiles"));
    const QString file = dotfiles + QStringLiteral("/Vapomon.conf");
    QVERIFY(QDir().mkpath(folder));
    if (target != LinkTarget::MissingFolder)
        QVERIFY(QDir().mkpath(dotfiles));
    if (target == LinkTarget::Live) {
        QSettings seeded(file, QSettings::IniFormat);
        seeded.setValue(QStringLiteral("Scan/StopScanOnErrors"), true);
    }
    const QByteArray written("../../dotfiles/Vapomon.conf");
    QVERIFY(::symlink(written.constData(), QFile::encodeName(link).constData()) == 0);

    QProcess process;
    startProgram(process, tmp, tmp.filePath(QStringLiteral("no-bus")));
    QVERIFY(endsInTime(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString told = QString::fromLocal8Bit(process.readAllStandardError());

    QCOMPARE(linkText(link), written);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("Vapomon.conf")});
    if (target == LinkTarget::MissingFolder) {
        const QString box = QStringLiteral("BOX: The settings of this session are not saved: the "
                                           "settings file %1 was left as it was, because its "
                                           "link leads into the folder %2, which does not exist.")
                                .arg(QDir::toNativeSeparators(link),
                                     QDir::toNativeSeparators(dotfiles));
        QVERIFY2(told.contains(box), qPrintable(told));
        QVERIFY(!QFileInfo::exists(dotfiles));
        return;
    }
    QVERIFY2(!told.contains(QStringLiteral("BOX:")), qPrintable(told));
    QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    QSettings store(file, QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("Preferences/Version")).toInt(), 1);
    QVERIFY(store.value(QStringLiteral("MainWindow/Geometry")).toRect().isValid());
    QCOMPARE(store.contains(QStringLiteral("Scan/StopScanOnErrors")), target == LinkTarget::Live);
    QCOMPARE(QDir(dotfiles).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("Vapomon.conf")});
}

QTEST_MAIN(TestSettingsEndToEnd)
#include "tst_settingsendtoend.moc"
