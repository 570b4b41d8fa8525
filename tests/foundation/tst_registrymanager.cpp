#include "common/FakeSecretStores.h"
#include "common/FileSizeLimit.h"
#include "common/LinkText.h"
#include "common/MessageCapture.h"
#include "common/WithoutFileOverride.h"
#include "core/AnalogInMap.h"
#include "core/ConnectionTarget.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "foundation/SettingsFile.h"

#include "CustomScaleSettings.h"

#include <QColor>
#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

// The warnings and worse written since the capture began.
QStringList warnings()
{
    QStringList texts;
    const auto messages = MessageCapture::messages();
    for (const auto &[type, text] : messages) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            texts.append(text);
    }
    return texts;
}

QString base64(const char *password)
{
    return QString::fromLatin1(QByteArray(password).toBase64());
}

// Every "Section/key" of an INI text, subgroups joined by "/".
QStringList iniKeys(const QString &text)
{
    QStringList keys;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        QString key = line.left(line.indexOf(QLatin1Char('=')));
        keys.append(section + QLatin1Char('/') + key.replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    keys.sort();
    return keys;
}

QStringList prefixed(const QString &prefix, const QStringList &keys)
{
    QStringList result;
    for (const QString &key : keys)
        result.append(prefix + key);
    return result;
}

ConnectionTarget *tcpTarget(const QString &target, const QString &user, const QString &password)
{
    auto *record = new ConnectionTarget;
    record->type = ConnectionTarget::TcpIp;
    record->target = target;
    record->port = QStringLiteral("818");
    record->userName = user;
    record->password = password;
    return record;
}

} // namespace

// The settings registry: its cache, the saved connections with their
// passwords in the secret store, recent files, query options, analog-input
// mappings, and the settings file it leaves behind.
class TestRegistryManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptyStore();
    void cacheTakesOnlyItsOwnKeys_data();
    void cacheTakesOnlyItsOwnKeys();
    void cacheWritesOnlyWhenAsked();
    void settingsFileAfterSaveAll();
    void unwritableStoreGivesTheSystemsReason_data();
    void unwritableStoreGivesTheSystemsReason();
    void reasonReadsAfterBecause_data();
    void reasonReadsAfterBecause();
    void saveCutShortKeepsTheStore_data();
    void saveCutShortKeepsTheStore();
    void linkedStoreIsSavedWhereItLeads_data();
    void linkedStoreIsSavedWhereItLeads();
    void fullDiskKeepsTheStoreToTheEnd_data();
    void fullDiskKeepsTheStoreToTheEnd();
    void killedSaveLeavesNothingAfterTheNextStart();
    void savesAtOnceKeepEachOthersValues();
    void windowsKeepEachOthersSettings_data();
    void windowsKeepEachOthersSettings();
    void windowsMergeEachOthersEntries_data();
    void windowsMergeEachOthersEntries();
    void saveSeesAnotherSaveOfTheSameMoment_data();
    void saveSeesAnotherSaveOfTheSameMoment();
    void mountedStoreLeavesNoCopy();
    void lockHeldElsewhereWritesNothing();
    void lockPathHoldsNoLockFile_data();
    void lockPathHoldsNoLockFile();
    void nothingButAFileIsOpenedAsALock_data();
    void nothingButAFileIsOpenedAsALock();
    void abandonedLockGoesAtOnce_data();
    void abandonedLockGoesAtOnce();
    void everyWriteWaitsForTheLock_data();
    void everyWriteWaitsForTheLock();
    void everyKindOfValueSaves_data();
    void everyKindOfValueSaves();
    void connectionsLoad();
    void connectionKeysPerType_data();
    void connectionKeysPerType();
    void deletedConnectionLeavesNothingBehind();
    void passwordsLiveInTheSecretStore();
    void filePasswordMovesToTheSecretStore();
    void withoutSecretServiceKeptForTheSession();
    void filePasswordStaysWithoutSecretService_data();
    void filePasswordStaysWithoutSecretService();
    void failedOrCutShortSaveKeepsEveryPassword_data();
    void failedOrCutShortSaveKeepsEveryPassword();
    void folderSyncedBeforeSecretsGo_data();
    void folderSyncedBeforeSecretsGo();
    void unsyncedFolderKeepsTheOldSecret();
    void queryOptions();
    void storedQueryOptions_data();
    void storedQueryOptions();
    void analogInMaps();
    void recentFilesOrderAndLimit();

private:
    std::unique_ptr<RegistryManager> registry(SecretStore *secrets = nullptr);
    QString storeText() const;
    QString m_storePath;
    SecretVault m_vault;
};

void TestRegistryManager::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    m_storePath = QSettings().fileName();
    QVERIFY2(m_storePath.endsWith(QStringLiteral("/Velmora/Vapomon.conf")),
             qPrintable(m_storePath));
}

void TestRegistryManager::init()
{
    QSettings().clear();
    m_vault = SecretVault();
}

void TestRegistryManager::cleanup()
{
    ArgvParser::destroyInstance();
}

std::unique_ptr<RegistryManager> TestRegistryManager::registry(SecretStore *secrets)
{
    return std::make_unique<RegistryManager>(
        std::unique_ptr<SecretStore>(secrets ? secrets : new MemorySecretStore(&m_vault)));
}

QString TestRegistryManager::storeText() const
{
    QFile file(m_storePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestRegistryManager::emptyStore()
{
    auto reg = registry();
    QVERIFY(reg->connections.isEmpty());
    QVERIFY(!reg->contains(QStringLiteral("MainWindow/Geometry")));
    QCOMPARE(reg->ssQueryOpts(),
             (QMap<int, int> {{1000, 1}, {1100, 0}, {1200, 1}, {1300, 0}, {1400, 0}, {1500, 0}}));
    QVERIFY(*reg->analogVinMap() == AnalogInMap(SW::Analog_V));
    QCOMPARE(reg->analogVinMap()->inputMax, 12.0);
    QCOMPARE(reg->analogIinMap()->maptoMax, 24.0);
    QCOMPARE(reg->preferences()->version, 0);
    QCOMPARE(reg->preferences()->layout, Pref::Layout());
    QCOMPARE(m_vault.reads, 0);
}

void TestRegistryManager::cacheTakesOnlyItsOwnKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("cached");
    QTest::newRow("main window") << "MainWindow/Geometry" << true;
    QTest::newRow("preferences dialog size") << "Preferences/Geometry" << true;
    QTest::newRow("a preference") << "Preferences/Plots/ZoomType" << false;
    QTest::newRow("preferences anywhere in the key") << "Old/PreferencesBackup" << false;
    QTest::newRow("query options") << "AuxiliarySignal/QueryOpts" << false;
    QTest::newRow("voltage mapping") << "AuxiliarySignal/AnalogVin/Enabled" << false;
    QTest::newRow("current mapping") << "AuxiliarySignal/AnalogIin/Unit" << false;
    QTest::newRow("custom scales") << "Plot/CustomScales/spectrum" << false;
    QTest::newRow("connections") << "Connection/Connections/1/Target" << false;
    QTest::newRow("recent files") << "File/RecentCfgFiles/size" << false;
    QTest::newRow("connection dialog size") << "Connection/Size" << true;
    QTest::newRow("other letter case") << "connection/connections/1/Target" << true;
    QTest::newRow("per serial number") << "SN1234/EmissionCurrent" << true;
}

void TestRegistryManager::cacheTakesOnlyItsOwnKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, cached);
    {
        QSettings store;
        store.setValue(key, QStringLiteral("x"));
    }
    auto reg = registry();
    QCOMPARE(reg->contains(key), cached);
    QCOMPARE(reg->value(key), cached ? QVariant(QStringLiteral("x")) : QVariant());
}

void TestRegistryManager::cacheWritesOnlyWhenAsked()
{
    QSettings store;
    store.setValue(QStringLiteral("Scan/StopScanOnErrors"), false);
    auto reg = registry();
    reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
    reg->setValue(QStringLiteral("Scan/StopScanOnErrors"), true);
    QCOMPARE(reg->value(QStringLiteral("MainWindow/Maximized")), QVariant(true));
    QCOMPARE(reg->value(QStringLiteral("Missing"), 7), QVariant(7));
    QVERIFY(!store.contains(QStringLiteral("MainWindow/Maximized")));
    QCOMPARE(store.value(QStringLiteral("Scan/StopScanOnErrors")).toBool(), false);

    reg->setValue(QStringLiteral("MassLib/CommonGases"), QVariantMap {{QStringLiteral("N2"), 28}});
    reg->saveValue(QStringLiteral("MassLib/CommonGases"));
    reg->saveValue(QStringLiteral("Not/Cached"));
    QCOMPARE(store.value(QStringLiteral("MassLib/CommonGases")).toMap().value(QStringLiteral("N2")),
             QVariant(28));
    QVERIFY(!store.contains(QStringLiteral("Not/Cached")));
    QVERIFY(!store.contains(QStringLiteral("MainWindow/Maximized")));

    reg->saveAll();
    QCOMPARE(store.value(QStringLiteral("MainWindow/Maximized")).toBool(), true);
    QCOMPARE(store.value(QStringLiteral("Scan/StopScanOnErrors")).toBool(), true);
}

// The whole file as a run in HYV mode leaves it: every key of every group.
void TestRegistryManager::settingsFileAfterSaveAll()
{
    QByteArray program("vapomon"), hyv("-y");
    std::vector<char *> argv {program.data(), hyv.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("MainWindow/Geometry"), QRect(1, 2, 300, 400));
        reg->connections.append(tcpTarget(QStringLiteral("10.0.0.5"), QStringLiteral("admin"),
                                          QStringLiteral("s3cret")));
        auto *serial = new ConnectionTarget;
        serial->type = ConnectionTarget::Serial;
        serial->target = QStringLiteral("/dev/ttyUSB0");
        serial->baudRate = 115200;
        reg->connections.append(serial);
        QSignalSpy saveRequested(reg.get(), &RegistryManager::saveRequested);
        reg->saveAll();
        QCOMPARE(saveRequested.size(), 1);
    }
    const QString text = storeText();
    QVERIFY(!text.contains(QStringLiteral("Password")));
    QVERIFY(!text.contains(QStringLiteral("s3cret")));
    QVERIFY(!text.contains(QString::fromLatin1(QByteArray("s3cret").toBase64())));
    QVERIFY(text.contains(QStringLiteral("[Preferences]\n")));
    QVERIFY(text.contains(QStringLiteral("\nVersion=1\n")));
    QVERIFY(text.contains(QStringLiteral("Connections\\1\\Type=TCPIP\n")));
    QVERIFY(text.contains(QStringLiteral("Connections\\2\\BaudRate=115200\n")));
    QVERIFY(text.contains(QStringLiteral("Data\\Units\\Pressure=Torr\n")));
    QVERIFY(text.contains(QStringLiteral("Geometry=@Rect(1 2 300 400)\n")));

    const QStringList mapping = {"Enabled",  "InputMax", "InputMin",      "MaptoMax",
                                 "MaptoMin", "MeasName", "ScalingMethod", "Unit"};
    QStringList expected = {
        "AuxiliarySignal/QueryOpts",
        "Connection/Connections/1/Device",
        "Connection/Connections/1/Port",
        "Connection/Connections/1/Target",
        "Connection/Connections/1/Type",
        "Connection/Connections/1/UserName",
        "Connection/Connections/2/BaudRate",
        "Connection/Connections/2/Device",
        "Connection/Connections/2/Target",
        "Connection/Connections/2/Type",
        "Connection/Connections/size",
        "MainWindow/Geometry",
        "Preferences/Version",
    };
    expected += prefixed(QStringLiteral("AuxiliarySignal/AnalogVin/"), mapping);
    expected += prefixed(QStringLiteral("AuxiliarySignal/AnalogIin/"), mapping);
    expected += prefixed(QStringLiteral("Preferences/General/"),
                         {"Layout/ShowMassTable", "Layout/ShowSSTable", "Layout/ShowAnnunciator",
                          "Layout/ShowHyvMeasTable", "Alerts/WarnIfFilamentOffWhenScan"});
    expected += prefixed(QStringLiteral("Preferences/Plots/"),
                         {"Title/TextFont",
                          "Title/TextColor",
                          "Canvas/Background",
                          "Canvas/MajorGrid",
                          "Canvas/MinorGrid",
                          "Charts/ChartColor",
                          "Charts/LineWidth",
                          "Charts/BarChartBaseLine",
                          "ShowToolBar",
                          "ZoomType",
                          "TimeFormat",
                          "Axes/Title/TextFont",
                          "Axes/Title/TextColor",
                          "Axes/TickLabel/TextFont",
                          "Axes/TickLabel/TextColor",
                          "Axes/TickLabel/Rotation",
                          "YLeft/Scale",
                          "YLeft/LowerY_FC",
                          "YLeft/LowerY_CEM",
                          "Marker/ShowMarker",
                          "Marker/MarkerColor",
                          "Marker/MarkerWidth",
                          "Marker/MoveMarkerOpt",
                          "MarkerLabel/ShowLabel",
                          "MarkerLabel/TextFont",
                          "MarkerLabel/TextColor",
                          "MarkerLabel/Background",
                          "MarkerLabel/Alignment",
                          "MarkerLabel/SortOpt",
                          "CommonGasLabel/ShowLabel",
                          "CommonGasLabel/TextFont",
                          "CommonGasLabel/TextColor",
                          "CommonGasLabel/Rotation"});
    for (int id : Pref::hyvCurveIds)
        expected += prefixed(QStringLiteral("Preferences/Plots/HyvCharts/%1/").arg(id),
                             {"CurveAttrs", "Showed"});
    for (const char *level : {"HighHigh", "High", "Low", "LowLow"})
        expected += prefixed(QStringLiteral("Preferences/Alarms/%1/").arg(QLatin1String(level)),
                             {"Message", "Color"});
    expected
        += prefixed(QStringLiteral("Preferences/Alarms/"), {"Font", "EnableAudible", "WaveFile"});
    expected += prefixed(QStringLiteral("Preferences/Data/"),
                         {"FileLocation", "DataAutoSave/Enabled", "DataAutoSave/SaveEveryNScan",
                          "DataAutoSave/FileNameOption", "DataAutoSave/UserDefinedText",
                          "DataAutoSave/AnalogTextEnabled", "DataAutoSave/HistogramTextEnabled",
                          "DataAutoSave/PvstTextEnabled", "DataAutoSave/DerivedPvstTextEnabled",
                          "DataAutoSave/LeakTestTextEnabled", "DataAutoSave/UdsTextEnabled",
                          "GasLibrary/FileName", "Units/Pressure"});
    expected += prefixed(QStringLiteral("Preferences/HyvData/"),
                         {"DataLogging/FileLocation", "DataLogging/ReadEnabled",
                          "DataLogging/ReadInterval", "DataLogging/TextDataAutoSave",
                          "DataLogging/BinaryDataAutoSave", "Units/Pressure"});
    expected += prefixed(QStringLiteral("Preferences/Maintenance/"),
                         {"IdleModeSchedule/Enabled", "IdleModeSchedule/FilamentOffAfterMinutes",
                          "IdleModeSchedule/CemOffAfterMinutes",
                          "DisconnectHwControl/ShutdownFilament", "DisconnectHwControl/ShutdownCem",
                          "DisconnectHwControl/RemindFilamentShutdown",
                          "DisconnectHwControl/RemindCemShutdown"});
    expected.sort();
    QCOMPARE(iniKeys(text), expected);
}

