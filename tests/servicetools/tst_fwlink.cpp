/*
 * Checks the firmware update code below the dialog, with an in-memory device in place of a serial
 * port. Some tests call FwRga directly and compare single packets; others run a complete job and
 * inspect both the requests the script logged and the signals the job sent. The jobs run
 * synchronously in work() on the test's thread, so the results are ready when it returns. The last
 * tests cover the input side: the RAM loader with its SHA-256 pin, and the image file with its
 * checksum, size limit and padding.
 */
#include "common/BootloaderPeer.h"
#include "common/MessageCapture.h"
#include "servicetools/FwComm.h"
#include "servicetools/FwException.h"
#include "servicetools/FwImage.h"
#include "servicetools/FwLoader.h"
#include "servicetools/FwRga.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString PortName = QStringLiteral("ttyUSB0");

// A provider that lists one port and opens it onto the script.
FwPortProvider scriptedPorts(BootloaderScript *script)
{
    // The script is held by pointer, so it must outlive each job that uses this provider. Each
    // open makes a new device on the same script, which lets a test compare the script's opened
    // and closed counts.
    FwPortProvider ports;
    ports.list = [] { return QList<FwPortInfo> {{PortName, {}, {}, {}, {}}}; };
    ports.open = [script](const QString &) -> QIODevice * { return new BootloaderDevice(script); };
    return ports;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A header and a body whose bytes all differ from their neighbours.
QByteArray imageFile(int bodySize)
{
    // The text has 17 characters and is cut to the 16 of a header. Body values stop at 250, so a
    // body byte is never 0xFF and can't be mistaken for padding.
    QByteArray file = QByteArray("HEADER-0123456789").left(16);
    for (int i = 0; i < bodySize; ++i)
        file.append(char(i % 251));
    return file;
}

// A loader of the right size with a pin of its own, as a build would carry one.
FwLoader dummyLoader()
{
    FwLoader loader;
    for (int i = 0; i < FwLoader::Size; ++i)
        loader.bytes.append(char((i * 7) % 256));
    // The pin is the lower-case hex digest of these very bytes, so a test that changes a byte must
    // also renew the pin if it wants the hash to match.
    loader.pinnedSha256
        = QCryptographicHash::hash(loader.bytes, QCryptographicHash::Sha256).toHex();
    return loader;
}

// Records the job's signals in the order they came.
struct JobRecord
{
    // The lambdas capture this and have no context object to cut them off, so the record has to
    // stay at its address for as long as the job can emit.
    explicit JobRecord(FwComm *job)
    {
        QObject::connect(job, &FwComm::status, [this](const QString &s) { statuses << s; });
        QObject::connect(job, &FwComm::progress, [this](int p) { progress << p; });
        QObject::connect(job, &FwComm::error, [this](const QString &e) {
            errors << e;
            order << QStringLiteral("error");
        });
        QObject::connect(job, &FwComm::finished, [this] { order << QStringLiteral("finished"); });
    }
    QStringList statuses;
    QList<int> progress;
    QStringList errors;
    // Holds just error and finished, to show which came first; statuses and progress keep their
    // own order in their own lists.
    QStringList order;
};

} // namespace

class TestFwLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packets_data();
    void packets();
    void bootloaderAreaRefused_data();
    void bootloaderAreaRefused();
    void programAndVerify();
    void reset();
    void failures_data();
    void failures();
    void portFailures();
    void loaderDownload();
    void loaderRefused_data();
    void loaderRefused();
    void builtInLoaderIsPinned();
    void imageChecks_data();
    void imageChecks();
    void imageBeyondAddressRange();
    void imagePadding();

private:
    // Runs a job on this thread against the script.
    template<class Job>
    std::unique_ptr<Job> runJob(BootloaderScript &script, const QByteArray &file,
                                std::unique_ptr<JobRecord> &record, const QString &port = PortName,
                                std::optional<FwLoader> loader = std::nullopt);

    // Shared by the runJob() calls, which overwrite the same job.enb in it. No test puts a
    // checksum file beside that one.
    QTemporaryDir m_dir;
};

