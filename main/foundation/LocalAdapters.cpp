#include "LocalAdapters.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QtEndian>

QList<QPair<QString, QString>> defaultGatewaysFromRouteTable(const QByteArray &routeTable)
{
    QList<QPair<QString, QString>> gateways;
    const QList<QByteArray> lines = routeTable.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line is the header
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // Destination 00000000 marks a default route. The empty text after the last newline splits
        // into a single field and drops out here as well.
        if (fields.size() < 3 || fields.at(1) != "00000000")
            continue;
        bool ok = false;
        // The text 0101A8C0 gives 0x0101A8C0 here; the byte swap below makes it 0xC0A80101, which
        // prints as 192.168.1.1.
        const quint32 raw = fields.at(2).toUInt(&ok, 16);
        if (!ok)
            continue;
        // The table holds the address in the kernel's (little-endian) byte order.
        const quint32 address = qFromBigEndian(qToLittleEndian(raw));
        gateways.append({QString::fromLatin1(fields.at(0)), QHostAddress(address).toString()});
    }
    return gateways;
}

QStringList adapterAddressTexts(const QList<LocalAdapter> &adapters, const QString &separator)
{
    QStringList list;
    for (const LocalAdapter &adapter : adapters) {
        if (adapter.address == QLatin1String("0.0.0.0"))
            continue;
        list << adapter.address + separator + adapter.netmask + separator + adapter.gateway;
    }
    return list;
}

QList<LocalAdapter> localAdapters()
{
    QList<QPair<QString, QString>> gateways;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (routes.open(QIODevice::ReadOnly))
        gateways = defaultGatewaysFromRouteTable(routes.readAll());

    QList<LocalAdapter> adapters;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            LocalAdapter adapter;
            adapter.name = networkInterface.name();
            adapter.address = entry.ip().toString();
            adapter.netmask = entry.netmask().toString();
            adapter.gateway = QStringLiteral("0.0.0.0");
            // With several default routes on one interface the first in the table wins; their
            // metrics are not compared.
            for (const auto &gateway : gateways) {
                if (gateway.first == adapter.name) {
                    adapter.gateway = gateway.second;
                    break;
                }
            }
            adapters.append(adapter);
            // Reached only after an IPv4 entry was taken, so an adapter whose IPv6 address comes
            // first is still listed.
            break; // only the first address of each adapter
        }
    }
    return adapters;
}