namespace {

// How the store is kept from being written.
enum class Obstacle { FolderForFile, FileForFolder, NoByteWritable };

} // namespace

void TestRegistryManager::unwritableStoreGivesTheSystemsReason_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    // Said as the store stands, with a subject: no file can be saved there.
    QTest::newRow("a folder where the file goes")
        << Obstacle::FolderForFile << QStringLiteral("it is a folder");
    QTest::newRow("a file where its folder goes")
        << Obstacle::FileForFolder << QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // A file size limit of 0 fails every write as a full disk does.
    QTest::newRow("no byte may be written")
        << Obstacle::NoByteWritable << QString::fromLocal8Bit(std::strerror(EFBIG));
}

// A store that cannot be written: saveAll says so instead of losing the
// settings in silence, with the reason the system gives, once, and what
// it tried to find the reason leaves nothing behind.
// The boxes say "… was left as it was, because <reason>.": the system's
// messages lose their capital there, acronyms and the program's texts keep theirs.
void TestRegistryManager::reasonReadsAfterBecause_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("cause");
    // As Qt's file classes tell it, in English on any desktop.
    QTest::newRow("full disk") << qt_error_string(ENOSPC)
                               << QStringLiteral("no space left on device");
    QTest::newRow("read-only") << QStringLiteral("Read-only file system")
                               << QStringLiteral("read-only file system");
    QTest::newRow("acronym") << QStringLiteral("I/O error") << QStringLiteral("I/O error");
    QTest::newRow("program's text") << QStringLiteral("the system gave no reason")
                                    << QStringLiteral("the system gave no reason");
    QTest::newRow("empty") << QString() << QString();
}

void TestRegistryManager::reasonReadsAfterBecause()
{
    QFETCH(QString, reason);
    QFETCH(QString, cause);
    QCOMPARE(SettingsFile::causeText(reason), cause);
}

void TestRegistryManager::unwritableStoreGivesTheSystemsReason()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    QDir(m_storePath).removeRecursively();
    QFile::remove(m_storePath);
    const QString folderPath = QFileInfo(m_storePath).path();
    if (obstacle == Obstacle::FolderForFile)
        QVERIFY(QDir().mkpath(m_storePath));
    if (obstacle == Obstacle::FileForFolder) {
        QVERIFY(QDir().rmdir(folderPath));
        QFile blocker(folderPath);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The folder's entries besides the store itself.
    const QDir folder(folderPath);
    const auto others = [&folder] {
        QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("Vapomon.conf"));
        return names;
    };
    const QStringList before = others();
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
        const QString told = obstacle == Obstacle::FolderForFile
            ? QStringLiteral("^The settings of this session are not saved: the settings file "
                             ".*Vapomon\\.conf was left as it was, because %1\\.$")
            : QStringLiteral("^Failed to write the settings file .*Vapomon\\.conf: %1\\. ");
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(told.arg(QRegularExpression::escape(reason))));
        bool saved = true;
        {
            rlimit old {};
            void (*oldHandler)(int) = SIG_DFL;
            if (obstacle == Obstacle::NoByteWritable) {
                QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
                rlimit small = old;
                small.rlim_cur = 0;
                oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
            }
            saved = reg->saveAll();
            if (obstacle == Obstacle::NoByteWritable) {
                setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, oldHandler);
            }
        }
        QVERIFY(!saved);
        const QString text = reg->saveFailure();
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_storePath)), qPrintable(text));
        QCOMPARE(text.count(reason), 1);
        QVERIFY2(!text.contains(QStringLiteral("disk may be full")), qPrintable(text));
        QCOMPARE(others(), before);
    }
    if (obstacle == Obstacle::FolderForFile)
        QVERIFY(QDir().rmdir(m_storePath));
    if (obstacle == Obstacle::FileForFolder)
        QVERIFY(QFile::remove(folderPath) && QDir().mkpath(folderPath));
    auto reg = registry();
    QVERIFY(reg->saveAll());
}

namespace {

// Where the settings file lies before the save that is cut short.
enum class StoreBefore { File, None, FileThroughLink };

// A file's bytes, or a null array when there is no such file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    return bytes.isNull() ? QByteArray("") : bytes;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                  | QDir::NoDotAndDotDot);
}

} // namespace

void TestRegistryManager::saveCutShortKeepsTheStore_data()
{
    QTest::addColumn<StoreBefore>("before");
    QTest::newRow("a file saved before") << StoreBefore::File;
    QTest::newRow("no file yet") << StoreBefore::None;
    QTest::newRow("a file reached through a symbolic link") << StoreBefore::FileThroughLink;
}

// The disk fills while the settings are written: QSettings writes through a
// buffer and would take the failed flush for success, putting the cut file in
// place of the old one. The save fails with the system's reason, the store
// keeps its bytes and nothing is left beside it; with room again it saves.
void TestRegistryManager::saveCutShortKeepsTheStore()
{
    QFETCH(StoreBefore, before);
    QFile::remove(m_storePath);
    const auto removeLink = qScopeGuard([this] { QFile::remove(m_storePath); });
    QTemporaryDir linkedFolder;
    QVERIFY(linkedFolder.isValid());
    const QString folder = QFileInfo(m_storePath).path();
    QString file = m_storePath;
    if (before != StoreBefore::None) {
        auto reg = registry();
        reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
        QVERIFY(reg->saveAll());
    }
    if (before == StoreBefore::FileThroughLink) {
        file = linkedFolder.filePath(QStringLiteral("Vapomon.conf"));
        QVERIFY(QFile::rename(m_storePath, file));
        QVERIFY(QFile::link(file, m_storePath));
    }
    const QByteArray bytesBefore = fileBytes(file);
    QCOMPARE(bytesBefore.isNull(), before == StoreBefore::None);
    const QStringList entriesBefore = entries(folder);
    const QStringList linkedEntriesBefore = entries(linkedFolder.path());

    const QString longText(4000, QLatin1Char('x'));
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("File/LastDataFileOpenLocation"), longText);
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^Failed to write the settings file "
                                                               ".*Vapomon\\.conf: %1\\. ")
                                                    .arg(QRegularExpression::escape(reason))));
        bool saved = true;
        {
            // Room for the lock file, not for the store: the write fails only
            // when the buffer is flushed.
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            saved = reg->saveAll();
        }
        QVERIFY(!saved);
        QCOMPARE(reg->saveFailure().count(reason), 1);
        QCOMPARE(fileBytes(file), bytesBefore);
        QCOMPARE(QFileInfo(m_storePath).isSymLink(), before == StoreBefore::FileThroughLink);
        QCOMPARE(entries(folder), entriesBefore);
        QCOMPARE(entries(linkedFolder.path()), linkedEntriesBefore);

        QVERIFY(reg->saveAll());
    }
    const QString text = QString::fromUtf8(fileBytes(file));
    QVERIFY(text.contains(longText));
    QCOMPARE(text.contains(QStringLiteral("Maximized=true")), before != StoreBefore::None);
    QCOMPARE(QFileInfo(m_storePath).isSymLink(), before == StoreBefore::FileThroughLink);
    QStringList entriesAfter = entries(folder);
    if (before == StoreBefore::None)
        entriesAfter.removeOne(QStringLiteral("Vapomon.conf"));
    QCOMPARE(entriesAfter, entriesBefore);
    QCOMPARE(entries(linkedFolder.path()), linkedEntriesBefore);
}

namespace {

// How the store's path leads to its file: dotfiles kept in a folder of their
// own, linked into the settings folder.
enum class StoreLink {
    Live, // to a file saved before
    Dangling, // to a file not made yet, relative to the link's folder
    DanglingChain, // through a second link, each relative to its own folder
    IntoMissingFolder, // into a folder that does not exist
    ToFolder, // to a folder, where no file can be saved
};
// The save: the quit's, or the Connections dialog's at its Close.
enum class LinkedSave { Quit, ConnectionsClose };

bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
        == 0;
}

// A secret service that, at each password it is given, calls back: a save
// gives it the new passwords while it holds its lock and its new file.
class WatchingSecretStore : public MemorySecretStore
{
public:
    WatchingSecretStore(SecretVault *vault, std::function<void()> watch)
        : MemorySecretStore(vault)
        , m_watch(std::move(watch))
    {
    }
    Result write(const QString &key, const QString &secret) override
    {
        m_watch();
        return MemorySecretStore::write(key, secret);
    }

private:
    std::function<void()> m_watch;
};

} // namespace

void TestRegistryManager::linkedStoreIsSavedWhereItLeads_data()
{
    QTest::addColumn<StoreLink>("link");
    QTest::addColumn<LinkedSave>("save");
    const std::pair<const char *, StoreLink> links[] = {
        {"live link", StoreLink::Live},
        {"dangling link", StoreLink::Dangling},
        {"chain of dangling links", StoreLink::DanglingChain},
        {"link into a missing folder", StoreLink::IntoMissingFolder},
        {"link to a folder", StoreLink::ToFolder},
    };
    for (const auto &[name, link] : links) {
        QTest::addRow("%s, start and quit", name) << link << LinkedSave::Quit;
        QTest::addRow("%s, Connections Close", name) << link << LinkedSave::ConnectionsClose;
    }
}

