// Prints how long Echolite takes to send a 50 AMU analog scan at 4 ms a
// point (491 points and the total pressure: 1,968 ms on the instrument's
// clock) while the core the simulator runs on is shared with 0, 2, 4 and 8
// busy loops, each as a ratio to that nominal time. The client reads on
// another core, so that only the simulator's own lateness is measured.
// Exits with status 1 when the scan takes more than 1.5 x with 4 loops or
// 1.3 x with 8; needs two cores.

#include "simulator-lite/Msq100Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kValues = 492;
constexpr double kNominalMs = kValues * 4.0;

// The simulator on a thread of its own, pinned to one core.
class SimulatorThread : public QThread
{
public:
    explicit SimulatorThread(int cpu)
        : m_cpu(cpu)
    {
        start();
        m_ready.acquire();
    }
    ~SimulatorThread() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }

protected:
    void run() override
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(m_cpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        sim::Msq100Simulator server(0);
        m_port = server.port();
        m_ready.release();
        exec();
    }

private:
    int m_cpu;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// Busy loops as processes of their own on one core, as a loaded machine has
// them; ended with the object.
class BusyLoops
{
public:
    BusyLoops(int count, int cpu)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
                for (;;)
                    __asm__ volatile("");
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

bool readUntil(QTcpSocket &socket, QByteArray &buffer, const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    while (!buffer.contains(text) && clock.elapsed() < 10000) {
        socket.waitForReadyRead(10);
        buffer += socket.readAll();
    }
    const qsizetype at = buffer.indexOf(text);
    if (at < 0)
        return false;
    buffer.remove(0, at + text.size());
    return true;
}

bool login(QTcpSocket &socket, quint16 port)
{
    QByteArray buffer;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000) || !readUntil(socket, buffer, "Name: "))
        return false;
    socket.write("vumpt\r");
    if (!readUntil(socket, buffer, "Password: "))
        return false;
    socket.write("vumpt\r");
    if (!readUntil(socket, buffer, "Simulator! \n\r\n\r"))
        return false;
    socket.write("mf50\rnf 7\rer?\r");
    return readUntil(socket, buffer, "\n\r");
}

// Milliseconds from the scan command to the scan's last byte; negative when
// the scan did not come whole.
double scanMs(QTcpSocket &socket)
{
    QElapsedTimer clock;
    clock.start();
    socket.write("sc1\r");
    socket.flush();
    qsizetype received = 0;
    while (received < 4 * kValues && clock.elapsed() < 20000) {
        socket.waitForReadyRead(20);
        received += socket.readAll().size();
    }
    return received == 4 * kValues ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "default.info=false");

    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    QList<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            cpus << cpu;
    }
    if (cpus.size() < 2) {
        std::fprintf(stderr, "needs two cores: the simulator's and the client's\n");
        return 2;
    }
    const int simulatorCpu = cpus.at(0);
    cpu_set_t clientSet;
    CPU_ZERO(&clientSet);
    CPU_SET(cpus.at(1), &clientSet);
    pthread_setaffinity_np(pthread_self(), sizeof clientSet, &clientSet);

    SimulatorThread simulator(simulatorCpu);
    QTcpSocket socket;
    if (!login(socket, simulator.port())) {
        std::fprintf(stderr, "cannot log in\n");
        return 2;
    }

    std::printf("50 AMU analog scan at 4 ms a point (%d values, %.0f ms nominal), the "
                "simulator's core shared with busy loops:\n",
                kValues, kNominalMs);
    bool withinTargets = true;
    for (const int loops : {0, 2, 4, 8}) {
        const BusyLoops busy(loops, simulatorCpu);
        QList<double> times;
        for (int run = 0; run < 5; ++run) {
            const double ms = scanMs(socket);
            if (ms < 0) {
                std::fprintf(stderr, "the scan did not come whole\n");
                return 2;
            }
            times << ms;
        }
        std::sort(times.begin(), times.end());
        const double ratio = times.at(2) / kNominalMs;
        const double target = loops == 8 ? 1.3 : loops == 4 ? 1.5 : 0;
        std::printf("  %d loops: %.0f ms, %.2f x (median of 5, worst %.2f x)%s\n", loops,
                    times.at(2), ratio, times.last() / kNominalMs,
                    target > 0 ? qPrintable(QStringLiteral("; at most %1 x").arg(target)) : "");
        if (target > 0 && ratio > target)
            withinTargets = false;
    }
    return withinTargets ? 0 : 1;
}
