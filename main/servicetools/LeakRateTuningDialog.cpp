/*
 * Averages the ratio of a known leak rate to measured partial pressure over a series of readings.
 * Measure resets the counters and the sum, then requestNextReading() and displayLeakRateFactor()
 * take turns: one asks the proxy for a reading, the other handles the signal that brings it and
 * queues the next request. The running mean is written to the factor field, and save() parses that
 * text, so the field carries the result from measurement to OK. An accepted factor goes to the
 * leak-test configurations and to the registry, from which the constructor shows it next time.
 */
#include "LeakRateTuningDialog.h"

#include "NumberFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "core/SwEnums.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/PressureUnits.h"
#include "scan/StepConfig.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Read by the constructor and written by save(); both must use the same key for the factor to come
// back.
const QString factorKey = QStringLiteral("LeakTest/LeakRateFactor");

// Blocks typing and keyboard focus, while setText() from the code still works. The grey base
// colour sets these result fields apart from the inputs.
void makeReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(80);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(240, 240, 240));
    edit->setPalette(palette);
}

} // namespace

LeakRateTuningDialog::LeakRateTuningDialog(DeviceProxy *proxy, ConfigurationManager *configurations,
                                           RegistryManager *registry, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_configurations(configurations)
    , m_registry(registry)
{
    setupForm();
    // The search is recursive, so it also finds the line edit inside the mass spin box. It needs
    // the widgets that setupForm() has just made.
    const auto edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits)
        edit->setTextMargins(3, 3, 3, 3);

    auto *validator = new FieldValidator(0.0, 1e20, 30, m_refLeakRateEdit);
    m_refLeakRateEdit->setValidator(validator);
    // A reference rate left at 0 makes the quotients 0, and save() refuses the resulting factor.
    m_refLeakRateEdit->setText(QLocale().toString(0));
    m_refLeakRateEdit->setFocus();

    // Replaces the 320 from setupForm() with the instrument's own limit. A smaller limit also
    // pulls the present value down.
    m_massBox->setMaximum(m_proxy->maxMass());
    // Stays in place when the registry holds no factor. Since save() refuses 0, OK then needs a
    // measurement first.
    m_factorEdit->setText(QLocale().toString(0));
    if (m_registry->contains(factorKey))
        m_factorEdit->setText(NumberText::format(m_registry->value(factorKey).toDouble(), 'e', 2));
    m_scanCountLabel->clear();
    // Enter pressed in an input field thus cancels rather than storing a factor.
    m_buttonBox->button(QDialogButtonBox::Cancel)->setDefault(true);

    connect(m_measureButton, &QPushButton::clicked, this,
            &LeakRateTuningDialog::initMeasurePressure);
    connect(m_buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &LeakRateTuningDialog::save);
    connect(m_buttonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(m_proxy, &DeviceManager::singleMassIonCurrentAvailable, this,
            &LeakRateTuningDialog::displayLeakRateFactor);
    // Without a connection the next reading would not arrive and the series could not reach its
    // end, so the dialog closes.
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::LeakRateTuning);
}

LeakRateTuningDialog::~LeakRateTuningDialog()
{
    HelpMapper::removeHelpId(this);
}

void LeakRateTuningDialog::setupForm()
{
    setObjectName(QStringLiteral("LeakRateTuningDialog"));
    setWindowTitle(tr("Leak Rate Tuning"));
    resize(372, 238);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto *refLeakRateLabel = new QLabel(tr("Reference Leak Rate (Torr*L/s)"), this);
    refLeakRateLabel->setObjectName(QStringLiteral("refLeakRateLabel"));
    m_refLeakRateEdit = new QLineEdit(this);
    m_refLeakRateEdit->setObjectName(QStringLiteral("refLeakRateEdit"));
    m_refLeakRateEdit->setClearButtonEnabled(true);
    gridLayout->addWidget(refLeakRateLabel, 0, 0);
    gridLayout->addWidget(m_refLeakRateEdit, 0, 1);
    auto *massLabel = new QLabel(tr("Mass Used for Partial Pressure Reading"), this);
    massLabel->setObjectName(QStringLiteral("massLabel"));
    m_massBox = new SpinBox(this);
    m_massBox->setObjectName(QStringLiteral("massBox"));
    m_massBox->setRange(1, 320);
    m_massBox->setValue(28);
    m_massBox->setSuffix(tr(" AMU"));
    gridLayout->addWidget(massLabel, 1, 0);
    gridLayout->addWidget(m_massBox, 1, 1);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addStretch();

    auto *factorGBox = new QGroupBox(tr("Leak Rate Factor"), this);
    factorGBox->setObjectName(QStringLiteral("factorGBox"));
    auto *gridLayout_2 = new QGridLayout(factorGBox);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    auto *pressureLabel = new QLabel(tr("Partial Pressure Reading (Torr)"), factorGBox);
    pressureLabel->setObjectName(QStringLiteral("pressureLabel"));
    m_pressureEdit = new QLineEdit(factorGBox);
    m_pressureEdit->setObjectName(QStringLiteral("pressureEdit"));
    makeReadOnly(m_pressureEdit);
    m_measureButton = new QPushButton(tr("Measure"), factorGBox);
    m_measureButton->setObjectName(QStringLiteral("measureButton"));
    gridLayout_2->addWidget(pressureLabel, 0, 0);
    gridLayout_2->addWidget(m_pressureEdit, 0, 1);
    gridLayout_2->addWidget(m_measureButton, 0, 2);
    auto *factorLabel = new QLabel(tr("Leak Rate Factor (L/s)"), factorGBox);
    factorLabel->setObjectName(QStringLiteral("factorLabel"));
    m_factorEdit = new QLineEdit(factorGBox);
    m_factorEdit->setObjectName(QStringLiteral("factorEdit"));
    makeReadOnly(m_factorEdit);
    m_scanCountLabel = new QLabel(tr("1/10"), factorGBox);
    m_scanCountLabel->setObjectName(QStringLiteral("scanCountLabel"));
    m_scanCountLabel->setEnabled(false);
    m_scanCountLabel->setAlignment(Qt::AlignCenter);
    gridLayout_2->addWidget(factorLabel, 1, 0);
    gridLayout_2->addWidget(m_factorEdit, 1, 1);
    gridLayout_2->addWidget(m_scanCountLabel, 1, 2);
    verticalLayout->addWidget(factorGBox);
    verticalLayout->addStretch();

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
    setTabOrder(m_refLeakRateEdit, m_massBox);
    setTabOrder(m_massBox, m_measureButton);
}