// Dotfiles kept in a repository, linked into the settings folder: a save
// writes the file the links lead to, made when it is not there yet, and the
// links stay as the user made them. The save's lock, its new file and the
// names of stray secrets lie beside that file, as one set, and the start
// reads those names there. Links into a folder that does not exist, or to a
// folder: the save writes nothing, tells why, and leaves the link and the
// secrets as they were.
void TestRegistryManager::linkedStoreIsSavedWhereItLeads()
{
    QFETCH(StoreLink, link);
    QFETCH(LinkedSave, save);
    const QString linkFolder = QFileInfo(m_storePath).path();
    QTemporaryDir dotfiles;
    QVERIFY(dotfiles.isValid());
    const bool refused = link == StoreLink::IntoMissingFolder || link == StoreLink::ToFolder;
    const QString fileFolder
        = refused ? dotfiles.filePath(QStringLiteral("missing")) : dotfiles.path();
    const QString file = QDir(fileFolder).filePath(QStringLiteral("Vapomon.conf"));
    QFile::remove(m_storePath);
    QVERIFY(QDir().mkpath(linkFolder));
    const auto removeLinks = qScopeGuard([&] {
        QFile::remove(m_storePath);
        QDir(linkFolder + QStringLiteral("/links")).removeRecursively();
    });
    const QString relative = QDir(linkFolder).relativeFilePath(file);
    switch (link) {
    case StoreLink::Live: {
        QSettings seeded(file, QSettings::IniFormat);
        seeded.setValue(QStringLiteral("Test/Seeded"), 1);
        seeded.sync();
        QVERIFY(makeLink(file, m_storePath));
        break;
    }
    case StoreLink::Dangling:
    case StoreLink::IntoMissingFolder:
        QVERIFY(makeLink(relative, m_storePath));
        break;
    case StoreLink::ToFolder:
        QVERIFY(QDir().mkpath(file));
        QVERIFY(makeLink(relative, m_storePath));
        break;
    case StoreLink::DanglingChain: {
        const QString links = linkFolder + QStringLiteral("/links");
        QVERIFY(QDir().mkpath(links));
        QVERIFY(makeLink(QDir(links).relativeFilePath(file), links + QStringLiteral("/current")));
        QVERIFY(makeLink(QStringLiteral("links/current"), m_storePath));
        break;
    }
    }
    const QByteArray linkBefore = linkText(m_storePath);
    QVERIFY(!linkBefore.isEmpty());
    // A save cut short named a secret that no connection names beside the file.
    const QString ghost = QStringLiteral("1/10.9.9.9/ghost");
    m_vault.secrets.insert(ghost, QStringLiteral("old"));
    if (!refused) {
        QFile stray(file + QStringLiteral(".stray-secrets"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        QVERIFY(stray.write(ghost.toUtf8() + '\n') > 0);
    }
    const QStringList linkFolderBefore = entries(linkFolder);
    const QStringList fileFolderBefore = entries(dotfiles.path());

    // What lay in either folder while the save held its lock and its new
    // file: it gives the secret service the new password then.
    QStringList besideLink;
    QStringList besideFile;
    auto *secrets = new WatchingSecretStore(&m_vault, [&] {
        besideLink = entries(linkFolder);
        besideFile = entries(fileFolder);
    });
    QStringList told;
    SettingsFile::setUnsavedTeller([&told](const QString &store, const QString &reason) {
        told << store << reason;
    });
    const auto noTeller = qScopeGuard([] { SettingsFile::setUnsavedTeller({}); });
    bool saved = false;
    QString failure;
    bool ghostLeft = false;
    {
        MessageCapture capture;
        auto reg = registry(secrets);
        ghostLeft = m_vault.secrets.contains(ghost);
        reg->connections.append(
            tcpTarget(QStringLiteral("10.8.8.8"), QStringLiteral("op"), QStringLiteral("pw")));
        if (save == LinkedSave::Quit) {
            reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
            saved = reg->saveAll();
            failure = reg->saveFailure();
        } else {
            reg->saveConnections();
            saved = told.isEmpty();
            failure = told.join(QLatin1Char(' '));
        }
    }
    QCOMPARE(linkText(m_storePath), linkBefore);
    QCOMPARE(entries(linkFolder), linkFolderBefore);
    if (refused) {
        QVERIFY(!saved);
        // The same cause in the same words, at the quit and in the box of
        // the change (the teller's reason), with a subject.
        const QString reason = link == StoreLink::ToFolder
            ? QStringLiteral("its link leads to the folder %1").arg(QDir::toNativeSeparators(file))
            : QStringLiteral("its link leads into the folder %1, which does not exist")
                  .arg(QDir::toNativeSeparators(fileFolder));
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QVERIFY2(save == LinkedSave::ConnectionsClose
                     || failure.contains(QStringLiteral("was left as it was, because ") + reason),
                 qPrintable(failure));
        QCOMPARE(QFileInfo::exists(fileFolder), link == StoreLink::ToFolder);
        QCOMPARE(entries(dotfiles.path()), fileFolderBefore);
        QCOMPARE(m_vault.writes, 0);
        QVERIFY(ghostLeft);
        QCOMPARE(m_vault.secrets.keys(), QStringList {ghost});
        return;
    }
    QVERIFY2(saved, qPrintable(failure));
    QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    const QString text = QString::fromUtf8(fileBytes(file));
    QVERIFY(text.contains(QStringLiteral("Target=10.8.8.8")));
    QCOMPARE(text.contains(QStringLiteral("Maximized=true")), save == LinkedSave::Quit);
    QCOMPARE(text.contains(QStringLiteral("Seeded=1")), link == StoreLink::Live);
    // The set beside the file while the save held it, nothing beside the link.
    QCOMPARE(besideLink, linkFolderBefore);
    QVERIFY2(besideFile.contains(QStringLiteral("Vapomon.conf.saving.lock")),
             qPrintable(besideFile.join(' ')));
    QVERIFY2(besideFile.contains(QStringLiteral("Vapomon.conf.stray-secrets")),
             qPrintable(besideFile.join(' ')));
    const QRegularExpression savingName(QStringLiteral("^Vapomon\\.conf\\.saving-"));
    QCOMPARE(besideFile.filter(savingName).size(), 1);
    QCOMPARE(entries(fileFolder), QStringList {QStringLiteral("Vapomon.conf")});
    // The start took away the stray secret named beside the file.
    QVERIFY(!ghostLeft);
    QCOMPARE(m_vault.secrets,
             (QMap<QString, QString> {{QStringLiteral("1/10.8.8.8/op"), QStringLiteral("pw")}}));

    // The next start reads what the save wrote, through the links.
    auto next = registry();
    QCOMPARE(next->connections.size(), 1);
    QCOMPARE(next->connections.first()->password, QStringLiteral("pw"));
}

namespace {

// This test program run again as a process of its own that saves the
// settings, as another window of the program does; see main().
class SavingProcess
{
public:
    explicit SavingProcess(const QStringList &arguments,
                           const QProcessEnvironment &environment
                           = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
    }
    ~SavingProcess()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    // Waits until the process printed a line starting with text.
    bool waitForLine(const QByteArray &text)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (m_output.contains(text))
                return true;
            if (!m_process.waitForReadyRead(1000) && m_process.state() == QProcess::NotRunning)
                break;
            m_output += m_process.readAllStandardOutput();
        }
        m_output += m_process.readAllStandardOutput();
        return m_output.contains(text);
    }
    // The process's report, one "key value" per line, once it ended.
    QMap<QString, QString> report()
    {
        QMap<QString, QString> values;
        const bool running = m_process.state() != QProcess::NotRunning;
        if ((running && !m_process.waitForFinished(120000)) || m_process.exitCode() != 0)
            return values;
        m_output += m_process.readAllStandardOutput();
        for (const QByteArray &line : m_output.split('\n')) {
            const int blank = int(line.indexOf(' '));
            if (blank > 0)
                values.insert(QString::fromUtf8(line.left(blank)),
                              QString::fromUtf8(line.mid(blank + 1)));
        }
        return values;
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    void waitForFinished(int ms) { m_process.waitForFinished(ms); }
    // Whether the process ended within ms milliseconds.
    bool ended(int ms)
    {
        return m_process.waitForFinished(ms) || m_process.state() == QProcess::NotRunning;
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

QStringList storeEntries(const QString &store)
{
    return entries(QFileInfo(store).path());
}

// QSettings writes the store through a temporary file of its own, the
// store's name and six letters or digits; a kill in that write leaves it.
// The program does not remove such a name: a user's "Vapomon.conf.backup"
// has the same form.
bool isSettingsTemporary(const QString &store, const QString &name)
{
    const QRegularExpression form(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(QFileInfo(store).fileName())));
    return form.match(name).hasMatch();
}

} // namespace

namespace {

// A change the user saves at once, before the quit's save.
enum class SavedAtOnce { Connections, PreferencePage, ValueAtOnce, RecentFile, CustomScale };

const QString kFiller(4000, QLatin1Char('f'));

// The secret service of the windows of a test, shared through a file.
QString secretsPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("secrets.json"));
}

} // namespace

void TestRegistryManager::fullDiskKeepsTheStoreToTheEnd_data()
{
    QTest::addColumn<SavedAtOnce>("change");
    QTest::newRow("connections at the dialog's Close") << SavedAtOnce::Connections;
    QTest::newRow("preference page") << SavedAtOnce::PreferencePage;
    QTest::newRow("value saved at once") << SavedAtOnce::ValueAtOnce;
    QTest::newRow("recent configuration") << SavedAtOnce::RecentFile;
    QTest::newRow("custom scale") << SavedAtOnce::CustomScale;
}

// The disk fills after the store was saved (a small settings disk with one
// page left: room for the save lock, not for the store). A change saved at
// once, the window living on, the quit's save, other objects of the store
// made and gone, and the program's end all leave the store's bytes as they
// were: no value a failed save could not write is written later outside the
// lock. With room again the next start reads every connection with its
// password, and every preference.
void TestRegistryManager::fullDiskKeepsTheStoreToTheEnd()
{
#ifdef Q_OS_LINUX
    QFETCH(SavedAtOnce, change);
    QFile::remove(secretsPath());
    {
        RegistryManager seeding(std::make_unique<FileSecretStore>(secretsPath()));
        seeding.connections.append(
            tcpTarget(QStringLiteral("10.6.6.1"), QStringLiteral("u1"), QStringLiteral("p1")));
        seeding.connections.append(
            tcpTarget(QStringLiteral("10.6.6.2"), QStringLiteral("u2"), QStringLiteral("p2")));
        seeding.preferences()->rgaData.autoSave.enabled = true;
        seeding.preferences()->plot.zoomType = 1;
        seeding.setValue(QStringLiteral("File/LastDataFileOpenLocation"), kFiller);
        QVERIFY(seeding.saveAll());
    }
    const QByteArray before = fileBytes(m_storePath);
    const QMap<QString, QString> secretsBefore = FileSecretStore::contents(secretsPath());
    const QString after = QDir(QDir::tempPath()).filePath(QStringLiteral("store-at-the-end.conf"));
    QFile::remove(after);

    SavingProcess window({QStringLiteral("--save-on-full-disk"), QString::number(int(change))});
    const QMap<QString, QString> report = window.report();
    if (report.value(QStringLiteral("MOUNTED")) == QLatin1String("no"))
        QSKIP("No mount namespace can be made here for a small settings disk");
    QCOMPARE(report.value(QStringLiteral("MOUNTED")), QStringLiteral("yes"));
    QCOMPARE(report.value(QStringLiteral("SAVED")), QStringLiteral("0"));
    QCOMPARE(report.value(QStringLiteral("TOLD")), QStringLiteral("1 1"));
    // The store on the full disk once the program had ended.
    QCOMPARE(fileBytes(after), before);
    QCOMPARE(FileSecretStore::contents(secretsPath()), secretsBefore);

    // With room again, the next start finds the store as the program left it.
    QFile::remove(m_storePath);
    QVERIFY(QFile::copy(after, m_storePath));
    RegistryManager next(std::make_unique<FileSecretStore>(secretsPath()));
    QCOMPARE(next.connections.size(), 2);
    QCOMPARE(next.connections[0]->password, QStringLiteral("p1"));
    QCOMPARE(next.connections[1]->password, QStringLiteral("p2"));
    QVERIFY(next.preferences()->rgaData.autoSave.enabled);
    QCOMPARE(next.preferences()->plot.zoomType, 1);
    QCOMPARE(next.value(QStringLiteral("File/LastDataFileOpenLocation")).toString(), kFiller);
    QFile::remove(secretsPath());
#else
    QSKIP("mounts a small settings disk with Linux namespaces");
#endif
}

// Killed while it saves (the session ends, the machine goes down): the store
// stays whole, and the next start takes away what the killed save left
// beside it: its names of the file and its lock files.
void TestRegistryManager::killedSaveLeavesNothingAfterTheNextStart()
{
    QFile::remove(m_storePath);
    QStringList leftBehind;
    for (int kill = 0; kill < 8; ++kill) {
        SavingProcess saver({QStringLiteral("--save-until-killed")});
        QVERIFY(saver.waitForLine("saving"));
        QTest::qWait(QRandomGenerator::global()->bounded(20));
        saver.kill();
        leftBehind += storeEntries(m_storePath);
    }
    leftBehind.removeAll(QStringLiteral("Vapomon.conf"));
    qInfo().noquote() << "Left beside the store by the killed saves:" << leftBehind;

    // The next start comes after the killed session: what it left is older
    // than a save in progress can be (a lock file stands for a moment before
    // its owner's pid is written into it, and a lock that young is spared).
    const QDir folder = QFileInfo(m_storePath).dir();
    for (const QString &name : storeEntries(m_storePath)) {
        QFile left(folder.filePath(name));
        QVERIFY(left.open(QIODevice::ReadWrite));
        QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-2),
                                 QFileDevice::FileModificationTime));
    }
    auto reg = registry();
    QStringList beside = storeEntries(m_storePath);
    for (const QString &name : beside) {
        // Cleared here so that the next cases start from the store alone.
        if (isSettingsTemporary(m_storePath, name))
            QVERIFY(QFile::remove(folder.filePath(name)));
    }
    beside.removeIf([this](const QString &name) { return isSettingsTemporary(m_storePath, name); });
    QCOMPARE(beside, QStringList {QStringLiteral("Vapomon.conf")});
    // Whole: the file of one save or another, every key in it.
    QVERIFY(reg->value(QStringLiteral("Test/Round")).isValid());
    QCOMPARE(reg->value(QStringLiteral("MainWindow/Geometry")).toRect(), QRect(1, 2, 300, 400));
    QVERIFY(reg->preferences()->rgaData.autoSave.enabled);
}

// Two windows of the program quit at the same moment, one held between
// writing the store and reading it back: the other's save waits for it or
// comes before, none reports a failure that is not one, none puts an old
// file back over the other's save, and nothing is left beside the store.
void TestRegistryManager::savesAtOnceKeepEachOthersValues()
{
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("Test/Before"), true);
        QVERIFY(reg->saveAll());
    }
    QTemporaryDir pauses;
    QVERIFY(pauses.isValid());
    const auto let = [&pauses](int step) {
        QFile go(pauses.filePath(QStringLiteral("go-%1").arg(step)));
        return go.open(QIODevice::WriteOnly);
    };
    QProcessEnvironment held = QProcessEnvironment::systemEnvironment();
    held.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PAUSED_LINK_LIBRARY));
    held.insert(QStringLiteral("VAPOMON_TEST_LINK_PAUSES"), pauses.path());
    SavingProcess first({QStringLiteral("--save-once"), QStringLiteral("0")}, held);
    // Its first link keeps the old bytes; its second comes after the sync.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pauses.filePath(QStringLiteral("paused-1"))), 30000);
    QVERIFY(let(1));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pauses.filePath(QStringLiteral("paused-2"))), 30000);

    SavingProcess second({QStringLiteral("--save-once"), QStringLiteral("1")});
    // It saves while the first is held, or waits until the first is done:
    // three seconds tell which.
    second.waitForFinished(3000);
    for (int step = 2; step <= 8; ++step)
        QVERIFY(let(step));
    for (SavingProcess *saver : {&first, &second}) {
        const QMap<QString, QString> report = saver->report();
        QCOMPARE(report.value(QStringLiteral("FAILED")), QStringLiteral("0"));
        QCOMPARE(report.value(QStringLiteral("RESTORED")), QStringLiteral("0"));
    }
    QSettings store;
    store.sync();
    QVERIFY(store.value(QStringLiteral("Test/Before")).toBool());
    for (int id = 0; id < 2; ++id)
        QCOMPARE(store.value(QStringLiteral("Test/Process%1").arg(id)).toInt(), id);
    QCOMPARE(storeEntries(m_storePath), QStringList {QStringLiteral("Vapomon.conf")});
}

namespace {

// What the other window changes in its session before it quits (see
// changeAndQuit below).
enum class Change {
    PreferencePage,
    PreferenceAtQuit,
    CachedValue,
    CachedValueSetHereLater,
    Connections,
    QueryOptions,
    AnalogMapping,
};

// A copy of the store read on its own: settings objects of this process
// share what they hold of the store's path.
QVariant storedValue(const QString &store, const QString &key)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.conf"));
    if (!QFile::copy(store, copy))
        return QVariant();
    return QSettings(copy, QSettings::IniFormat).value(key);
}

