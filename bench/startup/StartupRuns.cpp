/*
 * Times whole processes from launch to exit and compares two commands pair by pair. prepare() has
 * to succeed first: it settles the display, starting an Xvfb if there is none, and builds the
 * environment that every later run copies. That environment preloads a library that ends a program
 * at its first paint, so a run's length is its time to that paint. runPairs() then alternates the
 * two commands through runOnce(), which reports a failure as a negative time, and spread()
 * condenses the collected times for printing.
 */
#include "StartupRuns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

StartupRuns::StartupRuns() = default;

// Only an Xvfb started by this object is ended; with a display from the environment the process
// never ran.
StartupRuns::~StartupRuns()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
}

bool StartupRuns::startXvfb()
{
    // Xvfb picks a free display and writes its number once it takes
    // clients: a socket file alone can come before that.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(10000))
        return false;
    QByteArray number;
    // The number can arrive in pieces, so reading goes on to the newline; "99" and a newline
    // become display ":99". The wait also ends when the server exits or stays silent for 20 s.
    while (!number.endsWith('\n') && m_xvfb.waitForReadyRead(20000))
        number += m_xvfb.readAllStandardOutput();
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

bool StartupRuns::prepare()
{
    if (!m_sandbox.isValid())
        return false;
    m_display = qEnvironmentVariable("DISPLAY");
    // A display that is already set is used as it is.
    if (m_display.isEmpty() && !startXvfb()) {
        std::fprintf(stderr, "no DISPLAY and no Xvfb could be started\n");
        return false;
    }
    const QDir root(m_sandbox.path());
    for (const char *folder : {"home", "config", "data", "cache", "runtime", "tmp"})
        root.mkpath(QString::fromLatin1(folder));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                         root.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                         root.filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
    m_environment.insert(QStringLiteral("DISPLAY"), m_display);
    // The preloaded watch waits for the server over the X11 connection, which the xcb platform
    // provides.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FIRST_PAINT_EXIT_LIBRARY));
    // Discovery stays on loopback and no serial port is probed.
    m_environment.insert(QStringLiteral("VAPOMON_SICP_DESTINATION"), QStringLiteral("127.0.0.1:9"));
    m_environment.insert(QStringLiteral("VAPOMON_SERIAL_PORTS"), QString());
    return true;
}

// Returns the milliseconds from launch to exit, or -1 when the command does not start, crashes,
// exits with another status than 0 or runs past 120 s. Values in extra replace those of the shared
// environment, in a copy.
double StartupRuns::runOnce(const QStringList &command, const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = m_environment;
    environment.insert(extra);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end by itself after its first paint\n",
                     qPrintable(command.join(QLatin1Char(' '))));
        process.kill();
        process.waitForFinished(5000);
        return -1.0;
    }
    return timer.nsecsElapsed() / 1e6;
}

StartupRuns::Pairs StartupRuns::runPairs(const QStringList &a, const QStringList &b, int count,
                                         const QProcessEnvironment &aEnvironment)
{
    Pairs pairs;
    // Runs count + 1 pairs and keeps count: for 5, six pairs run and the first is dropped.
    // Alternating a and b spreads a drift in the machine's load over both.
    for (int i = 0; i <= count; ++i) {
        const double ms = runOnce(a, aEnvironment);
        const double floorMs = runOnce(b, {});
        // A failure, even in the warm-up, stops the series with ok still false and the earlier
        // pairs kept. Refusing a zero floor also protects the division below.
        if (ms < 0.0 || floorMs <= 0.0)
            return pairs;
        if (i == 0)
            continue; // warm-up: first settings, font and file caches
        pairs.a.append(ms);
        pairs.b.append(floorMs);
        pairs.ratios.append(ms / floorMs);
    }
    pairs.ok = true;
    return pairs;
}

// Takes the list by value, so that sorting leaves the caller's order, and with it the pairing,
// alone. An even count averages the middle two: 3, 1, 2, 10 with one decimal gives "1.0 / 2.5 /
// 10.0".
QString StartupRuns::spread(QList<double> values, int decimals)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2
        ? values.at(values.size() / 2)
        : (values.at(values.size() / 2 - 1) + values.at(values.size() / 2)) / 2.0;
    return QStringLiteral("%1 / %2 / %3")
        .arg(values.first(), 0, 'f', decimals)
        .arg(median, 0, 'f', decimals)
        .arg(values.last(), 0, 'f', decimals);
}
