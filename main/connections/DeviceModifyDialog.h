#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class DeviceProxy;
class QDialogButtonBox;
class QLineEdit;
class QWidget;

// Changes the device name (mode 0) or the Ethernet login (mode 1) of the
// connected series Z20 RGA over the open link, sending only what changed.
class DeviceModifyDialog : public QDialog
{
    Q_OBJECT

public:
    DeviceModifyDialog(int mode, DeviceProxy *device, QWidget *parent = nullptr);
    ~DeviceModifyDialog() override;

public Q_SLOTS:
    void onDeviceNameAvailable(QString devName);
    void onUsernameAvailable(QString username);
    void onPwdAvailable(QString pwd);
    void onAccepted();

private:
    void setupForm();
    // A reply becomes the reported value; it fills the field unless the user
    // has typed there already.
    static void takeReply(QLineEdit *edit, QString &reported, const QString &reply);

    QPointer<DeviceProxy> m_device;
    int m_mode = 0;
    QString m_devName;
    QString m_username;
    QString m_pwd;

    QWidget *m_devNameContainer = nullptr;
    QWidget *m_loginContainer = nullptr;
    QLineEdit *m_devNameEdit = nullptr;
    QLineEdit *m_usernameEdit = nullptr;
    QLineEdit *m_pwdEdit = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
