#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class DeviceProxy;
class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Logs in to a found device over the shared instrument link as a QRN
// adapter link, asks the adapter and the RGA behind it (or a series Z20 RGA
// directly) for their identifications, prints each step and closes the link.
class ConnectionTestDialog : public QDialog
{
    Q_OBJECT

public:
    enum State { Idle = 0, LoggingIn = 1, AwaitingAdapterId = 2, AwaitingRgaId = 3, RgaIdValid = 4 };

    ConnectionTestDialog(DeviceProxy *device, QWidget *parent = nullptr);
    ~ConnectionTestDialog() override;

    void setTargetAddress(const QString &address);
    void setDeviceInfo(const QString &text);
    // Tests log in to a peer on a free loopback port.
    void setPort(quint16 port) { m_port = port; }
    // How many times the RGA identification may be asked again after an invalid one.
    static constexpr int kRgaIdRepeats = 3;

    quint16 deviceType = 0;

public Q_SLOTS:
    void onTestClicked();
    void onConnected();
    void onDisconnected();
    // code: a MsgCode of the link.
    void onError(int code, QString info);
    void onReplyAvailable(QByteArray cmd, QByteArray reply);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void sendIdQuery();
    void stopTest();
    void print(const QString &text, const QColor &colour);
    void setTestButtonIdle();

    QString m_runText;
    QString m_stopText;
    DeviceProxy *m_device;
    QString m_target;
    quint16 m_port = 818;
    int m_state = Idle;
    bool m_waitCursor = false;

    QLineEdit *m_usernameEdit = nullptr;
    QLineEdit *m_pwdEdit = nullptr;
    QPushButton *m_testButton = nullptr;
    QLabel *m_deviceInfoLabel = nullptr;
    QTextEdit *m_outputBox = nullptr;
};