// Sets up a job of the given type, runs it to its end and returns it. An image goes through a real
// file and loadFwImage(), so the job gets its data padded and split from the header as in normal
// use. The callers drop the returned job at once, so it is gone before a later call replaces the
// record it was connected to.
template<class Job>
std::unique_ptr<Job> TestFwLink::runJob(BootloaderScript &script, const QByteArray &file,
                                        std::unique_ptr<JobRecord> &record, const QString &port,
                                        std::optional<FwLoader> loader)
{
    auto job = std::make_unique<Job>();
    job->setPortName(port);
    job->setPortProvider(scriptedPorts(&script));
    job->setBootloaderWait(0);
    // An empty file means a job without an image, as for a reset: setJob() is then not called.
    if (!file.isEmpty()) {
        QFile image(m_dir.filePath(QStringLiteral("job.enb")));
        image.open(QIODevice::WriteOnly);
        image.write(file);
        image.close();
        const FwImageLoad load = loadFwImage(image.fileName());
        if (!load.error.isEmpty())
            qWarning() << load.error;
        job->setJob(load.image.start, load.image.body(), load.image.size(), load.image.header);
    }
    // The branch is compiled just for jobs derived from FlashFirmware, so other job types need no
    // setLoader(). Without a loader argument the job keeps the one it has.
    if constexpr (std::is_base_of_v<FlashFirmware, Job>) {
        if (loader)
            job->setLoader(*loader);
    }
    // Connected before work(), since the signals are sent during that call and would be missed
    // afterwards.
    record = std::make_unique<JobRecord>(job.get());
    job->work();
    return job;
}

// Each request goes out in its packet form and one reply is read for it.
void TestFwLink::packets_data()
{
    // The first two bytes give the length of the whole packet, themselves included, and the next
    // two the command, all big-endian. A write of three bytes is thus 2 + 2 + 4 (address) + 2
    // (data length) + 3 = 13, or 0x000D. Erase and execute carry an address alone, and version and
    // reset carry nothing, which makes them 8 and 4 bytes long.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("version") << 0 << hex("00040002");
    QTest::newRow("erase 0x1000") << 1 << hex("0008000500001000");
    QTest::newRow("init with header")
        << 2 << hex("001A00080000000000100102030405060708090A0B0C0D0E0F10");
    QTest::newRow("write flash") << 3 << hex("000D00090000140000030A0B0C");
    QTest::newRow("verify flash") << 4 << hex("000D000A0000140000030A0B0C");
    QTest::newRow("write RAM") << 5 << hex("000B0004200000000001EE");
    QTest::newRow("execute") << 6 << hex("0008000620000058");
    QTest::newRow("reset") << 7 << hex("00040007");
}

// Uses FwRga without a job around it, so the text that switches to the bootloader is absent and
// received must equal the one packet exactly.
void TestFwLink::packets()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, expected);
    BootloaderScript script;
    script.version = 0x55;
    BootloaderDevice device(&script);
    FwRga link(&device, PortName);
    switch (operation) {
    case 0:
        QCOMPARE(link.version(), qint8(0x55));
        break;
    case 1:
        link.eraseSector(0x1000);
        break;
    case 2:
        link.initImage(hex("0102030405060708090A0B0C0D0E0F10"));
        break;
    case 3:
        link.writeFlash(0x1400, hex("0A0B0C"));
        break;
    case 4:
        link.verifyFlash(0x1400, hex("0A0B0C"));
        break;
    case 5:
        link.writeRam(0x20000000, hex("EE"));
        break;
    case 6:
        link.executeAt(0x20000058);
        break;
    case 7:
        link.resetDevice();
        break;
    }
    QCOMPARE(script.received.toHex(' '), expected.toHex(' '));
}

