/*
 * Runs a command console against the connected instrument. A typed line goes to sendCommand, which
 * either refuses it on the spot or hands it to the device proxy, and notes the expected echo and
 * reply in two pending lists. The proxy's signals bring traffic back through onCommandSent and
 * onReplyReceived, which take matching entries out of those lists to tell the user's lines from
 * the program's own. Refusals and invalid-command errors also pass through onReplyReceived, so
 * replies are formatted and masked in one place. The connection slots switch the Send button and
 * adjust the refused commands to the instrument series.
 */
#include "TerminalDock.h"

#include "core/LinkCodes.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "foundation/HelpMapper.h"
#include "hyv/HyvMnemonics.h"
#include "instrument/DeviceParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/V00Mnemonics.h"
#include "instrument/Z20Mnemonics.h"
#include "scan/DeviceProxy.h"

#include "DockHost.h"
#include "NumberText.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

constexpr int kMaxHistory = 20;
constexpr int kMaxOutputLines = 2000;

// The display choice of the last terminal, for the next one: all commands at first.
int sharedDisplayOption = 1;

// A series Z20 mnemonic without its lower-case letters: its short form.
QByteArray shortForm(const QByteArray &mnemonic)
{
    QByteArray result;
    for (char c : mnemonic) {
        // Colons, digits and capitals stay, so "SETUP:DEFault" would become "SETUP:DEF".
        if (!(c >= 'a' && c <= 'z'))
            result.append(c);
    }
    return result;
}