const QRect kGeometryBefore(1, 2, 300, 400);
const QRect kGeometryThere(5, 6, 700, 800);
const QRect kGeometryHere(9, 9, 640, 480);

} // namespace

void TestRegistryManager::windowsKeepEachOthersSettings_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("preference page accepted there")
        << Change::PreferencePage << "Preferences/General/Layout/ShowMassTable"
        << QVariant(QStringLiteral("true"));
    QTest::newRow("preference changed there, saved at its quit")
        << Change::PreferenceAtQuit << "Preferences/Plots/ZoomType" << QVariant(QStringLiteral("1"));
    QTest::newRow("cached value set there") << Change::CachedValue << "Scan/StopScanOnErrors"
                                            << QVariant(QStringLiteral("true"));
    QTest::newRow("same key set here after it")
        << Change::CachedValueSetHereLater << "MainWindow/Geometry" << QVariant(kGeometryHere);
    QTest::newRow("connection added there")
        << Change::Connections << "Connection/Connections/size" << QVariant(QStringLiteral("1"));
    QTest::newRow("query options set there")
        << Change::QueryOptions << "AuxiliarySignal/QueryOpts"
        << QVariant(QVariantMap {{QStringLiteral("1000"), 0}, {QStringLiteral("1100"), 1}, {QStringLiteral("1200"), 1}, {QStringLiteral("1300"), 0}, {QStringLiteral("1400"), 0},
                                 {QStringLiteral("1500"), 0}});
    QTest::newRow("analog mapping edited there")
        << Change::AnalogMapping << "AuxiliarySignal/AnalogVin/Unit"
        << QVariant(QStringLiteral("sccm"));
}

// Two windows of the program on one store: this one starts, the other starts,
// changes one thing, saves and quits; then this one quits. This window's save
// writes what it changed itself and leaves what the other saved.
void TestRegistryManager::windowsKeepEachOthersSettings()
{
    QFETCH(Change, change);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    {
        QSettings store;
        store.setValue(QStringLiteral("Scan/StopScanOnErrors"), false);
        store.setValue(QStringLiteral("MainWindow/Geometry"), kGeometryBefore);
    }
    {
        auto reg = registry();
        QVERIFY(reg->saveAll());
    }
    auto here = registry();
    SavingProcess there({QStringLiteral("--save-change"), QString::number(int(change))});
    QCOMPARE(there.report().value(QStringLiteral("SAVED")), QStringLiteral("1"));
    QVERIFY(storedValue(m_storePath, key) == expected
            || change == Change::CachedValueSetHereLater);

    here->setValue(QStringLiteral("MainWindow/Maximized"), true);
    if (change == Change::CachedValueSetHereLater)
        here->setValue(QStringLiteral("MainWindow/Geometry"), kGeometryHere);
    QVERIFY(here->saveAll());
    const QVariant stored = storedValue(m_storePath, key);
    QVERIFY2(stored == expected, qPrintable(storeText()));
    QCOMPARE(storedValue(m_storePath, QStringLiteral("MainWindow/Maximized")),
             QVariant(QStringLiteral("true")));

    // The next start shows it.
    here.reset();
    auto next = registry();
    if (change == Change::PreferencePage)
        QVERIFY(next->preferences()->layout.showMassTable);
    if (change == Change::PreferenceAtQuit)
        QCOMPARE(next->preferences()->plot.zoomType, 1);
    if (change == Change::Connections) {
        QCOMPARE(next->connections.size(), 1);
        QCOMPARE(next->connections.first()->target, QStringLiteral("10.1.1.1"));
    }
}

namespace {

// What this window changes once the other window saved its change.
enum class HereChange {
    AnotherQueryOption,
    QueryOptionSetBack,
    AnotherMappingField,
    MappingFieldSetBack,
    CachedValueSetBack,
};

QVariant queryOptionMap(int totalPressure, int rtd, int gpio)
{
    return QVariantMap {{QStringLiteral("1000"), totalPressure}, {QStringLiteral("1100"), rtd},
                        {QStringLiteral("1200"), 1},           {QStringLiteral("1300"), 0},
                        {QStringLiteral("1400"), 0},           {QStringLiteral("1500"), gpio}};
}

} // namespace

void TestRegistryManager::windowsMergeEachOthersEntries_data()
{
    QTest::addColumn<Change>("there");
    QTest::addColumn<HereChange>("here");
    QTest::addColumn<QVariantMap>("stored");
    const QString vin = QStringLiteral("AuxiliarySignal/AnalogVin/");
    QTest::newRow("query option there, another here")
        << Change::QueryOptions << HereChange::AnotherQueryOption
        << QVariantMap {{QStringLiteral("AuxiliarySignal/QueryOpts"), queryOptionMap(0, 1, 1)}};
    QTest::newRow("query option there, set and set back here")
        << Change::QueryOptions << HereChange::QueryOptionSetBack
        << QVariantMap {{QStringLiteral("AuxiliarySignal/QueryOpts"), queryOptionMap(0, 0, 0)}};
    QTest::newRow("mapping field there, another here")
        << Change::AnalogMapping << HereChange::AnotherMappingField
        << QVariantMap {{vin + QStringLiteral("Unit"), QStringLiteral("sccm")},
                        {vin + QStringLiteral("MeasName"), QStringLiteral("Flow")}};
    QTest::newRow("mapping field there, set and set back here")
        << Change::AnalogMapping << HereChange::MappingFieldSetBack
        << QVariantMap {{vin + QStringLiteral("Unit"), QString()}};
    QTest::newRow("cached value there, set and set back here")
        << Change::CachedValue << HereChange::CachedValueSetBack
        << QVariantMap {{QStringLiteral("Scan/StopScanOnErrors"), QStringLiteral("false")}};
}

// Two windows on one store change entries of the same list: this one
// starts, the other starts, changes one entry, saves and quits; then this one
// changes another entry, or sets the same one and sets it back to what it
// loaded, and quits. The other's entry stays beside this one's, and a value
// this window set is its user's last choice, written even where it equals
// what the window loaded.
void TestRegistryManager::windowsMergeEachOthersEntries()
{
    QFETCH(Change, there);
    QFETCH(HereChange, here);
    QFETCH(QVariantMap, stored);
    QSettings().setValue(QStringLiteral("Scan/StopScanOnErrors"), false);
    {
        auto reg = registry();
        QVERIFY(reg->saveAll());
    }
    auto window = registry();
    SavingProcess other({QStringLiteral("--save-change"), QString::number(int(there))});
    QCOMPARE(other.report().value(QStringLiteral("SAVED")), QStringLiteral("1"));

    AnalogInMap edited(SW::Analog_V);
    edited.copyFrom(*window->analogVinMap());
    switch (here) {
    case HereChange::AnotherQueryOption:
        window->setSsQueryOpt(1500, 1);
        break;
    case HereChange::QueryOptionSetBack:
        window->setSsQueryOpt(1100, 1);
        window->setSsQueryOpt(1100, 0);
        break;
    case HereChange::AnotherMappingField:
        edited.measName = QStringLiteral("Flow");
        window->setAnalogInMap(SW::Analog_V, &edited);
        break;
    case HereChange::MappingFieldSetBack:
        edited.unit = QStringLiteral("mbar");
        window->setAnalogInMap(SW::Analog_V, &edited);
        edited.unit.clear();
        window->setAnalogInMap(SW::Analog_V, &edited);
        break;
    case HereChange::CachedValueSetBack:
        window->setValue(QStringLiteral("Scan/StopScanOnErrors"), true);
        window->setValue(QStringLiteral("Scan/StopScanOnErrors"), false);
        break;
    }
    QVERIFY(window->saveAll());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QVERIFY2(storedValue(m_storePath, it.key()) == it.value(),
                 qPrintable(it.key() + QLatin1Char('\n') + storeText()));
}

void TestRegistryManager::saveSeesAnotherSaveOfTheSameMoment_data()
{
    QTest::addColumn<int>("write");
    QTest::newRow("quit") << 0;
    QTest::newRow("value saved at once") << 1;
    QTest::newRow("preference page") << 2;
    QTest::newRow("recent configuration") << 3;
}

// Another window saved a value of the same length within the millisecond in
// which this one read the store: the file's size and time are as this
// window read them. This window's next save keeps the other's value.
void TestRegistryManager::saveSeesAnotherSaveOfTheSameMoment()
{
    QFETCH(int, write);
    {
        QSettings store;
        store.setValue(QStringLiteral("Test/Other"), QStringLiteral("mine"));
    }
    auto reg = registry();
    QCOMPARE(reg->value(QStringLiteral("Test/Other")).toString(), QStringLiteral("mine"));

    struct stat before = {};
    const QByteArray name = QFile::encodeName(m_storePath);
    QVERIFY(::stat(name.constData(), &before) == 0);
    QByteArray bytes = fileBytes(m_storePath);
    QVERIFY(bytes.contains("Other=mine"));
    bytes.replace("Other=mine", "Other=your");
    {
        QSaveFile other(m_storePath);
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(other.write(bytes), bytes.size());
        QVERIFY(other.commit());
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, name.constData(), times, 0) == 0);

    switch (write) {
    case 0:
        reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
        QVERIFY(reg->saveAll());
        break;
    case 1:
        reg->setValue(QStringLiteral("MassLib/CommonGases"),
                      QVariantMap {{QStringLiteral("N2"), 28}});
        reg->saveValue(QStringLiteral("MassLib/CommonGases"));
        break;
    case 2:
        reg->preferences()->plot.zoomType = 1;
        reg->preferences()->savePlots();
        break;
    case 3:
        RegistryManager::addRecentCfgFile(QStringLiteral("/runs/a.json"));
        break;
    }
    QCOMPARE(storedValue(m_storePath, QStringLiteral("Test/Other")),
             QVariant(QStringLiteral("your")));
    QVERIFY(fileBytes(m_storePath).size() > bytes.size());
}

// A settings file mounted in the store's place (a container's settings from
// the host) can be neither linked nor replaced: the save fails with that
// reason, the file keeps its bytes, no copy of it is left beside it and no
// restore is reported that never was needed.
void TestRegistryManager::mountedStoreLeavesNoCopy()
{
#ifdef Q_OS_LINUX
    QFile::remove(m_storePath);
    SavingProcess saver({QStringLiteral("--save-mounted-store")});
    const QMap<QString, QString> report = saver.report();
    if (report.value(QStringLiteral("MOUNTED")) == QLatin1String("no"))
        QSKIP("No mount namespace can be made here for a file mounted in the store's place");
    QCOMPARE(report.value(QStringLiteral("MOUNTED")), QStringLiteral("yes"));
    QCOMPARE(report.value(QStringLiteral("SAVED")), QStringLiteral("0 0"));
    QCOMPARE(report.value(QStringLiteral("ENTRIES")), QStringLiteral("Vapomon.conf"));
    QCOMPARE(report.value(QStringLiteral("UNCHANGED")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("RESTORED")), QStringLiteral("0"));
    const QString reason = QString::fromLocal8Bit(std::strerror(EBUSY));
    QVERIFY2(report.value(QStringLiteral("FAILURE")).contains(reason),
             qPrintable(report.value(QStringLiteral("FAILURE"))));
#else
    QSKIP("mounts a file with Linux namespaces");
#endif
}

namespace {

QString saveLockOf(const QString &store)
{
    return store + QStringLiteral(".saving.lock");
}

// Another window's save holding the store's save lock for ms milliseconds
// (see holdLock below).
QStringList holdingLock(const QString &lock, const QString &store, int ms)
{
    return {QStringLiteral("--hold-lock"), lock, store, QString::number(ms)};
}

const QRegularExpression kLockNotHadMessage(
    QStringLiteral("^The settings of this session are not saved: the settings file "));

} // namespace

// Another window holds the save lock all the while (it hangs, or was stopped
// in the middle of its save): the quit's save writes nothing and says so,
// naming the holder, and the store keeps its bytes also once the registry
// is gone.
void TestRegistryManager::lockHeldElsewhereWritesNothing()
{
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("Test/Before"), true);
        QVERIFY(reg->saveAll());
    }
    const QByteArray before = fileBytes(m_storePath);
    const QString lock = saveLockOf(m_storePath);
    SavingProcess holder(holdingLock(lock, m_storePath, 600000));
    QVERIFY(holder.waitForLine("held"));
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
        QTest::ignoreMessage(QtCriticalMsg, kLockNotHadMessage);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!reg->saveAll());
        // It waited for the holder before it gave up.
        QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
        const QString text = reg->saveFailure();
        QVERIFY2(text.contains(QStringLiteral("was left as it was")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("pid %1)").arg(holder.pid())), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(lock)), qPrintable(text));
    }
    QCOMPARE(fileBytes(m_storePath), before);

    // With its holder gone the lock stands in no save's way.
    holder.kill();
    auto reg = registry();
    QVERIFY(!reg->contains(QStringLiteral("MainWindow/Maximized")));
    QVERIFY(reg->saveAll());
}

namespace {

// What stands at the save lock's path, which no save of a live process made.
enum class LockObstacle { Folder, SymbolicLink, UnreadableFile };

} // namespace

void TestRegistryManager::lockPathHoldsNoLockFile_data()
{
    QTest::addColumn<LockObstacle>("obstacle");
    QTest::addColumn<QString>("named");
    QTest::newRow("a folder") << LockObstacle::Folder << QStringLiteral("is a folder");
    QTest::newRow("a symbolic link") << LockObstacle::SymbolicLink
                                     << QStringLiteral("is a symbolic link");
    // Its permissions taken away, a day ago: it tells no owner, and none
    // can be told to hold it.
    QTest::newRow("a lock file that cannot be read")
        << LockObstacle::UnreadableFile << QStringLiteral("cannot be read: permission denied");
}