// The first 4 KiB hold the bootloader: no write or erase below 0x1000 leaves the program.
void TestFwLink::bootloaderAreaRefused_data()
{
    // The addresses include 0xfff, the last one that is refused; the failures rows show 0x1000
    // being sent. The RAM write is held to the same lower bound as the flash commands.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::newRow("erase 0") << 0 << QStringLiteral("Erase failed at 0x00000000");
    QTest::newRow("write flash 0xff0") << 1 << QStringLiteral("Write failed at 0x00000ff0");
    QTest::newRow("verify 0x800") << 2 << QStringLiteral("Verify failed at 0x00000800");
    QTest::newRow("write RAM 0xfff") << 3 << QStringLiteral("Write failed at 0x00000fff");
}

// The error text has the same form as for a request the bootloader turned down, so the message
// alone doesn't prove that nothing was sent; the empty received at the end does.
void TestFwLink::bootloaderAreaRefused()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    BootloaderScript script;
    BootloaderDevice device(&script);
    FwRga link(&device, PortName);
    try {
        switch (operation) {
        case 0:
            link.eraseSector(0);
            break;
        case 1:
            link.writeFlash(0xff0, "x");
            break;
        case 2:
            link.verifyFlash(0x800, "x");
            break;
        case 3:
            link.writeRam(0xfff, "x");
            break;
        }
        // Reached when the call did not throw; QFAIL returns from the test here.
        QFAIL("not refused");
    } catch (const FwException &e) {
        QCOMPARE(e.message(), text);
    }
    QVERIFY(script.received.isEmpty());
}

// Follows one image through programming and then verifying, with the second job checked against
// the packets of the first.
void TestFwLink::programAndVerify()
{
    BootloaderScript script;
    std::unique_ptr<JobRecord> record;
    // One byte more than a 4 KiB sector. Padded to a multiple of 16 it becomes 4112 bytes, at
    // 0x1000 to 0x200F, which takes two erases and five writes: four of 1024 bytes and one of 16.
    const QByteArray file = imageFile(4097);
    runJob<ProgramFirmware>(script, file, record);

    QVERIFY(record->errors.isEmpty());
    QCOMPARE(record->order, QStringList {QStringLiteral("finished")});
    // The switch to the bootloader is logged as a request too, so the version query comes second,
    // at index 1.
    QCOMPARE(script.requests.first().packet, QByteArray("SYSTEM:BOOTLOADER\r"));
    QCOMPARE(script.requests.at(1).command, quint16(FwRga::Version));
    QList<quint32> erased;
    for (const auto &request : script.requestsOf(FwRga::EraseSector))
        erased << request.address;
    QCOMPARE(erased, (QList<quint32> {0x1000, 0x2000}));
    QCOMPARE(script.requestsOf(FwRga::InitImage).size(), 1);
    // Skips 10 bytes to reach the header: length 2, command 2, address 4 and data length 2.
    QCOMPARE(script.requestsOf(FwRga::InitImage).first().packet.mid(10), file.left(16));

    const QList<quint32> chunkAddresses {0x1000, 0x1400, 0x1800, 0x1C00, 0x2000};
    const auto writes = script.requestsOf(FwRga::WriteFlash);
    QByteArray written;
    QList<quint32> addresses;
    for (const auto &request : writes) {
        addresses << request.address;
        written += request.data;
    }
    QCOMPARE(addresses, chunkAddresses);
    QCOMPARE(writes.last().data.size(), 16);
    // The last body byte, then padding.
    QCOMPARE(written, file.mid(16) + QByteArray(15, char(0xFF)));
    QVERIFY(script.requestsOf(FwRga::WriteRam).isEmpty());

    // Each erase comes before the first write; erasing a sector after writing to it would wipe the
    // new data.
    QCOMPARE(record->statuses,
             (QStringList {"Erasing sector: 0x00001000", "Erasing sector: 0x00002000",
                           "Writing address: 0x00001000", "Writing address: 0x00001400",
                           "Writing address: 0x00001800", "Writing address: 0x00001c00",
                           "Writing address: 0x00002000", "Programming complete!"}));
    // Two passes, each from 0 to 100 and rounded down. Erasing counts sectors: 0, 1 and 2 of 2.
    // Writing counts bytes out of 4112: 1024 gives 24, 2048 gives 49, 3072 gives 74, 4096 gives
    // 99, and the last 16 bytes complete it.
    QCOMPARE(record->progress, (QList<int> {0, 50, 100, 0, 24, 49, 74, 99, 100}));
    QCOMPARE(script.opened, 1);
    QCOMPARE(script.closed, 1);

    // A script of its own, so that the checks for no erase and no write see the requests of the
    // verify job alone.
    BootloaderScript verifyScript;
    runJob<VerifyFirmware>(verifyScript, file, record);
    QVERIFY(record->errors.isEmpty());
    QVERIFY(verifyScript.requestsOf(FwRga::EraseSector).isEmpty());
    QVERIFY(verifyScript.requestsOf(FwRga::WriteFlash).isEmpty());
    QCOMPARE(verifyScript.requestsOf(FwRga::InitImage).size(), 1);
    const auto verifies = verifyScript.requestsOf(FwRga::VerifyFlash);
    QCOMPARE(verifies.size(), writes.size());
    // Past the length and the command, which differs, a verify packet must carry the same address,
    // data length and data as the write packet.
    for (int i = 0; i < writes.size(); ++i)
        QCOMPARE(verifies.at(i).packet.mid(4), writes.at(i).packet.mid(4));
    QCOMPARE(record->statuses.last(), QStringLiteral("Verify complete!"));
    QCOMPARE(record->progress.last(), 100);
}