// Looks the family up first because QFont accepts an unknown name and silently substitutes another
// font, which need not be fixed-width.
QFont terminalFont()
{
    const QString courier = QStringLiteral("Courier New");
    if (QFontDatabase::families().contains(courier))
        return QFont(courier);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

TerminalDock::TerminalDock(DeviceProxy *proxy, QWidget *parent)
    : QDockWidget(parent)
    , m_streamingCommands {V00Cmd::sc, V00Cmd::hs, Z20Cmd::scanAnalog, Z20Cmd::scanHistogram}
    , m_deviceProxy(proxy)
    , m_displayOption(sharedDisplayOption)
{
    // Must come first, since it creates the widgets that the rest of the constructor uses. The
    // title and allowed areas it sets are replaced by the calls below.
    buildForm();
    // The buttons are set before their toggled signal is connected, so restoring the choice does
    // not run onDisplayOptChanged.
    m_userCmdsRadioButton->setChecked(m_displayOption == 0);
    m_allCmdsRadioButton->setChecked(m_displayOption == 1);
    setWindowTitle(ArgvParser::isHyv() ? tr("RGA/HYV Terminal") : tr("RGA Terminal"));
    setWindowIcon(QIcon(QStringLiteral(":images/console.png")));
    setAllowedAreas(Qt::RightDockWidgetArea);
    setAttribute(Qt::WA_DeleteOnClose);
    // Beyond this limit the oldest blocks are dropped. A reply with line breaks counts as several
    // blocks.
    m_output->setMaximumBlockCount(kMaxOutputLines);
    m_output->setFont(terminalFont());
    m_output->setToolTip(tr("Symbols:\n>  : sent\n<  : received\n... : streaming"));

    // Stored in lower case because sendCommand looks up the lower-cased mnemonic, which makes the
    // test independent of how the user typed it. The histogram scan is listed in both its long and
    // its short form.
    for (const QByteArray &command : {QByteArray(V00Cmd::sc), QByteArray(V00Cmd::hs), QByteArray(V00Cmd::dg),
                                      QByteArray(Z20Cmd::scanAnalog), QByteArray(Z20Cmd::scanHistogram),
                                      shortForm(Z20Cmd::scanHistogram), QByteArray("DEGAS:START"),
                                      QByteArray("DEGAS:STOP"), QByteArray("SETUP:DEFault")})
        m_notAllowedCommands.append(command.toLower());
    // The list stays empty in the other launch modes, so the baud rate can be set from the
    // terminal there.
    if (launchMode == NormalLaunch)
        m_restrictedCommands = {QByteArray("BAUD:SERIAL").toLower(), QByteArray("BAUD:USB").toLower()};

    // The signals connected below report only later changes, so a device that is already connected
    // has to be taken over here.
    if (m_deviceProxy->isRgaConnected() || m_deviceProxy->isHyvConnected())
        onDeviceConnected(m_deviceProxy->rgaId());
    else
        onDeviceDisconnected();

    connect(m_deviceProxy, &DeviceProxy::rgaConnected, this, &TerminalDock::onDeviceConnected);
    connect(m_deviceProxy, &DeviceProxy::hyvConnected, this, &TerminalDock::onDeviceConnected);
    connect(m_deviceProxy, &DeviceProxy::rgaDisconnected, this, &TerminalDock::onDeviceDisconnected);
    connect(m_deviceProxy, &DeviceProxy::hyvDisconnected, this, &TerminalDock::onDeviceDisconnected);
    connect(m_deviceProxy, &DeviceManager::sent, this, &TerminalDock::onCommandSent);
    connect(m_deviceProxy, &DeviceManager::received, this, &TerminalDock::onReplyReceived);
    connect(m_deviceProxy, &DeviceManager::error, this,
            [this](MsgCode code, const QString &info) { onError(int(code), info); });
    connect(m_sendButton, &QPushButton::clicked, this, &TerminalDock::sendCommand);
    // A second receiver for the same click: focus returns to the input after each send, ready for
    // the next command.
    connect(m_sendButton, &QPushButton::clicked, m_commandLine, [this] { m_commandLine->setFocus(); });
    // Return goes through the button rather than straight to sendCommand. A disabled button
    // ignores click(), so Return does nothing while no device is connected.
    connect(m_commandLine, &QLineEdit::returnPressed, m_sendButton, &QPushButton::click);
    connect(m_clearButton, &QPushButton::clicked, m_output, &QPlainTextEdit::clear);
    connect(m_allCmdsRadioButton, &QRadioButton::toggled, this, &TerminalDock::onDisplayOptChanged);
    connect(this, &QDockWidget::topLevelChanged, this, &TerminalDock::onFloatingChanged);

    HelpMapper::setHelpId(this, HelpMapper::HelpId::Terminal);
    HelpMapper::setHelpId(m_output, HelpMapper::HelpId::Terminal);
    HelpMapper::setHelpId(m_commandLine, HelpMapper::HelpId::Terminal);
}

TerminalDock::~TerminalDock()
{
    // The child widgets still exist at this point; the base class destructor deletes them
    // afterwards.
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(m_output);
    HelpMapper::removeHelpId(m_commandLine);
}

void TerminalDock::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TerminalDock"));
    resize(502, 307);
    setWindowTitle(tr("DockWidget"));
    auto *contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto *vertical = new QVBoxLayout(contents);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);

    auto *options = new QFrame(contents);
    options->setObjectName(QStringLiteral("optionsFrame"));
    options->setFrameShape(QFrame::StyledPanel);
    options->setFrameShadow(QFrame::Raised);
    auto *optionsLayout = new QHBoxLayout(options);
    optionsLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    optionsLayout->setSpacing(9);
    optionsLayout->setContentsMargins(9, 9, 9, 9);
    m_displayLabel = new QLabel(tr("Display:"), options);
    m_displayLabel->setObjectName(QStringLiteral("displayLabel"));
    m_userCmdsRadioButton = new QRadioButton(tr("User's Commands Only"), options);
    m_userCmdsRadioButton->setObjectName(QStringLiteral("userCmdsRadioButton"));
    m_allCmdsRadioButton = new QRadioButton(tr("All Commands"), options);
    m_allCmdsRadioButton->setObjectName(QStringLiteral("allCmdsRadioButton"));
    m_clearButton = new QPushButton(tr("Clear"), options);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    optionsLayout->addWidget(m_displayLabel);
    optionsLayout->addWidget(m_userCmdsRadioButton);
    optionsLayout->addWidget(m_allCmdsRadioButton);
    optionsLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    optionsLayout->addWidget(m_clearButton);
    vertical->addWidget(options);

    m_output = new QPlainTextEdit(contents);
    m_output->setObjectName(QStringLiteral("terminalOutput"));
    m_output->setReadOnly(true);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    vertical->addWidget(m_output);

    auto *sendLayout = new QHBoxLayout;
    sendLayout->setObjectName(QStringLiteral("sendLayout"));
    sendLayout->setContentsMargins(-1, 6, -1, -1);
    m_commandLine = new QLineEdit(contents);
    m_commandLine->setObjectName(QStringLiteral("commandLineEdit"));
    m_commandLine->setPlaceholderText(tr(">"));
    m_sendButton = new QPushButton(tr("Send"), contents);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setAutoDefault(false);
    m_sendButton->setDefault(true);
    sendLayout->addWidget(m_commandLine);
    sendLayout->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    sendLayout->addWidget(m_sendButton);
    vertical->addLayout(sendLayout);
    setWidget(contents);
    setAllowedAreas(Qt::RightDockWidgetArea | Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
}

