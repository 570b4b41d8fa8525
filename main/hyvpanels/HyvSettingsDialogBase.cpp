/*
 * Runs a settings form built from rows, each pairing a spin box with a function that reads a
 * cached value and one that sends a new one. A derived dialog adds its rows first and then calls
 * finishForm, which starts the reading. loadParameters repeats by timer until no row reads
 * negative, then fills the boxes and enables the buttons; save compares the boxes with those
 * readings.
 */
#include "HyvSettingsDialogBase.h"

#include "foundation/NumberFieldCheck.h"

#include "SpinBoxes.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

HyvSettingsDialogBase::HyvSettingsDialogBase(DeviceProxy *proxy, const QString &note,
                                             QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_note(note)
{
}

HyvSettingsDialogBase::~HyvSettingsDialogBase() = default;

QList<int> HyvSettingsDialogBase::remembered() const
{
    QList<int> values;
    for (const Row &row : m_rows)
        values << row.remembered;
    return values;
}

QSpinBox *HyvSettingsDialogBase::addRow(QVBoxLayout *layout, const QString &label, int minimum,
                                        int maximum, int startValue, int defaultValue,
                                        std::function<int()> read,
                                        std::function<void(int)> send)
{
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(label));
    line->addStretch();
    auto *box = new SpinBox;
    box->setRange(minimum, maximum);
    box->setSingleStep(1);
    box->setValue(startValue);
    line->addWidget(box);
    layout->addLayout(line);
    // The reading starts at -1, which stands for not known.
    m_rows.append({box, std::move(read), std::move(send), defaultValue, -1});
    return box;
}

void HyvSettingsDialogBase::finishForm(QVBoxLayout *layout, std::function<void()> request)
{
    m_request = std::move(request);
    m_message = new QLabel(m_note);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setEnabled(false);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                     | QDialogButtonBox::RestoreDefaults);
    m_defaultsButton = m_buttons->button(QDialogButtonBox::RestoreDefaults);
    m_defaultsButton->setEnabled(false);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    adjustSize();

    // The first attempt runs at once. If all values are already cached, the boxes are filled
    // before their change signals are connected.
    loadParameters();
    for (const Row &row : std::as_const(m_rows))
        connect(row.box, &QSpinBox::valueChanged, this, &HyvSettingsDialogBase::showNotes);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &HyvSettingsDialogBase::save);
    connect(m_defaultsButton, &QPushButton::clicked, this, &HyvSettingsDialogBase::setDefaults);
    // Losing the connection or a device error closes the dialog without sending anything.
    connect(m_proxy, &DeviceProxy::hyvDisconnected, this, &QDialog::reject);
    connect(m_proxy, &DeviceManager::error, this, &QDialog::reject);
}

void HyvSettingsDialogBase::loadParameters()
{
    bool known = true;
    for (Row &row : m_rows) {
        // Kept apart from the test below so that each row is read on every pass, even after an
        // unknown one. Readings of 120 and -1 mean another wait.
        row.remembered = row.read();
        known = known && row.remembered >= 0;
    }
    if (!known) {
        m_message->setText(tr("Obtaining parameters..."));
        // Later passes only look at the cache again; the request is not repeated.
        if (!m_requested) {
            m_request();
            m_requested = true;
        }
        // With the dialog as context, a pending call is dropped when the dialog is destroyed.
        QTimer::singleShot(250, this, &HyvSettingsDialogBase::loadParameters);
        return;
    }
    for (const Row &row : std::as_const(m_rows))
        row.box->setValue(row.remembered);
    m_defaultsButton->setEnabled(true);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(true);
    showNotes();
}

void HyvSettingsDialogBase::showNotes()
{
    m_message->setText(m_note);
    adjustSize();
}

void HyvSettingsDialogBase::setDefaults()
{
    for (const Row &row : std::as_const(m_rows))
        row.box->setValue(row.defaultValue);
    // Set after the boxes, because each change of a value runs showNotes and would replace this
    // text. Nothing is sent until OK.
    m_message->setText(tr("Press OK to accept the default settings."));
}

// OK: sends what changed and closes, unless a box holds a text it took for
// no number.
void HyvSettingsDialogBase::save()
{
    if (!numberFieldsAccepted(this))
        return;
    for (const Row &row : std::as_const(m_rows)) {
        const int value = row.box->value();
        // A box still at the value read, say 150, causes no request.
        if (value != row.remembered)
            row.send(value);
    }
    accept();
}
