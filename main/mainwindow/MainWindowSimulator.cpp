// The local simulator Echolab, started and stopped from the main window, and
// further main windows started as processes of their own.
#include "MainWindow.h"

#include "PlainMessageBox.h"
#include "ProgramLauncher.h"
#include "connections/ConnectionManager.h"
#include "core/ConnectionTarget.h"
#include "foundation/Alert.h"
#include "foundation/ArgvParser.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SuiteFiles.h"
#include "foundation/ValueTexts.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaEnum>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>

namespace {

// Compared as text with a connection's target below, so a record that names the same machine as
// "localhost" would not be recognised as the simulator's.
const QString kLocalAddress = QStringLiteral("127.0.0.1");
constexpr quint16 kSimulatorPort = 818;
constexpr int kNewWindowOffset = 40;
// The longest wait of a stop for the run's end, and again for the link's.
constexpr int kStopWaitMs = 10000;

// Whether the simulator's port is taken. A user without the right to bind a
// privileged port learns it by connecting: a listener means in use, a
// refusal means free.
enum class PortTest { Free, InUse, Failed };

// The probe's listener is closed before this returns: the simulator
// started next binds the port at once, and on a busy machine it may do so
// before the caller had the processor again.
PortTest testSimulatorPort(QString &errorText)
{
    // The server is a local object, so each return closes the listener it may hold.
    QTcpServer server;
    if (server.listen(QHostAddress::LocalHost, kSimulatorPort))
        return PortTest::Free;
    if (server.serverError() == QAbstractSocket::AddressInUseError)
        return PortTest::InUse;
    // Being refused the right to bind says nothing about whether the port is taken, so a
    // connection attempt decides. It can block the caller for up to three seconds.
    if (server.serverError() == QAbstractSocket::SocketAccessError) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, kSimulatorPort);
        if (probe.waitForConnected(3000))
            return PortTest::InUse;
        if (probe.error() == QAbstractSocket::ConnectionRefusedError)
            return PortTest::Free;
    }
    // Reached for any other bind error, and when the probe neither connects nor is refused, for
    // example on a timeout. The text reported is that of the bind, not of the probe.
    errorText = server.errorString();
    return PortTest::Failed;
}

// Decides by address, not by process: a simulator that another window started on this machine
// counts as well. A null record means that no RGA is connected.
bool connectedToSimulator(ConnectionManager *connections)
{
    const ConnectionTarget *record
        = connections->connectionByKindAndId(SW::CommDevice_RGA, Connected);
    return record && record->target == kLocalAddress;
}

} // namespace

// A path set in s_echolabProgramPath wins over the suite's own program and is returned unchecked;
// startEcholab tests that the file exists.
QString MainWindow::echolabProgramPath()
{
    if (!s_echolabProgramPath.isEmpty())
        return s_echolabProgramPath;
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Echolab.exe");
#else
    const QString name = QStringLiteral("echolab");
#endif
    return SuiteFiles::program(name);
}

// Tests the port first, then the process, then the program file, and starts only when all three
// allow it. A simulator of this window that already listens is therefore reported as a port in
// use; the message about one already started appears when its process lives but the port is still
// free.
void MainWindow::startEcholab()
{
    // The process object is made once and reused, so the handler for its start is connected only
    // here.
    if (!m_simulatorProcess) {
        m_simulatorProcess = new QProcess(this);
        connect(m_simulatorProcess, &QProcess::started, this, [] {
            qInfo().noquote() << QStringLiteral("Echolab started at IP %1").arg(kLocalAddress);
        });
    }
    // Connected on every start because stopEcholab removes this connection before its kill. The
    // unique flag keeps repeated starts from reporting one error several times.
    connect(m_simulatorProcess, &QProcess::errorOccurred, this, &MainWindow::onEcholabError,
            Qt::UniqueConnection);

    QString serverError;
    switch (testSimulatorPort(serverError)) {
    case PortTest::InUse: {
        const QString message
            = tr("IP address %1:%2 is already in use. Another Echolab may have already started.")
                  .arg(kLocalAddress)
                  .arg(kSimulatorPort);
        qWarning().noquote() << message;
        qInfo().noquote() << tr(
            "If a Echolab wasn't properly terminated (e.g. Vapomon wasn't closed in a normal "
            "way), it might still haven't released the IP address. Try to terminate the old "
            "Echolab instance from the system task manager and restart the Echolab.");
        Alert::warning(boxParent(), tr("Echolab"), message);
        return;
    }
    case PortTest::Failed: {
        const QString message = tr("Echolab failed to start. %1").arg(serverError);
        qCritical().noquote() << message;
        Alert::showModeless(
            plainMessageBox(QMessageBox::Critical, boxParent(), tr("Echolab"), message));
        return;
    }
    case PortTest::Free:
        break;
    }
    if (m_simulatorProcess->state() != QProcess::NotRunning) {
        Alert::warning(boxParent(), tr("Echolab"), tr("Echolab already started."));
        return;
    }
    const QString program = echolabProgramPath();
    if (!QFileInfo::exists(program)) {
        Alert::critical(boxParent(), tr("Echolab"), tr("Failed to find \"%1\"").arg(program));
        return;
    }
    // Returns before the program runs. A failure to launch arrives later through onEcholabError,
    // after the connection entry of the next line has been added.
    m_simulatorProcess->start(program, QStringList(), QIODevice::ReadWrite);
    m_connectionManager->addSimulatorConnection();
}

