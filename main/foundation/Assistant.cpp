#include "Assistant.h"
#include "foundation/Prompts.h"
#include "foundation/SuiteFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QWidget>

namespace {
const int kStartTimeoutMs = 30000;
const int kFinishTimeoutMs = 3000;
// What a viewer printed, as much as a box and a log line should carry: its
// end, where a failing program says why.
const qsizetype kKeptOutputBytes = 2000;
} // namespace

Assistant::Assistant(QObject *parent)
    : QObject(parent)
{
}

Assistant::~Assistant()
{
    // A viewer ended here ends as asked, not as a failure to tell.
    if (m_process)
        m_process->disconnect(this);
    if (isRunning()) {
        m_process->terminate();
        // A viewer that ignores the request is killed with its process object.
        m_process->waitForFinished(kFinishTimeoutMs);
    }
}

QString Assistant::helpNamespace()
{
    return QStringLiteral("com.velmora.vapomon");
}

bool Assistant::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool Assistant::startAssistant()
{
    if (!m_process) {
        m_process = std::make_unique<QProcess>();
        // One channel, read as it comes: nothing the viewer prints piles up
        // unread, and its last words are at hand when it ends.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &Assistant::keepOutput);
        connect(m_process.get(), &QProcess::finished, this, &Assistant::onFinished);
    }
    if (isRunning())
        return true;
    m_output.clear();

    const QString program = SuiteFiles::program(QStringLiteral("vapomon-help"));
    const QStringList arguments {QStringLiteral("-collectionFile"),
                                 SuiteFiles::dataFile(QStringLiteral("docs/helpcollection.qhc")),
                                 QStringLiteral("-enableRemoteControl")};
    m_process->start(program, arguments, QIODevice::ReadWrite);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        Prompts::Confirmation failure;
        failure.icon = QMessageBox::Critical;
        failure.title = tr("Vapomon Documentation");
        failure.text = tr("Unable to launch Qt Assistant (%1)").arg(program);
        Prompts::confirm(nullptr, failure);
        return false;
    }
    return true;
}

void Assistant::activateIdentifier(const QString &identifier)
{
    if (startAssistant())
        sendCommand("activateIdentifier " + identifier.toLocal8Bit() + '\n');
}

void Assistant::activateIdentifierIfRunning(const QString &identifier)
{
    if (isRunning())
        sendCommand("activateIdentifier " + identifier.toLocal8Bit() + '\n');
}

void Assistant::setSource(const QString &page)
{
    if (!startAssistant())
        return;
    const QString url
        = QStringLiteral("qthelp://") + helpNamespace() + QStringLiteral("/doc/") + page;
    sendCommand("SetSource " + url.toLocal8Bit() + '\n');
}

void Assistant::keepOutput()
{
    m_output += m_process->readAllStandardOutput();
    if (m_output.size() > kKeptOutputBytes)
        m_output = m_output.right(kKeptOutputBytes);
}

void Assistant::onFinished(int exitCode, QProcess::ExitStatus status)
{
    keepOutput();
    const QString program = m_process->program();
    const QString printed = QString::fromLocal8Bit(m_output.trimmed());
    m_output.clear();
    if (status == QProcess::NormalExit && exitCode == 0) {
        qDebug().noquote() << "The help viewer" << program << "ended";
        return;
    }
    const QString end = status == QProcess::CrashExit
        ? tr("The viewer crashed.")
        : tr("The viewer ended with status %1.").arg(exitCode);
    const QString said
        = printed.isEmpty() ? tr("It printed nothing.") : tr("It printed:\n%1").arg(printed);
    qWarning().noquote()
        << QStringLiteral("The help viewer %1 failed: %2 %3").arg(program, end, said);
    // The failure comes from the event loop, after the request that started
    // the viewer returned: a box that does not wait, over the main window.
    auto *window = qobject_cast<QWidget *>(parent());
    Prompts::critical(window ? window : Prompts::window(), tr("Vapomon Documentation"),
                      tr("Unable to launch Qt Assistant (%1)").arg(program) + QStringLiteral("\n\n")
                          + end + QLatin1Char(' ') + said);
}

void Assistant::sendCommand(const QByteArray &command)
{
    // The viewer does not answer; a failed write is not worth a message.
    m_process->write(command);
}
