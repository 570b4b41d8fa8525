/*
 * Holds the working parts of a saved instrument connection: reset, copy, comparison, the
 * conversions between codes and texts, the log line, and the reading of old data files. JSON
 * carries only the instrument's identity in both directions, while the stream operator reads only
 * the target, user name and device name. The member text functions rely on the free ones and
 * connectionTypeFromText relies on the member, so each table of texts exists once.
 */
#include "ConnectionTarget.h"

#include <QDataStream>
#include <QJsonObject>

ConnectionTarget::ConnectionTarget(int deviceType)
    : deviceType(deviceType)
{
}

ConnectionTarget::ConnectionTarget(int deviceType, const QString &portName, int baudRate)
    : type(Serial)
    , target(portName)
    , baudRate(baudRate)
    , deviceType(deviceType)
{
}

ConnectionTarget::~ConnectionTarget() = default;

void ConnectionTarget::clear()
{
    type = TcpIp;
    target.clear();
    port.clear();
    userName.clear();
    password.clear();
    deviceName.clear();
    model.clear();
    // Differs from a new record, which starts as Rga: with -1 deviceTypeText gives an empty text.
    deviceType = -1;
    serialNumber = 0;
    status = Disconnected;
}

void ConnectionTarget::copyFrom(const ConnectionTarget *other)
{
    if (!other || other == this)
        return;
    *this = *other;
}

bool ConnectionTarget::operator==(const ConnectionTarget &other) const
{
    // The baud rate counts for TCP/IP records too, so two of them that differ only in it are
    // unequal.
    return type == other.type && target == other.target && port == other.port
        && baudRate == other.baudRate && userName == other.userName && password == other.password
        && deviceType == other.deviceType && deviceName == other.deviceName
        && serialNumber == other.serialNumber && model == other.model;
}

void ConnectionTarget::toJson(QJsonObject &object) const
{
    object.insert(QStringLiteral("deviceName"), deviceName);
    object.insert(QStringLiteral("deviceModel"), model);
    object.insert(QStringLiteral("deviceSN"), serialNumber);
}

void ConnectionTarget::fromJson(const QJsonObject &object)
{
    // An absent key does not keep the old value: the texts become empty and the serial number 0.
    deviceName = object.value(QStringLiteral("deviceName")).toString();
    model = object.value(QStringLiteral("deviceModel")).toString();
    serialNumber = object.value(QStringLiteral("deviceSN")).toInt(0);
}

QString connectionTypeText(int code)
{
    switch (code) {
    case ConnectionTarget::TcpIp:
        return QStringLiteral("TCPIP");
    case ConnectionTarget::Serial:
        return QStringLiteral("Serial");
    default:
        return QString();
    }
}

QString deviceTypeText(int code)
{
    switch (code) {
    case ConnectionTarget::Qrn:
        return QStringLiteral("QRN");
    case ConnectionTarget::Rga:
        return QStringLiteral("RGA");
    case ConnectionTarget::Hyv:
        return QStringLiteral("HYV");
    default:
        return QString();
    }
}

int connectionTypeFromText(const QString &text)
{
    return ConnectionTarget::typeFromText(text);
}

QString ConnectionTarget::deviceTypeText() const
{
    // The leading :: is needed, as the member of the same name hides the free function here.
    return ::deviceTypeText(deviceType);
}

QString ConnectionTarget::typeText() const
{
    return connectionTypeText(type);
}

int ConnectionTarget::typeFromText(const QString &text)
{
    if (text == QLatin1String("TCPIP"))
        return TcpIp;
    if (text == QLatin1String("Serial"))
        return Serial;
    // 2 is neither TcpIp nor Serial, so typeText gives an empty text for it.
    return 2;
}

QString ConnectionTarget::toString() const
{
    // The user name and password are left out of this line, as it goes to the logs.
    QString text = QStringLiteral("Connection target = ") + target;
    if (!deviceName.isEmpty())
        text += QStringLiteral(", Device name = ") + deviceName;
    if (!model.isEmpty())
        text += QStringLiteral(", Model = ") + model;
    text += QStringLiteral(", S/N = ") + QString::number(serialNumber);
    if (type == Serial)
        text += QStringLiteral(", Baud rate = ") + QString::number(baudRate);
    return text;
}

QString ConnectionTarget::defaultPort()
{
    return QString::number(818);
}

QDataStream &operator>>(QDataStream &stream, ConnectionTarget &record)
{
    // The order is the file's layout; fields not read here keep their values.
    stream >> record.target >> record.userName >> record.deviceName;
    return stream;
}