void LeakRateTuningDialog::initMeasurePressure()
{
    // The mass and the reference leak rate as typed, or no measurement.
    if (!numberFieldsAccepted(this))
        return;
    // Stays on across the event loop until requestNextReading() finds the series complete.
    m_waitCursor.set(true);
    // A fresh start for the counters and the sum keeps readings of an earlier series out of the
    // new mean.
    m_requested = 0;
    m_counted = 0;
    m_skipped = 0;
    m_sum = 0.0;
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20)
        m_proxy->setScanRateValue(scanRateTable.at(0));
    else
        m_proxy->setNoiseFloor(0);
    requestNextReading();
}

// Called once to start a series and once after each reading. With ten readings, calls one to ten
// send a request and the eleventh reports the end and restores the cursor.
void LeakRateTuningDialog::requestNextReading()
{
    if (m_requested < m_readingsPerSeries) {
        // Counted before the request goes out, so the label starts at 1/10 and the count is right
        // however soon the reading comes.
        ++m_requested;
        m_proxy->measureSingleMass(m_massBox->value());
        m_scanCountLabel->setText(tr("%L1/%L2").arg(m_requested).arg(m_readingsPerSeries));
        return;
    }
    // With two of ten readings skipped, the label says so and the factor is the mean of the other
    // eight.
    QString finished = tr("Finished");
    if (m_skipped > 0)
        finished += tr(" (%n reading(s) not above 0 not counted)", nullptr, m_skipped);
    m_scanCountLabel->setText(finished);
    m_waitCursor.set(false);
}

void LeakRateTuningDialog::displayLeakRateFactor(float ionCurrent)
{
    // Looked up again for each reading, so a change of sensitivity counts from the next one on.
    const double toTorr = PressureUnits::conversionFactor(PressureUnit_Torr, PressureUnit_Amps,
                                                            m_proxy->ppSensitivity());
    const double pressure = double(ionCurrent) * 1e-16 * toTorr;
    m_pressureEdit->setText(NumberText::format(pressure, 'e', 2));
    // A reading not above 0 would turn the average infinite or negative for good.
    if (pressure > 0.0) {
        // Averages the quotients, not the pressures. A reference of 1e-7 with readings of 2e-9 and
        // 4e-9 gives 50 and 25, so the factor is 37.5; dividing by the mean pressure would give
        // 33.3.
        m_sum += NumberText::toDouble(m_refLeakRateEdit->text()) / pressure;
        ++m_counted;
    } else {
        ++m_skipped;
    }
    // Avoids 0/0 while nothing has been counted; the factor shown before then stays in the field.
    if (m_counted > 0)
        m_factorEdit->setText(NumberText::format(m_sum / m_counted, 'e', 2));
    // Goes through the event loop so that this slot returns before the next request. With the
    // dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &LeakRateTuningDialog::requestNextReading);
}

void LeakRateTuningDialog::save()
{
    bool ok = false;
    // The factor comes from the displayed text, with its two decimals in exponent form: a mean of
    // 37.512 shows as 3.75e+01 and is stored as 37.5.
    const double factor = NumberText::toDouble(m_factorEdit->text(), &ok);
    // The finite test is needed because infinity and NaN both get past the comparison with 0. On
    // refusal nothing is stored and the dialog stays open.
    if (!ok || !std::isfinite(factor) || factor <= 0.0) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                            tr("The leak rate factor must be a number above 0."));
        return;
    }
    for (BaseCfg *cfg : m_configurations->cfgs()) {
        if (cfg->mode() != ScanMode_LeakTest)
            continue;
        // The mode alone does not prove the type; the cast gives null for another class, and that
        // configuration is left as it is.
        if (auto *leakTest = qobject_cast<MultiMassCfg *>(cfg))
            leakTest->setLeakRateFactor(factor);
    }
    m_registry->setValue(factorKey, factor);
    accept();
}
