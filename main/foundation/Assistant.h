#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

// Runs the help viewer, a separate program next to ours, and drives it by the
// remote-control commands it reads on its standard input. How the viewer ends
// is read: one that fails (an error status or a crash, as when it cannot
// read the help collection or make its cache) is told in a box with what it
// printed, and logged; one the user closes ends silently.
class Assistant : public QObject
{
    Q_OBJECT

public:
    explicit Assistant(QObject *parent = nullptr);
    ~Assistant() override;

    // The host part of the help collection's qthelp:// addresses.
    static QString helpNamespace();

    bool isRunning() const;
    bool startAssistant();

public Q_SLOTS:
    void activateIdentifier(const QString &identifier);
    void activateIdentifierIfRunning(const QString &identifier);
    void setSource(const QString &page);

private:
    void sendCommand(const QByteArray &command);
    void keepOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);

    std::unique_ptr<QProcess> m_process;
    // The end of what the running viewer printed, at most a few kilobytes.
    QByteArray m_output;
};
