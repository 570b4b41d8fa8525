/*
 * Derives the sensitivity factor of an instrument by dividing a measured ion current by a
 * reference pressure the user types in, for partial or total pressure. measureIonCurrent() sends
 * the request and starts a timer; the reading arrives by signal in calculateSensitivity(), or
 * updateCalculation() looks for it when the timer runs out. Both lead to showFactor(), which shows
 * the factor and enables Save. The enabled state of Save doubles as the mark for an unsaved
 * factor: switching the mode and closing ask first while it is set. save() reads the factor back
 * from its text field, checks it and writes it to the device proxy.
 */
#include "SensitivityTuningDialog.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "core/SwEnums.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "foundation/SharedHelpers.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaParams.h"
#include "scan/DeviceProxy.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr int readingTimeoutMs = 2000;
// A kept reading at or below this value counts as none.
constexpr double noReading = -1000000.0;

void makeReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    // Takes the field out of the tab order and keeps clicks from focusing it, since there is
    // nothing to type.
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    edit->setPalette(palette);
}

QString sci(double value)
{
    // Two decimals in exponent form, so a factor keeps three significant digits. save() reads this
    // text back, and so stores the rounded value: 0.00012345 is shown and saved as 1.23e-04.
    return NumberText::format(value, 'e', 2);
}

} // namespace

SensitivityTuningDialog::SensitivityTuningDialog(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
{
    // Comes first, because the code below uses the widgets it creates.
    setupForm();
    if (m_proxy->isCis()) {
        const int mode = m_proxy->cisIonizerMode();
        const QString name = toTitleCase(cisIonizerModeText(mode));
        setWindowTitle(QStringLiteral("%1 - %2").arg(windowTitle(), name));
        if (isPresetCisMode()) {
            m_cisWarningLabel->setText(tr("You're tuning for preset mode \"%1\".").arg(name));
            QPalette palette = m_cisWarningLabel->palette();
            palette.setColor(QPalette::WindowText, QColor(QStringLiteral("orangered")));
            m_cisWarningLabel->setPalette(palette);
            if (launchMode != AdvancedLaunch)
                QTimer::singleShot(0, this, [this] {
                    advancedModeRequired(
                        QMessageBox::Warning,
                        tr("Overwriting the sensitivity factor of a factory preset mode requires "
                           "launching the program in Advanced mode. Refer to the online help for "
                           "instructions."));
                });
        } else {
            m_cisWarningLabel->setText(tr("You're tuning for \"%1\".").arg(name));
        }
        m_cisWarningLabel->show();
    } else {
        m_cisWarningLabel->hide();
    }
    m_offsetLabel->hide();
    const auto edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits)
        edit->setTextMargins(3, 3, 3, 3);

    auto *validator = new FieldValidator(1e-30, 1.0, 30, m_refPressureLineEdit);
    m_refPressureLineEdit->setValidator(validator);
    m_refPressureLineEdit->setFocus();
    // Replaces the general limit from setupForm() with that of the connected instrument; a preset
    // mass above it is lowered to it.
    m_massSpinBox->setMaximum(m_proxy->maxMass());

    // No factor has been measured yet. It also has to be off before the mode is selected below, or
    // that would ask about unsaved changes.
    saveButton()->setEnabled(false);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(readingTimeoutMs);
    // Readings of both kinds end in calculateSensitivity(); this one arrives as a float and is
    // widened on the way.
    connect(m_proxy, &DeviceManager::singleMassIonCurrentAvailable, this,
            [this](float current) { calculateSensitivity(double(current)); });
    connect(m_proxy, &DeviceManager::totalPressureIonCurrentAvailable, this,
            &SensitivityTuningDialog::calculateSensitivity);
    // Goes through closeEvent(), so an unsaved factor is asked about even when the instrument has
    // gone.
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QWidget::close);
    // One button's signal covers both directions: it carries true when partial pressure is chosen
    // and false when total pressure is.
    connect(m_ppRadioButton, &QRadioButton::toggled, this,
            &SensitivityTuningDialog::onPartialPressureSelected);
    connect(m_measureButton, &QPushButton::clicked, this,
            &SensitivityTuningDialog::measureIonCurrent);
    connect(m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &SensitivityTuningDialog::reset);
    // Connected to the click, not to the box's accepted signal, and save() doesn't close the
    // dialog, so the user can go on measuring.
    connect(saveButton(), &QPushButton::clicked, this, &SensitivityTuningDialog::save);
    // Uses close() instead of reject(), so that closeEvent() gets the chance to ask about an
    // unsaved factor.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_timer, &QTimer::timeout, this, &SensitivityTuningDialog::updateCalculation);

    // Done after the connection above, since the resulting signal fills in the stored factor and
    // shows the mass field.
    m_ppRadioButton->setChecked(true);
    m_tpRadioButton->setEnabled(!m_proxy->isCis());
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::SensitivityTuning);
}

