#pragma once

#include "hyv/HyvDevice.h"
#include "instrument/RgaParams.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaZ20.h"
#include "scan/DeviceProxy.h"

#include "common/ScriptedPeer.h"
#include "common/Z20Script.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

inline const QByteArray z20Id = "KVBMSQ320VER2.10SN00042";
inline const QByteArray v00Id = "KVBMSQ100VER0.00SN99999";
inline const QByteArray loginName = "vumpt";
inline const QByteArray loginPassword = "s3cret";

// The facade with a hand on what the link decides: the device kind and
// drivers that need no wire.
class OpenProxy : public DeviceProxy
{
public:
    void setDeviceKind(int kind) { m_deviceKind = kind; }
    HyvDevice *installHyv(int family)
    {
        delete m_hyv;
        auto *hyv = new HyvDevice(&m_currentPort, family, this);
        hyv->setLinkState(LoggedIn);
        m_hyv = hyv;
        return hyv;
    }
    RgaZ20 *installZ20(const QByteArray &id)
    {
        delete m_rga;
        auto *rga = new RgaZ20(QString::fromLatin1(id.mid(3, 6)), &m_currentPort, m_rgaMode, this);
        rga->setLinkState(LoggedIn);
        rga->params()->setValue("ID", id);
        rga->params()->setValue("STATus:GLOBal", "0");
        m_rga = rga;
        return rga;
    }
    RgaV00 *installV00(const QByteArray &id)
    {
        delete m_rga;
        auto *rga = new RgaV00(QString::fromLatin1(id.mid(3, 6)), &m_currentPort, m_rgaMode, this);
        rga->setLinkState(LoggedIn);
        rga->params()->setValue("id", id);
        m_rga = rga;
        return rga;
    }
    RgaDevice *rga() const { return m_rga; }
    // Shortens the wait for a reply, for the link and its RGA driver.
    void setCommTimeout(int milliseconds)
    {
        m_commTimer->setInterval(milliseconds);
        if (m_rga)
            m_rga->setCommTimer(m_commTimer);
    }
    // The driver goes, as at a disconnect, while the run goes on.
    void dropRga()
    {
        delete m_rga;
        m_rga = nullptr;
    }
};

// A series Z20 or V00 RGA on a loopback link behind the facade: the login,
// the identification and scripted answers; records every line written after
// the login with the time it arrived.
struct ScriptedRga
{
    explicit ScriptedRga(const QByteArray &identity, QMap<QByteArray, QByteArray> values = {})
        : id(identity)
        , v00(identity.mid(6, 3).endsWith("00"))
    {
        clock.start();
        if (v00) {
            v00Values
                = {{"er", "0"},    {"hv", "0"},   {"ee", "70"},   {"ie", "1"},   {"mf", "100"},
                   {"mi", "1"},    {"mo", "1"},   {"mv", "1400"}, {"nf", "4"},   {"sa", "10"},
                   {"vf", "90"},   {"fl", "1.0"}, {"ce", "1"},    {"ap", "991"}, {"hp", "100"},
                   {"rs", "1000"}, {"ds", "0"},   {"ec", "0"}};
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                v00Values[it.key()] = it.value();
        } else {
            script.values = {{"ID", identity},           {"CEM:OPTION", "1"},
                             {"SCAN:MASS:INITial", "1"}, {"SCAN:MASS:FINAL", "100"},
                             {"SCAN:RESolution", "10"},  {"SCAN:RATE", "5"},
                             {"STATus:GLOBal", "0"},     {"CEM:STORED:VOLTage", "1400"}};
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                script.values[it.key()] = it.value();
        }
        peer.setResponder([this](const QByteArray &line) { return answer(line); });
    }

    QByteArray answer(const QByteArray &raw)
    {
        // The link's keep-alive newline comes in front of a line.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            return {};
        if (!loggedIn) {
            if (line == loginName)
                return "Password: ";
            if (line == loginPassword)
                return "\n\r\n\rWelcome to the scripted RGA\n\r\n\r";
            if (line == "id?") {
                loggedIn = true;
                return id + "\r";
            }
            return {};
        }
        lines << line;
        times << clock.elapsed();
        if (silent.contains(line))
            return {};
        if (!v00)
            return script.answer(line);
        if (line.endsWith('?')) {
            const QByteArray name = line.left(line.size() - 1);
            if (name == "id")
                return id + "\n\r";
            return v00Values.value(name, "0") + "\n\r";
        }
        const QByteArray name = line.left(2);
        if (RgaV00::commandTableFor(false).value(name).settable)
            v00Values[name] = line.mid(2);
        if (RgaV00::commandTableFor(false).value(name).answersOnSet)
            return "0\n\r";
        return {};
    }

    bool login()
    {
        proxy.connectTcp(QString::fromLatin1(loginName), QString::fromLatin1(loginPassword),
                         QStringLiteral("127.0.0.1"), peer.port(), SW::CommDevice_RGA);
        if (!QTest::qWaitFor([this] { return peer.connected(); }, 5000))
            return false;
        QSignalSpy fullStatus(&proxy, &DeviceManager::rgaFullStatusReady);
        peer.send("Name: ");
        // The series Z20 start-up ends with its initial settings after the full status.
        return QTest::qWaitFor([this] { return proxy.isRgaConnected(); }, 10000)
            && QTest::qWaitFor([&fullStatus] { return !fullStatus.isEmpty(); }, 15000)
            && (v00
                || QTest::qWaitFor([this] { return lines.contains("QMF:TUNE:AUTO:ENable 0"); },
                                   10000))
            && settle();
    }
    // Waits until the driver has had nothing queued or awaited for a while:
    // read-backs follow their sets a moment later.
    bool settle(int timeoutMs = 15000)
    {
        QElapsedTimer quiet;
        quiet.start();
        return QTest::qWaitFor(
            [this, &quiet] {
                if (proxy.pendingRgaCommandCount() != 0
                    || !proxy.rga()->pendingCommands().isEmpty())
                    quiet.restart();
                return quiet.elapsed() > 200;
            },
            timeoutMs);
    }
    void clearTranscript()
    {
        lines.clear();
        times.clear();
    }
    // The instrument changes a value, and the facade reads it.
    bool setInstrumentValue(const QByteArray &key, const QByteArray &value)
    {
        if (v00)
            v00Values[key] = value;
        else
            script.values[key] = value;
        proxy.rga()->sendQueryCommand(key);
        return settle();
    }
    qint64 timeOf(const QByteArray &line) const
    {
        const qsizetype index = lines.indexOf(line);
        return index < 0 ? -1 : times.at(index);
    }

    QByteArray id;
    bool v00;
    bool loggedIn = false;
    ScriptedPeer peer;
    Z20Script script;
    QMap<QByteArray, QByteArray> v00Values;
    QByteArrayList silent;
    QByteArrayList lines;
    QList<qint64> times;
    QElapsedTimer clock;
    OpenProxy proxy;
};
