#pragma once

#include <QMetaType>
#include <QString>

class QDataStream;
class QJsonObject;

// Where a saved connection stands; also the status of a connection-table
// cell and of a TCP probe answer.
enum ConnectionStatus {
    Connected = 0,
    Disconnected = 1,
    Error = 2,
    Unlisted = 3,
    New = 4,
    Available = 5,
    Unavailable = 6,
    Searching = 7,
    Connecting = 8
};
Q_DECLARE_METATYPE(ConnectionStatus)

// One saved instrument connection, as the connection list and the settings
// store keep it.
class ConnectionTarget
{
public:
    enum Type { TcpIp = 0, Serial = 1 };
    enum DeviceClass { Qrn = 0, Rga = 1, Hyv = 2 };

    ConnectionTarget() = default;
    explicit ConnectionTarget(int deviceType);
    ConnectionTarget(int deviceType, const QString &portName, int baudRate);
    ConnectionTarget(const ConnectionTarget &other) = default;
    ConnectionTarget &operator=(const ConnectionTarget &other) = default;
    ~ConnectionTarget();

    // Keeps baudRate; deviceType becomes -1 (no device).
    void clear();
    // Every field, status included; a null pointer or this record changes nothing.
    void copyFrom(const ConnectionTarget *other);

    // Everything but the status.
    bool operator==(const ConnectionTarget &other) const;
    bool operator!=(const ConnectionTarget &other) const { return !(*this == other); }

    // The instrument's identity as the data-file header carries it.
    void toJson(QJsonObject &object) const;
    void fromJson(const QJsonObject &object);

    // "QRN", "RGA", "HYV", or empty.
    QString deviceTypeText() const;
    // "TCPIP", "Serial", or empty for any other type.
    QString typeText() const;
    // The type of a type text, compared exactly; any other text gives 2.
    static int typeFromText(const QString &text);
    // One line for the logs.
    QString toString() const;
    static QString defaultPort();

    int type = TcpIp; // other values are possible and kept
    QString target; // IP address or serial port name
    QString port; // the TCP probes' port; connecting always uses 818
    int baudRate = 0; // 0: not set
    QString userName;
    QString password;
    int deviceType = Rga;
    QString deviceName;
    qint32 serialNumber = 0; // 0: not reported
    QString model;
    int status = Disconnected;
};

// "TCPIP" and "Serial" for the connection types, "QRN", "RGA" and "HYV"
// for the device classes; empty for any other code.
QString connectionTypeText(int code);
QString deviceTypeText(int code);
// Same as ConnectionTarget::typeFromText.
int connectionTypeFromText(const QString &text);

// The connection as data files of versions 6 to 9 carry it: target, user
// name and device name only.
QDataStream &operator>>(QDataStream &stream, ConnectionTarget &record);
