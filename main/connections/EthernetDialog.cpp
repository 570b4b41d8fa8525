/*
 * Shows a modal form for one connection's address and login, and hands back what the user
 * accepted. The constructor builds the widgets, then copies the record into them if there is one;
 * nothing here writes to the record. OK runs the checks and closes the dialog only when they pass,
 * after which the caller reads the values through the getters. Port and name are displayed but
 * disabled, so only address, user name and password can be changed.
 */
#include "EthernetDialog.h"

#include "connections/ConnectionManager.h"
#include "connections/ConnectionUi.h"
#include "connections/IpAddressEdit.h"
#include "core/ConnectionTarget.h"
#include "foundation/HelpMapper.h"
#include "foundation/SharedHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

EthernetDialog::EthernetDialog(ConnectionManager *manager, ConnectionTarget *record, int editMode,
                               QWidget *parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_record(record)
    , m_editMode(editMode)
{
    // The widgets must exist before the record is copied in, as every edit pointer is null until
    // setupForm has run.
    setupForm();
    if (record) {
        m_ipEdit->setText(record->target);
        // A record without a port shows the default one, so port() does not return an empty text
        // for it.
        m_portEdit->setText(record->port.isEmpty() ? ConnectionTarget::defaultPort() : record->port);
        m_userEdit->setText(record->userName);
        m_pwdEdit->setText(record->password);
        m_deviceNameEdit->setText(record->deviceName);
    }
    // In mode 0 the original target stays empty. In other modes it holds the record's address on
    // opening, which on_okBtn_clicked lets through without a duplicate check.
    if (editMode != 0)
        m_originalTarget = record ? record->target : QString();
    // setText leaves the cursor behind the text, so it is moved back for typing to start at the
    // first group.
    m_ipEdit->setCursorPosition(0);
    m_portEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,4}")), m_portEdit));
    // Replaces the title that setupForm has just set.
    setWindowTitle(tr("Ethernet Connection Settings"));
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::EthernetConnection);
    setStyleSheet(QStringLiteral("QLineEdit { min-width: 140px; }"));
}

EthernetDialog::~EthernetDialog() = default;

void EthernetDialog::setupForm()
{
    setObjectName(QStringLiteral("EthernetDialog"));
    setModal(true);
    resize(362, 156);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_6"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    // Builds one label-above-edit cell and returns the edit for the caller to keep. A ready-made
    // edit, such as the IpAddressEdit, can be passed in; otherwise a plain QLineEdit is created.
    const auto cell
        = [this, grid](int row, int column, const char *layoutName, const char *labelName,
                       const QString &labelText, const char *editName, QLineEdit *edit = nullptr) {
              auto *box = new QVBoxLayout;
              box->setObjectName(QLatin1String(layoutName));
              auto *label = new QLabel(labelText, this);
              label->setObjectName(QLatin1String(labelName));
              label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
              if (!edit)
                  edit = new QLineEdit(this);
              edit->setObjectName(QLatin1String(editName));
              box->addWidget(label);
              box->addWidget(edit);
              grid->addLayout(box, row, column);
              return edit;
          };
    m_ipEdit = cell(0, 0, "verticalLayout_4", "ipLabel", tr("IP Address"), "ipEdit",
                    new IpAddressEdit(this));
    m_ipEdit->setPlaceholderText(QStringLiteral("192.168.122.101"));
    m_ipEdit->setAlignment(Qt::AlignCenter);
    QFont ipFont = m_ipEdit->font();
    ipFont.setPointSize(8);
    ipFont.setBold(false);
    m_ipEdit->setFont(ipFont);
    m_portEdit = cell(0, 1, "verticalLayout_5", "portLable", tr("Port"), "portEdit");
    m_portEdit->setEnabled(false);
    m_portEdit->setText(QStringLiteral("818"));
    m_portEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_deviceNameEdit = cell(0, 2, "verticalLayout", "deviceNameLabel", tr("Name"), "deviceNameEdit");
    m_deviceNameEdit->setEnabled(false);
    m_deviceNameEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_userEdit = cell(1, 0, "verticalLayout_2", "userLabel", tr("User Name"), "userEdit");
    m_pwdEdit = cell(1, 1, "verticalLayout_3", "pwdLabel", tr("Password"), "pwdEdit");
    m_pwdEdit->setEchoMode(QLineEdit::Password);
    outer->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(170, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okBtn = new QPushButton(tr("OK"), this);
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    m_okBtn->setDefault(false);
    m_cancelBtn = new QPushButton(tr("Cancel"), this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    // OK keeps the auto-default state that push buttons have inside a dialog while Cancel gives it
    // up, so Enter in a field leads to OK.
    m_cancelBtn->setAutoDefault(false);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    outer->addLayout(buttons);

    setTabOrder(m_ipEdit, m_portEdit);
    setTabOrder(m_portEdit, m_deviceNameEdit);
    setTabOrder(m_deviceNameEdit, m_userEdit);
    setTabOrder(m_userEdit, m_pwdEdit);
    setTabOrder(m_pwdEdit, m_okBtn);
    setTabOrder(m_okBtn, m_cancelBtn);
    setWindowTitle(tr("Connection Information"));
    // This connects the on_okBtn_clicked and on_cancelBtn_clicked slots by matching the object
    // names "okBtn" and "cancelBtn". It has to come after the buttons are created and named;
    // renaming a button or its slot breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

QString EthernetDialog::ipAddress() const
{
    // Every group loses its leading zeros, as the input mask lets the user type them.
    return normalizeIpAddress(m_ipEdit->text());
}

QString EthernetDialog::port() const
{
    return m_portEdit->text();
}

QString EthernetDialog::userName() const
{
    return m_userEdit->text().trimmed();
}

// The password is returned exactly as typed, unlike the trimmed user name, so spaces at either end
// count as part of it.
QString EthernetDialog::password() const
{
    return m_pwdEdit->text();
}

// The checks form one chain in which the first problem sets the message, and an empty message at
// the end means the input is accepted. The branch for the record's own address must stay ahead of
// the duplicate lookup, or an unchanged record would collide with itself.
void EthernetDialog::on_okBtn_clicked()
{
    const QString address = ipAddress();
    QString message;
    if (!isValidIpAddress(address) || address == QStringLiteral("0.0.0.0")) {
        message = tr("Invalid IP address.");
    } else if (!ConnectionUi::isPrintableLatin1(userName())) {
        message = tr("The user name may hold printable Latin-1 characters only.");
    } else if (!ConnectionUi::isPrintableLatin1(password())) {
        message = tr("The password may hold printable Latin-1 characters only.");
    } else if (m_editMode != 0 && address == m_originalTarget) {
        // The record's own address.
    } else if (m_manager && m_record && m_manager->connectionByKindAndTarget(m_record->deviceType, address)) {
        // Reached in mode 0, or when the address was changed. The lookup covers connections of the
        // same device type and is skipped if the manager or the record is null.
        message = tr("IP address %1 already exists.").arg(address);
    }
    if (message.isEmpty()) {
        accept();
        return;
    }
    // The dialog stays open after the message, with the entries as the user left them.
    ConnectionUi::plainCritical(this, tr("Error"), message);
}

void EthernetDialog::on_cancelBtn_clicked()
{
    reject();
}
