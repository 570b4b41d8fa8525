/*
 * Sends a new IP configuration to one device over SicpComm and tracks the outcome from its
 * replies. The opener fills in the public device fields first, since validateInput refuses their
 * defaults. Apply sends the record and starts the acknowledgement timer; each reply then reaches
 * onSicpAcknowledgement. A static set-up is settled by the first reply from the device, whereas
 * DHCP may take several, with the poll timer triggering a new search in between. The wait cursor
 * spans this exchange and is released on a result, on time-out or when the dialog closes.
 */
#include "IPSetupDialog.h"

#include "connections/IpAddressEdit.h"
#include "connections/SicpDatagram.h"
#include "foundation/Alert.h"
#include "foundation/HelpMapper.h"
#include "foundation/SharedHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

IPSetupDialog::IPSetupDialog(QWidget *parent)
    : QDialog(parent)
    , m_sicp(new SicpComm(this))
{
    setupForm();
    // Both timers fire once per start. The acknowledgement timer bounds the whole exchange, and
    // the poll timer is started again for each further search.
    m_ackTimer.setSingleShot(true);
    m_ackTimer.setInterval(kAckTimeoutMs);
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_ackTimer, &QTimer::timeout, this, &IPSetupDialog::onAckTimeout);
    connect(&m_pollTimer, &QTimer::timeout, this, &IPSetupDialog::search);
    // Answers to configure() and to search() come in through this same signal, which is why one
    // slot handles both.
    connect(m_sicp, &SicpComm::rgaClassFound, this, &IPSetupDialog::onSicpAcknowledgement);
    connect(m_staticRadio, &QRadioButton::toggled, this, &IPSetupDialog::onStaticIpSelected);
    connect(m_applyButton, &QPushButton::clicked, this, &IPSetupDialog::applySettings);
    // Close has the reject role and arrives here through rejected. Apply emits neither accepted
    // nor rejected, so it is connected by its own click and leaves the dialog open.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_devSettingsGroup->hide();
    m_progressLabel->clear();
    m_dhcpRadio->setChecked(true);
    // The toggled connection is already in place, so checking the static button runs
    // onStaticIpSelected and enables the address fields. The two buttons share a parent, which
    // makes them exclusive and unchecks DHCP.
    m_staticRadio->setChecked(true);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::EthToolSetupIp);
}

IPSetupDialog::~IPSetupDialog()
{
    // The override cursor belongs to the whole application and would outlast a dialog destroyed
    // without passing through done().
    setWaitCursor(false);
}