SensitivityTuningDialog::~SensitivityTuningDialog()
{
    HelpMapper::removeHelpId(this);
}

void SensitivityTuningDialog::setupForm()
{
    setObjectName(QStringLiteral("SensitivityTuningDialog"));
    setWindowTitle(tr("Sensitivity Tuning"));
    resize(430, 258);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(9);
    auto *modeLabel = new QLabel(tr("Measurement Mode:"), this);
    modeLabel->setObjectName(QStringLiteral("modeLabel"));
    gridLayout->addWidget(modeLabel, 0, 0);
    auto *modeContainer = new QFrame(this);
    modeContainer->setObjectName(QStringLiteral("modeContainer"));
    modeContainer->setFrameShape(QFrame::StyledPanel);
    modeContainer->setFrameShadow(QFrame::Raised);
    auto *horizontalLayout = new QHBoxLayout(modeContainer);
    // The two radio buttons share a parent, which makes them exclude each other.
    m_ppRadioButton = new QRadioButton(tr("Partial Pressure"), modeContainer);
    m_ppRadioButton->setObjectName(QStringLiteral("ppRadioButton"));
    m_tpRadioButton = new QRadioButton(tr("Total Pressure"), modeContainer);
    m_tpRadioButton->setObjectName(QStringLiteral("tpRadioButton"));
    horizontalLayout->addWidget(m_ppRadioButton);
    horizontalLayout->addWidget(m_tpRadioButton);
    gridLayout->addWidget(modeContainer, 0, 1);
    m_massContainer = new QWidget(this);
    m_massContainer->setObjectName(QStringLiteral("massContainer"));
    auto *horizontalLayout_2 = new QHBoxLayout(m_massContainer);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    auto *massLabel = new QLabel(tr("Mass Used for Partial Pressure Reading:"), m_massContainer);
    massLabel->setObjectName(QStringLiteral("massLabel"));
    m_massSpinBox = new SpinBox(m_massContainer);
    m_massSpinBox->setObjectName(QStringLiteral("massSpinBox"));
    m_massSpinBox->setRange(1, 320);
    m_massSpinBox->setValue(28);
    m_massSpinBox->setSuffix(tr(" AMU"));
    m_massSpinBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(massLabel);
    horizontalLayout_2->addWidget(m_massSpinBox);
    gridLayout->addWidget(m_massContainer, 1, 1);
    auto *refPressureLabel = new QLabel(tr("Reference Pressure (Torr):"), this);
    refPressureLabel->setObjectName(QStringLiteral("refPressureLabel"));
    gridLayout->addWidget(refPressureLabel, 2, 0);
    auto *horizontalLayout_3 = new QHBoxLayout;
    m_refPressureLineEdit = new QLineEdit(this);
    m_refPressureLineEdit->setObjectName(QStringLiteral("refPressureLineEdit"));
    m_refPressureLineEdit->setClearButtonEnabled(true);
    auto *gaugeLabel = new QLabel(tr("(from Pressure Gauge)"), this);
    gaugeLabel->setObjectName(QStringLiteral("label"));
    horizontalLayout_3->addWidget(m_refPressureLineEdit);
    horizontalLayout_3->addWidget(gaugeLabel);
    gridLayout->addLayout(horizontalLayout_3, 2, 1);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addStretch();

    auto *group = new QGroupBox(tr("Sensitivity Factor"), this);
    group->setObjectName(QStringLiteral("sensitivityFactorGroup"));
    auto *gridLayout_2 = new QGridLayout(group);
    auto *ionCurrentLabel = new QLabel(tr("RGA Ion Current Reading (Amp):"), group);
    ionCurrentLabel->setObjectName(QStringLiteral("ionCurrentLabel"));
    m_ionCurrentEdit = new QLineEdit(group);
    m_ionCurrentEdit->setObjectName(QStringLiteral("ionCurrentEdit"));
    makeReadOnly(m_ionCurrentEdit);
    m_measureButton = new QPushButton(tr("Measure"), group);
    m_measureButton->setObjectName(QStringLiteral("measureButton"));
    // Enter in the reference field measures. An explicit default also keeps the button box from
    // making Save the default.
    m_measureButton->setDefault(true);
    gridLayout_2->addWidget(ionCurrentLabel, 0, 0);
    gridLayout_2->addWidget(m_ionCurrentEdit, 0, 1);
    gridLayout_2->addWidget(m_measureButton, 0, 2);
    auto *factorLabel = new QLabel(tr("Sensitivity Factor (Amp/Torr):"), group);
    factorLabel->setObjectName(QStringLiteral("sensitivityFactorLabel"));
    m_sensitivityFactorEdit = new QLineEdit(group);
    m_sensitivityFactorEdit->setObjectName(QStringLiteral("sensitivityFactorEdit"));
    makeReadOnly(m_sensitivityFactorEdit);
    m_offsetLabel = new QLabel(tr("Offset (Torr): 0.0"), group);
    m_offsetLabel->setObjectName(QStringLiteral("offsetLabel"));
    m_offsetLabel->setEnabled(false);
    gridLayout_2->addWidget(factorLabel, 1, 0);
    gridLayout_2->addWidget(m_sensitivityFactorEdit, 1, 1);
    gridLayout_2->addWidget(m_offsetLabel, 1, 2);
    verticalLayout->addWidget(group);
    // The text is a filler: the constructor either replaces it or hides the label.
    m_cisWarningLabel = new QLabel(tr("CIS preset mode tuning warning"), this);
    m_cisWarningLabel->setObjectName(QStringLiteral("cisWarningLabel"));
    QFont italic = m_cisWarningLabel->font();
    italic.setItalic(true);
    m_cisWarningLabel->setFont(italic);
    verticalLayout->addWidget(m_cisWarningLabel);
    verticalLayout->addStretch();
    m_buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Save | QDialogButtonBox::Close | QDialogButtonBox::Reset, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
    setTabOrder(m_ppRadioButton, m_tpRadioButton);
    setTabOrder(m_tpRadioButton, m_massSpinBox);
    setTabOrder(m_massSpinBox, m_refPressureLineEdit);
    setTabOrder(m_refPressureLineEdit, m_measureButton);
}

