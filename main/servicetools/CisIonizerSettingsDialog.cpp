/*
 * Shows the ionizer values of three presets beside an editable user column and sends the chosen
 * mode to the instrument through the proxy. The mode number ties it together: it is the index in
 * modeButtons(), the index in the presets array and the value compared with the SW::CIS constants.
 * The constructor builds the form, fills it and selects the present mode before it connects the
 * signals. Choosing a mode only enables its column; the setters here are called from save(), which
 * runs after OK. A preset is sent from the instrument parameters, not from its labels, while the
 * user mode goes through the base class.
 */
#include "CisIonizerSettingsDialog.h"

#include "SpinBoxes.h"
#include "core/SwEnums.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "instrument/RgaParams.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

CisIonizerSettingsDialog::CisIonizerSettingsDialog(DeviceProxy *proxy, RegistryManager *registry,
                                                   QWidget *parent)
    : IonizerDialogBase(proxy, registry, parent)
    , m_ui(std::make_unique<Form>())
{
    setupForm();

    m_ui->userFLWarning->setToolTip(tr("Attention! Emission current is zero."));
    m_ui->saveReminderLabel->clear();
    attachButtons(m_ui->buttonBox);
    // Replaces the placeholder texts of setupForm(). The zeros stay on show if rgaParams() is
    // null, because fillPresetColumns() then returns early.
    for (const PresetColumn &column : m_ui->presets) {
        for (QLabel *label : {column.ee, column.vf, column.fl, column.ie})
            label->setText(QStringLiteral("0"));
    }
    attachEditors({m_ui->userEEspinBox, m_ui->userVFspinBox, m_ui->userFLSpinBox,
                   m_ui->userIEspinBox, m_ui->userFLWarning, 8},
                  m_ui->userFLSpinBox->sizeHint().height() - 2);
    m_ui->userFLSpinBox->setSingleStep(0.05);

    // Fields and mode are set before the connects below, so that filling them runs none of the
    // slots connected there.
    fillPresetColumns();
    loadPresentValues();
    // A negative mode is raised to 0, so -1 selects the first preset rather than leaving every
    // column disabled.
    selectMode(std::max(0, m_proxy->cisIonizerMode()));

    // An edit takes away the reminder that restoreDefaults() shows. QLabel::clear has no
    // parameter, so Qt drops the new value.
    for (QSpinBox *box : {m_ui->userEEspinBox, m_ui->userVFspinBox, m_ui->userIEspinBox})
        connect(box, &QSpinBox::valueChanged, m_ui->saveReminderLabel, &QLabel::clear);
    connect(m_ui->userFLSpinBox, &QDoubleSpinBox::valueChanged, this,
            &CisIonizerSettingsDialog::onUserFLSpinBoxValueChanged);
    // clicked comes from the user, not from setChecked(). With toggled instead, selectMode() would
    // run onModeSelected() and wipe the reminder that restoreDefaults() has just set.
    for (QRadioButton *button : modeButtons())
        connect(button, &QRadioButton::clicked, this, &CisIonizerSettingsDialog::onModeSelected);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // A field holding a text it took for no number sends nothing.
        if (!numberFieldsAccepted(this))
            return;
        // accept() closes the dialog but does not destroy it on the spot, so save() can still read
        // the buttons and fields.
        accept();
        save();
    });
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restoreDefaultsButton, &QPushButton::clicked, this,
            &CisIonizerSettingsDialog::restoreDefaults);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::CisIonizerSettings);
}

CisIonizerSettingsDialog::~CisIonizerSettingsDialog()
{
    HelpMapper::removeHelpId(this);
}

