#pragma once

#include "common/HyvMode.h"
#include "common/ThreadedServer.h"
#include "hyv/HyvDevice.h"
#include "scan/DeviceProxy.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

enum class Series { V00, Z20, Z20Cis, Hyv };

inline QString seriesName(Series series)
{
    switch (series) {
    case Series::V00:
        return QStringLiteral("V00");
    case Series::Z20:
        return QStringLiteral("Z20");
    case Series::Z20Cis:
        return QStringLiteral("Z20 closed ion source");
    case Series::Hyv:
        return QStringLiteral("HYV");
    }
    return {};
}

// The facade with the analyzer's built-in RGA brought up at once.
class QuickProxy : public DeviceProxy
{
public:
    QuickProxy() { m_embeddedRgaStartDelay = 10; }
    HyvDevice *hyv() const { return hyvDriver(); }
    // Shortens the wait for a reply, for the link and its drivers.
    void setCommTimeout(int milliseconds)
    {
        m_commTimer->setInterval(milliseconds);
        if (m_rga)
            m_rga->setCommTimer(m_commTimer);
        if (HyvDevice *analyzer = hyvDriver())
            analyzer->setCommTimer(m_commTimer);
    }
    // The instrument falls silent, as on a link that lost its peer without
    // closing: what it answers meanwhile never reaches a driver, and is
    // dropped when it speaks again.
    void setSilent(bool silent)
    {
        if (!m_socket)
            return;
        if (!silent)
            m_socket->readAll();
        m_socket->blockSignals(silent);
    }
};

// A simulator of the series in this process on a free loopback port and the
// facade logged in to it, idle, its RGA identified (behind the started
// analyzer for the HYV series).
struct SimulatedInstrument
{
    explicit SimulatedInstrument(Series kind)
        : series(kind)
        , server([kind]() -> sim::SimulatorServer * {
            if (kind == Series::V00)
                return new sim::Msq100Simulator(0);
            sim::EcholabVariant variant;
            variant.cis = kind == Series::Z20Cis;
            variant.hyv = kind == Series::Hyv;
            auto *simulator = new sim::RgaSimulator(0, variant);
            // The analyzer's start sequence, not the lines, is shortened.
            simulator->profile().timeScale = 0.05;
            return simulator;
        })
    {
        setHyvMode(kind == Series::Hyv);
        ready = kind == Series::Hyv ? connectAnalyzer() : connectRga();
    }
    ~SimulatedInstrument()
    {
        proxy.disconnectDevice();
        setHyvMode(false);
    }

    bool connectRga()
    {
        QSignalSpy connected(&proxy, &DeviceProxy::rgaConnected);
        const char *name
            = series == Series::V00 ? sim::echolite::rgaLoginName : sim::echolab::rgaLoginName;
        proxy.connectTcp(QString::fromLatin1(name),
                         QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                         QStringLiteral("127.0.0.1"), server.port(), SW::CommDevice_RGA);
        return QTest::qWaitFor([&connected] { return !connected.isEmpty(); }, 10000) && settled();
    }

    bool connectAnalyzer()
    {
        QSignalSpy status(&proxy, &DeviceManager::hyvFullStatusReady);
        QSignalSpy rgaConnected(&proxy, &DeviceProxy::rgaConnected);
        proxy.connectTcp(QString::fromLatin1(sim::echolab::hyvLoginName),
                         QString::fromLatin1(sim::echolab::hyvLoginPassword()),
                         QStringLiteral("127.0.0.1"), server.port(), SW::CommDevice_HYV);
        if (!QTest::qWaitFor([&status] { return !status.isEmpty(); }, 20000))
            return false;
        // Started, the analyzer brings its RGA up behind the same link.
        proxy.hyvAutoStart();
        return QTest::qWaitFor([this] { return proxy.hyvSystemMode() == 6; }, 20000)
            && QTest::qWaitFor([&rgaConnected] { return !rgaConnected.isEmpty(); }, 20000)
            && settled();
    }

    // Idle and without an instrument error, which would pause a script
    // before its first line: the closed-ion-source simulator starts with
    // the event of its missing multiplier, cleared once read.
    bool settled()
    {
        return QTest::qWaitFor(
            [this] {
                if (!proxy.rgaParams() || proxy.pendingRgaCommandCount() != 0
                    || proxy.electronEnergy() <= 0)
                    return false;
                if (!proxy.rgaReportsError())
                    return true;
                proxy.reqRgaStatus();
                return false;
            },
            20000);
    }

    Series series;
    ThreadedServer server;
    QuickProxy proxy;
    bool ready = false;
};
