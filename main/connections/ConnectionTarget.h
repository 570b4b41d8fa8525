#pragma once

#include <QString>

// One saved instrument connection, as the connection list and the settings
// store keep it.
class ConnectionTarget
{
public:
    enum Type { TcpIp = 0, Serial = 1 };
    enum DeviceClass { Rga = 1, Hyv = 2 };

    ConnectionTarget() = default;
    ~ConnectionTarget();

    bool operator==(const ConnectionTarget &other) const;
    bool operator!=(const ConnectionTarget &other) const { return !(*this == other); }

    // "TCPIP", "Serial", or empty for any other type.
    QString typeText() const;
    // The type of a type text, compared exactly; any other text gives 2.
    static int typeFromText(const QString &text);

    int type = TcpIp; // other values are possible and kept
    QString target; // IP address or serial port name
    QString tcpPort;
    int baudRate = 0; // 0: not set
    QString userName;
    QString password;
    int deviceClass = Rga;
    QString deviceName;
    int serialNumber = 0;
    QString model;
    int state = 1;
};
