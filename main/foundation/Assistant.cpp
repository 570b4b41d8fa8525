#include "Assistant.h"
#include "foundation/Prompts.h"
#include "foundation/SuiteFiles.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

namespace {
const int kStartTimeoutMs = 30000;
const int kFinishTimeoutMs = 3000;
} // namespace

Assistant::Assistant(QObject *parent)
    : QObject(parent)
{
}

Assistant::~Assistant()
{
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
    if (!m_process)
        m_process = std::make_unique<QProcess>();
    if (isRunning())
        return true;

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

void Assistant::sendCommand(const QByteArray &command)
{
    // The viewer does not answer; a failed write is not worth a message.
    m_process->write(command);
}