// A reset needs no image and asks for no version: the reset command directly follows the switch to
// the bootloader.
void TestFwLink::reset()
{
    BootloaderScript script;
    std::unique_ptr<JobRecord> record;
    runJob<ResetFirmware>(script, {}, record);
    QCOMPARE(script.received, QByteArray("SYSTEM:BOOTLOADER\r") + hex("00040007"));
    QCOMPARE(record->progress, QList<int> {100});
    QCOMPARE(record->statuses, QStringList {QStringLiteral("Reboot complete!")});
    QCOMPARE(script.closed, 1);
}

// Every failure ends the job at once: the error, then finished, the port closed.
void TestFwLink::failures_data()
{
    QTest::addColumn<int>("job"); // 0 program, 1 verify, 2 reset
    QTest::addColumn<QString>("port");
    // The command whose reply is replaced; -1 marks the rows where the job must stop before it
    // opens the port.
    QTest::addColumn<int>("refusedCommand");
    // Zero stands for any address, as the commands with no address of their own need.
    QTest::addColumn<quint32>("refusedAddress");
    // Sent in place of the normal reply; empty means that the bootloader stays silent.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    // Whether the error must tell the user to program again. That is so from the first erase
    // request on, even if that one is refused, and not when a job fails before it or never erases.
    QTest::addColumn<bool>("incomplete");

    const QByteArray nak = BootloaderScript::packet(0);
    // The body of 12288 bytes covers the sectors 0x1000, 0x2000 and 0x3000, so this refuses the
    // last of three erases.
    QTest::newRow("erase refused at 0x3000")
        << 0 << PortName << 5 << 0x3000u << nak << "Erase failed at 0x00003000" << true;
    QTest::newRow("first erase refused")
        << 0 << PortName << 5 << 0x1000u << nak << "Erase failed at 0x00001000" << true;
    QTest::newRow("write refused")
        << 0 << PortName << 9 << 0x1400u << nak << "Write failed at 0x00001400" << true;
    QTest::newRow("init refused in verify")
        << 1 << PortName << 8 << 0u << nak << "Init failed" << false;
    QTest::newRow("verify mismatch")
        << 1 << PortName << 10 << 0x2000u << nak << "Verify failed at 0x00002000" << false;
    QTest::newRow("reset refused") << 2 << PortName << 7 << 0u << nak << "Reset failed" << false;
    // The length field says 3, less than the 4 bytes that length and code take by themselves.
    QTest::newRow("short reply") << 2 << PortName << 7 << 0u << hex("0003AA") << "Reset failed"
                                 << false;
    QTest::newRow("silence") << 0 << PortName << 2 << 0u << QByteArray() << "Read timeout" << false;
    QTest::newRow("silence after erase")
        << 0 << PortName << 8 << 0u << QByteArray() << "Read timeout" << true;
    // A version reply has to be exactly 5 bytes, the 4 of length and code plus one for the
    // version. This row is one short and the next is one too long, though its first data byte is
    // 0x64, or 100.
    QTest::newRow("version of 4 bytes")
        << 1 << PortName << 2 << 0u << hex("00040001") << "Invalid version packet" << false;
    QTest::newRow("version of 6 bytes")
        << 0 << PortName << 2 << 0u << hex("000600016400") << "Invalid version packet" << false;
    QTest::newRow("unlisted port")
        << 0 << "ttyUSB7" << -1 << 0u << QByteArray() << "ttyUSB7 not found!" << false;
    // Port names are compared with regard to case: TTYUSB0 does not find ttyUSB0.
    QTest::newRow("unlisted in another case")
        << 2 << "TTYUSB0" << -1 << 0u << QByteArray() << "TTYUSB0 not found!" << false;
}