// Something stands where the save lock goes that tells no live holder: the
// save tells what it is at once instead of waiting for a process that is not
// known to be there, writes nothing, and leaves it as it is.
void TestRegistryManager::lockPathHoldsNoLockFile()
{
    QFETCH(LockObstacle, obstacle);
    QFETCH(QString, named);
    {
        auto reg = registry();
        QVERIFY(reg->saveAll());
    }
    const QByteArray before = fileBytes(m_storePath);
    const QString lock = saveLockOf(m_storePath);
    switch (obstacle) {
    case LockObstacle::Folder:
        QVERIFY(QDir().mkpath(lock));
        break;
    case LockObstacle::SymbolicLink:
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/lock"), lock));
        break;
    case LockObstacle::UnreadableFile: {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("4242\nvapomon\nelsewhere\n") > 0);
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                 QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        break;
    }
    }
    const auto removeObstacle = qScopeGuard(
        [&] { obstacle == LockObstacle::Folder ? QDir().rmdir(lock) : QFile::remove(lock); });
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
        QTest::ignoreMessage(QtCriticalMsg, kLockNotHadMessage);
        WithoutFileOverride asAUser;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!reg->saveAll());
        // Not the wait for a live holder.
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        const QString text = reg->saveFailure();
        QVERIFY2(text.contains(QDir::toNativeSeparators(lock) + QLatin1Char(' ') + named),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("process")), qPrintable(text));
    }
    QCOMPARE(fileBytes(m_storePath), before);
    QCOMPARE(QFileInfo(lock).isSymLink(), obstacle == LockObstacle::SymbolicLink);
    QCOMPARE(QFileInfo(lock).isDir(), obstacle == LockObstacle::Folder);
    if (obstacle == LockObstacle::UnreadableFile) {
        const QFileInfo left(lock);
        QVERIFY(left.isFile() && !(left.permissions() & QFileDevice::ReadOwner));
    }
}

namespace {

// What stands at a lock's path instead of a lock file.
enum class Obstruction { Fifo, Socket };

} // namespace

void TestRegistryManager::nothingButAFileIsOpenedAsALock_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Obstruction>("obstruction");
    QTest::addColumn<QString>("named");
    QTest::newRow("named pipe at the save lock")
        << ".saving.lock" << Obstruction::Fifo << "is a named pipe";
    QTest::newRow("named pipe at QSettings' lock")
        << ".lock" << Obstruction::Fifo << "is a named pipe";
    QTest::newRow("socket at the save lock") << ".saving.lock" << Obstruction::Socket
                                             << "is a socket";
}

// A named pipe or a socket where a lock goes: opening it would wait for a
// writer without end, at the start (clearing what a killed save left) or at
// the quit. The window starts, and its quit names what stands there,
// writes nothing and leaves it. A window that hangs fails the test instead
// of holding it.
void TestRegistryManager::nothingButAFileIsOpenedAsALock()
{
    QFETCH(QString, suffix);
    QFETCH(Obstruction, obstruction);
    QFETCH(QString, named);
    {
        auto reg = registry();
        QVERIFY(reg->saveAll());
    }
    const QByteArray before = fileBytes(m_storePath);
    const QString lock = m_storePath + suffix;
    const QByteArray lockName = QFile::encodeName(lock);
    int listening = -1;
    if (obstruction == Obstruction::Fifo) {
        QVERIFY(::mkfifo(lockName.constData(), 0600) == 0);
    } else {
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(lockName.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, lockName.constData(), size_t(lockName.size()));
        QVERIFY(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        QVERIFY(::listen(listening, 1) == 0);
    }
    const auto removeObstruction = qScopeGuard([&] {
        if (listening >= 0)
            ::close(listening);
        QFile::remove(lock);
    });

    SavingProcess window({QStringLiteral("--save-start-and-quit")});
    QVERIFY2(window.ended(60000), "The window hangs on what stands at the lock's path");
    const QMap<QString, QString> report = window.report();
    QCOMPARE(report.value(QStringLiteral("SAVED")), QStringLiteral("0"));
    const QString failure = report.value(QStringLiteral("FAILURE"));
    QVERIFY2(failure.contains(QDir::toNativeSeparators(lock) + QLatin1Char(' ') + named),
             qPrintable(failure));
    QCOMPARE(fileBytes(m_storePath), before);
    QFileInfo left(lock);
    QVERIFY(left.exists() && !left.isFile());
}

namespace {

// What a save killed half-way left beside the store.
enum class LeftLock { UnnamedSaveLock, UnnamedSettingsLock, SaveLockOfEndedProcess };

} // namespace

void TestRegistryManager::abandonedLockGoesAtOnce_data()
{
    QTest::addColumn<LeftLock>("left");
    // Killed between making the lock and writing its pid into it.
    QTest::newRow("save lock without its owner") << LeftLock::UnnamedSaveLock;
    QTest::newRow("QSettings' lock without its owner") << LeftLock::UnnamedSettingsLock;
    QTest::newRow("save lock of a process that ended") << LeftLock::SaveLockOfEndedProcess;
}

// The program was killed while it saved and started again at once: the lock
// its save left holds the next save up no longer than a live holder would
// take, and goes.
void TestRegistryManager::abandonedLockGoesAtOnce()
{
    QFETCH(LeftLock, left);
    {
        auto reg = registry();
        QVERIFY(reg->saveAll());
    }
    const QString lock = left == LeftLock::UnnamedSettingsLock
        ? m_storePath + QStringLiteral(".lock")
        : saveLockOf(m_storePath);
    if (left == LeftLock::SaveLockOfEndedProcess) {
        SavingProcess holder(holdingLock(lock, m_storePath, 600000));
        QVERIFY(holder.waitForLine("held"));
        holder.kill();
    } else {
        QFile unnamed(lock);
        QVERIFY(unnamed.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFileInfo::exists(lock));

    auto reg = registry();
    reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(reg->saveAll());
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(storeText().contains(QStringLiteral("Maximized=true")));
    QCOMPARE(storeEntries(m_storePath), QStringList {QStringLiteral("Vapomon.conf")});
}

namespace {

// The writes of the store while the program runs.
enum class StoreWrite { RecentFile, CustomScale, Connections, ValueAtOnce, PreferenceGroup };

} // namespace

void TestRegistryManager::everyWriteWaitsForTheLock_data()
{
    QTest::addColumn<StoreWrite>("write");
    QTest::addColumn<QString>("written");
    QTest::newRow("recent configuration") << StoreWrite::RecentFile << "/runs/marker.rgadata";
    QTest::newRow("custom scale") << StoreWrite::CustomScale << "MassScale";
    QTest::newRow("saved connections") << StoreWrite::Connections << "10.9.9.9";
    QTest::newRow("value saved at once") << StoreWrite::ValueAtOnce << "CommonGases=";
    QTest::newRow("preference page") << StoreWrite::PreferenceGroup << "/data/marker";
}

// Every write of the store while the program runs takes the save lock as the
// quit's save does: while another window saves it waits, and its value lands
// after that save, never in the middle of it.
void TestRegistryManager::everyWriteWaitsForTheLock()
{
    QFETCH(StoreWrite, write);
    QFETCH(QString, written);
    {
        auto reg = registry();
        QVERIFY(reg->saveAll());
    }
    auto reg = registry();
    SavingProcess holder(holdingLock(saveLockOf(m_storePath), m_storePath, 1500));
    QVERIFY(holder.waitForLine("held"));
    switch (write) {
    case StoreWrite::RecentFile:
        RegistryManager::addRecentCfgFile(written);
        break;
    case StoreWrite::CustomScale: {
        CustomScaleSettings scales(CustomScale::MassScale, nullptr);
        scales.add(1, 100, 1e-10, 1e-6, std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max());
        break;
    }
    case StoreWrite::Connections:
        reg->connections.append(tcpTarget(written, QStringLiteral("u"), QString()));
        reg->saveConnections();
        break;
    case StoreWrite::ValueAtOnce:
        reg->setValue(QStringLiteral("MassLib/CommonGases"),
                      QVariantMap {{QStringLiteral("N2"), 28}});
        reg->saveValue(QStringLiteral("MassLib/CommonGases"));
        break;
    case StoreWrite::PreferenceGroup:
        reg->preferences()->rgaData.fileLocation = written;
        reg->preferences()->saveData();
        break;
    }
    // Where the store's objects would write on their own.
    QCoreApplication::processEvents();
    QCOMPARE(holder.report().value(QStringLiteral("UNCHANGED")), QStringLiteral("1"));
    QVERIFY2(storeText().contains(written), qPrintable(storeText()));
}

void TestRegistryManager::everyKindOfValueSaves_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("truth value") << QVariant(true);
    QTest::newRow("integer") << QVariant(-7);
    QTest::newRow("large integer") << QVariant(qlonglong(1) << 40);
    QTest::newRow("real") << QVariant(1.0 / 3);
    QTest::newRow("real, not a number") << QVariant(std::nan(""));
    QTest::newRow("single precision") << QVariant(0.1f);
    QTest::newRow("empty text") << QVariant(QString());
    QTest::newRow("text with a comma and quotes") << QVariant(QStringLiteral("a, \"b\"; c=d"));
    QTest::newRow("text in the form of a rectangle") << QVariant(QStringLiteral("@Rect(1 2 3 4)"));
    QTest::newRow("text with a null") << QVariant(QString(QChar(0)));
    QTest::newRow("no texts") << QVariant(QStringList());
    QTest::newRow("one text") << QVariant(QStringList {QStringLiteral("a")});
    QTest::newRow("texts") << QVariant(QStringList {QStringLiteral("@a"), QString()});
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("one number") << QVariant(QVariantList {2});
    QTest::newRow("numbers") << QVariant(QVariantList {28, 44.5});
    QTest::newRow("rectangle and number") << QVariant(QVariantList {QRect(1, 2, 3, 4), 5});
    QTest::newRow("map with not a number")
        << QVariant(QVariantMap {{QStringLiteral("N2"), std::nan("")}});
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\xff)", 3));
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 300, 400));
    QTest::newRow("size") << QVariant(QSize(494, 44));
    QTest::newRow("colour") << QVariant(QColor(Qt::red));
    QTest::newRow("font") << QVariant(QFont(QStringLiteral("Sans Serif"), 10));
    QTest::newRow("date and time")
        << QVariant(QDateTime(QDate(2024, 2, 29), QTime(12, 30), Qt::UTC));
    QTest::newRow("invalid") << QVariant();
}

// What the file reads back as differs in type from what was written (numbers
// come back as texts): a save that is whole is never taken for a cut one.
void TestRegistryManager::everyKindOfValueSaves()
{
    QFETCH(QVariant, value);
    {
        auto reg = registry();
        reg->setValue(QStringLiteral("Test/Value"), value);
        QVERIFY(reg->saveAll());
    }
    QVERIFY(storeText().contains(QStringLiteral("[Test]\nValue=")));
}

void TestRegistryManager::connectionsLoad()
{
    {
        QSettings store;
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        const QList<QVariantMap> elements = {
            {{"Type", "TCPIP"},
             {"Device", 2},
             {"Target", "10.0.0.7"},
             {"Port", "818"},
             {"UserName", "u"}},
            {{"Type", "TCPIP"},
             {"Device", 2},
             {"Target", "10.0.0.7"},
             {"Port", "818"},
             {"UserName", "u"}},
            {{"Type", "TCPIP"}, {"Device", 1}, {"Target", "127.0.0.1"}, {"Port", "818"}},
            {{"Type", "Serial"}, {"Device", "abc"}, {"Target", "/dev/ttyS0"}},
            {{"Type", "Serial"}, {"Target", "/dev/ttyS1"}, {"BaudRate", 57600}},
            {{"Type", "Usb"}, {"Target", "x"}, {"Port", "9"}, {"UserName", "v"}, {"BaudRate", 1}},
        };
        for (int i = 0; i < elements.size(); ++i) {
            store.setArrayIndex(i);
            for (auto it = elements[i].cbegin(); it != elements[i].cend(); ++it)
                store.setValue(it.key(), it.value());
        }
        store.endArray();
    }
    auto reg = registry();
    QCOMPARE(reg->connections.size(), 4);
    const ConnectionTarget &hyv = *reg->connections[0];
    QCOMPARE(hyv.type, 0);
    QCOMPARE(hyv.deviceType, 2);
    QCOMPARE(hyv.target, QStringLiteral("10.0.0.7"));
    QCOMPARE(hyv.port, QStringLiteral("818"));
    QCOMPARE(hyv.userName, QStringLiteral("u"));
    QCOMPARE(hyv.status, 1);
    const ConnectionTarget &noBaud = *reg->connections[1];
    QCOMPARE(noBaud.type, 1);
    QCOMPARE(noBaud.deviceType, 1);
    QCOMPARE(noBaud.baudRate, 0);
    QCOMPARE(reg->connections[2]->baudRate, 57600);
    const ConnectionTarget &other = *reg->connections[3];
    QCOMPARE(other.type, 2);
    QVERIFY(other.port.isEmpty() && other.userName.isEmpty());
    QCOMPARE(other.baudRate, 0);

    reg->saveConnections();
    QSettings store;
    QCOMPARE(store.value(QStringLiteral("Connection/Connections/size")).toInt(), 4);
    QCOMPARE(store.value(QStringLiteral("Connection/Connections/4/Type")).toString(), QString());
}

void TestRegistryManager::connectionKeysPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("TCP/IP") << 0 << QStringList {"Device", "Port", "Target", "Type", "UserName"};
    QTest::newRow("serial") << 1 << QStringList {"BaudRate", "Device", "Target", "Type"};
    QTest::newRow("other") << 5 << QStringList {"Device", "Target", "Type"};
}

void TestRegistryManager::connectionKeysPerType()
{
    QFETCH(int, type);
    QFETCH(QStringList, keys);
    auto reg = registry();
    ConnectionTarget *record
        = tcpTarget(QStringLiteral("10.1.1.1"), QStringLiteral("me"), QStringLiteral("pw"));
    record->type = type;
    record->baudRate = 38400;
    reg->connections.append(record);
    reg->saveConnections();
    QSettings store;
    store.beginGroup(QStringLiteral("Connection/Connections/1"));
    QStringList written = store.childKeys();
    written.sort();
    QCOMPARE(written, keys);
    QCOMPARE(store.value(QStringLiteral("Type")).toString(), record->typeText());
}