void TerminalDock::onDeviceConnected(const QString &id)
{
    // These two commands are refused on a series Z20 instrument and allowed on a series V00 one,
    // so the list has to change when another instrument is connected. Any other id leaves it as it
    // is.
    const QByteArray cl(V00Cmd::cl);
    const QByteArray ca(V00Cmd::ca);
    if (isZ20Id(id)) {
        for (const QByteArray &command : {cl, ca}) {
            // Repeated connections must not add duplicates, because the V00 branch removes just
            // one entry of each.
            if (!m_notAllowedCommands.contains(command))
                m_notAllowedCommands.append(command);
        }
    } else if (isV00Id(id)) {
        m_notAllowedCommands.removeOne(cl);
        m_notAllowedCommands.removeOne(ca);
    }
    m_sendButton->setEnabled(true);
}

void TerminalDock::onDeviceDisconnected()
{
    // The slot serves both kinds of device. If one drops while the other is still connected, the
    // terminal stays usable and keeps its text.
    if (m_deviceProxy->isRgaConnected() || m_deviceProxy->isHyvConnected())
        return;
    m_sendButton->setEnabled(false);
    m_output->clear();
}

void TerminalDock::onError(int code, const QString &command)
{
    // Other error codes are ignored here. This one is presented as a reply, so it can match the
    // masked line that sendCommand queued for an invalid command.
    if (code == LinkError::InvalidCommand)
        onReplyReceived(command.toLatin1(), QByteArrayLiteral("Invalid"));
}

void TerminalDock::onDisplayOptChanged()
{
    // The two radio buttons exclude each other, so watching one of them covers both choices. The
    // change applies to lines that arrive later; text already shown stays.
    m_displayOption = m_allCmdsRadioButton->isChecked() ? 1 : 0;
    sharedDisplayOption = m_displayOption;
}

void TerminalDock::onFloatingChanged(bool floating)
{
    if (floating) {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        // Changing the window flags hides a widget, so without this call the dock would vanish
        // when it is detached.
        show();
    }
    if (DockHost *host = DockHost::instance())
        host->updateEmptyDockVisibility();
}

void TerminalDock::sendCommand()
{
    const QString text = m_commandLine->text();
    // An analyzer command needs at least two characters, while a HYV line needs to start with Z in
    // either case. With only a HYV device connected, "mi" is therefore ignored without a message
    // and stays in the input.
    const bool rga = m_deviceProxy->isRgaConnected() && text.size() > 1;
    const bool hyv = m_deviceProxy->isHyvConnected() && (text.startsWith(QLatin1Char('Z')) || text.startsWith(QLatin1Char('z')));
    if (!rga && !hyv)
        return;
    const QByteArray line = text.toLocal8Bit();
    QByteArray mnemonic;
    bool isQuery = false;
    const bool valid = m_deviceProxy->validateCommand(line, mnemonic, isQuery);
    const QByteArray lower = mnemonic.toLower();
    const bool normalLaunch = launchMode == NormalLaunch;
    QString refusal;
    // The first matching test decides the message. Commands on the first list are refused even as
    // queries, whereas the CIS and restricted tests let queries pass.
    if (m_notAllowedCommands.contains(lower))
        refusal = tr("Not allowed");
    else if (m_deviceProxy->isCis() && normalLaunch && !isQuery
             && (lower == V00Cmd::xv || mnemonic == Z20Cmd::cisParameter))
        refusal = tr("Not allowed");
    else if (m_restrictedCommands.contains(lower) && !isQuery)
        refusal = tr("Restricted");
    else if (m_deviceProxy->calibrationCommands().contains(mnemonic) && m_isRunning && m_isRunning())
        refusal = tr("Restricted (scan in progress)");

    if (refusal.isEmpty()) {
        if (valid) {
            // Entries are queued before the line is sent, so that they are in place even if the
            // echo or reply arrives during the call.
            m_pendingSent.append(mnemonic);
            // A reply is expected for queries and for these two commands. Replies to other valid
            // commands get no entry and appear only when all commands are displayed.
            if (isQuery || mnemonic == V00Cmd::cl || mnemonic == V00Cmd::ca)
                m_pendingReplies.append(mnemonic);
        } else {
            // The driver answers with its error 110, shown as "Invalid".
            m_pendingReplies.append(maskedLine(line));
        }
        m_deviceProxy->sendTerminalCommand(line);
    } else {
        // Queued in masked form because onReplyReceived compares against the masked line. The
        // entry makes a refusal visible even when only the user's commands are displayed.
        m_pendingReplies.append(maskedLine(line));
        onReplyReceived(line, refusal.toUtf8());
    }

    // Refused lines are kept too, so they can be recalled and corrected. Only an immediate repeat
    // is skipped; "A, B, A" gives three entries.
    if (m_history.isEmpty() || m_history.last() != line)
        m_history.append(line);
    if (m_history.size() > kMaxHistory)
        m_history.removeFirst();
    // One past the newest entry, so the first Up recalls the line just entered. With 20 lines
    // stored the index is 20 and Up goes to 19.
    m_historyIndex = int(m_history.size());
    m_commandLine->clear();
}