void SensitivityTuningDialog::setTimeScale(double scale)
{
    // At least 1 ms is kept: a scale of 0.01 gives 20 ms, while 0.0001 would round down to 0 and
    // gives 1.
    m_timer->setInterval(std::max(1, int(readingTimeoutMs * scale)));
}

QPushButton *SensitivityTuningDialog::saveButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Save);
}

bool SensitivityTuningDialog::isPresetCisMode() const
{
    const int mode = m_proxy->cisIonizerMode();
    // An instrument without CIS gives false, whatever mode number it reports.
    return m_proxy->isCis()
        && std::find(std::begin(SW::CIS::cisPresetModes), std::end(SW::CIS::cisPresetModes), mode)
        != std::end(SW::CIS::cisPresetModes);
}

void SensitivityTuningDialog::advancedModeRequired(QMessageBox::Icon icon, const QString &text)
{
    // The extra button offers help, and the prompt returns true when it is chosen.
    if (Prompts::messageBox(this, icon, tr("Advanced Mode Required"), text, tr("Help")))
        HelpMapper::showHelp(HelpMapper::HelpId::SensitivityTuning);
}

void SensitivityTuningDialog::onPartialPressureSelected(bool selected)
{
    // Save is enabled just while a measured factor is unsaved, so without one the mode changes
    // without a question.
    if (saveButton()->isEnabled()
        && !Prompts::messageBox(
            this, QMessageBox::Warning, tr("Changes Not Saved"),
            tr("The current sensitivity factor hasn't been saved. Do you want to discard changes "
               "and continue?"),
            tr("OK"))) {
        // The buttons have already switched when this runs, so a refusal has to switch them back.
        // Blocked signals keep that from calling this method again and asking a second time. After
        // a click on Total Pressure, selected is false: partial pressure is checked again and
        // total pressure cleared.
        const QSignalBlocker ppBlock(m_ppRadioButton);
        const QSignalBlocker tpBlock(m_tpRadioButton);
        m_ppRadioButton->setChecked(!selected);
        m_tpRadioButton->setChecked(selected);
        return;
    }
    const double factor = selected ? m_proxy->ppSensitivity() : m_proxy->tpSensitivity();
    m_massContainer->setVisible(selected);
    // The proxy holds the factor at a thousand times the displayed Amp/Torr: 0.1 there is shown as
    // 1.00e-04. save() applies the opposite conversion.
    m_sensitivityFactorEdit->setText(sci(factor * 0.001));
    m_ionCurrentEdit->clear();
    saveButton()->setEnabled(false);
}