void IPSetupDialog::setupForm()
{
    setObjectName(QStringLiteral("IPSetupDialog"));
    resize(198, 282);
    setWindowTitle(tr("IP Setup"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));

    auto *radios = new QFrame(this);
    radios->setObjectName(QStringLiteral("radioButtonContainer"));
    auto *radioLayout = new QFormLayout(radios);
    radioLayout->setObjectName(QStringLiteral("formLayout_3"));
    m_dhcpRadio = new QRadioButton(tr("Obtain an IP Address Automatically (DHCP)"), radios);
    m_dhcpRadio->setObjectName(QStringLiteral("dhcpRadioButton"));
    m_staticRadio = new QRadioButton(tr("Use Static IP Address"), radios);
    m_staticRadio->setObjectName(QStringLiteral("staticIpRadioButton"));
    radioLayout->addRow(m_dhcpRadio);
    radioLayout->addRow(m_staticRadio);
    outer->addWidget(radios);

    m_staticGroup = new QGroupBox(tr("Static IP Address Setup"), this);
    m_staticGroup->setObjectName(QStringLiteral("staticIpGroupBox"));
    auto *staticLayout = new QFormLayout(m_staticGroup);
    staticLayout->setObjectName(QStringLiteral("formLayout"));
    // Adds one labelled address row to the static group and returns its edit, so the three address
    // fields share the same mask and alignment.
    const auto addressRow = [this, staticLayout](const char *labelName, const QString &labelText,
                                                 const char *editName, const QString &placeholder) {
        auto *label = new QLabel(labelText, m_staticGroup);
        label->setObjectName(QLatin1String(labelName));
        auto *edit = new IpAddressEdit(m_staticGroup);
        edit->setObjectName(QLatin1String(editName));
        edit->setAlignment(Qt::AlignCenter);
        edit->setPlaceholderText(placeholder);
        staticLayout->addRow(label, edit);
        return edit;
    };
    m_ipEdit = addressRow("ipLabel", tr("IP Address"), "ipEdit", QStringLiteral("192.168.177.129"));
    m_subnetEdit = addressRow("subnetLabel", tr("Subnet Mask"), "subnetEdit", QStringLiteral("255.255.255.0"));
    m_gatewayEdit = addressRow("gatewayLabel", tr("Default Gateway"), "gatewayEdit",
                               QStringLiteral("192.168.177.1"));
    outer->addWidget(m_staticGroup);

    m_devSettingsGroup = new QGroupBox(tr("Device Settings"), this);
    m_devSettingsGroup->setObjectName(QStringLiteral("devSettingsGroupBox"));
    auto *deviceLayout = new QFormLayout(m_devSettingsGroup);
    deviceLayout->setObjectName(QStringLiteral("formLayout_2"));
    auto *nameLabel = new QLabel(tr("Device Name"), m_devSettingsGroup);
    nameLabel->setObjectName(QStringLiteral("deviceNameLabel"));
    m_deviceNameEdit = new QLineEdit(m_devSettingsGroup);
    m_deviceNameEdit->setObjectName(QStringLiteral("deviceNameEdit"));
    deviceLayout->addRow(nameLabel, m_deviceNameEdit);
    outer->addWidget(m_devSettingsGroup);

    m_resetCredsCheckBox = new QCheckBox(tr("Reset Username/Password"), this);
    m_resetCredsCheckBox->setObjectName(QStringLiteral("resetCredsCheckBox"));
    outer->addWidget(m_resetCredsCheckBox);

    m_progressLabel = new QLabel(tr("Progress..."), this);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    outer->addWidget(m_progressLabel);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_applyButton = m_buttonBox->button(QDialogButtonBox::Apply);
    outer->addWidget(m_buttonBox);
}

void IPSetupDialog::setIpAddress(const QString &text)
{
    m_ipEdit->setText(text);
}

void IPSetupDialog::setSubnetMask(const QString &text)
{
    m_subnetEdit->setText(text);
}

void IPSetupDialog::setGateway(const QString &text)
{
    m_gatewayEdit->setText(text);
}

// A scale of 0.5 gives 45000 ms for the acknowledgement and 500 ms for the poll. The lower limit
// of 1 ms keeps a tiny or zero scale from producing an interval of 0.
void IPSetupDialog::setTimeScale(double scale)
{
    m_ackTimer.setInterval(qMax(1, int(kAckTimeoutMs * scale)));
    m_pollTimer.setInterval(qMax(1, int(kPollIntervalMs * scale)));
}

void IPSetupDialog::onStaticIpSelected(bool checked)
{
    m_staticGroup->setEnabled(checked);
    m_devSettingsGroup->setEnabled(checked);
    m_resetCredsCheckBox->setEnabled(checked);
    // A login reset goes only with a static address.
    if (!checked)
        m_resetCredsCheckBox->setChecked(false);
}

// The first problem found is the one reported. The addresses matter only for a static set-up, but
// device type, serial number and MAC address are required in both modes.
bool IPSetupDialog::validateInput()
{
    QString problem;
    if (m_staticRadio->isChecked() && m_staticGroup->isEnabled()) {
        if (!isValidIpAddress(m_ipEdit->text()))
            problem = tr("Invalid IP address");
        else if (!isValidIpAddress(m_subnetEdit->text()))
            problem = tr("Invalid subnet mask");
        else if (!isValidIpAddress(m_gatewayEdit->text()))
            problem = tr("Invalid gateway address");
    }
    if (problem.isEmpty() && deviceType == 0)
        problem = tr("Unknown device");
    if (problem.isEmpty() && serialNumber == 0)
        problem = tr("Invalid serial number");
    if (problem.isEmpty() && macAddress.isEmpty())
        problem = tr("Invalid MAC address");
    if (problem.isEmpty())
        return true;
    Alert::critical(this, tr("Error"), problem);
    return false;
}