// A shrunken list leaves no element beyond its size, and the deleted
// record's password leaves the secret store.
void TestRegistryManager::deletedConnectionLeavesNothingBehind()
{
    {
        auto reg = registry();
        reg->connections.append(
            tcpTarget(QStringLiteral("10.0.0.1"), QStringLiteral("a"), QStringLiteral("one")));
        reg->connections.append(
            tcpTarget(QStringLiteral("10.0.0.2"), QStringLiteral("b"), QStringLiteral("two")));
        reg->saveAll();
    }
    QCOMPARE(m_vault.secrets.size(), 2);
    {
        auto reg = registry();
        QCOMPARE(reg->connections.size(), 2);
        QCOMPARE(reg->connections[1]->password, QStringLiteral("two"));
        delete reg->connections.takeFirst();
        reg->saveConnections();
        QCOMPARE(m_vault.secrets.keys(), QStringList {QStringLiteral("1/10.0.0.2/b")});

        delete reg->connections.takeFirst();
        reg->saveConnections();
        QVERIFY(m_vault.secrets.isEmpty());
    }
    QSettings store;
    QVERIFY(store.value(QStringLiteral("Connection/Connections/size"), 0).toInt() == 0);
    const QStringList keys = store.allKeys();
    for (const QString &key : keys)
        QVERIFY2(!key.startsWith(QStringLiteral("Connection/Connections/1")), qPrintable(key));
    QVERIFY(!storeText().contains(QStringLiteral("10.0.0.")));
}

void TestRegistryManager::passwordsLiveInTheSecretStore()
{
    MessageCapture capture;
    {
        auto reg = registry();
        ConnectionTarget *hyv
            = tcpTarget(QStringLiteral("10.0.0.9"), QStringLiteral("op"), QStringLiteral("pa=ss"));
        hyv->deviceType = ConnectionTarget::Hyv;
        reg->connections.append(hyv);
        reg->connections.append(
            tcpTarget(QStringLiteral("10.0.0.9"), QStringLiteral("other"), QString()));
        reg->saveAll();
        QCOMPARE(m_vault.writes, 1);
        // Unchanged passwords are not written again.
        reg->saveConnections();
        QCOMPARE(m_vault.writes, 1);
    }
    QCOMPARE(m_vault.secrets, (QMap<QString, QString> {{"2/10.0.0.9/op", "pa=ss"}}));
    QVERIFY(!storeText().contains(QStringLiteral("pa=ss")));

    auto reg = registry();
    QCOMPARE(reg->connections[0]->password, QStringLiteral("pa=ss"));
    QCOMPARE(reg->connections[1]->password, QString());
    // A changed login is a new secret; the old one goes.
    reg->connections[0]->userName = QStringLiteral("op2");
    reg->connections[0]->password = QStringLiteral("new");
    reg->saveConnections();
    QCOMPARE(m_vault.secrets, (QMap<QString, QString> {{"2/10.0.0.9/op2", "new"}}));
    reg->connections[0]->password.clear();
    reg->saveConnections();
    QVERIFY(m_vault.secrets.isEmpty());
    QVERIFY(warnings().isEmpty());
}

// A password an older version kept in the file is read once, moved to the
// secret store, and gone from the file at the next write.
void TestRegistryManager::filePasswordMovesToTheSecretStore()
{
    MessageCapture capture;
    {
        QSettings store;
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        store.setArrayIndex(0);
        store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
        store.setValue(QStringLiteral("Target"), QStringLiteral("10.2.2.2"));
        store.setValue(QStringLiteral("UserName"), QStringLiteral("admin"));
        // Decoding stops at a zero byte.
        store.setValue(QStringLiteral("Password"), QByteArray("h\xc3\xa9llo\0junk", 10).toBase64());
        store.endArray();
    }
    auto reg = registry();
    QCOMPARE(reg->connections[0]->password, QString::fromUtf8("h\xc3\xa9llo"));
    QCOMPARE(m_vault.secrets.value(QStringLiteral("1/10.2.2.2/admin")),
             QString::fromUtf8("h\xc3\xa9llo"));
    QCOMPARE(m_vault.reads, 0);
    reg->saveAll();
    QCOMPARE(m_vault.writes, 1);
    QVERIFY(!storeText().contains(QStringLiteral("Password")));
    QVERIFY(warnings().isEmpty());
}

void TestRegistryManager::withoutSecretServiceKeptForTheSession()
{
    MessageCapture capture;
    {
        QSettings store;
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        for (int i = 0; i < 2; ++i) {
            store.setArrayIndex(i);
            store.setValue(QStringLiteral("Type"), QStringLiteral("TCPIP"));
            store.setValue(QStringLiteral("Target"), QStringLiteral("10.3.3.%1").arg(i));
            store.setValue(QStringLiteral("Password"), base64("topsecret"));
        }
        store.endArray();
    }
    auto reg = registry(new NoServiceSecretStore);
    QCOMPARE(reg->connections.size(), 2);
    QCOMPARE(reg->connections[1]->password, QStringLiteral("topsecret"));
    reg->connections.append(
        tcpTarget(QStringLiteral("10.4.4.4"), QStringLiteral("x"), QStringLiteral("another")));
    reg->saveAll();
    QCOMPARE(reg->connections[2]->password, QStringLiteral("another"));
    const QStringList written = warnings();
    QCOMPARE(written.size(), 1);
    QVERIFY(written.first().contains(QStringLiteral("session only")));
    QVERIFY(!written.first().contains(QStringLiteral("topsecret")));
    QVERIFY(!written.first().contains(QStringLiteral("another")));
    // The file keeps the passwords it held, no secret store having taken
    // them; the one typed in the session does not go there.
    const QString text = storeText();
    QCOMPARE(text.count(base64("topsecret")), 2);
    QVERIFY(!text.contains(base64("another")));
    QVERIFY(!text.contains(QStringLiteral("another")));
}

namespace {

// What the user does in a session without a secret service, a password of
// an earlier version in the file.
enum class EditWithoutService {
    Nothing,
    AnotherAdded,
    AnotherDeleted,
    PreferenceSaved,
    // Its own login, the password left as shown.
    UserName,
    Address,
    Port,
    // Its password.
    Cleared,
    Retyped,
};

} // namespace

void TestRegistryManager::filePasswordStaysWithoutSecretService_data()
{
    QTest::addColumn<EditWithoutService>("edit");
    // The edited connection as the next start lists it: "address user password".
    QTest::addColumn<QString>("listed");
    const QString kept = QStringLiteral("10.7.7.1 admin filepass");
    QTest::newRow("nothing changed") << EditWithoutService::Nothing << kept;
    QTest::newRow("another connection added") << EditWithoutService::AnotherAdded << kept;
    QTest::newRow("another connection deleted") << EditWithoutService::AnotherDeleted << kept;
    QTest::newRow("a preference page saved") << EditWithoutService::PreferenceSaved << kept;
    QTest::newRow("its user name changed")
        << EditWithoutService::UserName << QStringLiteral("10.7.7.1 admin2 filepass");
    QTest::newRow("its address changed")
        << EditWithoutService::Address << QStringLiteral("10.7.7.9 admin filepass");
    QTest::newRow("its port changed") << EditWithoutService::Port << kept;
    // The user took it away, or typed one that lasts for the session only.
    QTest::newRow("its password cleared")
        << EditWithoutService::Cleared << QStringLiteral("10.7.7.1 admin ");
    QTest::newRow("its password retyped")
        << EditWithoutService::Retyped << QStringLiteral("10.7.7.1 admin ");
}

// No secret service on this desktop: a password the settings file holds (as
// an earlier version or the user wrote it) stays in the file through an edit
// of something else, an edit of its connection's login (the password left as
// shown) and the quit, and the next start has it; it goes when the user
// clears or retypes it. A password typed in the session does not go into the
// file.
void TestRegistryManager::filePasswordStaysWithoutSecretService()
{
    QFETCH(EditWithoutService, edit);
    QFETCH(QString, listed);
    MessageCapture capture;
    {
        QSettings store;
        store.beginWriteArray(QStringLiteral("Connection/Connections"));
        const QList<QVariantMap> elements = {
            {{"Type", "TCPIP"}, {"Device", 1}, {"Target", "10.7.7.1"}, {"Port", "818"},
             {"UserName", "admin"}, {"Password", QByteArray("filepass").toBase64()}},
            {{"Type", "TCPIP"}, {"Device", 1}, {"Target", "10.7.7.2"}, {"Port", "818"},
             {"UserName", "admin"}},
        };
        for (int i = 0; i < elements.size(); ++i) {
            store.setArrayIndex(i);
            for (auto it = elements[i].cbegin(); it != elements[i].cend(); ++it)
                store.setValue(it.key(), it.value());
        }
        store.endArray();
    }
    const QString inFile = QStringLiteral("Password=\"@ByteArray(%1)\"").arg(base64("filepass"));
    QVERIFY(storeText().contains(inFile));
    {
        auto reg = registry(new NoServiceSecretStore);
        QCOMPARE(reg->connections.size(), 2);
        QCOMPARE(reg->connections[0]->password, QStringLiteral("filepass"));
        switch (edit) {
        case EditWithoutService::Nothing:
            break;
        case EditWithoutService::AnotherAdded:
            reg->connections.append(tcpTarget(QStringLiteral("10.7.7.3"), QStringLiteral("x"),
                                              QStringLiteral("typed")));
            reg->saveConnections();
            break;
        case EditWithoutService::AnotherDeleted:
            delete reg->connections.takeLast();
            reg->saveConnections();
            break;
        case EditWithoutService::PreferenceSaved:
            reg->preferences()->rgaData.fileLocation = QStringLiteral("/data/elsewhere");
            reg->preferences()->saveData();
            break;
        case EditWithoutService::UserName:
            reg->connections[0]->userName = QStringLiteral("admin2");
            reg->saveConnections();
            break;
        case EditWithoutService::Address:
            reg->connections[0]->target = QStringLiteral("10.7.7.9");
            reg->saveConnections();
            break;
        case EditWithoutService::Port:
            reg->connections[0]->port = QStringLiteral("8818");
            reg->saveConnections();
            break;
        case EditWithoutService::Cleared:
            reg->connections[0]->password.clear();
            reg->saveConnections();
            // Typed again later in the session: it lasts for the session only.
            reg->connections[0]->password = QStringLiteral("filepass");
            break;
        case EditWithoutService::Retyped:
            reg->connections[0]->password = QStringLiteral("typed");
            reg->saveConnections();
            break;
        }
        QVERIFY(reg->saveAll());
        if (edit == EditWithoutService::AnotherAdded)
            QCOMPARE(reg->connections.last()->password, QStringLiteral("typed"));
    }
    const QString text = storeText();
    const bool kept = !listed.endsWith(QLatin1Char(' '));
    QCOMPARE(text.count(QStringLiteral("Password=")), int(kept));
    QVERIFY2(text.contains(inFile) == kept, qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("typed")));
    QVERIFY(!text.contains(base64("typed")));
    QCOMPARE(MessageCapture::contains(QtWarningMsg, QStringLiteral("session only")), true);

    auto next = registry(new NoServiceSecretStore);
    const QString address = listed.section(QLatin1Char(' '), 0, 0);
    const auto found = std::find_if(next->connections.cbegin(), next->connections.cend(),
                                    [&](const ConnectionTarget *record) {
                                        return record->target == address;
                                    });
    QVERIFY(found != next->connections.cend());
    QCOMPARE(QStringList({(*found)->target, (*found)->userName, (*found)->password}).join(' '),
             listed);
}