double SensitivityTuningDialog::keptReading() const
{
    // The value the proxy holds for the selected mode, which may date from before the current
    // measurement.
    return m_ppRadioButton->isChecked() ? double(m_proxy->singleMass()) : m_proxy->totalPressure();
}

void SensitivityTuningDialog::measureIonCurrent()
{
    // Disabled before any check, so that a measurement that fails or is refused can't leave an
    // earlier factor ready to be saved.
    saveButton()->setEnabled(false);
    bool ok = false;
    const double reference = NumberText::toDouble(m_refPressureLineEdit->text(), &ok);
    // Written as a negated comparison so that NaN is refused as well. Zero is refused because the
    // reference becomes the divisor.
    if (!ok || !(reference > 0.0)) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                            tr("Invalid reference pressure."));
        return;
    }
    if (!numberFieldsAccepted(this))
        return;
    RgaParams *params = m_proxy->rgaParams();
    if (!params)
        return;
    // Taken before the request goes out: updateCalculation() compares with it to tell a new
    // reading from an old one.
    m_keptAtMeasure = keptReading();
    if (m_ppRadioButton->isChecked()) {
        if (m_proxy->rgaSeries() == SW::RgaSeries_Z20) {
            const double rate = params->scanRate();
            // A rate within the limits is left alone; one outside them is replaced by the first
            // rate of the table.
            if (rate < 0.08 || rate > scanRateTable.at(0))
                m_proxy->setScanRateValue(scanRateTable.at(0));
        } else if (params->noiseFloor() != 0) {
            m_proxy->setNoiseFloor(0);
        }
        m_proxy->measureSingleMass(m_massSpinBox->value());
    } else if (m_tpRadioButton->isChecked() && m_tpRadioButton->isEnabled()) {
        m_proxy->reqTotalPressure();
    }
    // Starts the wait for the reading. A reading signalled in time stops the timer; otherwise
    // updateCalculation() runs once.
    m_timer->start();
}

void SensitivityTuningDialog::showFactor(double ionCurrent)
{
    // Readings count in units of 1e-16 A: 1000000 is 1e-10 A. With a reference of 1e-6 Torr the
    // factor becomes 1e-4 Amp/Torr, which save() passes on as 0.1.
    const double current = ionCurrent * 1e-16;
    m_ionCurrentEdit->setText(sci(current));
    // Read when the result arrives, so an edit made since Measure was pressed counts.
    const double reference = NumberText::toDouble(m_refPressureLineEdit->text());
    // Avoids a division by zero. The current is shown by then, but the factor and Save stay as
    // they were.
    if (reference == 0.0)
        return;
    m_sensitivityFactorEdit->setText(sci(current / reference));
    saveButton()->setEnabled(true);
}

void SensitivityTuningDialog::calculateSensitivity(double ionCurrent)
{
    // The reading is here, so the timeout must not follow and evaluate the kept value a second
    // time.
    m_timer->stop();
    showFactor(ionCurrent);
}

void SensitivityTuningDialog::updateCalculation()
{
    // Runs when no reading was signalled in time. The proxy may still hold a new one, so its kept
    // value is tried before giving up.
    saveButton()->setEnabled(false);
    const double kept = keptReading();
    if (kept <= noReading)
        return;
    // The facade keeps the last reading of any kind: one that was there
    // before this Measure is no answer to it.
    if (kept == m_keptAtMeasure) {
        m_ionCurrentEdit->setText(tr("No reading came"));
        return;
    }
    // Without a reference there is nothing to divide by, and the current isn't shown either.
    if (m_refPressureLineEdit->text().isEmpty())
        return;
    showFactor(kept);
}

