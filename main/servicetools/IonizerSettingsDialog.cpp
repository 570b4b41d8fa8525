/*
 * Shows four ionizer settings in a form and sends them when the user presses OK. The constructor
 * builds the widgets, hands the editors to the base class, has it load the present values and then
 * connects the change signals, so the order of those calls matters. OK checks the number fields,
 * closes the dialog and runs save(), which settles the ion energy before sendChangedValues() gets
 * it. Restore Defaults fills the fields and sets the reminder text, which the next edit clears.
 */
#include "IonizerSettingsDialog.h"

#include "SpinBoxes.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

IonizerSettingsDialog::IonizerSettingsDialog(DeviceProxy *proxy, RegistryManager *registry,
                                             QWidget *parent)
    : IonizerDialogBase(proxy, registry, parent)
    , m_ui(std::make_unique<Form>())
{
    // Must come first: the calls below dereference the Form pointers, which are null until
    // setupForm() fills them.
    setupForm();
    m_ui->saveReminderLabel->clear();
    attachButtons(m_ui->buttonBox);

    attachEditors({m_ui->electronEnergyBox, m_ui->focusVoltageBox, m_ui->electronEmissionCurrentBox,
                   m_ui->ionEnergyBox, m_ui->flWarning, 12},
                  m_ui->electronEmissionCurrentBox->sizeHint().height());

    // Runs before the connections below, so values put into the fields here reach neither the
    // reminder nor the emission current slot.
    loadPresentValues();

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // A field holding a text it took for no number sends nothing.
        if (!numberFieldsAccepted(this))
            return;
        // accept() hides the dialog without destroying its fields, so save() can still read them.
        // Slots directly connected to accepted() or finished() run before the values are sent.
        accept();
        save();
    });
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The emission current box is left out because its own slot, connected next, clears the
    // reminder and updates the warning as well.
    for (QSpinBox *box : {m_ui->electronEnergyBox, m_ui->focusVoltageBox, m_ui->ionEnergyBox})
        connect(box, &QSpinBox::valueChanged, m_ui->saveReminderLabel, &QLabel::clear);
    connect(m_ui->electronEmissionCurrentBox, &QDoubleSpinBox::valueChanged, this,
            &IonizerSettingsDialog::onElectronEmissionCurrentBoxValueChanged);
    connect(m_restoreDefaultsButton, &QPushButton::clicked, this,
            &IonizerSettingsDialog::setDefault);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::IonizerSettings);
}

IonizerSettingsDialog::~IonizerSettingsDialog()
{
    HelpMapper::removeHelpId(this);
}

