#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// Whole-process runs for the start-up benches: each command runs with the
// first-paint watch preloaded, in one sandbox (HOME, XDG folders, TMPDIR)
// shared by every run, on the X display in DISPLAY or on an Xvfb of its own.
class StartupRuns
{
public:
    struct Pairs
    {
        bool ok = false;
        QList<double> a; // ms per run
        QList<double> b;
        QList<double> ratios; // a / b, pair by pair
    };

    StartupRuns();
    ~StartupRuns();
    StartupRuns(const StartupRuns &) = delete;
    StartupRuns &operator=(const StartupRuns &) = delete;

    bool prepare();
    QString sandboxPath() const { return m_sandbox.path(); }
    // Runs a and b in turn, count pairs after one warm-up pair. aEnvironment
    // is added to a's environment only.
    Pairs runPairs(const QStringList &a, const QStringList &b, int count,
                   const QProcessEnvironment &aEnvironment = {});
    // "min / median / max" of the values.
    static QString spread(QList<double> values, int decimals = 0);

private:
    bool startXvfb();
    double runOnce(const QStringList &command, const QProcessEnvironment &extra);

    QTemporaryDir m_sandbox;
    QProcess m_xvfb;
    QString m_display;
    QProcessEnvironment m_environment;
};