void IPSetupDialog::applySettings()
{
    if (!validateInput())
        return;
    // The record is filled the same way in both modes; the flag passed to configure() is what
    // selects DHCP.
    SICP::SicpParameters record;
    record.deviceType = deviceType;
    record.serialNumber = serialNumber;
    record.deviceName = deviceName;
    record.macAddress = macAddress;
    record.ipAddress = m_ipEdit->text();
    record.subnetMask = m_subnetEdit->text();
    record.gateway = m_gatewayEdit->text();
    record.resetLogin = m_resetCredsCheckBox->isChecked() ? 1 : 0;
    // A flag left from an earlier run would make the first reply of this one look like DHCP
    // already under way.
    m_dhcpRunning = false;
    // Pressing Apply again restarts the full waiting time. Polling does not extend it, so a DHCP
    // run has 90 seconds in total at normal scale.
    m_ackTimer.start();
    setWaitCursor(true);
    m_progressLabel->setText(tr("Applying..."));
    m_sicp->configure(record, m_dhcpRadio->isChecked());
}

void IPSetupDialog::onSicpAcknowledgement(SICP::SicpParameters parameters)
{
    // A reply with another MAC address is dropped before it can stop the timer or change the
    // fields.
    if (parameters.macAddress != macAddress)
        return;
    qDebug() << "Acknowledged from" << parameters.ipAddress << parameters.status;
    QString text;
    if (m_dhcpRadio->isChecked()) {
        // The status is a set of bits, so this test stands apart from the ones below. If running
        // and obtained are both set, the progress text is replaced by the success text before it
        // is shown.
        if (parameters.status & SICP::StatusDhcpRunning) {
            text = tr("DHCP is in progress...");
            m_dhcpRunning = true;
        }
        if (parameters.status & SICP::StatusDhcpFailed) {
            text = tr("DHCP failed!");
        } else if ((parameters.status & SICP::StatusDhcpObtained) || parameters.status == 0) {
            // A status of 0 counts as success too. The address, mask and gateway the device
            // reports are copied into the fields, and the exchange ends.
            text = tr("DHCP is successful.");
            m_ipEdit->setText(parameters.ipAddress);
            m_subnetEdit->setText(parameters.subnetMask);
            m_gatewayEdit->setText(parameters.gateway);
            setWaitCursor(false);
            m_ackTimer.stop();
        } else if (m_dhcpRunning) {
            // The flag outlives the reply that set it, so a later reply with neither a failed nor
            // an obtained bit still schedules one more search.
            m_pollTimer.start();
        }
    } else {
        const QString entered = normalizeIpAddress(m_ipEdit->text());
        if (QHostAddress(entered).isEqual(QHostAddress(parameters.ipAddress))) {
            if (parameters.status == 0 || parameters.status == SICP::StatusOutOfSubnet)
                text = tr("Static IP is successfully set.");
            else if (parameters.status == SICP::StatusIpConflict)
                text = tr("IP conflict!!");
        } else {
            // The device answered from a different address than the one requested, so the new
            // setting did not take effect.
            text = tr("Failed to set %1").arg(m_ipEdit->text());
        }
        // In static mode any reply from the device ends the wait, whatever its status, and no
        // polling follows.
        setWaitCursor(false);
        m_ackTimer.stop();
    }
    // Without a new text the label keeps its previous message.
    if (!text.isEmpty())
        m_progressLabel->setText(text);
}

void IPSetupDialog::onAckTimeout()
{
    // The cursor is restored first so that the warning does not appear under a wait cursor.
    setWaitCursor(false);
    Alert::warning(this, tr("Timeout"),
                   tr("No acknowledgements is received from the device. Please try again later."));
}

// Runs when the poll timer expires; the device's answer returns to onSicpAcknowledgement, which
// decides whether to poll again.
void IPSetupDialog::search()
{
    m_sicp->search(SICP::kDevicePort);
}

// Closing by button, Escape or window frame ends up here. Stopping the timers keeps a late
// time-out from raising its warning after the dialog has gone.
void IPSetupDialog::done(int result)
{
    setWaitCursor(false);
    m_ackTimer.stop();
    m_pollTimer.stop();
    QDialog::done(result);
}

void IPSetupDialog::setWaitCursor(bool on)
{
    // One override per dialog, however often Apply is pressed.
    if (on == m_waitCursor)
        return;
    // Qt stacks override cursors, so every set needs exactly one restore. The flag keeps them
    // paired and makes repeated calls with the same value harmless.
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
