/*
 * Runs a login test on an instrument and prints each step in colour. A click on the button starts
 * the login, the connected signal sends the first identification query, and each reply either
 * sends the next query or ends the test. m_state ties these asynchronous steps together: it is set
 * before each request, and a reply counts only if it fits the state. The device type and target
 * address have to be set before the test is started. The button text and the application-wide wait
 * cursor change together, and setTestButtonIdle() puts both back.
 */
#include "ConnectionTestDialog.h"

#include "connections/ConnectionUi.h"
#include "connections/SicpComm.h"
#include "core/LinkCodes.h"
#include "core/SwEnums.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/SharedHelpers.h"
#include "instrument/DeviceParams.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QColor kStepColour(Qt::black);
const QColor kSuccessColour(Qt::darkGreen);
const QColor kErrorColour(Qt::red);
constexpr quint16 kAdapterType = 4;
constexpr int kCommTimeout = 112;

// Repeated RGA identification queries, counted across tests.
int s_rgaIdRepeatCount = 0;
} // namespace

ConnectionTestDialog::ConnectionTestDialog(DeviceProxy *device, QWidget *parent)
    : QDialog(parent)
    , m_runText(tr("Run Test"))
    , m_stopText(tr("Stop"))
    , m_device(device)
{
    setObjectName(QStringLiteral("ConnectionTestDialog"));
    // The minimum size set next is larger, so the dialog really opens at 500 by 500 or more.
    resize(268, 300);
    setMinimumSize(500, 500);
    setWindowTitle(tr("Connection Test"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *loginContainer = new QFrame(this);
    loginContainer->setObjectName(QStringLiteral("loginContainer"));
    loginContainer->setFrameShape(QFrame::StyledPanel);
    loginContainer->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(loginContainer);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *usernameLabel = new QLabel(tr("Username"), loginContainer);
    usernameLabel->setObjectName(QStringLiteral("usernameLabel"));
    auto *pwdLabel = new QLabel(tr("Password"), loginContainer);
    pwdLabel->setObjectName(QStringLiteral("pwdLabel"));
    m_usernameEdit = new QLineEdit(loginContainer);
    m_usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    m_pwdEdit = new QLineEdit(loginContainer);
    m_pwdEdit->setObjectName(QStringLiteral("pwdEdit"));
    m_pwdEdit->setEchoMode(QLineEdit::Password);
    m_testButton = new QPushButton(m_runText, loginContainer);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_deviceInfoLabel = new QLabel(tr("Device:"), loginContainer);
    m_deviceInfoLabel->setObjectName(QStringLiteral("deviceInfoLabel"));
    m_deviceInfoLabel->setEnabled(false);
    grid->addWidget(usernameLabel, 0, 0);
    grid->addWidget(pwdLabel, 0, 1);
    grid->addWidget(m_usernameEdit, 1, 0);
    grid->addWidget(m_pwdEdit, 1, 1);
    grid->addWidget(m_testButton, 1, 2);
    grid->addWidget(m_deviceInfoLabel, 2, 0, 1, 3);
    verticalLayout->addWidget(loginContainer);

    m_outputBox = new QTextEdit(this);
    m_outputBox->setObjectName(QStringLiteral("outputBox"));
    m_outputBox->setReadOnly(true);
    m_outputBox->setTextInteractionFlags(Qt::NoTextInteraction);
    m_outputBox->setAcceptRichText(false);
    verticalLayout->addWidget(m_outputBox);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    // The Close button has the reject role, hence this signal. Going through close() makes
    // closeEvent() run, which drops the link and the wait cursor.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);

    connect(m_testButton, &QPushButton::clicked, this, &ConnectionTestDialog::onTestClicked);
    // The proxy is used without a null check throughout the dialog, so it must exist and outlive
    // it.
    connect(device, &DeviceProxy::qrnConnected, this, &ConnectionTestDialog::onConnected);
    connect(device, &DeviceProxy::qrnDisconnected, this, &ConnectionTestDialog::onDisconnected);
    connect(device, &DeviceManager::error, this, &ConnectionTestDialog::onError);
    connect(device, &DeviceManager::qrnReplyAvailable, this,
            &ConnectionTestDialog::onReplyAvailable);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::EthToolTestConnection);
}

ConnectionTestDialog::~ConnectionTestDialog()
{
    // Override cursors form an application-wide stack. Deleting the dialog during a test without
    // this would leave the wait cursor on every window.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

void ConnectionTestDialog::setTargetAddress(const QString &address)
{
    if (address.isEmpty()) {
        m_testButton->setEnabled(false);
        return;
    }
    // Both places are filled by one arg() call, so a percent sign followed by a digit in the
    // address is not taken for a placeholder.
    setWindowTitle(QStringLiteral("%1 (%2)").arg(windowTitle(), address));
    m_target = address;
}

void ConnectionTestDialog::setDeviceInfo(const QString &text)
{
    m_deviceInfoLabel->setText(tr("Device: ") + text);
}

void ConnectionTestDialog::onTestClicked()
{
    // The button text is the running flag: the run text means that no test is active. The two
    // texts must therefore differ in every translation, or the second click would start a test
    // instead of stopping one.
    if (m_testButton->text() == m_runText) {
        // Each character of the login goes out as one byte; a control
        // character would end its line early.
        const QString problem
            = ConnectionUi::loginTextsProblem(m_usernameEdit->text(), m_pwdEdit->text());
        if (!problem.isEmpty()) {
            m_outputBox->clear();
            print(problem, kErrorColour);
            return;
        }
        // Pushed only once, because setTestButtonIdle() pops a single cursor.
        if (!m_waitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
        m_testButton->setText(m_stopText);
        m_outputBox->clear();
        print(tr("Starting test...\n\nLogging into the device..."), kStepColour);
        // Set before connectTcp(), so that a connected signal finds LoggingIn however early it
        // comes. In another state onConnected() would close the link.
        m_state = LoggingIn;
        // A new test gets its full share of repeats.
        s_rgaIdRepeatCount = 0;
        m_device->connectTcp(m_usernameEdit->text(), m_pwdEdit->text(), m_target, m_port,
                             SW::CommDevice_QRN);
        return;
    }
    // Stopped: a login that finishes later only closes the link.
    m_state = Idle;
    // When Stop comes during the login there is no link to close yet. The button is reset at once,
    // and onConnected() deals with a login that still succeeds.
    if (m_device->isQrnConnected()) {
        m_device->disconnectDevice();
        setTestButtonIdle();
        delay(2000);
    }
    setTestButtonIdle();
}

void ConnectionTestDialog::onConnected()
{
    // Reached when the login completes after Stop has set Idle.
    if (m_state != LoggingIn) {
        stopTest();
        return;
    }
    print(tr("Success\n"), kSuccessColour);
    // The type picks the path. An adapter is asked for its own identification first and for the
    // RGA's after that, a series Z20 device gets the RGA query straight away, and with any other
    // type the test ends after the login.
    if (deviceType == kAdapterType) {
        print(QStringLiteral("ZQID?"), kStepColour);
        m_state = AwaitingAdapterId;
        m_device->reqQrnId();
    } else if (sicpZ20DeviceTypes().contains(deviceType)) {
        sendIdQuery();
    } else {
        stopTest();
    }
}

void ConnectionTestDialog::onDisconnected()
{
    // While a login is pending there is no established link whose end would be worth reporting.
    if (m_state != LoggingIn)
        print(tr("Disconnected.\n"), kStepColour);
}

void ConnectionTestDialog::onError(int code, QString info)
{
    // Names the party that was being asked: once the RGA query is out, an error is reported for
    // the RGA and not for the device that was logged into.
    const QString device
        = m_state == AwaitingRgaId ? QStringLiteral("RGA") : sicpDeviceTypeName(qint16(deviceType));
    QString message = errorText(code, device);
    if (!info.isEmpty())
        message += QStringLiteral(" - ") + info;
    print(message, kErrorColour);
    // A communication timeout also closes the link here; for other codes only the message is
    // printed and the button reset.
    if (code == kCommTimeout)
        m_device->disconnectDevice();
    setTestButtonIdle();
}

void ConnectionTestDialog::onReplyAvailable(QByteArray cmd, QByteArray reply)
{
    qDebug().noquote() << "Connection test reply" << cmd << maskedReply(cmd, reply);
    // Latin-1 maps each byte to one character, so no reply can fail to decode.
    const QString text = QString::fromLatin1(reply);
    // Command and state must both match. A reply that arrives after Stop finds Idle and is
    // ignored.
    if (cmd == "ZQID" && m_state == AwaitingAdapterId) {
        print(text, kStepColour);
        print(tr("Successfully connected to %1\n")
                  .arg(deviceType == kAdapterType ? QStringLiteral("QRN") : QStringLiteral("RGA")),
              kSuccessColour);
        sendIdQuery();
    } else if (cmd == "id" && m_state == AwaitingRgaId) {
        print(text, kStepColour);
        if (isValidRgaId(text)) {
            print(tr("Successfully connected to RGA\n"), kSuccessColour);
            // Leaving AwaitingRgaId before the disconnect makes a second "id" reply fall through
            // without effect.
            m_state = RgaIdValid;
            m_device->disconnectDevice();
            setTestButtonIdle();
            s_rgaIdRepeatCount = 0;
        } else if (s_rgaIdRepeatCount++ < kRgaIdRepeats) {
            // The count is compared before it is raised: invalid replies one to three see 0, 1 and
            // 2 and ask again, the fourth sees 3 and fails. One test thus sends at most four
            // queries.
            sendIdQuery();
        } else {
            s_rgaIdRepeatCount = 0;
            print(tr("Failed to get a valid RGA's ID\n"), kErrorColour);
            stopTest();
        }
    }
}

// Serves the first query and the repeats alike. The state is set before the request so that the
// reply is accepted.
void ConnectionTestDialog::sendIdQuery()
{
    print(QStringLiteral("id?"), kStepColour);
    m_state = AwaitingRgaId;
    m_device->reqQrnRgaId();
}

void ConnectionTestDialog::stopTest()
{
    m_device->disconnectDevice();
    setTestButtonIdle();
}

void ConnectionTestDialog::setTestButtonIdle()
{
    // May be called repeatedly: the flag lets only the first call pop the cursor, so an override
    // cursor set by someone else stays in place.
    m_testButton->setText(m_runText);
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    m_waitCursor = false;
}

// Plain text only: replies and error texts come from the device.
void ConnectionTestDialog::print(const QString &text, const QColor &colour)
{
    // A cursor of its own at the document's end appends the text without touching the widget's
    // cursor.
    QTextCursor cursor(m_outputBox->document());
    cursor.movePosition(QTextCursor::End);
    // The new block goes in before the text, so the first message has no blank line above it. A
    // message ending in a line break, such as "Success\n", leaves an empty line before the next
    // one.
    if (!m_outputBox->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.insertText(text, format);
}

void ConnectionTestDialog::closeEvent(QCloseEvent *event)
{
    // The link is shared with the rest of the program, so a test connection must not outlive the
    // dialog.
    m_device->disconnectDevice();
    setTestButtonIdle();
    QDialog::closeEvent(event);
}