// Runs the job of the row with one reply replaced, then checks what holds for each failure: one
// error, finished after it, and no port left open.
void TestFwLink::failures()
{
    QFETCH(int, job);
    QFETCH(QString, port);
    QFETCH(int, refusedCommand);
    QFETCH(quint32, refusedAddress);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(bool, incomplete);

    BootloaderScript script;
    // Returning nullopt leaves the request to the script's usual answer, so the job gets as far as
    // the chosen one. An empty array is different: it is an answer of no bytes and ends in a
    // timeout.
    script.answer = [&](const BootloaderScript::Request &request) -> std::optional<QByteArray> {
        if (request.command == refusedCommand
            && (refusedAddress == 0 || request.address == refusedAddress))
            return reply;
        return std::nullopt;
    };
    std::unique_ptr<JobRecord> record;
    const QByteArray file = imageFile(3 * 4096);
    if (job == 0)
        runJob<ProgramFirmware>(script, file, record, port);
    else if (job == 1)
        runJob<VerifyFirmware>(script, file, record, port);
    else
        runJob<ResetFirmware>(script, {}, record, port);

    QCOMPARE(record->errors.size(), 1);
    // Compares just the start, since the advice to program again may follow the text of the row.
    QVERIFY2(record->errors.first().startsWith(text), qPrintable(record->errors.first()));
    QCOMPARE(record->errors.first().contains(QStringLiteral("program it again before rebooting")),
             incomplete);
    QCOMPARE(record->statuses.last(), record->errors.first());
    QCOMPARE(record->order, (QStringList {QStringLiteral("error"), QStringLiteral("finished")}));
    // Holds for the unlisted ports as well, where both counts are 0.
    QCOMPARE(script.closed, script.opened);
    if (refusedCommand < 0) {
        QCOMPARE(script.opened, 0);
        QVERIFY(script.received.isEmpty());
    } else {
        // Nothing follows the refused request.
        QCOMPARE(script.requests.last().command, quint16(refusedCommand));
    }
}

// A port that takes bytes but never gets them out.
class StuckDevice : public BootloaderDevice
{
public:
    using BootloaderDevice::BootloaderDevice;
    // Reports an unsent byte at all times, so the output never looks flushed. The wait below fails
    // at once instead of using up its timeout, which keeps the test quick.
    qint64 bytesToWrite() const override { return 1; }
    bool waitForBytesWritten(int) override { return false; }
};

