#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTest>

#include <memory>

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
        while (!ready() && !m_output.contains("failed to start") && clock.elapsed() < 10000) {
            if (!m_process.waitForReadyRead(100) && m_process.state() != QProcess::Running)
                break;
            m_output += m_process.readAll();
        }
        m_output += m_process.readAll();
    }
    ~SimulatorProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    bool ready() const { return m_output.contains("(Close this console when done)"); }
    // Another program took the port between the probe and the start; any
    // other failure to start is the simulator's own.
    bool portTaken() const
    {
        return m_output.contains("Another Echolab might have already started.");
    }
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

// Skips the test, before it starts anything, when the instrument port
// cannot be had here.
#define SKIP_UNLESS_INSTRUMENT_PORT_FREE()                                                         \
    if (!instrumentPortFree())                                                                     \
        QSKIP("port 818 is taken or cannot be bound here")

// After a simulator program's start: skips the test only when another
// program took the port since the probe; a simulator that did not come up
// for any other reason fails it.
#define VERIFY_SIMULATOR_UP_OR_SKIP(process)                                                       \
    if (SimulatorProcess &started = (process); started.portTaken())                                \
        QSKIP("port 818 was taken by another program");                                            \
    else                                                                                           \
        QVERIFY2(started.ready(), started.output().constData())

// Starts the simulator program into holder (a std::unique_ptr of
// SimulatorProcess, whose earlier simulator goes first) with the
// command-line arguments that follow if any, as above.
#define START_SIMULATOR_PROCESS_OR_SKIP(holder, program, ...)                                      \
    (holder).reset();                                                                              \
    SKIP_UNLESS_INSTRUMENT_PORT_FREE();                                                            \
    (holder) = std::make_unique<SimulatorProcess>(program, QStringList {__VA_ARGS__});             \
    VERIFY_SIMULATOR_UP_OR_SKIP(*(holder))
