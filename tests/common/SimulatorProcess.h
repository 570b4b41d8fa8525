#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <signal.h>
#include <sys/prctl.h>

// A simulator program started as a process on its instrument port, for the
// end-to-end tests. Killed when it goes out of scope, and also when the test
// dies without unwinding: it would otherwise keep the port and the test
// lock it inherited.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QString &program, const QStringList &arguments = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(5000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!ready() && !portTaken() && clock.elapsed() < 10000) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAll();
        }
    }
    ~SimulatorProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    bool ready() const { return m_output.contains("(Close this console when done)"); }
    // Another program took the port between the probe and the start.
    bool portTaken() const { return m_output.contains("failed to start"); }
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Whether the instrument port can be bound here now (tests skip otherwise).
inline bool instrumentPortFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 818);
}