// Sets up its jobs by hand, because runJob() installs a provider whose open succeeds with a normal
// device.
void TestFwLink::portFailures()
{
    BootloaderScript script;
    FwPortProvider ports = scriptedPorts(&script);
    // A null device is how a provider reports that the port could not be opened.
    ports.open = [](const QString &) -> QIODevice * { return nullptr; };
    ResetFirmware unopened;
    unopened.setPortName(PortName);
    unopened.setPortProvider(ports);
    QSignalSpy errors(&unopened, &FwComm::error);
    QSignalSpy finished(&unopened, &FwComm::finished);
    unopened.work();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("Error opening ttyUSB0"));
    // The job announces its end even when it never had a port, so whoever waits for finished is
    // not left hanging.
    QCOMPARE(finished.size(), 1);

    ports.open = [&script](const QString &) -> QIODevice * { return new StuckDevice(&script); };
    ResetFirmware stuck;
    stuck.setPortName(PortName);
    stuck.setPortProvider(ports);
    QSignalSpy stuckErrors(&stuck, &FwComm::error);
    // Has to exist before work() to catch the critical message logged during the write.
    MessageCapture capture;
    stuck.work();
    QCOMPARE(stuckErrors.size(), 1);
    QCOMPARE(stuckErrors.first().first().toString(), QStringLiteral("Write timeout"));
    QVERIFY(MessageCapture::contains(QtCriticalMsg, QStringLiteral("Failed to write to")));
    QCOMPARE(script.closed, script.opened);
}

// Shows when the RAM loader is sent, and that it arrives whole and is started before the image is
// handled.
void TestFwLink::loaderDownload()
{
    // Version 100 and up run the image without a loader.
    BootloaderScript modern;
    std::unique_ptr<JobRecord> record;
    // A loader is supplied here too, so its absence from the requests is due to the version and
    // not to a lack of one.
    runJob<ProgramFirmware>(modern, imageFile(64), record, PortName, dummyLoader());
    QVERIFY(modern.requestsOf(FwRga::WriteRam).isEmpty());
    QVERIFY(modern.requestsOf(FwRga::ExecuteAt).isEmpty());

    // 0x80 reads as -128: an old bootloader.
    BootloaderScript old;
    // The version byte is signed. Read as unsigned, 0x80 would be 128, pass for a recent version
    // and skip the loader.
    old.version = qint8(0x80);
    const FwLoader loader = dummyLoader();
    // A verify job, to show that the loader is needed for checking an image as much as for
    // programming one.
    runJob<VerifyFirmware>(old, imageFile(64), record, PortName, loader);
    QVERIFY(record->errors.isEmpty());
    const auto ram = old.requestsOf(FwRga::WriteRam);
    QCOMPARE(ram.size(), 7);
    QByteArray sent;
    for (int i = 0; i < ram.size(); ++i) {
        // The blocks follow each other without gaps in steps of 1024, from 0x20000000 to the
        // seventh at 0x20001800.
        QCOMPARE(ram.at(i).address, 0x20000000u + quint32(i) * 1024);
        sent += ram.at(i).data;
    }
    QCOMPARE(sent, loader.bytes);
    const auto execute = old.requestsOf(FwRga::ExecuteAt);
    QCOMPARE(execute.size(), 1);
    QCOMPARE(execute.first().address, 0x20000058u);
    // The loader runs before the image is touched.
    int executeAt = -1, initAt = -1;
    for (int i = 0; i < old.requests.size(); ++i) {
        if (old.requests.at(i).command == FwRga::ExecuteAt)
            executeAt = i;
        if (old.requests.at(i).command == FwRga::InitImage && initAt < 0)
            initAt = i;
    }
    // If no InitImage was sent, initAt is still -1 and the second condition fails, so a missing
    // request can't pass as correct order.
    QVERIFY(executeAt >= 0 && executeAt < initAt);
    QCOMPARE(record->statuses.first(), QStringLiteral("Downloading bootloader"));
    QCOMPARE(record->statuses.at(1), QStringLiteral("Writing address: 0x20000000"));
}

