#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace SICP {

// One device as a discovery reply describes it.
struct SicpParameters
{
    quint16 version = 1;
    quint16 deviceType = 0;
    qint32 serialNumber = 0;
    QString deviceName;
    QString macAddress;
    QString ipAddress;
    QString subnetMask;
    QString gateway;
    QString reservedAddress;
    QString firmwareVersion;
    quint16 status = 0;
    int resetLogin = 0;
};

// Device type codes of a discovery reply.
enum DeviceTypeCode : quint16 {
    Hyv = 1,
    HyvLt = 2,
    Qrn = 4,
    Msq120 = 8,
    Msq220 = 16,
    Msq320 = 32,
    Csq120 = 64,
    Csq220 = 128,
    Csq320 = 256
};

} // namespace SICP

Q_DECLARE_METATYPE(SICP::SicpParameters)

// The codes of series Z20 RGAs, which are reached directly.
const QList<int> &sicpZ20DeviceTypes();

// Finds the maker's Ethernet devices by UDP broadcast and configures their
// addresses. Idle for now: nothing is sent and nothing arrives.
class SicpComm : public QObject
{
    Q_OBJECT

public:
    explicit SicpComm(QObject *parent = nullptr);
    ~SicpComm() override;

    void search(quint16 port);
    void configure(const SICP::SicpParameters &record, bool useDhcp);
    quint16 localPort() const { return m_localPort; }

public Q_SLOTS:
    void processDatagram();

Q_SIGNALS:
    void rgaClassFound(SICP::SicpParameters parameters);

private:
    quint16 m_localPort = 0;
};
