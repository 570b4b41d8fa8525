#include "DesktopOpener.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace DesktopOpener {

namespace {

// What a launcher printed, as much as a log line should carry: its end.
constexpr qint64 keptOutputBytes = 2000;

// One run of the launcher for one file. It lives until the launcher has
// ended, however long after its answer: the launcher is never killed (the
// viewer it started may be its child), and a run still going when the
// program ends is left to go on.
class LauncherRun : public QObject
{
public:
    LauncherRun(const QString &launcher, const QString &target, Done done)
        : m_target(target)
        , m_done(std::move(done))
        , m_output(QDir::tempPath() + QStringLiteral("/vapomon-opener-XXXXXX.log"))
    {
        // The launcher's output goes to a file, not to a pipe: the viewer
        // it starts inherits it and would die of a broken pipe writing to
        // it once nobody reads.
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (m_output.open())
            m_process.setStandardOutputFile(m_output.fileName());
        else
            m_process.setStandardOutputFile(QProcess::nullDevice());
        m_watch.setSingleShot(true);
        connect(&m_watch, &QTimer::timeout, this, [this] { answer(true, QString()); });
        connect(&m_process, &QProcess::finished, this, &LauncherRun::onFinished);
        connect(&m_process, &QProcess::errorOccurred, this, &LauncherRun::onError);
        // The file goes with the program even while the launcher runs on.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_output.remove(); });
        m_watch.start(launcherWatchMs);
        m_process.start(launcher, {target});
    }

private:
    void onFinished(int exitCode, QProcess::ExitStatus status)
    {
        if (status == QProcess::CrashExit)
            answer(false, QStringLiteral("crashed"));
        else if (exitCode != 0)
            answer(false, QStringLiteral("ended with status %1").arg(exitCode));
        else
            answer(true, QString());
        deleteLater();
    }

    void onError(QProcess::ProcessError error)
    {
        // A crash is told by finished.
        if (error != QProcess::FailedToStart)
            return;
        answer(false, QStringLiteral("did not start (%1)").arg(m_process.errorString()));
        deleteLater();
    }

    // The first answer counts: a launcher that ends after its watch changes
    // nothing the user was told.
    void answer(bool opened, const QString &failure)
    {
        m_watch.stop();
        if (!m_done)
            return;
        if (opened) {
            qDebug().noquote() << "The desktop's launcher" << m_process.program() << "took"
                               << m_target;
        } else {
            QString text = QStringLiteral("The desktop's launcher %1 %2 and did not open %3")
                               .arg(m_process.program(), failure, m_target);
            const QByteArray printed = output();
            if (!printed.isEmpty())
                text += QStringLiteral("; it printed: ") + QString::fromLocal8Bit(printed);
            qWarning().noquote() << text;
        }
        // A viewer still writing to the file writes to a removed file.
        m_output.remove();
        const Done done = std::move(m_done);
        m_done = nullptr;
        done(opened);
    }

    QByteArray output()
    {
        if (!m_output.isOpen())
            return {};
        const qint64 size = m_output.size();
        if (!m_output.seek(std::max<qint64>(0, size - keptOutputBytes)))
            return {};
        return m_output.read(keptOutputBytes).trimmed();
    }

    QString m_target;
    Done m_done;
    QTemporaryFile m_output;
    QProcess m_process;
    QTimer m_watch;
};

// The launcher a free desktop offers for local files, when it is on the PATH.
QString desktopLauncher()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return QString();
#endif
}

} // namespace

void open(const QUrl &url, Done done)
{
    const QString launcher = desktopLauncher();
    if (!launcher.isEmpty()) {
        new LauncherRun(launcher, url.isLocalFile() ? url.toLocalFile() : url.toString(),
                        std::move(done));
        return;
    }
    // The platform's opener tells at once whether it took the file.
    const bool opened = QDesktopServices::openUrl(url);
    QTimer::singleShot(0, qApp, [done = std::move(done), opened] { done(opened); });
}

void open(const QString &path, Done done)
{
    open(QUrl::fromLocalFile(path), std::move(done));
}

} // namespace DesktopOpener