// A loader that is missing or does not match its pin ends the job before any
// byte goes to RAM and before anything is erased.
void TestFwLink::loaderRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("placeholder build") << 0 << "built without the instrument's RAM loader";
    QTest::newRow("changed byte") << 1 << "does not match its pinned SHA-256";
    QTest::newRow("wrong size") << 2 << "does not match its pinned SHA-256";
    QTest::newRow("no pin") << 3 << "does not match its pinned SHA-256";
}

// Starts from a loader that would be accepted and spoils one thing for each row, so each refusal
// has a single cause.
void TestFwLink::loaderRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    FwLoader loader = dummyLoader();
    if (kind == 0) {
        loader = FwLoader::builtIn();
        // Set by hand so that the row also works in a build that was given a real loader.
        loader.placeholder = true;
    } else if (kind == 1) {
        // Flips one bit and leaves the pin alone, so the hash no longer matches.
        loader.bytes[100] = char(loader.bytes.at(100) ^ 1);
    } else if (kind == 2) {
        // The pin is renewed after the cut, so the hash matches and the size is the one thing
        // wrong. The hash check can't stand in for the size check.
        loader.bytes.chop(16);
        loader.pinnedSha256
            = QCryptographicHash::hash(loader.bytes, QCryptographicHash::Sha256).toHex();
    } else {
        // An empty pin must lead to refusal, not to skipping the comparison.
        loader.pinnedSha256.clear();
    }
    BootloaderScript script;
    // The highest version that still needs the loader, one below the limit of 100.
    script.version = 99;
    std::unique_ptr<JobRecord> record;
    runJob<ProgramFirmware>(script, imageFile(64), record, PortName, loader);
    QCOMPARE(record->errors.size(), 1);
    QVERIFY2(record->errors.first().contains(text), qPrintable(record->errors.first()));
    // Nothing has been erased at this point, so the old firmware is intact and the user must not
    // be told to program again.
    QVERIFY(!record->errors.first().contains(QStringLiteral("program it again")));
    // The version query being the last request proves that neither a RAM write nor an erase
    // followed.
    QCOMPARE(script.requests.last().command, quint16(FwRga::Version));
    QCOMPARE(script.closed, 1);
}

// Passes in both kinds of build: size and pin must agree with the bytes even for the placeholder,
// which problem() then has to reject on its mark.
void TestFwLink::builtInLoaderIsPinned()
{
    const FwLoader loader = FwLoader::builtIn();
    QCOMPARE(loader.bytes.size(), FwLoader::Size);
    QCOMPARE(QCryptographicHash::hash(loader.bytes, QCryptographicHash::Sha256).toHex(),
             loader.pinnedSha256);
    if (loader.placeholder) {
        // A build given no loader file: the marked placeholder, never sent.
        QVERIFY(loader.bytes.startsWith("Vapomon RAM loader placeholder"));
        QVERIFY(!loader.problem().isEmpty());
    } else {
        QVERIFY2(loader.problem().isEmpty(), qPrintable(loader.problem()));
    }
}

void TestFwLink::imageChecks_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QByteArray>("checksum"); // the .sha256 beside it; empty: none
    QTest::addColumn<QString>("error");

    const QByteArray good = imageFile(100);
    const QByteArray goodSha = QCryptographicHash::hash(good, QCryptographicHash::Sha256).toHex();
    QTest::newRow("missing") << QByteArray() << QByteArray() << "Cannot open the firmware image";
    // 16 bytes are all header and leave no body; the next row adds one byte and is the shortest
    // file accepted.
    QTest::newRow("header only") << QByteArray(16, 'h') << QByteArray() << "is too short";
    QTest::newRow("one body byte") << QByteArray(16, 'h') + 'b' << QByteArray() << QString();
    // A body of nothing but 0xFF looks the same as padding, so it is refused although its length
    // is fine.
    QTest::newRow("blank body") << QByteArray(16, 'h') + QByteArray(4096, char(0xFF))
                                << QByteArray() << "holds no firmware";
    // The checksum file may carry a file name after the digest, as sha256sum writes it, or the
    // digest alone as in the next row, where the case of the letters doesn't matter.
    QTest::newRow("checksum matches") << good << goodSha + "  image.enb\n" << QString();
    QTest::newRow("checksum in capitals") << good << goodSha.toUpper() << QString();
    QTest::newRow("checksum differs")
        << good << QByteArray(64, '0') << "does not match its checksum file";
    // A checksum file that exists but holds no digest is an error, whereas a file that isn't there
    // just means no check.
    QTest::newRow("checksum empty") << good << QByteArray("\n") << "does not match its checksum";
}

