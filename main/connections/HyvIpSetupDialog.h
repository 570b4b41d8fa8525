#pragma once

#include "instrument/Device.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>

class DeviceProxy;
class QDialogButtonBox;
class QLineEdit;

// Reads and changes a connected HYV analyzer's static address, mask,
// gateway and login. The values arrive after opening; OK checks the three
// addresses and sends only the fields that differ from what was reported.
class HyvIpSetupDialog : public QDialog
{
    Q_OBJECT

public:
    HyvIpSetupDialog(DeviceProxy *deviceProxy, QWidget *parent = nullptr);

public Q_SLOTS:
    void onIpAddrAvail(QByteArray ip);
    void onSubnetMaskAvail(QByteArray mask);
    void onGatewayAvail(QByteArray gateway);
    void onUsernameAvail(QByteArray username);
    void onPasswordAvail(QByteArray password);
    void onError(MsgCode errType, QString errCodeStr);
    void save();

private:
    enum Field { IpAddress, SubnetMask, Gateway, Username, Password, FieldCount };

    void report(Field field, const QByteArray &value);

    DeviceProxy *m_deviceProxy;
    std::array<QLineEdit *, FieldCount> m_edits{};
    // What the analyzer last reported; empty until it answers.
    std::array<QString, FieldCount> m_reported;
    // Set once the user types into a field, so a late reply leaves it alone.
    std::array<bool, FieldCount> m_edited{};
    QDialogButtonBox *m_buttonBox = nullptr;
};