namespace {

// What the user changes of the saved connections before the save.
enum class SecretChange { Password, Delete, UserName };
// How the save ends: on a full disk, or the window killed right after its
// first write or removal of a secret.
enum class SaveEnd { FullDisk, KilledAfterWrite, KilledAfterRemoval };

// The secret service of a window that is killed right after its first write
// (or removal) of a secret: it says so and waits for the kill.
class StoppingSecretStore : public FileSecretStore
{
public:
    StoppingSecretStore(const QString &path, SaveEnd end)
        : FileSecretStore(path)
        , m_end(end)
    {
    }
    Result write(const QString &key, const QString &secret) override
    {
        const Result result = FileSecretStore::write(key, secret);
        stopAfter(SaveEnd::KilledAfterWrite);
        return result;
    }
    Result remove(const QString &key) override
    {
        const Result result = FileSecretStore::remove(key);
        stopAfter(SaveEnd::KilledAfterRemoval);
        return result;
    }

private:
    void stopAfter(SaveEnd end)
    {
        if (end != m_end)
            return;
        std::printf("STOPPED\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    }
    SaveEnd m_end;
};

// The connections a start lists, "address user password", and the secret
// service's secrets, "key password", once that start is done.
std::pair<QStringList, QStringList> listedAndKept()
{
    QStringList listed;
    {
        RegistryManager start(std::make_unique<FileSecretStore>(secretsPath()));
        for (const ConnectionTarget *record : std::as_const(start.connections))
            listed << QStringList {record->target, record->userName, record->password}.join(' ');
    }
    QStringList kept;
    const QMap<QString, QString> secrets = FileSecretStore::contents(secretsPath());
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
        kept << it.key() + QLatin1Char(' ') + it.value();
    return {listed, kept};
}

} // namespace

void TestRegistryManager::failedOrCutShortSaveKeepsEveryPassword_data()
{
    QTest::addColumn<SecretChange>("change");
    QTest::addColumn<SaveEnd>("end");
    // What the next start lists; the secret service keeps their passwords
    // and nothing else.
    QTest::addColumn<QStringList>("listed");
    const QStringList before {"10.5.5.1 u1 p1", "10.5.5.2 u2 p2"};
    QTest::newRow("full disk, password edited")
        << SecretChange::Password << SaveEnd::FullDisk << before;
    QTest::newRow("full disk, connection deleted")
        << SecretChange::Delete << SaveEnd::FullDisk << before;
    QTest::newRow("full disk, user name changed")
        << SecretChange::UserName << SaveEnd::FullDisk << before;
    // Written before the file: the list is the old one, its password the new.
    QTest::newRow("killed after the new password")
        << SecretChange::Password << SaveEnd::KilledAfterWrite
        << QStringList {"10.5.5.1 u1 p1-new", "10.5.5.2 u2 p2"};
    QTest::newRow("killed after the deleted one's password went")
        << SecretChange::Delete << SaveEnd::KilledAfterRemoval << QStringList {"10.5.5.1 u1 p1"};
    QTest::newRow("killed after the new user name's password")
        << SecretChange::UserName << SaveEnd::KilledAfterWrite << before;
    QTest::newRow("killed after the old user name's password went")
        << SecretChange::UserName << SaveEnd::KilledAfterRemoval
        << QStringList {"10.5.5.1 u1b p1", "10.5.5.2 u2 p2"};
}

// A save of the connection list that fails (a full disk at the dialog's
// Close and at the quit) or is cut short (the window killed in the middle)
// leaves every connection that the next start lists with its password, and
// leaves in the secret service no secret that no listed connection names.
void TestRegistryManager::failedOrCutShortSaveKeepsEveryPassword()
{
    QFETCH(SecretChange, change);
    QFETCH(SaveEnd, end);
    QFETCH(QStringList, listed);
    if (end == SaveEnd::FullDisk) {
        FileSizeLimit probe(std::numeric_limits<int>::max());
        if (!probe.isActive())
            QSKIP("No file size limit can be set here to stand in for a full disk");
    }
    QFile::remove(secretsPath());
    {
        RegistryManager seeding(std::make_unique<FileSecretStore>(secretsPath()));
        seeding.connections.append(
            tcpTarget(QStringLiteral("10.5.5.1"), QStringLiteral("u1"), QStringLiteral("p1")));
        seeding.connections.append(
            tcpTarget(QStringLiteral("10.5.5.2"), QStringLiteral("u2"), QStringLiteral("p2")));
        seeding.setValue(QStringLiteral("File/LastDataFileOpenLocation"), kFiller);
        QVERIFY(seeding.saveAll());
    }
    const QByteArray before = fileBytes(m_storePath);
    {
        SavingProcess window({QStringLiteral("--save-secrets"), QString::number(int(change)),
                              QString::number(int(end))});
        if (end == SaveEnd::FullDisk) {
            QCOMPARE(window.report().value(QStringLiteral("DONE")), QStringLiteral("saved 0"));
            QCOMPARE(fileBytes(m_storePath), before);
        } else {
            QVERIFY(window.waitForLine("STOPPED"));
            window.kill();
        }
    }
    const auto [atStart, kept] = listedAndKept();
    QCOMPARE(atStart, listed);
    QStringList secrets;
    for (const QString &connection : listed) {
        const QStringList words = connection.split(QLatin1Char(' '));
        secrets << QStringLiteral("1/%1/%2 %3").arg(words.at(0), words.at(1), words.at(2));
    }
    QCOMPARE(kept, secrets);
    QVERIFY(!QFileInfo::exists(m_storePath + QStringLiteral(".stray-secrets")));
    QFile::remove(secretsPath());
}

namespace {

// Where the file of a traced save lies.
enum class TracedStore { Plain, ThroughLink };

// The order of a save's steps on the disk, as the traced process wrote it.
QStringList traceLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

void TestRegistryManager::folderSyncedBeforeSecretsGo_data()
{
    QTest::addColumn<TracedStore>("store");
    QTest::newRow("settings file") << TracedStore::Plain;
    QTest::newRow("settings file reached through a link") << TracedStore::ThroughLink;
}

// A login renamed at the Connections dialog's Close: the old login's
// password leaves the secret service only once the new file has taken the
// store's place and the folder that holds it is synced to the disk, so that
// a power loss cannot bring the old file back without its password. Through
// a link that folder is the one of the file the link leads to.
void TestRegistryManager::folderSyncedBeforeSecretsGo()
{
    QFETCH(TracedStore, store);
    QFile::remove(secretsPath());
    {
        RegistryManager seeding(std::make_unique<FileSecretStore>(secretsPath()));
        seeding.connections.append(
            tcpTarget(QStringLiteral("10.5.5.1"), QStringLiteral("u1"), QStringLiteral("p1")));
        QVERIFY(seeding.saveAll());
    }
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QString file = m_storePath;
    const auto removeLink = qScopeGuard([this] {
        if (QFileInfo(m_storePath).isSymLink())
            QFile::remove(m_storePath);
    });
    if (store == TracedStore::ThroughLink) {
        file = elsewhere.filePath(QStringLiteral("Vapomon.conf"));
        QVERIFY(QFile::rename(m_storePath, file));
        QVERIFY(makeLink(file, m_storePath));
    }
    const QString trace = QDir(QDir::tempPath()).filePath(QStringLiteral("sync-trace"));
    QFile::remove(trace);
    QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
    traced.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SYNC_TRACE_LIBRARY));
    traced.insert(QStringLiteral("VAPOMON_TEST_SYNC_TRACE"), trace);
    {
        SavingProcess window({QStringLiteral("--save-traced-rename")}, traced);
        QCOMPARE(window.report().value(QStringLiteral("DONE")), QStringLiteral("saved"));
    }

    const QStringList lines = traceLines(trace);
    const QString stored = QFileInfo(file).canonicalFilePath();
    const QString folder = QFileInfo(stored).path();
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("rename "))
            && QFileInfo(lines[i].mid(7)).canonicalFilePath() == stored)
            renamed = i;
    }
    QVERIFY2(renamed >= 0, qPrintable(lines.join('\n')));
    const qsizetype synced = lines.indexOf(QStringLiteral("fsync ") + folder, renamed);
    const qsizetype removed = lines.indexOf(QStringLiteral("remove 1/10.5.5.1/u1"));
    QVERIFY2(synced > renamed, qPrintable(lines.join('\n')));
    QVERIFY2(removed > synced, qPrintable(lines.join('\n')));
    QCOMPARE(FileSecretStore::contents(secretsPath()),
             (QMap<QString, QString> {{QStringLiteral("1/10.5.5.1/u1b"), QStringLiteral("p1")}}));
    QCOMPARE(QFileInfo(m_storePath).isSymLink(), store == TracedStore::ThroughLink);
    QFile::remove(secretsPath());
}

// A login renamed while the disk refuses to sync the settings folder (an
// I/O error): the new file has taken the store's place, but a power loss
// could still bring the old one back, so the old login's password stays in
// the secret service, named beside the store. A start whose sync fails too
// leaves it; the next start whose sync succeeds takes it away.
void TestRegistryManager::unsyncedFolderKeepsTheOldSecret()
{
    QFile::remove(secretsPath());
    const auto removeSecrets = qScopeGuard([] { QFile::remove(secretsPath()); });
    {
        RegistryManager seeding(std::make_unique<FileSecretStore>(secretsPath()));
        seeding.connections.append(
            tcpTarget(QStringLiteral("10.5.5.1"), QStringLiteral("u1"), QStringLiteral("p1")));
        QVERIFY(seeding.saveAll());
    }
    const QString oldKey = QStringLiteral("1/10.5.5.1/u1");
    const QString newKey = QStringLiteral("1/10.5.5.1/u1b");
    const QString trace = QDir(QDir::tempPath()).filePath(QStringLiteral("sync-trace"));
    QFile::remove(trace);
    QProcessEnvironment failing = QProcessEnvironment::systemEnvironment();
    failing.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SYNC_TRACE_LIBRARY));
    failing.insert(QStringLiteral("VAPOMON_TEST_SYNC_TRACE"), trace);
    failing.insert(QStringLiteral("VAPOMON_TEST_FOLDER_SYNC_FAILS"), QStringLiteral("1"));
    const QString stray = m_storePath + QStringLiteral(".stray-secrets");
    const auto strayNames = [&stray] {
        QFile file(stray);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    {
        SavingProcess window({QStringLiteral("--save-traced-rename")}, failing);
        QCOMPARE(window.report().value(QStringLiteral("DONE")), QStringLiteral("saved"));
    }
    // The injected failure was met, after the new file took the store's place.
    const QString folder = QFileInfo(QFileInfo(m_storePath).canonicalFilePath()).path();
    QVERIFY2(traceLines(trace).contains(QStringLiteral("fsync failed ") + folder),
             qPrintable(traceLines(trace).join('\n')));
    QVERIFY(fileBytes(m_storePath).contains("u1b"));
    const QMap<QString, QString> both {{oldKey, QStringLiteral("p1")},
                                       {newKey, QStringLiteral("p1")}};
    QCOMPARE(FileSecretStore::contents(secretsPath()), both);
    const QStringList named = strayNames();
    QVERIFY2(named.contains(oldKey), qPrintable(named.join(' ')));

    {
        SavingProcess start({QStringLiteral("--save-start-only")}, failing);
        QCOMPARE(start.report().value(QStringLiteral("DONE")), QStringLiteral("started"));
    }
    QCOMPARE(FileSecretStore::contents(secretsPath()), both);
    QCOMPARE(strayNames(), named);

    {
        RegistryManager next(std::make_unique<FileSecretStore>(secretsPath()));
        QCOMPARE(next.connections.size(), 1);
        QCOMPARE(next.connections.first()->userName, QStringLiteral("u1b"));
    }
    QCOMPARE(FileSecretStore::contents(secretsPath()),
             (QMap<QString, QString> {{newKey, QStringLiteral("p1")}}));
    QCOMPARE(strayNames(), QStringList());
}

void TestRegistryManager::queryOptions()
{
    auto reg = registry();
    QSignalSpy changed(reg.get(), &RegistryManager::ssQueryOptsChanged);
    const QMap<int, int> defaults = reg->ssQueryOpts();
    reg->setSsQueryOpt(1500, -1);
    QCOMPARE(reg->ssQueryOpts(), defaults);
    reg->setSsQueryOpt(1500, 2);
    QCOMPARE(reg->ssQueryOpts().value(1500), 2);
    QCOMPARE(changed.size(), 0);

    reg->setSsQueryOpts(reg->ssQueryOpts());
    QCOMPARE(changed.size(), 0);
    const QMap<int, int> fewer = {{1000, 0}, {1300, 1}};
    reg->setSsQueryOpts(fewer);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(reg->ssQueryOpts(), fewer);
    reg->saveAll();

    auto next = registry();
    QCOMPARE(next->ssQueryOpts(), fewer);
}

void TestRegistryManager::storedQueryOptions_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("one valid entry, no defaults merged")
        << QVariantMap {{"1100", 1}} << QList<int> {1100};
    QTest::newRow("invalid entries dropped")
        << QVariantMap {{"x", 1}, {"1200", "on"}, {"1400", 0}} << QList<int> {1400};
    QTest::newRow("nothing valid gives the defaults")
        << QVariantMap {{"x", 1}} << QList<int> {1000, 1100, 1200, 1300, 1400, 1500};
}

void TestRegistryManager::storedQueryOptions()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QList<int>, ids);
    QSettings().setValue(QStringLiteral("AuxiliarySignal/QueryOpts"), stored);
    QCOMPARE(registry()->ssQueryOpts().keys(), ids);
}

void TestRegistryManager::analogInMaps()
{
    {
        QSettings store;
        store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/Enabled"), true);
        store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/MaptoMax"), 1000.0);
        store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/MeasName"),
                       QStringLiteral("Flow"));
        store.setValue(QStringLiteral("AuxiliarySignal/AnalogIin/enabled"), false);
    }
    auto reg = registry();
    AnalogInMap *current = reg->analogIinMap();
    QVERIFY(current->enabled);
    QCOMPARE(current->maptoMax, 1000.0);
    QCOMPARE(current->inputMax, 24.0);
    QCOMPARE(current->measName, QStringLiteral("Flow"));

    QSignalSpy changed(reg.get(), &RegistryManager::analogInMapChanged);
    AnalogInMap edited(SW::Analog_I);
    edited.copyFrom(*current);
    reg->setAnalogInMap(SW::Analog_I, &edited);
    QCOMPARE(changed.size(), 0);
    edited.unit = QStringLiteral("sccm");
    reg->setAnalogInMap(static_cast<SW::AnalogSig>(2), &edited);
    QCOMPARE(changed.size(), 0);
    reg->setAnalogInMap(SW::Analog_I, &edited);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<SW::AnalogSig>(), SW::Analog_I);
    QCOMPARE(changed[0][1].value<AnalogInMap *>(), current);
    QCOMPARE(current->unit, QStringLiteral("sccm"));
    QCOMPARE(reg->analogVinMap()->unit, QString());
    reg->saveAll();

    QSettings store;
    QCOMPARE(store.value(QStringLiteral("AuxiliarySignal/AnalogIin/Unit")).toString(),
             QStringLiteral("sccm"));
    QCOMPARE(store.value(QStringLiteral("AuxiliarySignal/AnalogVin/InputMax")).toDouble(), 12.0);
}

void TestRegistryManager::recentFilesOrderAndLimit()
{
    QVERIFY(RegistryManager::recentCfgFiles().isEmpty());
    for (const char *name : {"a.json", "b.json", "c.json"})
        RegistryManager::addRecentCfgFile(QLatin1String(name));
    QCOMPARE(RegistryManager::recentCfgFiles(), (QStringList {"c.json", "b.json", "a.json"}));
    RegistryManager::addRecentCfgFile(QStringLiteral("a.json"));
    QCOMPARE(RegistryManager::recentCfgFiles(), (QStringList {"a.json", "c.json", "b.json"}));
    RegistryManager::addRecentCfgFile(QStringLiteral("A.json"));
    QCOMPARE(RegistryManager::recentCfgFiles().size(), 4);

    for (int i = 0; i < 20; ++i)
        RegistryManager::addRecentCfgFile(QStringLiteral("f%1.json").arg(i));
    const QStringList files = RegistryManager::recentCfgFiles();
    QCOMPARE(files.size(), 20);
    QCOMPARE(files.first(), QStringLiteral("f19.json"));
    QCOMPARE(files.last(), QStringLiteral("f0.json"));

    // The registry's own write-back leaves the list alone.
    auto reg = registry();
    QVERIFY(!reg->contains(QStringLiteral("File/RecentCfgFiles/size")));
    reg->saveAll();
    QCOMPARE(RegistryManager::recentCfgFiles(), files);
}

