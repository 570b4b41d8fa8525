/*
 * Compares connection records and converts their type number to and from its text.
 */
#include "ConnectionTarget.h"

ConnectionTarget::~ConnectionTarget() = default;

bool ConnectionTarget::operator==(const ConnectionTarget &other) const
{
    // state is left out, so two records that differ only in it count as equal.
    return type == other.type && target == other.target && tcpPort == other.tcpPort
        && baudRate == other.baudRate && userName == other.userName && password == other.password
        && deviceClass == other.deviceClass && deviceName == other.deviceName
        && serialNumber == other.serialNumber && model == other.model;
}

QString ConnectionTarget::typeText() const
{
    switch (type) {
    case TcpIp:
        return QStringLiteral("TCPIP");
    case Serial:
        return QStringLiteral("Serial");
    default:
        return QString();
    }
}

int ConnectionTarget::typeFromText(const QString &text)
{
    if (text == QLatin1String("TCPIP"))
        return TcpIp;
    if (text == QLatin1String("Serial"))
        return Serial;
    // Matching is case-sensitive: "tcpip" gives 2, which typeText() turns into an empty text.
    return 2;
}
