#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDockWidget>

#include <functional>

class DeviceProxy;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// A dock in which the user types instrument commands by hand and reads the
// traffic: only the user's own commands and replies, or everything the
// program exchanges. Commands that would disturb the program's own control
// of the instrument are refused and never sent. Deletes itself when closed.
class TerminalDock : public QDockWidget
{
    Q_OBJECT

public:
    TerminalDock(DeviceProxy *proxy, QWidget *parent);
    ~TerminalDock() override;

    // Whether a run is in progress; calibration commands wait for its end.
    void setRunningQuery(std::function<bool()> query) { m_isRunning = std::move(query); }

    const QByteArrayList &notAllowedCommands() const { return m_notAllowedCommands; }
    const QByteArrayList &history() const { return m_history; }
    QPlainTextEdit *output() const { return m_output; }
    QLineEdit *commandLine() const { return m_commandLine; }

    void sendCommand();
    void onCommandSent(const QByteArray &bytes);
    void onReplyReceived(const QByteArray &command, const QByteArray &reply);

public Q_SLOTS:
    void onDeviceConnected(const QString &id);
    void onDeviceDisconnected();
    void onError(int code, const QString &command);
    void onDisplayOptChanged();
    void onFloatingChanged(bool floating);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    // Shows a line as plain text; instrument bytes never become markup.
    void appendLine(const QString &line);
    // Removes and reports the first pending entry found in the text.
    static bool takePending(QByteArrayList &pending, const QByteArray &text);

    const QByteArrayList m_streamingCommands;
    QLabel *m_displayLabel = nullptr;
    QRadioButton *m_userCmdsRadioButton = nullptr;
    QRadioButton *m_allCmdsRadioButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QLineEdit *m_commandLine = nullptr;
    QPushButton *m_sendButton = nullptr;
    DeviceProxy *m_deviceProxy;
    QByteArrayList m_notAllowedCommands;
    QByteArrayList m_restrictedCommands;
    QByteArrayList m_history;
    int m_historyIndex = -1;
    int m_displayOption;
    QByteArrayList m_pendingSent;
    QByteArrayList m_pendingReplies;
    std::function<bool()> m_isRunning;
};