// Goes back to the factor stored for the selected mode and drops the measured one; nothing is
// written to the device.
void SensitivityTuningDialog::reset()
{
    double factor = 0.0;
    if (m_ppRadioButton->isChecked())
        factor = m_proxy->ppSensitivity() * 0.001;
    else if (m_tpRadioButton->isChecked())
        factor = m_proxy->tpSensitivity() * 0.001;
    m_sensitivityFactorEdit->setText(sci(factor));
    m_ionCurrentEdit->clear();
    saveButton()->setEnabled(false);
}

void SensitivityTuningDialog::save()
{
    // Back from Amp/Torr to the proxy's scale: 1.23e-04 becomes 0.123, the scale in which the
    // limits below are given.
    const double value = NumberText::toDouble(m_sensitivityFactorEdit->text()) * 1000.0;
    const QString invalid = tr("Invalid sensitivity factor. Value was not saved.");
    bool written = false;
    if (m_ppRadioButton->isChecked()) {
        // The limits themselves are allowed. A refused value returns early and leaves Save
        // enabled, so it still counts as unsaved.
        if (value < m_proxy->ppSensitivityMin() || value > m_proxy->ppSensitivityMax()) {
            Prompts::messageBox(this, QMessageBox::Critical, tr("Error"), invalid);
            return;
        }
        const int mode = m_proxy->cisIonizerMode();
        // The notice at start-up doesn't stop the user from measuring, so the rule for preset
        // modes is enforced here, before anything is written.
        if (isPresetCisMode() && launchMode != AdvancedLaunch) {
            advancedModeRequired(
                QMessageBox::Critical,
                tr("Overwriting the sensitivity factor of preset mode \"%1\" requires launching "
                   "the program in Advanced mode. Refer to the online help for instructions.")
                    .arg(cisIonizerModeText(mode)));
            return;
        }
        // On a CIS instrument the value to compare with is the one held for the present ionizer
        // mode.
        const double present
            = m_proxy->isCis() ? m_proxy->cisParameter(mode) : m_proxy->ppSensitivity();
        // A tolerant comparison, because the trip through text and the factor of 1000 leave
        // rounding errors. A difference that small causes no write.
        if (!qFuzzyCompare(value, present)) {
            m_proxy->setPpSensitivity(value);
            written = true;
        }
    } else if (m_tpRadioButton->isChecked()) {
        if (value < m_proxy->tpSensitivityMin() || value > m_proxy->tpSensitivityMax()) {
            Prompts::messageBox(this, QMessageBox::Critical, tr("Error"), invalid);
            return;
        }
        if (!qFuzzyCompare(value, m_proxy->tpSensitivity())) {
            m_proxy->setTpSensitivity(value);
            written = true;
        }
        // The offset is checked apart from the factor, so it can be written even when the factor
        // is unchanged. Adding 1 makes the relative comparison work around 0: 0 and 1e-15 would
        // count as different, while 1 and 1 + 1e-15 count as equal.
        if (m_proxy->rgaSeries() == SW::RgaSeries_Z20
            && !qFuzzyCompare(m_proxy->tpSensitivityOffset() + 1.0, m_offset + 1.0)) {
            m_proxy->setTpSensitivityOffset(m_offset);
            written = true;
        }
    }
    if (!written)
        Prompts::messageBox(this, QMessageBox::Information, tr("No Save"),
                            tr("There's no change to the sensitivity factor. Nothing was saved."));
    // The displayed factor no longer counts as unsaved, also when it equalled the stored one, so
    // closing and switching the mode don't ask about it.
    saveButton()->setEnabled(false);
}

void SensitivityTuningDialog::closeEvent(QCloseEvent *event)
{
    if (saveButton()->isEnabled()
        && !Prompts::messageBox(
            this, QMessageBox::Warning, tr("Close"),
            tr("The current sensitivity factor hasn't been saved. Do you want to discard changes "
               "and close?"),
            tr("OK"))) {
        // Without the user's consent the close is called off, and the measured factor stays
        // available for saving.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