// Lays out a grid: row labels in column 0, the presets in columns 1 to 3, the user fields in
// column 4 and the emission warning in column 5. The widgets belong to their Qt parents, so the
// pointers in m_ui are never deleted here.
void CisIonizerSettingsDialog::setupForm()
{
    setObjectName(QStringLiteral("CisIonizerSettingsDialog"));
    setWindowTitle(tr("CIS Ionizer Settings"));
    setWindowIcon(QIcon(QStringLiteral(":/images/ionizer-settings.png")));
    resize(486, 181);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    auto *gridLayout = new QGridLayout(frame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(8);

    const auto radio = [&](const char *name, const QString &text, int column, int span) {
        auto *button = new QRadioButton(text, frame);
        button->setObjectName(QLatin1String(name));
        QFont bold = button->font();
        bold.setWeight(QFont::Bold);
        button->setFont(bold);
        gridLayout->addWidget(button, 0, column, 1, span);
        return button;
    };
    m_ui->cis70RadioButton = radio("cis70RadioButton", tr("Preset 1 - CIS 70"), 1, 1);
    m_ui->cis35RadioButton = radio("cis35RadioButton", tr("Preset 2 - CIS 35"), 2, 1);
    m_ui->rgaRadioButton = radio("rgaRadioButton", tr("Preset 3 - RGA mode"), 3, 1);
    // Spans two columns, so that the heading covers both the user fields and the warning beside
    // the emission current.
    m_ui->userRadioButton = radio("userRadioButton", tr("User-Defined"), 4, 2);

    const auto rowLabel = [&](const char *name, const QString &text, int row) {
        auto *label = new QLabel(text, frame);
        label->setObjectName(QLatin1String(name));
        gridLayout->addWidget(label, row, 0);
        return label;
    };
    rowLabel("EELabel", tr("Electron Energy (eV)"), 1);
    rowLabel("VFLabel", tr("Focus Voltage (V)"), 2);
    rowLabel("FLLabel", tr("Emission Current (mA)"), 3);
    rowLabel("IELabel", tr("Ion Energy (eV)"), 4);

    // In mode order: entry i fills presets[i] and grid column i + 1, below the radio button of the
    // same mode.
    const char *prefixes[3] = {"cis70", "cis35", "rga"};
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QLatin1String(prefixes[i]);
        // Makes one value label. For the prefix "cis70" and the suffix "EE" the object name is
        // "cis70EE" and the placeholder text "cis70 - ee".
        const auto value = [&](const char *suffix, int row) {
            auto *label = new QLabel(
                prefix + QStringLiteral(" - ") + QString::fromLatin1(suffix).toLower(), frame);
            label->setObjectName(prefix + QLatin1String(suffix));
            label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            gridLayout->addWidget(label, row, i + 1);
            return label;
        };
        // The order must follow the members of PresetColumn (ee, vf, fl, ie). All four are QLabel
        // pointers, so a swap would compile and show values in the wrong rows.
        m_ui->presets[i]
            = PresetColumn {value("EE", 1), value("VF", 2), value("FL", 3), value("IE", 4)};
    }

    m_ui->userEEspinBox = new SpinBox(frame);
    m_ui->userEEspinBox->setObjectName(QStringLiteral("userEEspinBox"));
    gridLayout->addWidget(m_ui->userEEspinBox, 1, 4);
    m_ui->userVFspinBox = new SpinBox(frame);
    m_ui->userVFspinBox->setObjectName(QStringLiteral("userVFspinBox"));
    gridLayout->addWidget(m_ui->userVFspinBox, 2, 4);
    m_ui->userFLSpinBox = new DoubleSpinBox(frame);
    m_ui->userFLSpinBox->setObjectName(QStringLiteral("userFLSpinBox"));
    // Two decimals, as in the emission row of the preset columns.
    m_ui->userFLSpinBox->setDecimals(2);
    gridLayout->addWidget(m_ui->userFLSpinBox, 3, 4);
    m_ui->userFLWarning = new QLabel(QStringLiteral("!!!"), frame);
    m_ui->userFLWarning->setObjectName(QStringLiteral("userFLWarning"));
    gridLayout->addWidget(m_ui->userFLWarning, 3, 5);
    m_ui->userIEspinBox = new SpinBox(frame);
    m_ui->userIEspinBox->setObjectName(QStringLiteral("userIEspinBox"));
    // A typed number outside the range becomes the nearest allowed value instead of falling back
    // to the previous one.
    m_ui->userIEspinBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    gridLayout->addWidget(m_ui->userIEspinBox, 4, 4);
    verticalLayout->addWidget(frame);

    m_ui->saveReminderLabel = new QLabel(tr("Save reminder message"), this);
    m_ui->saveReminderLabel->setObjectName(QStringLiteral("saveReminderLabel"));
    m_ui->saveReminderLabel->setEnabled(false);
    verticalLayout->addWidget(m_ui->saveReminderLabel);

    m_ui->buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    m_ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_ui->buttonBox);

    setTabOrder(m_ui->userEEspinBox, m_ui->userVFspinBox);
    setTabOrder(m_ui->userVFspinBox, m_ui->userFLSpinBox);
    setTabOrder(m_ui->userFLSpinBox, m_ui->userIEspinBox);
}

// The position in this list is the mode number. selectMode() looks a button up by it and
// onModeSelected() turns a button back into it, so a new order here would change which mode is
// meant.
QList<QRadioButton *> CisIonizerSettingsDialog::modeButtons() const
{
    // In mode order.
    return {m_ui->cis70RadioButton, m_ui->cis35RadioButton, m_ui->rgaRadioButton,
            m_ui->userRadioButton};
}

