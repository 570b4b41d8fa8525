#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the platform tells of one local network adapter.
struct LocalAdapter
{
    QString name;
    QString address; // first IPv4 address, dotted
    QString netmask;
    QString gateway; // "0.0.0.0" when the adapter has no default route
};

// The machine's IPv4 adapters, in the platform's order. The gateway comes from
// the kernel's routing table, since Qt's interface list carries none.
QList<LocalAdapter> localAdapters();

// One text per adapter: address, separator, mask, separator, gateway.
// Adapters without an address (0.0.0.0) are left out.
QStringList adapterAddressTexts(const QList<LocalAdapter> &adapters, const QString &separator);

// Default gateways by interface name, read from a routing table in the form of
// /proc/net/route (hexadecimal little-endian addresses).
QList<QPair<QString, QString>> defaultGatewaysFromRouteTable(const QByteArray &routeTable);