void MainWindow::onEcholabError(int err)
{
    // A value outside the enumeration yields a null name, which the message below turns into empty
    // brackets.
    const char *name = QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(err);
    qCritical().noquote()
        << "Echolab Error:"
        << tr("Echolab encountered an error (%1)").arg(QString::fromLatin1(name ? name : ""));
}

// Works in a fixed order: stop the run, drop the link, remove the connection entry, then kill the
// process. The first two apply to any simulator at the local address, the last two only if this
// window's own process is running.
void MainWindow::stopEcholab()
{
    // Scaled by the command time factor and never below 1 ms: a factor of 0.05 gives 500 ms, a
    // factor of 0 gives 1 ms. The run and the link each get the full bound.
    const int bound = std::max(1, int(std::lround(kStopWaitMs * m_commandTimeScale)));
    if (connectedToSimulator(m_connectionManager)) {
        if (isRunInProgress())
            m_configurationManager->stop();
        // The waits are bounded: a simulator that hangs is killed below anyway.
        if (isRunInProgress()) {
            qDebug() << "Waiting scans to stop";
            // Waits as long as the condition holds, but at most for the bound. The state is asked
            // again afterwards, since the end of the wait alone does not tell which of the two
            // happened.
            delay(bound, [this] { return isRunInProgress(); });
            if (isRunInProgress())
                qWarning() << "The run did not stop within" << bound
                           << "ms; stopping Echolab anyway";
        }
        // Disconnecting before the kill lets the link close in the regular way instead of breaking
        // under the connection manager.
        m_connectionManager->disconnectDevice();
        if (m_connectionManager->isRgaConnected()) {
            qDebug() << "Waiting Echolab to disconnect";
            delay(bound, [this] { return m_connectionManager->isRgaConnected(); });
            if (m_connectionManager->isRgaConnected())
                qWarning() << "Echolab did not disconnect within" << bound
                           << "ms; stopping it anyway";
        }
    }
    if (!m_simulatorProcess || m_simulatorProcess->state() == QProcess::NotRunning)
        return;
    // The entry would otherwise go on offering an address at which the killed simulator no longer
    // answers.
    if (m_connectionManager->connectionByKindAndTarget(SW::CommDevice_RGA, kLocalAddress)) {
        qInfo().noquote() << "Remove connection" << kLocalAddress;
        m_connectionManager->removeConnection(SW::CommDevice_RGA, kLocalAddress);
    }
    // The kill is no error to report.
    disconnect(m_simulatorProcess, &QProcess::errorOccurred, nullptr, nullptr);
    m_simulatorProcess->kill();
    // Blocks until the process has gone, for at most the unscaled ten seconds, so that a start
    // soon afterwards does not meet a process still running.
    if (!m_simulatorProcess->waitForFinished(kStopWaitMs))
        qWarning() << "Echolab did not end within" << kStopWaitMs << "ms of its kill";
    qInfo() << "Echolab stopped";
}

void MainWindow::startNewApp()
{
    // Moves the position and keeps the size: a window at (100, 100) opens the next one at (140,
    // 140), so the new one does not cover it exactly.
    const QRect shifted = geometry().translated(kNewWindowOffset, kNewWindowOffset);
    QStringList arguments {QStringLiteral("-g=") + geometryTextFromVariant(shifted)};
    // The new process knows only its arguments, so the HYV mode has to be handed on to get the
    // same kind of window.
    if (ArgvParser::isHyv())
        arguments << QStringLiteral("--hyv");
    ProgramLauncher::startNewWindow(this, m_programPath, arguments);
}