void CisIonizerSettingsDialog::fillPresetColumns()
{
    RgaParams *params = m_proxy->rgaParams();
    if (!params)
        return;
    const QLocale locale;
    // Each mode also indexes m_ui->presets, which has three entries, so the modes in this list
    // must stay within 0 to 2.
    for (int mode : SW::CIS::cisPresetModes) {
        int electronEnergy = 0, ionEnergy = 0, focusVoltage = 0;
        double emissionCurrent = 0.0;
        // The output arguments run electron energy, ion energy, focus voltage, emission current,
        // which is not the order of the rows on screen.
        params->cisModeSettings(mode, electronEnergy, ionEnergy, focusVoltage, emissionCurrent);
        const PresetColumn &column = m_ui->presets[mode];
        column.ee->setText(locale.toString(electronEnergy));
        column.ie->setText(locale.toString(ionEnergy));
        column.vf->setText(locale.toString(focusVoltage));
        column.fl->setText(locale.toString(emissionCurrent, 'f', 2));
    }
}

// Checks the button of the mode and enables its column. A mode beyond the last button checks
// nothing, and enableColumns() then disables all four columns.
void CisIonizerSettingsDialog::selectMode(int mode)
{
    const QList<QRadioButton *> buttons = modeButtons();
    if (mode >= 0 && mode < buttons.size())
        buttons.at(mode)->setChecked(true);
    enableColumns(mode);
}

// Enables the column of the given mode and disables the rest. Mode 1, for example, enables the
// labels of presets[1] only and disables the user fields with their warning.
void CisIonizerSettingsDialog::enableColumns(int mode)
{
    for (int i = 0; i < 3; ++i) {
        const PresetColumn &column = m_ui->presets[i];
        for (QLabel *label : {column.ee, column.vf, column.fl, column.ie})
            label->setEnabled(mode == i);
    }
    const bool user = mode == SW::CIS::Ionizer_User;
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget *widget :
         {static_cast<QWidget *>(m_ui->userEEspinBox), static_cast<QWidget *>(m_ui->userVFspinBox),
          static_cast<QWidget *>(m_ui->userFLSpinBox), static_cast<QWidget *>(m_ui->userIEspinBox),
          static_cast<QWidget *>(m_ui->userFLWarning)})
        widget->setEnabled(user);
}

// Finds the mode from the button that sent the signal. Called directly, with no sender, the lookup
// gives -1 and nothing changes.
void CisIonizerSettingsDialog::onModeSelected()
{
    const int mode = int(modeButtons().indexOf(qobject_cast<QRadioButton *>(sender())));
    if (mode < 0)
        return;
    enableColumns(mode);
    m_ui->saveReminderLabel->clear();
}

void CisIonizerSettingsDialog::onUserFLSpinBoxValueChanged(double value)
{
    m_ui->saveReminderLabel->clear();
    // The field has two decimals, so the warning shows at 0.00 and goes at 0.01.
    m_ui->userFLWarning->setVisible(value <= 0.0);
}

// Puts the defaults into the form and calls no proxy setter itself. The reminder is set after the
// fields are filled, since each changed field clears that label; selectMode() may follow because
// setChecked() emits no clicked.
void CisIonizerSettingsDialog::restoreDefaults()
{
    fillTableDefaults();
    m_ui->saveReminderLabel->setText(m_reminderText);
    selectMode(SW::CIS::Ionizer_CIS70);
}

// Sends the mode first and then its values. If no button is checked, the first preset is taken.
void CisIonizerSettingsDialog::save()
{
    int mode = SW::CIS::Ionizer_CIS70;
    if (m_ui->cis35RadioButton->isChecked())
        mode = SW::CIS::Ionizer_CIS35;
    else if (m_ui->rgaRadioButton->isChecked())
        mode = SW::CIS::Ionizer_RGA;
    else if (m_ui->userRadioButton->isChecked())
        mode = SW::CIS::Ionizer_User;

    m_proxy->setCisIonizerMode(mode);
    if (mode != SW::CIS::Ionizer_User) {
        RgaParams *params = m_proxy->rgaParams();
        // Without parameters there are no preset values to send; the mode itself has already gone
        // out.
        if (!params)
            return;
        int electronEnergy = 0, ionEnergy = 0, focusVoltage = 0;
        double emissionCurrent = 0.0;
        params->cisModeSettings(mode, electronEnergy, ionEnergy, focusVoltage, emissionCurrent);
        // A preset is sent whole: the instrument may hold other values.
        m_proxy->setElectronEnergy(electronEnergy);
        m_proxy->setFocusPlateVoltage(focusVoltage);
        m_proxy->setIonEnergy(ionEnergy);
        m_proxy->setFilamentOnEmissionCurrent(emissionCurrent);
        return;
    }

    // Below 8 becomes 4 and above 8 becomes 8: 5 and 7 are sent as 4, 9 as 8.
    int ionEnergy = m_ui->userIEspinBox->value();
    // Series V00 has two ion energies only.
    if (!isZ20() && ionEnergy != 8)
        ionEnergy = ionEnergy < 8 ? 4 : 8;
    // The adjusted energy is passed along because the spin box still holds the number the user
    // entered.
    sendChangedValues(ionEnergy);
}