namespace {

int restoreMessages()
{
    int count = 0;
    for (const auto &message : MessageCapture::messages())
        count += message.second.contains(QLatin1String("could not be restored"));
    return count;
}

std::unique_ptr<RegistryManager> childRegistry(SecretVault &vault)
{
    return std::make_unique<RegistryManager>(
        std::unique_ptr<SecretStore>(new MemorySecretStore(&vault)));
}

// Saves with every round until it is killed.
int saveUntilKilled()
{
    SecretVault vault;
    auto reg = childRegistry(vault);
    reg->setValue(QStringLiteral("MainWindow/Geometry"), QRect(1, 2, 300, 400));
    reg->preferences()->rgaData.autoSave.enabled = true;
    // A store of some size, as a used program's is.
    for (int i = 0; i < 200; ++i)
        reg->setValue(QStringLiteral("Test/Key%1").arg(i), QString(40, QLatin1Char('k')));
    for (int round = 0;; ++round) {
        reg->setValue(QStringLiteral("Test/Round"), round);
        reg->saveAll();
        if (round == 0) {
            std::printf("saving\n");
            std::fflush(stdout);
        }
    }
}

// Saves once, as a window that quits.
int saveOnce(int id)
{
    MessageCapture messages;
    SecretVault vault;
    auto reg = childRegistry(vault);
    reg->setValue(QStringLiteral("Test/Process%1").arg(id), id);
    const bool saved = reg->saveAll();
    std::printf("FAILED %d\nRESTORED %d\n", int(!saved), restoreMessages());
    std::fflush(stdout);
    return 0;
}

// Starts as a window does, changes one thing in its session, saves as the
// window's commands do and quits.
int changeAndQuit(Change change)
{
    SecretVault vault;
    auto reg = childRegistry(vault);
    bool saved = true;
    switch (change) {
    case Change::PreferencePage:
        reg->preferences()->layout.showMassTable = true;
        reg->preferences()->saveGeneral();
        break;
    case Change::PreferenceAtQuit:
        reg->preferences()->plot.zoomType = 1;
        break;
    case Change::CachedValue:
        reg->setValue(QStringLiteral("Scan/StopScanOnErrors"), true);
        break;
    case Change::CachedValueSetHereLater:
        reg->setValue(QStringLiteral("MainWindow/Geometry"), kGeometryThere);
        break;
    case Change::Connections:
        reg->connections.append(tcpTarget(QStringLiteral("10.1.1.1"), QStringLiteral("u"),
                                          QString()));
        reg->saveConnections();
        break;
    case Change::QueryOptions:
        reg->setSsQueryOpts({{1000, 0}, {1100, 1}, {1200, 1}, {1300, 0}, {1400, 0}, {1500, 0}});
        break;
    case Change::AnalogMapping: {
        AnalogInMap edited(SW::Analog_V);
        edited.copyFrom(*reg->analogVinMap());
        edited.unit = QStringLiteral("sccm");
        reg->setAnalogInMap(SW::Analog_V, &edited);
        break;
    }
    }
    saved = reg->saveAll();
    std::printf("SAVED %d\n", int(saved));
    std::fflush(stdout);
    return 0;
}

// Changes the saved connections, saves them at the Connections dialog's
// Close and quits as a window does, on a full disk or killed in the save.
int changeSecrets(SecretChange change, SaveEnd end)
{
    MessageCapture messages;
    auto reg = std::make_unique<RegistryManager>(
        std::make_unique<StoppingSecretStore>(secretsPath(), end));
    if (reg->connections.size() != 2)
        return 2;
    switch (change) {
    case SecretChange::Password:
        reg->connections.first()->password = QStringLiteral("p1-new");
        break;
    case SecretChange::Delete:
        delete reg->connections.takeLast();
        break;
    case SecretChange::UserName:
        reg->connections.first()->userName = QStringLiteral("u1b");
        break;
    }
    std::unique_ptr<FileSizeLimit> full;
    if (end == SaveEnd::FullDisk)
        full = std::make_unique<FileSizeLimit>(1024);
    reg->saveConnections();
    QTest::qWait(100);
    const bool savedAtQuit = reg->saveAll();
    QTest::qWait(100);
    reg.reset();
    QCoreApplication::processEvents();
    std::printf("DONE saved %d\n", int(savedAtQuit));
    std::fflush(stdout);
    return 0;
}

// The secret service of a traced save: each password it takes away is
// written into the trace, after the save's renames and syncs before it.
class TracedSecretStore : public FileSecretStore
{
public:
    using FileSecretStore::FileSecretStore;
    Result remove(const QString &key) override
    {
        const Result result = FileSecretStore::remove(key);
        QFile trace(qEnvironmentVariable("VAPOMON_TEST_SYNC_TRACE"));
        if (trace.open(QIODevice::WriteOnly | QIODevice::Append))
            trace.write("remove " + key.toUtf8() + '\n');
        return result;
    }
};

// Renames the one saved login and closes the Connections dialog, traced.
int renameTraced()
{
    auto reg
        = std::make_unique<RegistryManager>(std::make_unique<TracedSecretStore>(secretsPath()));
    if (reg->connections.size() != 1)
        return 2;
    reg->connections.first()->userName = QStringLiteral("u1b");
    reg->saveConnections();
    reg.reset();
    std::printf("DONE saved\n");
    std::fflush(stdout);
    return 0;
}

// Starts as a window does with the secret service of a traced save, and
// ends without a save.
int startWithFileSecrets()
{
    RegistryManager reg(std::make_unique<FileSecretStore>(secretsPath()));
    std::printf("DONE started\n");
    std::fflush(stdout);
    return 0;
}

// Starts and quits as a window does, telling how its save went.
int startAndQuit()
{
    MessageCapture messages;
    SecretVault vault;
    auto reg = childRegistry(vault);
    reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
    const bool saved = reg->saveAll();
    std::printf("SAVED %d\nFAILURE %s\n", int(saved),
                qPrintable(reg->saveFailure().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
    return 0;
}

// Holds the lock as another window's save does, for ms milliseconds, then
// tells whether the store kept its bytes meanwhile.
int holdLock(const QString &lockPath, const QString &store, int ms)
{
    QLockFile lock(lockPath);
    if (!lock.tryLock(60000))
        return 2;
    const QByteArray before = fileBytes(store);
    std::printf("held\n");
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(ms));
    std::printf("UNCHANGED %d\n", int(fileBytes(store) == before));
    std::fflush(stdout);
    return 0;
}

#ifdef Q_OS_LINUX
// A mount namespace of this process's own, as root or through a user namespace.
bool ownMountNamespace()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto write = [](const char *file, const QByteArray &text) {
            QFile out {QString::fromLatin1(file)};
            return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
        };
        if (!write("/proc/self/setgroups", "deny")
            || !write("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
            || !write("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Saves twice into a store that is a file mounted in its place.
int saveMountedStore()
{
    MessageCapture messages;
    SecretVault vault;
    const QString store = QSettings().fileName();
    {
        auto reg = childRegistry(vault);
        if (!reg->saveAll())
            return 2;
    }
    const QString source = QDir(QDir::tempPath()).filePath(QStringLiteral("mounted.conf"));
    QFile::remove(source);
    if (!QFile::copy(store, source))
        return 3;
    if (!ownMountNamespace()
        || mount(QFile::encodeName(source).constData(), QFile::encodeName(store).constData(),
                 nullptr, MS_BIND, nullptr)
            != 0) {
        std::printf("MOUNTED no\n");
        return 0;
    }
    QFile original(source);
    original.open(QIODevice::ReadOnly);
    const QByteArray before = original.readAll();
    QStringList saved;
    QString failure;
    for (int quit = 0; quit < 2; ++quit) {
        auto reg = childRegistry(vault);
        reg->setValue(QStringLiteral("MainWindow/Maximized"), quit == 0);
        saved << QString::number(int(reg->saveAll()));
        failure = reg->saveFailure();
    }
    QFile after(store);
    after.open(QIODevice::ReadOnly);
    std::printf("MOUNTED yes\nSAVED %s\nENTRIES %s\nUNCHANGED %d\nRESTORED %d\nFAILURE %s\n",
                qPrintable(saved.join(QLatin1Char(' '))),
                qPrintable(entries(QFileInfo(store).path()).join(QLatin1Char(' '))),
                int(after.readAll() == before), restoreMessages(),
                qPrintable(failure.replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
    return 0;
}

// The store at the program's end, copied out of the small disk that only
// this process sees.
QString g_storeAtTheEnd;

void copyStoreAtTheEnd()
{
    const QString store = QSettings().fileName();
    QFile::remove(g_storeAtTheEnd);
    QFile::copy(store, g_storeAtTheEnd);
}

// Fills the folder's disk and then gives one page back.
bool leaveOnePage(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    qint64 written = 0;
    do
        written = filler.write(block);
    while (written == block.size());
    return filler.resize(filler.size() - (filler.size() % 4096) - 4096);
}

// Starts on a settings disk full but for one page, saves a change at once,
// lives on, quits and ends as a window does.
int saveOnFullDisk(SavedAtOnce change)
{
    MessageCapture messages;
    const QString store = QSettings().fileName();
    const QString folder = QFileInfo(store).path();
    const QByteArray before = fileBytes(store);
    if (!ownMountNamespace()
        || mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0) {
        std::printf("MOUNTED no\n");
        return 0;
    }
    QFile copy(store);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(before) != before.size() || !copy.flush())
        return 2;
    copy.close();
    if (!leaveOnePage(folder))
        return 3;
    g_storeAtTheEnd = QDir(QDir::tempPath()).filePath(QStringLiteral("store-at-the-end.conf"));
    std::atexit(copyStoreAtTheEnd);

    auto reg = std::make_unique<RegistryManager>(std::make_unique<FileSecretStore>(secretsPath()));
    switch (change) {
    case SavedAtOnce::Connections:
        reg->connections.first()->password = QStringLiteral("p1-new");
        delete reg->connections.takeLast();
        reg->saveConnections();
        break;
    case SavedAtOnce::PreferencePage:
        reg->preferences()->rgaData.fileLocation = QStringLiteral("/data/full");
        reg->preferences()->saveData();
        break;
    case SavedAtOnce::ValueAtOnce:
        reg->setValue(QStringLiteral("MassLib/CommonGases"),
                      QVariantMap {{QStringLiteral("N2"), 28}});
        reg->saveValue(QStringLiteral("MassLib/CommonGases"));
        break;
    case SavedAtOnce::RecentFile:
        RegistryManager::addRecentCfgFile(QStringLiteral("/runs/full.cfg"));
        break;
    case SavedAtOnce::CustomScale: {
        CustomScaleSettings scales(CustomScale::MassScale, nullptr);
        scales.add(1, 50, 1e-10, 1e-5, std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max());
        break;
    }
    }
    // Each failure is told with the system's reason, as Qt's file classes
    // give it (their own text for a full disk, whatever the desktop's language).
    const QString noSpace = qt_error_string(ENOSPC);
    const bool toldAtOnce = MessageCapture::contains(QtWarningMsg, noSpace);
    // The window lives on, then quits.
    QTest::qWait(200);
    reg->setValue(QStringLiteral("MainWindow/Maximized"), true);
    const bool saved = reg->saveAll();
    const bool toldAtQuit = MessageCapture::contains(QtCriticalMsg, noSpace);
    QTest::qWait(200);
    // Objects of the store made and gone, as the program's views make them.
    RegistryManager::recentCfgFiles();
    CustomScaleSettings(CustomScale::TimeScale, nullptr).load();
    reg.reset();
    QCoreApplication::processEvents();
    std::printf("MOUNTED yes\nSAVED %d\nTOLD %d %d\n", int(saved), int(toldAtOnce),
                int(toldAtQuit));
    std::fflush(stdout);
    return 0;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The saving processes the tests start.
    if (argc >= 2 && QByteArray(argv[1]).startsWith("--save-")) {
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
        QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
        if (qstrcmp(argv[1], "--save-until-killed") == 0)
            return saveUntilKilled();
        if (qstrcmp(argv[1], "--save-once") == 0 && argc == 3)
            return saveOnce(QByteArray(argv[2]).toInt());
        if (qstrcmp(argv[1], "--save-change") == 0 && argc == 3)
            return changeAndQuit(Change(QByteArray(argv[2]).toInt()));
        if (qstrcmp(argv[1], "--save-start-and-quit") == 0)
            return startAndQuit();
        if (qstrcmp(argv[1], "--save-traced-rename") == 0)
            return renameTraced();
        if (qstrcmp(argv[1], "--save-start-only") == 0)
            return startWithFileSecrets();
        if (qstrcmp(argv[1], "--save-secrets") == 0 && argc == 4)
            return changeSecrets(SecretChange(QByteArray(argv[2]).toInt()),
                                 SaveEnd(QByteArray(argv[3]).toInt()));
#ifdef Q_OS_LINUX
        if (qstrcmp(argv[1], "--save-mounted-store") == 0)
            return saveMountedStore();
        if (qstrcmp(argv[1], "--save-on-full-disk") == 0 && argc == 3)
            return saveOnFullDisk(SavedAtOnce(QByteArray(argv[2]).toInt()));
#endif
        return 1;
    }
    if (argc == 5 && qstrcmp(argv[1], "--hold-lock") == 0)
        return holdLock(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
                        QByteArray(argv[4]).toInt());
    TestRegistryManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registrymanager.moc"