bool TerminalDock::takePending(QByteArrayList &pending, const QByteArray &text)
{
    for (qsizetype i = 0; i < pending.size(); ++i) {
        // A substring match, because the text holds more than the entry, such as arguments or the
        // reply. The oldest match goes first, and one call removes a single entry, so a command
        // sent twice needs two matches.
        if (text.contains(pending.at(i))) {
            pending.removeAt(i);
            return true;
        }
    }
    return false;
}

void TerminalDock::appendLine(const QString &line)
{
    m_output->appendPlainText(line);
}

void TerminalDock::onReplyReceived(const QByteArray &command, const QByteArray &reply)
{
    if (!isVisible())
        return;
    QByteArray replyText;
    if (m_streamingCommands.contains(command)) {
        bool isNumber = false;
        // Plain decimal data would flood the output, so "1234" is shown as "..." while a reply
        // that is not a whole number stays readable.
        reply.trimmed().toLongLong(&isNumber, 10);
        replyText = isNumber ? QByteArrayLiteral("...") : reply;
    } else if (command == Z20Cmd::scanSingle && reply.size() >= 4) {
        // The value arrives as four raw bytes, lowest first: 00 00 80 3F is 1.0. The size test
        // above prevents reading past the end; a shorter reply is handled as text.
        const float value = qFromLittleEndian<float>(reply.constData());
        replyText = NumberText::format(value, 'g', 6).toUtf8();
    } else if ((command == V00Cmd::mr || command == V00Cmd::tp) && reply.size() >= 4) {
        // E8 03 00 00 is 1000, shown with the group separators of the user's locale.
        replyText = QLocale().toString(qFromLittleEndian<qint32>(reply.constData())).toUtf8();
    } else {
        // Logins and passwords are never shown.
        replyText = maskedReply(command, reply);
    }
    // A refused line is shown as typed, a secret in it masked.
    QByteArray line = "< " + maskedLine(command) + " = ";
    // A reply of several lines starts below the command, which keeps its first line aligned with
    // the others.
    if (replyText.contains('\n') || replyText.contains('\r'))
        line += '\n';
    line += replyText;
    // Called before the display test and not inside it: with all commands displayed, a
    // short-circuited condition would leave used entries behind, and they would later match the
    // program's own traffic.
    const bool found = takePending(m_pendingReplies, line);
    if (m_displayOption == 1 || found)
        appendLine(QString::fromUtf8(line));
}

void TerminalDock::onCommandSent(const QByteArray &bytes)
{
    const bool found = takePending(m_pendingSent, bytes);
    if (m_displayOption == 1 || found)
        appendLine(QStringLiteral("> ") + QString::fromUtf8(bytes));
}

void TerminalDock::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The dock handles these keys when the input line leaves them unused.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && m_commandLine->hasFocus()) {
        const int index = m_historyIndex + (key == Qt::Key_Up ? -1 : 1);
        // At either end the index and the typed text stay as they are. Before the first send the
        // history is empty, so the initial index of -1 is never used for access.
        if (index >= 0 && index < m_history.size()) {
            m_historyIndex = index;
            m_commandLine->setText(QString::fromLocal8Bit(m_history.at(index)));
        }
        return;
    }
    QDockWidget::keyPressEvent(event);
}
