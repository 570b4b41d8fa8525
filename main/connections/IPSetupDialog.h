#pragma once

#include "connections/SicpComm.h"

#include <QDialog>
#include <QString>
#include <QTimer>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Gives one device found by discovery a static address or DHCP, optionally
// resetting its login, and follows the device's acknowledgement.
class IPSetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit IPSetupDialog(QWidget *parent = nullptr);
    ~IPSetupDialog() override;

    void setIpAddress(const QString &text);
    void setSubnetMask(const QString &text);
    void setGateway(const QString &text);
    // Scales the acknowledgement time-out and the poll interval (tests shorten them).
    void setTimeScale(double scale);
    SicpComm *sicpComm() const { return m_sicp; }

    // The device, as the opener hands it over.
    quint16 deviceType = 0;
    QString deviceName;
    qint32 serialNumber = 0;
    QString macAddress;

public Q_SLOTS:
    void onStaticIpSelected(bool checked);
    void applySettings();
    void onSicpAcknowledgement(SICP::SicpParameters parameters);
    void onAckTimeout();
    void search();

protected:
    void done(int result) override;

private:
    void setupForm();
    bool validateInput();
    void setWaitCursor(bool on);

    static constexpr int kAckTimeoutMs = 90000;
    static constexpr int kPollIntervalMs = 1000;

    SicpComm *m_sicp = nullptr;
    QTimer m_ackTimer;
    QTimer m_pollTimer;
    bool m_dhcpRunning = false;
    bool m_waitCursor = false;

    QRadioButton *m_dhcpRadio = nullptr;
    QRadioButton *m_staticRadio = nullptr;
    QGroupBox *m_staticGroup = nullptr;
    QGroupBox *m_devSettingsGroup = nullptr;
    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_subnetEdit = nullptr;
    QLineEdit *m_gatewayEdit = nullptr;
    QLineEdit *m_deviceNameEdit = nullptr;
    QCheckBox *m_resetCredsCheckBox = nullptr;
    QLabel *m_progressLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QPushButton *m_applyButton = nullptr;
};