void TestFwLink::imageChecks()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, checksum);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.enb"));
    // The inner scope closes the file, which writes out its buffer before loadFwImage() opens it
    // by path. The checksum file below is handled the same way.
    if (!file.isEmpty()) {
        QFile image(path);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(file);
    }
    if (!checksum.isEmpty()) {
        QFile sum(path + QStringLiteral(".sha256"));
        QVERIFY(sum.open(QIODevice::WriteOnly));
        sum.write(checksum);
    }
    MessageCapture capture;
    const FwImageLoad load = loadFwImage(path);
    if (error.isEmpty()) {
        QVERIFY2(load.error.isEmpty(), qPrintable(load.error));
        const QByteArray sha = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex();
        QCOMPARE(load.image.fileSha256, sha);
        // The hash of an accepted image must also reach the log, at info level.
        QVERIFY(MessageCapture::contains(QtInfoMsg, QString::fromLatin1(sha)));
    } else {
        QVERIFY2(load.error.contains(error), qPrintable(load.error));
        // Each error has to name the file it is about.
        QVERIFY2(load.error.contains(QStringLiteral("image.enb")), qPrintable(load.error));
    }
}

void TestFwLink::imageBeyondAddressRange()
{
    // A sparse file: refused from its size, never read.
    QTemporaryDir dir;
    QFile image(dir.filePath(QStringLiteral("huge.enb")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    // Without its 16 header bytes the body is 2^32 - 0x1000 long. Placed at 0x1000 it would end at
    // exactly 2^32, one more than a 32-bit end address can hold, so this is the smallest whole
    // block of 16 too many.
    if (!image.resize((qint64(1) << 32) - 0x1000 + 16))
        QSKIP("no sparse file here");
    image.close();
    const FwImageLoad load = loadFwImage(image.fileName());
    QVERIFY2(load.error.contains(QStringLiteral("beyond the 32-bit")), qPrintable(load.error));
    image.remove();
}

// Checks the loaded image itself, with no job involved.
void TestFwLink::imagePadding()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("image.enb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = imageFile(4097);
    file.write(bytes);
    file.close();
    const FwImageLoad load = loadFwImage(file.fileName());
    QVERIFY(load.error.isEmpty());
    QCOMPARE(load.image.start, 0x1000u);
    // The end is exclusive: 0x1000 plus the 4112 (0x1010) padded bytes. The header counts neither
    // here nor in size().
    QCOMPARE(load.image.end, 0x2010u);
    QCOMPARE(load.image.size(), 4112u);
    QCOMPARE(load.image.header, bytes.left(16));
    QCOMPARE(load.image.body(), bytes.mid(16) + QByteArray(15, char(0xFF)));

    // A body beyond 256 KiB grows the image.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening with WriteOnly has emptied the file, so just the new image is in it. Its body of
    // 0x40001 bytes is padded up to 0x40010.
    file.write(imageFile(0x40000 + 1));
    file.close();
    const FwImageLoad large = loadFwImage(file.fileName());
    QCOMPARE(large.image.size(), quint32(0x40010));
    QCOMPARE(large.image.data.size(), 0x40010);
}

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestFwLink)
#include "tst_fwlink.moc"