// The widgets are parented to the dialog or to the container, so Qt deletes them; Form holds plain
// pointers and owns nothing.
void IonizerSettingsDialog::setupForm()
{
    setObjectName(QStringLiteral("IonizerSettingsDialog"));
    setWindowTitle(tr("Ionizer Settings"));
    setWindowIcon(QIcon(QStringLiteral(":/images/ionizer-settings.png")));
    resize(285, 188);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));
    auto *gridLayout = new QGridLayout(container);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    // Puts the label in column 0, an expanding spacer in column 1 and the editor in column 2,
    // which keeps the editors aligned at the right. Column 3 stays free for the warning mark. The
    // label is returned for callers that adjust it further.
    const auto addRow = [&](int row, const char *name, const QString &text, QWidget *editor) {
        auto *label = new QLabel(text, container);
        label->setObjectName(QLatin1String(name));
        label->setBuddy(editor);
        gridLayout->addWidget(label, row, 0);
        gridLayout->addItem(new QSpacerItem(10, 1, QSizePolicy::Expanding, QSizePolicy::Minimum),
                            row, 1);
        gridLayout->addWidget(editor, row, 2);
        return label;
    };

    m_ui->electronEnergyBox = new SpinBox(container);
    m_ui->electronEnergyBox->setObjectName(QStringLiteral("electronEnergyBox"));
    // The range goes before the value, here and for the other boxes, because setValue() clamps to
    // the range in force at that moment.
    m_ui->electronEnergyBox->setRange(25, 105);
    m_ui->electronEnergyBox->setValue(70);
    addRow(0, "label", tr("Electron Energy (eV)"), m_ui->electronEnergyBox);

    m_ui->focusVoltageBox = new SpinBox(container);
    m_ui->focusVoltageBox->setObjectName(QStringLiteral("focusVoltageBox"));
    // The plate sits at a negative voltage; the value is its magnitude.
    m_ui->focusVoltageBox->setPrefix(QStringLiteral("-"));
    m_ui->focusVoltageBox->setDisplayIntegerBase(10);
    // The prefix changes the display alone: value() returns 90 where the field reads -90, so a
    // larger number means a more negative voltage.
    m_ui->focusVoltageBox->setRange(0, 150);
    m_ui->focusVoltageBox->setValue(90);
    addRow(1, "label_2", tr("Focus Voltage (V)"), m_ui->focusVoltageBox);

    m_ui->electronEmissionCurrentBox = new DoubleSpinBox(container);
    m_ui->electronEmissionCurrentBox->setObjectName(QStringLiteral("electronEmissionCurrentBox"));
    m_ui->electronEmissionCurrentBox->setDecimals(2);
    m_ui->electronEmissionCurrentBox->setSingleStep(0.02);
    // The step follows the size of the value: going up from 1.00 it is 0.10, from 0.50 it is 0.01,
    // the smallest that two decimals can show.
    m_ui->electronEmissionCurrentBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_ui->electronEmissionCurrentBox->setRange(0.0, 3.5);
    m_ui->electronEmissionCurrentBox->setValue(1.0);
    QLabel *emissionLabel = addRow(2, "label_3", tr("Electron Emission Current (mA)"),
                                   m_ui->electronEmissionCurrentBox);
    emissionLabel->setMinimumWidth(77);
    emissionLabel->setWordWrap(false);
    m_ui->flWarning = new QLabel(QStringLiteral("!!!"), container);
    m_ui->flWarning->setObjectName(QStringLiteral("flWarning"));
    m_ui->flWarning->setToolTip(tr("Value too low"));
    m_ui->flWarning->setStatusTip(tr("Value too low"));
    gridLayout->addWidget(m_ui->flWarning, 2, 3);

    m_ui->ionEnergyBox = new SpinBox(container);
    m_ui->ionEnergyBox->setObjectName(QStringLiteral("ionEnergyBox"));
    // An entry below the range, such as 5, becomes 8 instead of going back to the previous value.
    // The step of 4 takes the arrows from 8 straight to 12, but 9, 10 and 11 can still be typed;
    // save() deals with those.
    m_ui->ionEnergyBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_ui->ionEnergyBox->setSingleStep(4);
    m_ui->ionEnergyBox->setRange(8, 12);
    m_ui->ionEnergyBox->setValue(12);
    addRow(3, "label_7", tr("Ion Energy (eV)"), m_ui->ionEnergyBox);
    verticalLayout->addWidget(container);

    m_ui->saveReminderLabel = new QLabel(tr("Save reminder message"), this);
    m_ui->saveReminderLabel->setObjectName(QStringLiteral("saveReminderLabel"));
    m_ui->saveReminderLabel->setEnabled(false);
    verticalLayout->addWidget(m_ui->saveReminderLabel);

    m_ui->buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    m_ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_ui->buttonBox);

    setTabOrder(m_ui->electronEnergyBox, m_ui->focusVoltageBox);
    setTabOrder(m_ui->focusVoltageBox, m_ui->electronEmissionCurrentBox);
    setTabOrder(m_ui->electronEmissionCurrentBox, m_ui->ionEnergyBox);
}

void IonizerSettingsDialog::onElectronEmissionCurrentBoxValueChanged(double value)
{
    m_ui->saveReminderLabel->clear();
    m_ui->flWarning->setVisible(value <= 0.0);
}

void IonizerSettingsDialog::setDefault()
{
    fillTableDefaults();
    // Last: every value change above clears the reminder.
    m_ui->saveReminderLabel->setText(m_reminderText);
}

// Takes the fields as they stand. The check that they hold numbers is in the OK handler, so
// another caller has to make it first.
void IonizerSettingsDialog::save()
{
    int ionEnergy = m_ui->ionEnergyBox->value();
    // Series V00 has two ion energies only.
    if (!isZ20()) {
        // 8 to 11 become 8 and 12 stays 12. The result is written back so that the field agrees
        // with the value passed on.
        ionEnergy = ionEnergy < 12 ? 8 : 12;
        m_ui->ionEnergyBox->setValue(ionEnergy);
    }
    sendChangedValues(ionEnergy);
}
