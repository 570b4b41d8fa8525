/*
 * Edits an analyzer's network settings and login through a live device proxy. Opening the dialog
 * connects the reply signals and then requests the current values, which arrive one by one and
 * pass through report() into the fields. Three arrays indexed by Field hold each setting's edit,
 * its last reported text and whether the user has typed in it. save() checks the input before
 * sending anything, then compares the fields with the reported texts to decide which setters to
 * call. A lost connection or a serious analyzer error closes the dialog as rejected.
 */
#include "HyvIpSetupDialog.h"

#include "connections/ConnectionUi.h"
#include "core/LinkCodes.h"
#include "foundation/Alert.h"
#include "foundation/SharedHelpers.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Analyzer error codes above this one end the set-up.
constexpr int kLastMinorHyvError = 60;

// Label and edit are created without a parent; adding them to a grid installed on a group box
// makes that box their owner.
QLineEdit *addRow(QGridLayout *grid, int row, const QString &labelName, const QString &labelText,
                  const QString &editName)
{
    auto *label = new QLabel(labelText);
    label->setObjectName(labelName);
    auto *edit = new QLineEdit;
    edit->setObjectName(editName);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}
} // namespace

// The proxy must not be null, as the constructor calls it directly, and it has to outlive the
// dialog's use of it because only a plain pointer is kept.
HyvIpSetupDialog::HyvIpSetupDialog(DeviceProxy *deviceProxy, QWidget *parent)
    : QDialog(parent)
    , m_deviceProxy(deviceProxy)
{
    setObjectName(QStringLiteral("HyvIpSetupDialog"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *ipGroup = new QGroupBox(tr("Stattic IP Address"), this);
    ipGroup->setObjectName(QStringLiteral("IpGroupBox"));
    auto *grid = new QGridLayout(ipGroup);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_edits[IpAddress] = addRow(grid, 0, QStringLiteral("ipLabel"), tr("IP Address"),
                                QStringLiteral("ipEdit"));
    m_edits[SubnetMask] = addRow(grid, 1, QStringLiteral("subnetLabel"), tr("Subnet Mask"),
                                 QStringLiteral("subnetEdit"));
    m_edits[Gateway] = addRow(grid, 2, QStringLiteral("gatewayLabel"), tr("Default Gateway"),
                              QStringLiteral("gatewayEdit"));
    m_edits[IpAddress]->setPlaceholderText(QStringLiteral("192.168.177.129"));
    m_edits[SubnetMask]->setPlaceholderText(QStringLiteral("255.255.255.0"));
    m_edits[Gateway]->setPlaceholderText(QStringLiteral("192.168.177.1"));
    for (Field field : {IpAddress, SubnetMask, Gateway})
        m_edits[field]->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(ipGroup);

    auto *loginGroup = new QGroupBox(tr("Login Credentials"), this);
    loginGroup->setObjectName(QStringLiteral("loginGroupBox"));
    auto *loginGrid = new QGridLayout(loginGroup);
    loginGrid->setObjectName(QStringLiteral("gridLayout_2"));
    m_edits[Username] = addRow(loginGrid, 0, QStringLiteral("usernameLabel"), tr("Login Name"),
                               QStringLiteral("usernameEdit"));
    m_edits[Password] = addRow(loginGrid, 1, QStringLiteral("passwordLabel"), tr("Password"),
                               QStringLiteral("passwordEdit"));
    // The password is readable while it is being typed and masked otherwise, including when a
    // reported value is filled in.
    m_edits[Password]->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    verticalLayout->addWidget(loginGroup);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                       Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
    setWindowTitle(tr("HYV Ethernet Setup"));

    // textEdited fires for user input but not for setText, so filling in a reply does not mark the
    // field as edited. The index is captured by value because the loop variable is gone when the
    // signal arrives.
    for (int field = 0; field < FieldCount; ++field)
        connect(m_edits[field], &QLineEdit::textEdited, this,
                [this, field] { m_edited[field] = true; });

    connect(deviceProxy, &DeviceManager::hyvIpAddrAvail, this, &HyvIpSetupDialog::onIpAddrAvail);
    connect(deviceProxy, &DeviceManager::hyvSubnetMaskAvail, this,
            &HyvIpSetupDialog::onSubnetMaskAvail);
    connect(deviceProxy, &DeviceManager::hyvGatewayAvail, this, &HyvIpSetupDialog::onGatewayAvail);
    connect(deviceProxy, &DeviceManager::hyvUsernameAvail, this,
            &HyvIpSetupDialog::onUsernameAvail);
    connect(deviceProxy, &DeviceManager::hyvPasswordAvail, this,
            &HyvIpSetupDialog::onPasswordAvail);
    connect(deviceProxy, &DeviceProxy::hyvDisconnected, this, &QDialog::reject);
    connect(deviceProxy, &DeviceManager::error, this, &HyvIpSetupDialog::onError);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &HyvIpSetupDialog::save);

    // The request comes after the connections, so even an immediate reply finds its slot.
    deviceProxy->reqHyvEthernetInfo();
    adjustSize();
}

void HyvIpSetupDialog::report(Field field, const QByteArray &value)
{
    m_reported[field] = QString::fromLatin1(value);
    if (!m_edited[field])
        m_edits[field]->setText(m_reported[field]);
}

void HyvIpSetupDialog::onIpAddrAvail(QByteArray ip)
{
    report(IpAddress, ip);
}

void HyvIpSetupDialog::onSubnetMaskAvail(QByteArray mask)
{
    report(SubnetMask, mask);
}

void HyvIpSetupDialog::onGatewayAvail(QByteArray gateway)
{
    report(Gateway, gateway);
}

void HyvIpSetupDialog::onUsernameAvail(QByteArray username)
{
    report(Username, username);
}

void HyvIpSetupDialog::onPasswordAvail(QByteArray password)
{
    report(Password, password);
}

// The code text must be a decimal number for it to count; otherwise ok is false and the error is
// ignored here. Code 60 leaves the dialog open and 61 closes it, in both cases only for the type
// HyvError.
void HyvIpSetupDialog::onError(MsgCode errType, QString errCodeStr)
{
    bool ok = false;
    const int code = errCodeStr.toInt(&ok, 10);
    if (errType == LinkError::HyvError && ok && code > kLastMinorHyvError)
        reject();
}

void HyvIpSetupDialog::save()
{
    // The texts are indexed by Field, so their order must follow IpAddress, SubnetMask and
    // Gateway, the first three enumerators.
    const std::array<QString, 3> problems{tr("Invalid IP address."), tr("Invalid subnet mask."),
                                          tr("Invalid default gateway.")};
    // All three addresses and the login are checked before the first setter runs, so a bad entry
    // leaves the analyzer's settings untouched.
    for (Field field : {IpAddress, SubnetMask, Gateway}) {
        if (!isValidIpAddress(m_edits[field]->text())) {
            Alert::critical(this, tr("Error"), problems[field]);
            return;
        }
    }
    // Each character goes out as one byte; control characters would end the line.
    const QString problem
        = ConnectionUi::loginTextsProblem(m_edits[Username]->text(), m_edits[Password]->text());
    if (!problem.isEmpty()) {
        Alert::critical(this, tr("Error"), problem);
        return;
    }
    using Setter = void (DeviceProxy::*)(const QString &);
    // One setter per Field, in the order of the enumerators. Reordering either list alone would
    // send a value to the wrong setting.
    const std::array<Setter, FieldCount> setters{
        &DeviceProxy::setHyvIpAddress, &DeviceProxy::setHyvSubnetMask, &DeviceProxy::setHyvGateway,
        &DeviceProxy::setHyvUsername, &DeviceProxy::setHyvPassword};
    // The comparison is on plain text. A setting not yet reported counts as empty, so anything in
    // its field is sent, while a field left blank is not.
    for (int field = 0; field < FieldCount; ++field) {
        const QString text = m_edits[field]->text();
        if (text != m_reported[field])
            (m_deviceProxy->*setters[field])(text);
    }
    // The setters return nothing, and the dialog closes without waiting for the analyzer to
    // answer.
    accept();
}
