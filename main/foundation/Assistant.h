#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QProcess;

// Runs the help viewer, a separate program next to ours, and drives it by the
// remote-control commands it reads on its standard input.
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

    std::unique_ptr<QProcess> m_process;
};
