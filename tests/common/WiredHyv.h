#pragma once

#include "common/ThreadedServer.h"
#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"
#include "simulator/SimulatorProfile.h"

#include <QByteArrayList>
#include <QSignalSpy>
#include <QTest>

// The set lines among sent lines (those without a query mark).
inline QByteArrayList setLines(const QByteArrayList &lines)
{
    QByteArrayList found;
    for (const QByteArray &line : lines)
        if (!line.contains('?'))
            found << line;
    return found;
}

// The set lines sent once at least count have gone out and a query asked
// behind them has too, so that no other set is still on its way.
inline QByteArrayList settledSets(DeviceProxy &proxy, QByteArrayList &lines, qsizetype count)
{
    // A wait that runs out shows in the caller's comparison of the lines.
    if (!QTest::qWaitFor([&] { return setLines(lines).size() >= count; }, 10000))
        return setLines(lines);
    const qsizetype before = lines.size();
    proxy.reqHyvBakeParams();
    if (!QTest::qWaitFor([&] { return lines.mid(before).contains("ZPTB? 1"); }, 10000))
        return setLines(lines) << "(no read-back)";
    return setLines(lines);
}

// The simulator's HYV analyzer in this process on a free loopback port, the
// facade logged in to it with its full status read done; every line the
// facade sends is recorded. id, when given, makes the analyzer another
// model family; timeScale shortens its sequences.
struct WiredHyv
{
    explicit WiredHyv(const QByteArray &id = QByteArray(), double timeScale = 1.0,
                      bool connectNow = true)
        : server([id, timeScale] {
            sim::EcholabVariant variant;
            variant.hyv = true;
            auto *simulator = new sim::RgaSimulator(0, variant);
            if (!id.isEmpty())
                simulator->profile().initialTexts.insert(QStringLiteral("ZQID"), id);
            simulator->profile().timeScale = timeScale;
            return simulator;
        })
    {
        QObject::connect(&proxy, &DeviceManager::sent, &proxy,
                         [this](const QByteArray &line) { lines << line.trimmed(); });
        if (connectNow)
            ready = connectAnalyzer();
    }
    // Logs in and waits for the status read that follows.
    bool connectAnalyzer()
    {
        QSignalSpy status(&proxy, &DeviceManager::hyvFullStatusReady);
        proxy.connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                         QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                         QStringLiteral("127.0.0.1"), server.port(), SW::CommDevice_HYV);
        return status.wait(30000) || status.size() > 0;
    }
    ~WiredHyv() { proxy.disconnectDevice(); }

    // The set lines sent since the recording was cleared.
    QByteArrayList sets() const { return setLines(lines); }
    QByteArrayList settledSets(qsizetype count) { return ::settledSets(proxy, lines, count); }

    ThreadedServer server;
    DeviceProxy proxy;
    QByteArrayList lines;
    bool ready = false;
};
