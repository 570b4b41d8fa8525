/*
 * Logs in to one QRN adapter through the shared DeviceProxy and edits its device name, username
 * and password. setTarget names the adapter, and onLoginClicked starts or ends the link. The
 * proxy's signals then drive the form: onConnected opens the settings, onReplyAvailable fills them
 * as replies come in, and onDisconnected or a link error clears and locks them. applySettings
 * sends only the fields that differ from the values the proxy holds. The text of the login button
 * doubles as the record of whether the dialog is logged in.
 */
#include "RemoteModifyDialog.h"

#include "connections/ConnectionUi.h"
#include "core/LinkCodes.h"
#include "core/SwEnums.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "scan/DeviceProxy.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *namedEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}
} // namespace

RemoteModifyDialog::RemoteModifyDialog(DeviceProxy *device, QWidget *parent)
    : QDialog(parent)
    , m_loginText(tr("Login"))
    , m_logoutText(tr("Logout"))
    , m_idPrefix(tr("Device ID: "))
    , m_device(device)
{
    setObjectName(QStringLiteral("RemoteModifyDialog"));
    resize(262, 258);
    setMinimumSize(0, 0);
    setWindowTitle(tr("Modify Login"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(9);

    auto *loginContainer = new QFrame(this);
    loginContainer->setObjectName(QStringLiteral("loginContainer"));
    loginContainer->setFrameShape(QFrame::StyledPanel);
    loginContainer->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(loginContainer);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(namedLabel("loginUsernameLabel", tr("Username"), loginContainer), 0, 0);
    grid->addWidget(namedLabel("loginPwdLabel", tr("Password"), loginContainer), 0, 1);
    m_loginUsernameEdit = namedEdit("loginUsernameEdit", loginContainer);
    m_loginPwdEdit = namedEdit("loginPwdEdit", loginContainer);
    m_loginPwdEdit->setEchoMode(QLineEdit::Password);
    // The text is also the login state: onLoginClicked compares it with m_loginText, so any other
    // change to it would alter what a click does.
    m_loginButton = new QPushButton(m_loginText, loginContainer);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    grid->addWidget(m_loginUsernameEdit, 1, 0);
    grid->addWidget(m_loginPwdEdit, 1, 1);
    grid->addWidget(m_loginButton, 1, 2);
    m_deviceIdLabel = namedLabel("deviceIdlabel", m_idPrefix, loginContainer);
    m_deviceIdLabel->setEnabled(false);
    grid->addWidget(m_deviceIdLabel, 2, 0, 1, 3);
    verticalLayout->addWidget(loginContainer);

    m_settingsGroup = new QGroupBox(tr("Device Settings"), this);
    m_settingsGroup->setObjectName(QStringLiteral("settingsGroupBox"));
    auto *form = new QFormLayout(m_settingsGroup);
    form->setObjectName(QStringLiteral("formLayout"));
    m_deviceNameEdit = namedEdit("deviceNameEdit", m_settingsGroup);
    m_usernameEdit = namedEdit("usernameEdit", m_settingsGroup);
    m_pwdEdit = namedEdit("pwdEdit", m_settingsGroup);
    // Shows the characters while they are being edited and masks them otherwise, so a new password
    // can be read as it is typed; the login field above masks them throughout.
    m_pwdEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    form->addRow(namedLabel("deviceNameLabel", tr("Device Name"), m_settingsGroup), m_deviceNameEdit);
    form->addRow(namedLabel("usernameLabel", tr("Username"), m_settingsGroup), m_usernameEdit);
    form->addRow(namedLabel("pwdLabel", tr("Password"), m_settingsGroup), m_pwdEdit);
    verticalLayout->addWidget(m_settingsGroup);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close,
                                           Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    m_applyButton = buttonBox->button(QDialogButtonBox::Apply);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Close goes through the close event first, which ends the link; a
    // hidden dialog would get none.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    // Slots run in the order they were connected, so this comes after close() has delivered its
    // event. Swapped, the dialog would already be hidden by then.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Overrides the zero minimum and the width of 262 set above, so the dialog opens at least 450
    // pixels wide.
    setMinimumWidth(450);
    connect(m_loginButton, &QPushButton::clicked, this, &RemoteModifyDialog::onLoginClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &RemoteModifyDialog::applySettings);
    // The proxy is not owned here and carries signals for other users as well, so the slots filter
    // by error code or command where they must. Qt drops these connections when the dialog is
    // destroyed.
    connect(device, &DeviceProxy::qrnConnected, this, &RemoteModifyDialog::onConnected);
    connect(device, &DeviceProxy::qrnDisconnected, this, &RemoteModifyDialog::onDisconnected);
    connect(device, &DeviceManager::error, this, &RemoteModifyDialog::onError);
    connect(device, &DeviceManager::qrnReplyAvailable, this,
            &RemoteModifyDialog::onReplyAvailable);

    // Locked until onConnected, because before a login there are no device values to show or
    // compare with.
    m_settingsGroup->setEnabled(false);
    m_applyButton->setEnabled(false);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::EthToolModLogins);
}

// Call it once, before the dialog is shown: the address is appended to the current title, so a
// second call would add a second pair of brackets. An empty address disables the login button and
// leaves the title and target alone.
void RemoteModifyDialog::setTarget(const QString &address)
{
    if (address.isEmpty()) {
        m_loginButton->setEnabled(false);
        return;
    }
    setWindowTitle(QStringLiteral("%1 (%2)").arg(windowTitle(), address));
    m_target = address;
}

void RemoteModifyDialog::onLoginClicked()
{
    if (m_loginButton->text() != m_loginText) {
        // The form is not reset here; that happens in onDisconnected when the proxy reports the
        // end of the link.
        m_device->disconnectDevice();
        return;
    }
    const QString problem
        = ConnectionUi::loginTextsProblem(m_loginUsernameEdit->text(), m_loginPwdEdit->text());
    if (!problem.isEmpty()) {
        Alert::critical(this, tr("Error"), problem);
        return;
    }
    m_deviceIdLabel->setText(m_idPrefix);
    // The button keeps its login text until onConnected runs, so after a failed attempt the next
    // click tries again.
    m_device->connectTcp(m_loginUsernameEdit->text(), m_loginPwdEdit->text(), m_target, m_port,
                         SW::CommDevice_QRN);
}

// Unlocks the settings but does not fill them; each field gets its text when its own reply reaches
// onReplyAvailable.
void RemoteModifyDialog::onConnected(QString id)
{
    m_settingsGroup->setEnabled(true);
    m_applyButton->setEnabled(true);
    m_deviceIdLabel->setText(m_idPrefix + id);
    m_loginButton->setText(m_logoutText);
    // The adapter's queries after login leave the password out; it is asked
    // for here.
    m_device->reqQrnPassword();
}

// Also called directly by onError, so it may run twice for one lost link. It only sets fixed
// states, which makes the repeat harmless. The login fields keep their texts so that the user can
// log in again without retyping.
void RemoteModifyDialog::onDisconnected()
{
    m_deviceNameEdit->clear();
    m_usernameEdit->clear();
    m_pwdEdit->clear();
    m_settingsGroup->setEnabled(false);
    m_applyButton->setEnabled(false);
    m_loginButton->setText(m_loginText);
    m_deviceIdLabel->setText(m_idPrefix);
}

void RemoteModifyDialog::onError(int code, QString info)
{
    // The link and login errors; the rest belong to others.
    if (!ConnectionUi::connectionErrorCodes().contains(code))
        return;
    // An empty text means there is nothing to show for this code: no alert appears, even if info
    // is filled, but the form is still reset below.
    QString message = errorText(code, sicpDeviceTypeName(deviceType));
    if (!message.isEmpty() && !info.isEmpty())
        message += QStringLiteral(" - ") + info;
    if (!message.isEmpty())
        Alert::critical(this, tr("Error"), message);
    onDisconnected();
}

// Matches replies by command and ignores those to other commands. Each byte becomes one Latin-1
// character, so 0xE9 is shown as "é", the reverse of the one byte per character that applySettings
// relies on.
void RemoteModifyDialog::onReplyAvailable(QByteArray cmd, QByteArray reply)
{
    const QString text = QString::fromLatin1(reply);
    if (cmd == "ZPNM")
        m_usernameEdit->setText(text);
    else if (cmd == "ZPDN")
        m_deviceNameEdit->setText(text);
    // The relayed reply is masked; the driver keeps the clear password, so
    // Apply never sends the mask back as the new password.
    else if (cmd == "ZPPW")
        m_pwdEdit->setText(m_device->qrnPassword());
}

// Checks all three fields before sending anything, so a bad password cannot leave a new name half
// applied. The device name is tested first, and its problem is reported alone even if the login
// texts have one too.
void RemoteModifyDialog::applySettings()
{
    const QString name = m_deviceNameEdit->text();
    const QString user = m_usernameEdit->text();
    const QString password = m_pwdEdit->text();
    // Each character goes out as one byte; control characters would end the line.
    const QString problem = ConnectionUi::isPrintableLatin1(name)
                                ? ConnectionUi::loginTextsProblem(user, password)
                                : tr("The device name may hold printable Latin-1 characters only.");
    if (!problem.isEmpty()) {
        Alert::critical(this, tr("Error"), problem);
        return;
    }
    bool sent = false;
    // Each field is compared with the value the proxy holds. If only the device name was edited,
    // only that command goes out, and if nothing was edited, nothing is sent and no message
    // appears.
    if (name != m_device->qrnDeviceName()) {
        m_device->setQrnDeviceName(name);
        sent = true;
    }
    if (user != m_device->qrnUsername()) {
        m_device->setQrnUsername(user);
        sent = true;
    }
    if (password != m_device->qrnPassword()) {
        m_device->setQrnPassword(password);
        sent = true;
    }
    if (sent)
        Alert::information(this, tr("Apply Settings"), tr("New settings were applied."));
}

// Ends the link before the base class handles the event and hides the dialog. This runs whether or
// not a login was made.
void RemoteModifyDialog::closeEvent(QCloseEvent *event)
{
    m_device->disconnectDevice();
    QDialog::closeEvent(event);
}
