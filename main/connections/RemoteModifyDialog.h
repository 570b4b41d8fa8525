#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class DeviceProxy;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Modify Login": logs in to a found QRN adapter over TCP and changes its
// device name and login. Logging out or closing ends the connection.
class RemoteModifyDialog : public QDialog
{
    Q_OBJECT

public:
    RemoteModifyDialog(DeviceProxy *device, QWidget *parent = nullptr);

    void setTarget(const QString &address);
    // Tests log in to a peer on a free loopback port.
    void setPort(quint16 port) { m_port = port; }

    // SICP device type of the adapter; names the device in error texts.
    qint16 deviceType = 0;

public Q_SLOTS:
    void onLoginClicked();
    void onConnected(QString id);
    void onDisconnected();
    // code: a MsgCode of the link.
    void onError(int code, QString info);
    void onReplyAvailable(QByteArray cmd, QByteArray reply);
    void applySettings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_loginText;
    QString m_logoutText;
    QString m_idPrefix;
    DeviceProxy *m_device;
    QString m_target;
    quint16 m_port = 818;

    QLineEdit *m_loginUsernameEdit = nullptr;
    QLineEdit *m_loginPwdEdit = nullptr;
    QPushButton *m_loginButton = nullptr;
    QLabel *m_deviceIdLabel = nullptr;
    QGroupBox *m_settingsGroup = nullptr;
    QLineEdit *m_deviceNameEdit = nullptr;
    QLineEdit *m_usernameEdit = nullptr;
    QLineEdit *m_pwdEdit = nullptr;
    QPushButton *m_applyButton = nullptr;
};
