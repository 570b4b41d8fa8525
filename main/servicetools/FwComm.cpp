/*
 * Carries out firmware jobs over a serial bootloader link. work() opens the chosen port, builds
 * the FwRga link on it and calls execute(), where the job classes differ; a FwException thrown on
 * the way becomes status and error signals. Afterwards the port is closed and finished() is
 * emitted. Programming and verifying share downloadLoader() and sendChunks(), while a reset needs
 * neither. The port name, the port provider and, for the jobs that carry an image, the setJob()
 * data must be in place before work() runs.
 */
#include "FwComm.h"

#include "FwException.h"
#include "FwRga.h"

#include <QDebug>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QUnhandledException>

#include <algorithm>

namespace {

constexpr int ChunkSize = 1024;
constexpr quint32 SectorSize = 4096;

// Multiplies before dividing, in 64 bits, so large sizes do not overflow: 1024 of 3000 gives 34. A
// total of 0 counts as complete and avoids a division by zero.
int percentOf(qint64 done, qint64 total)
{
    return total > 0 ? int(done * 100 / total) : 100;
}

// QUnhandledException only wraps the exception that was thrown, so that one is rethrown here to
// reach its text. A missing exception, an empty text or a type not derived from std::exception
// gives the general wording.
QString describe(const QUnhandledException &unhandled)
{
    if (std::exception_ptr inner = unhandled.exception()) {
        try {
            std::rethrow_exception(inner);
        } catch (const std::exception &e) {
            if (*e.what())
                return QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
    }
    return QStringLiteral("Unknown exception");
}

} // namespace

// Opens the port with 115200 baud, 8 data bits, no parity, one stop bit and no flow control. The
// caller owns the returned device; nullptr means that it could not be opened.
QIODevice *openBootloaderPort(const QString &portName)
{
    auto port = std::make_unique<QSerialPort>(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        qCritical() << "Cannot open" << portName << port->errorString();
        return nullptr;
    }
    port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    port->setParity(QSerialPort::NoParity);
    port->setDataBits(QSerialPort::Data8);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    qDebug() << "Port" << port.get() << port->portName() << "BaudRate:" << port->baudRate()
             << "Parity:" << port->parity() << "DataBits:" << port->dataBits()
             << "StopBits:" << port->stopBits() << "FlowControl:" << port->flowControl();
    return port.release();
}

FwPortProvider systemSerialPorts()
{
    FwPortProvider provider;
    provider.list = [] {
        QList<FwPortInfo> ports;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            ports.append({info.portName(), info.description(), info.manufacturer(),
                          info.serialNumber(), info.systemLocation()});
        return ports;
    };
    provider.open = [](const QString &portName) -> QIODevice * {
        // The ports are listed anew on each open, so one unplugged since the last listing gives
        // nullptr. The match is by port name, but the opening uses the system location.
        const auto ports = QSerialPortInfo::availablePorts();
        const auto it = std::find_if(ports.begin(), ports.end(), [&](const QSerialPortInfo &info) {
            return info.portName() == portName;
        });
        return it == ports.end() ? nullptr : openBootloaderPort(it->systemLocation());
    };
    return provider;
}

FwComm::FwComm(QObject *parent)
    : QObject(parent)
    , m_bootloaderWaitMs(FwRga::BootloaderWaitMs)
{
}

FwComm::~FwComm()
{
    qDebug() << "Delete" << this;
    // The link was given a raw pointer to the port, so it is destroyed first, whatever the order
    // of the members.
    m_link.reset();
}

// Size and data are used apart: ProgramFirmware erases as many sectors as size needs, while
// sendChunks() goes by the length of data. Size must therefore cover the data, or bytes would be
// written to sectors that were not erased.
void FwComm::setJob(quint32 startAddress, const QByteArray &data, quint32 size,
                    const QByteArray &header)
{
    m_startAddress = startAddress;
    m_data = data;
    m_size = size;
    m_header = header;
}

void FwComm::setProgress(int percent)
{
    qDebug() << "Progress" << percent;
    emit progress(percent);
}

void FwComm::setStatus(const QString &text)
{
    qDebug() << text;
    emit status(text);
}

void FwComm::reportError(const FwException &error)
{
    qDebug() << error.message();
    emit status(error.message());
    // The parameter hides the signal of the same name, so the signal has to be reached through
    // this.
    emit this->error(error.message());
}

void FwComm::openPort()
{
    // Without a list function no port counts as present, and the job ends with the "not found"
    // message.
    const QList<FwPortInfo> ports = m_ports.list ? m_ports.list() : QList<FwPortInfo>();
    const bool listed = std::any_of(ports.begin(), ports.end(), [this](const FwPortInfo &info) {
        return info.portName == m_portName;
    });
    if (!listed)
        throw FwException(QStringLiteral("%1 not found!").arg(m_portName));
    // Drops the old device before the new one is opened. In a single reset() the new open would
    // run first, while the old device could still hold the same port.
    m_port.reset();
    m_port.reset(m_ports.open ? m_ports.open(m_portName) : nullptr);
    if (!m_port)
        throw FwException(QStringLiteral("Error opening %1").arg(m_portName));
}

void FwComm::closePort()
{
    if (m_port)
        m_port->close();
    m_port.reset();
}

void FwComm::work()
{
    try {
        openPort();
        m_link = std::make_unique<FwRga>(m_port.get(), m_portName);
        m_link->setBootloaderWait(m_bootloaderWaitMs);
        execute();
    } catch (const FwException &e) {
        qCritical() << e.message();
        reportError(e);
    } catch (const QUnhandledException &e) {
        qCritical() << describe(e);
    }
    closePort();
    // Emitted after the port is closed, so a receiver may start another job on the same port.
    emit finished();
}

// Puts the loader into RAM and starts it, unless the version that answers is already 100 or more.
// Bootloader mode must have been entered before.
void FlashFirmware::downloadLoader()
{
    const qint8 version = link().version();
    qDebug() << "Bootloader version =" << version;
    if (version >= 100)
        return;
    // Checked before the first byte goes to RAM: only the pinned loader is
    // ever written there and executed.
    if (const QString problem = m_loader.problem(); !problem.isEmpty())
        throw FwException(problem);
    setStatus(QStringLiteral("Downloading bootloader"));
    // A copy, so that the padding leaves the checked loader unchanged. It is filled with 0xFF to a
    // multiple of 16: 1000 bytes leave 8 over and grow to 1008. As 1024 is also such a multiple,
    // the last, shorter chunk is one too.
    QByteArray loader = m_loader.bytes;
    if (loader.size() % 16)
        loader.append(16 - loader.size() % 16, char(0xFF));
    setProgress(0);
    for (qsizetype i = 0; i < loader.size(); i += ChunkSize) {
        const quint32 address = FwLoader::RamAddress + quint32(i);
        setStatus(QStringLiteral("Writing address: ") + FwRga::addressText(address));
        const QByteArrayView chunk
            = QByteArrayView(loader).sliced(i, qMin<qsizetype>(ChunkSize, loader.size() - i));
        link().writeRam(address, chunk);
        setProgress(percentOf(i + chunk.size(), loader.size()));
    }
    link().executeAt(FwLoader::EntryAddress);
}

// Walks the image in steps of 1024 bytes and hands each piece with its address to send. An image
// of 2500 bytes goes out as 1024, 1024 and 452, the last one without padding. The view points into
// m_data, so send must not keep it; an exception from it ends the walk.
void FlashFirmware::sendChunks(const QString &statusText,
                               const std::function<void(quint32, QByteArrayView)> &send)
{
    setProgress(0);
    for (qsizetype i = 0; i < m_data.size(); i += ChunkSize) {
        const quint32 address = m_startAddress + quint32(i);
        setStatus(statusText + FwRga::addressText(address));
        const QByteArrayView chunk
            = QByteArrayView(m_data).sliced(i, qMin<qsizetype>(ChunkSize, m_data.size() - i));
        send(address, chunk);
        setProgress(percentOf(i + chunk.size(), m_data.size()));
    }
}

void ProgramFirmware::execute()
{
    link().enterBootloader();
    downloadLoader();
    bool erasing = false;
    try {
        setProgress(0);
        // Rounds up to whole sectors: 10000 bytes need 2 full sectors and a part, so 3, while 8192
        // need exactly 2. Adding the remainder test avoids the overflow that size + 4095 could
        // cause.
        const quint32 sectors = m_size / SectorSize + (m_size % SectorSize ? 1 : 0);
        for (quint32 k = 0; k < sectors; ++k) {
            const quint32 address = m_startAddress + k * SectorSize;
            setStatus(QStringLiteral("Erasing sector: ") + FwRga::addressText(address));
            // Sectors below the first flash address are not erased, yet they still count towards
            // the progress.
            if (address >= FwRga::FirstFlashAddress) {
                // Set before the command is sent, because an erase may have taken place even if
                // its reply fails.
                erasing = true;
                link().eraseSector(address);
            }
            setProgress(percentOf(k + 1, sectors));
        }
        link().initImage(m_header);
        sendChunks(
            QStringLiteral("Writing address: "),
            [this](quint32 address, QByteArrayView chunk) { link().writeFlash(address, chunk); });
        setStatus(QStringLiteral("Programming complete!"));
    } catch (const FwException &e) {
        // Once a sector may be erased the instrument holds no whole image.
        if (!erasing)
            throw;
        throw FwException(e.message()
                          + QStringLiteral("\n\nThe firmware is incomplete: program it again "
                                           "before rebooting the instrument."));
    }
}

// Sends the same addresses and chunks as ProgramFirmware but has no erase step, so a failure goes
// to work() without the warning about an incomplete image.
void VerifyFirmware::execute()
{
    link().enterBootloader();
    downloadLoader();
    link().initImage(m_header);
    sendChunks(
        QStringLiteral("Verifying address: "),
        [this](quint32 address, QByteArrayView chunk) { link().verifyFlash(address, chunk); });
    setStatus(QStringLiteral("Verify complete!"));
}

// Only the bootloader is needed for a restart, so no loader is downloaded and the setJob() data is
// not used.
void ResetFirmware::execute()
{
    link().enterBootloader();
    link().resetDevice();
    setProgress(100);
    setStatus(QStringLiteral("Reboot complete!"));
}
