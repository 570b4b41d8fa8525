#pragma once

#include "FwLoader.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FwException;
class FwRga;
class QIODevice;

// A port as the port list describes it.
struct FwPortInfo
{
    QString portName;
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString systemLocation;
};

// Where the firmware path finds its ports: the list the user picks from, and
// the opener a job calls on its worker thread. The opener returns an open
// device set up for the bootloader (the caller owns it), or null.
struct FwPortProvider
{
    std::function<QList<FwPortInfo>()> list;
    std::function<QIODevice *(const QString &portName)> open;
};

// The platform's serial ports; opened ones run at 115200 8N1 without flow control.
FwPortProvider systemSerialPorts();
// Opens the serial port of that name (a listed name or a device path) for the bootloader.
QIODevice *openBootloaderPort(const QString &portName);

// One firmware job. The dialog sets it up, moves it to its worker thread and
// starts work() from the thread's start; the job opens the port, runs its
// body and always closes the port and signals finished().
class FwComm : public QObject
{
    Q_OBJECT

public:
    explicit FwComm(QObject *parent = nullptr);
    ~FwComm() override;

    void setPortName(const QString &portName) { m_portName = portName; }
    void setPortProvider(FwPortProvider provider) { m_ports = std::move(provider); }
    void setJob(quint32 startAddress, const QByteArray &data, quint32 size,
                const QByteArray &header);
    // Shortens the bootloader's switch-over time for benchmarks.
    void setBootloaderWait(int ms) { m_bootloaderWaitMs = ms; }

Q_SIGNALS:
    void finished();
    void error(QString text);
    void progress(int percent);
    void status(QString text);

public Q_SLOTS:
    void work();

protected:
    virtual void execute() { }

    void setProgress(int percent);
    void setStatus(const QString &text);
    void reportError(const FwException &error);
    FwRga &link() { return *m_link; }

    QByteArray m_data;
    QByteArray m_header;
    quint32 m_startAddress = 0x1000;
    quint32 m_size = 0;

private:
    void openPort();
    void closePort();

    FwPortProvider m_ports;
    QString m_portName;
    std::unique_ptr<QIODevice> m_port;
    std::unique_ptr<FwRga> m_link;
    int m_bootloaderWaitMs;
};

// Program and verify: both may first have to load the RAM loader.
class FlashFirmware : public FwComm
{
public:
    using FwComm::FwComm;
    void setLoader(FwLoader loader) { m_loader = std::move(loader); }

protected:
    void downloadLoader();
    // Sends the image in chunks of 1024 bytes from 0x1000 with the given write.
    void sendChunks(const QString &statusText,
                    const std::function<void(quint32, QByteArrayView)> &send);

private:
    FwLoader m_loader = FwLoader::builtIn();
};

class ProgramFirmware : public FlashFirmware
{
public:
    using FlashFirmware::FlashFirmware;

protected:
    void execute() override;
};

class VerifyFirmware : public FlashFirmware
{
public:
    using FlashFirmware::FlashFirmware;

protected:
    void execute() override;
};

class ResetFirmware : public FwComm
{
public:
    using FwComm::FwComm;

protected:
    void execute() override;
};
