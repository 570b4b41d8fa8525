#pragma once

#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// Logs the facade in to a simulator's RGA on a loopback port and waits for
// its full status; false when it does not come.
inline bool logInToSimulatedRga(DeviceProxy &proxy, const char *loginName, quint16 port)
{
    QSignalSpy status(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(loginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                     QStringLiteral("127.0.0.1"), port, SW::CommDevice_RGA);
    return QTest::qWaitFor([&] { return !status.isEmpty(); }, 30000);
}

// Waits until the facade has had nothing queued or awaited for a moment:
// read-backs follow their sets.
inline bool rgaIdle(DeviceProxy &proxy)
{
    QElapsedTimer quiet;
    quiet.start();
    return QTest::qWaitFor(
        [&] {
            if (proxy.pendingRgaCommandCount() != 0)
                quiet.restart();
            return quiet.elapsed() > 300;
        },
        20000);
}
