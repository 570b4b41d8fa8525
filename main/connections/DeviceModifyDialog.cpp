/*
 * Edits either the RGA's device name (mode 0) or its Ethernet user name and password (mode 1). The
 * constructor builds both forms, hides the one not needed and asks the device for the current
 * values. Replies fill the fields through takeReply(), which also remembers what the device
 * reported. On OK the texts are checked, and only those that differ from the reported ones are
 * sent.
 */
#include "DeviceModifyDialog.h"

#include "connections/ConnectionUi.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

DeviceModifyDialog::DeviceModifyDialog(int mode, DeviceProxy *device, QWidget *parent)
    : QDialog(parent)
    , m_device(device)
    , m_mode(mode)
{
    // Has to come first: the code below hides one of the containers and connects the button box,
    // which are created there.
    setupForm();
    setWindowIcon(QIcon(QStringLiteral(":images/electronics.png")));
    if (mode == 0) {
        m_loginContainer->hide();
        if (m_device) {
            connect(m_device, &DeviceManager::rgaDeviceNameAvailable, this,
                    &DeviceModifyDialog::onDeviceNameAvailable);
            // Requested only after the signal is connected, so that even an immediate reply
            // reaches the slot. Without a device the field just stays empty.
            m_device->reqRgaDeviceName();
        }
    } else if (mode == 1) {
        m_devNameContainer->hide();
        if (m_device) {
            connect(m_device, &DeviceManager::rgaEthUsernameAvailable, this,
                    &DeviceModifyDialog::onUsernameAvailable);
            connect(m_device, &DeviceManager::rgaEthPasswordAvailable, this,
                    &DeviceModifyDialog::onPwdAvailable);
            m_device->reqRgaEthLogin();
        }
    } else {
        // Closed as soon as it would run.
        QTimer::singleShot(0, this, &QDialog::close);
    }
    // Done after a container has been hidden, so the window shrinks to the one that is left.
    adjustSize();
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &DeviceModifyDialog::onAccepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Replies that come after OK or Cancel change nothing.
    connect(this, &QDialog::finished, this, [this] {
        if (m_device)
            disconnect(m_device, nullptr, this, nullptr);
    });
}

DeviceModifyDialog::~DeviceModifyDialog() = default;

void DeviceModifyDialog::setupForm()
{
    setObjectName(QStringLiteral("DeviceModifyDialog"));
    resize(197, 160);
    setWindowTitle(tr("RGA Setup"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_devNameContainer = new QWidget(this);
    m_devNameContainer->setObjectName(QStringLiteral("devNameContainer"));
    auto *nameRow = new QHBoxLayout(m_devNameContainer);
    nameRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto *nameLabel = new QLabel(tr("Device Name"), m_devNameContainer);
    nameLabel->setObjectName(QStringLiteral("devNameLabel"));
    m_devNameEdit = new QLineEdit(m_devNameContainer);
    m_devNameEdit->setObjectName(QStringLiteral("devNameEdit"));
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_devNameEdit);
    layout->addWidget(m_devNameContainer);

    m_loginContainer = new QWidget(this);
    m_loginContainer->setObjectName(QStringLiteral("loginContainer"));
    auto *grid = new QGridLayout(m_loginContainer);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *userLabel = new QLabel(tr("Username"), m_loginContainer);
    userLabel->setObjectName(QStringLiteral("usernameLabel"));
    m_usernameEdit = new QLineEdit(m_loginContainer);
    m_usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    auto *pwdLabel = new QLabel(tr("Password"), m_loginContainer);
    pwdLabel->setObjectName(QStringLiteral("pwdLabel"));
    m_pwdEdit = new QLineEdit(m_loginContainer);
    m_pwdEdit->setObjectName(QStringLiteral("pwdEdit"));
    // Characters can be read while they are typed and are masked otherwise, so a password reported
    // by the device appears masked.
    m_pwdEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(m_usernameEdit, 0, 1);
    grid->addWidget(pwdLabel, 1, 0);
    grid->addWidget(m_pwdEdit, 1, 1);
    layout->addWidget(m_loginContainer);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
}

void DeviceModifyDialog::takeReply(QLineEdit *edit, QString &reported, const QString &reply)
{
    // The reported value is updated even if the field is not, since onAccepted() compares against
    // it. If the user has typed "Lab" when the reply "RGA1" arrives, the field keeps "Lab" and OK
    // sends it. setText() clears the modified flag, so a later reply can still replace an earlier
    // one.
    reported = reply;
    if (!edit->isModified())
        edit->setText(reply);
}

void DeviceModifyDialog::onDeviceNameAvailable(QString devName)
{
    takeReply(m_devNameEdit, m_devName, devName);
}

void DeviceModifyDialog::onUsernameAvailable(QString username)
{
    takeReply(m_usernameEdit, m_username, username);
}

void DeviceModifyDialog::onPwdAvailable(QString pwd)
{
    takeReply(m_pwdEdit, m_pwd, pwd);
}

void DeviceModifyDialog::onAccepted()
{
    // The texts go out as one command line each: nothing that could end it early.
    const QString name = m_devNameEdit->text();
    const QString user = m_usernameEdit->text();
    const QString pwd = m_pwdEdit->text();
    QString message;
    // Only the fields of the active mode are checked, and the first problem found is the one
    // reported.
    if (m_mode == 0 && !ConnectionUi::isPrintableLatin1(name))
        message = tr("The device name may hold printable Latin-1 characters only.");
    else if (m_mode == 1 && !ConnectionUi::isPrintableLatin1(user))
        message = tr("The user name may hold printable Latin-1 characters only.");
    else if (m_mode == 1 && !ConnectionUi::isPrintableLatin1(pwd))
        message = tr("The password may hold printable Latin-1 characters only.");
    if (!message.isEmpty()) {
        ConnectionUi::plainCritical(this, tr("Error"), message);
        // The dialog stays open with the texts as typed, and nothing has been sent.
        return;
    }
    if (m_device) {
        if (m_mode == 0) {
            // An unchanged name is not written again: with "RGA1" reported and left as it is, OK
            // sends nothing.
            if (name != m_devName)
                m_device->setRgaDeviceName(name);
        } else if (m_mode == 1) {
            // User name and password are compared separately, so changing one does not send the
            // other.
            if (user != m_username)
                m_device->setRgaEthUsername(user);
            if (pwd != m_pwd)
                m_device->setRgaEthPassword(pwd);
        }
    }
    // Comes after the setters, because it emits finished(), whose handler cuts the device's
    // signals to this dialog.
    accept();
}
