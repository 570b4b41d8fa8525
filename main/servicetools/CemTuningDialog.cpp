/*
 * Finds the CEM voltage that gives a wanted gain, or the gain at a given voltage, by comparing the
 * ion current of one mass with and without CEM voltage. A run is a state machine: step() works
 * through the states until it needs a reading, read() asks for one, and its arrival enters step()
 * again. The FC average comes first because the gains are ratios to it; then searchStep() narrows
 * the voltage, or a set voltage is used directly, and a final measurement gives the result. A
 * finished or aborted run ends in Idle, where endRun() restores the scan settings.
 */
#include "CemTuningDialog.h"

#include "SpinBoxes.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "foundation/HelpMapper.h"
#include "foundation/NumberFieldCheck.h"
#include "foundation/Prompts.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// The stored gain counts in thousands and the gain box in units, so 1.5 is shown as 1500. Adding
// 0.5 before the cut to int keeps a product just under a whole number, such as 1233.9999, from
// being shown as 1233.
int storedGainShown(double storedGain)
{
    return int(storedGain * 1000 + 0.5);
}

} // namespace

CemTuningDialog::CemTuningDialog(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_startText(tr("Start Tuning"))
    , m_abortText(tr("Abort"))
{
    setupForm();
    // runCalibration() tells a start from an abort by this text, so it has to replace the "Adjust"
    // of setupForm() before the first click.
    m_adjustButton->setText(m_startText);
    QPushButton *saveButton = m_buttonBox->button(QDialogButtonBox::Save);
    saveButton->setText(tr(" Save && Close "));
    saveButton->setEnabled(false);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &CemTuningDialog::reject);
    connect(m_proxy, &DeviceManager::cemStoredMassChanged, m_referenceMassBox,
            &QSpinBox::setValue);
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &CemTuningDialog::onRgaDisconnected);
    connect(m_setGainRadButton, &QRadioButton::toggled, this, &CemTuningDialog::toggleSetOption);
    connect(m_adjustButton, &QPushButton::clicked, this, &CemTuningDialog::runCalibration);
    connect(saveButton, &QPushButton::clicked, this, &CemTuningDialog::save);

    // Each range is set before its value, because a spin box clamps a value to its current range
    // and the default range ends at 99.
    m_gainBox->setRange(1, 2000 * 1000);
    m_gainBox->setValue(storedGainShown(m_proxy->cemStoredGain()));
    m_voltageBox->setRange(0, voltageLimit);
    m_voltageBox->setValue(m_proxy->cemStoredVoltage());
    m_referenceMassBox->setRange(1, m_proxy->maxMass());
    m_referenceMassBox->setValue(m_proxy->cemStoredMass());
    m_setGainRadButton->setChecked(true);
    toggleSetOption();

    m_savedVoltage = m_proxy->cemVoltage();
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20)
        m_savedScanRate = m_proxy->scanRate();
    else
        m_savedNoiseFloor = m_proxy->noiseFloor();
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::CEMTuning);
    // Asked for last, when the connection to the reference mass box exists; a changed mass then
    // replaces the value read above.
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20)
        m_proxy->reqCemStoredMass();
}

CemTuningDialog::~CemTuningDialog()
{
    HelpMapper::removeHelpId(this);
}

void CemTuningDialog::setupForm()
{
    setObjectName(QStringLiteral("CemTuningDialog"));
    setWindowTitle(tr("CEM Tuning"));
    resize(247, 278);
    setWindowIcon(QIcon(QStringLiteral(":/images/cem.png")));
    setSizeGripEnabled(false);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // Radio buttons with the same parent exclude each other, so both live in this container. That
    // is why the toggled signal of the gain button alone is enough to follow the choice.
    auto *radContainer2 = new QWidget(this);
    radContainer2->setObjectName(QStringLiteral("radContainer2"));
    auto *horizontalLayout = new QHBoxLayout(radContainer2);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto *setOptLabel = new QLabel(tr("Setting Option"), radContainer2);
    setOptLabel->setObjectName(QStringLiteral("setOptLabel"));
    m_setGainRadButton = new QRadioButton(tr("Set Gain"), radContainer2);
    m_setGainRadButton->setObjectName(QStringLiteral("setGainRadButton"));
    m_setGainRadButton->setToolTip(tr("Specify the gain to calibrate the voltage"));
    m_setVoltageRadButton = new QRadioButton(tr("Set Voltage"), radContainer2);
    m_setVoltageRadButton->setObjectName(QStringLiteral("setVoltageRadButton"));
    m_setVoltageRadButton->setToolTip(tr("Specify the voltage to calculate the gain"));
    horizontalLayout->addWidget(setOptLabel);
    horizontalLayout->addWidget(m_setGainRadButton);
    horizontalLayout->addWidget(m_setVoltageRadButton);
    verticalLayout->addWidget(radContainer2);

    // The new label and box are handed back through the reference parameters, which lets one
    // helper fill the members. The reference mass label goes to a local variable, as nothing
    // switches it later.
    auto spinRow = [this, verticalLayout](const QString &text, const char *labelName,
                                          const char *boxName, QLabel *&label, QSpinBox *&box) {
        auto *row = new QHBoxLayout;
        label = new QLabel(text, this);
        label->setObjectName(QLatin1String(labelName));
        box = new SpinBox(this);
        box->setObjectName(QLatin1String(boxName));
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
        verticalLayout->addLayout(row);
    };
    spinRow(tr("Gain"), "gainLabel", "gainBox", m_gainLabel, m_gainBox);
    spinRow(tr("Voltage (V)"), "voltageLabel", "voltageBox", m_voltageLabel, m_voltageBox);
    auto *line_2 = new QFrame(this);
    line_2->setObjectName(QStringLiteral("line_2"));
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line_2);
    QLabel *referenceMassLabel = nullptr;
    spinRow(tr("Reference Mass (AMU)"), "referenceMassLabel", "referenceMassBox",
            referenceMassLabel, m_referenceMassBox);
    // Holds only until the constructor sets the range from the device's maxMass().
    m_referenceMassBox->setMaximum(300);

    auto *horizontalLayout_6 = new QHBoxLayout;
    horizontalLayout_6->setContentsMargins(0, 10, 0, 0);
    horizontalLayout_6->addStretch(1);
    m_adjustButton = new QPushButton(tr("Adjust"), this);
    m_adjustButton->setObjectName(QStringLiteral("adjustButton"));
    horizontalLayout_6->addWidget(m_adjustButton, 2);
    horizontalLayout_6->addStretch(1);
    verticalLayout->addLayout(horizontalLayout_6);

    m_statusLabel = new QLabel(tr("CEM tuning status"), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setEnabled(false);
    m_statusLabel->setMinimumHeight(40);
    QFont font = m_statusLabel->font();
    font.setBold(true);
    font.setItalic(true);
    m_statusLabel->setFont(font);
    m_statusLabel->setStyleSheet(QStringLiteral("background-color: #FFFFFF;"));
    m_statusLabel->setFrameShape(QFrame::StyledPanel);
    m_statusLabel->setFrameShadow(QFrame::Sunken);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setMargin(4);
    verticalLayout->addWidget(m_statusLabel);
    verticalLayout->addStretch();
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
}

void CemTuningDialog::toggleSetOption()
{
    const bool gain = m_setGainRadButton->isChecked();
    m_gainLabel->setEnabled(gain);
    m_gainBox->setEnabled(gain);
    m_voltageLabel->setEnabled(!gain);
    m_voltageBox->setEnabled(!gain);
}

void CemTuningDialog::runCalibration()
{
    if (m_adjustButton->text() != m_startText) {
        step(Abort);
        return;
    }
    if (!numberFieldsAccepted(this))
        return;
    const int gain = m_gainBox->value();
    if (gain < gainMin || gain > gainMax) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Invalid Gain"),
                            tr("Gain value should be from %L1 to %L2").arg(gainMin).arg(gainMax));
        return;
    }
    step(Start);
}

// Keeps only the newest reading and leaves the next step to a zero timer, so that the commands of
// step() go out from the event loop and not from inside the proxy's signal.
void CemTuningDialog::updateSingleMassIonCurrent(float value)
{
    m_reading = double(value);
    QTimer::singleShot(0, this, &CemTuningDialog::updateStateMachine);
}

void CemTuningDialog::updateStateMachine()
{
    step();
}

// A reported voltage replaces the commanded one that step() entered. The search status, the
// voltage box after a run and the voltage set by save() use it.
void CemTuningDialog::updateCemVoltage(int value)
{
    m_statusLabel->setText(tr("CEM voltage set to %1 V").arg(value));
    m_reportedVoltage = value;
}

void CemTuningDialog::status(const QString &text)
{
    m_statusLabel->setText(text);
    qDebug().noquote() << "++" + text;
}

void CemTuningDialog::read()
{
    qDebug() << "++ scanSingleMass" << m_mass;
    m_proxy->measureSingleMass(m_mass);
}

// A newState of 0 carries on with the current state, another value replaces it first. In the loop,
// continue handles the next state at once, while return waits for a reading; a return from a
// running state therefore has to follow a read(), or the run would stand still.
void CemTuningDialog::step(int newState)
{
    if (newState != 0)
        m_state = newState;
    for (;;) {
        switch (m_state) {
        case Idle:
            endRun();
            return;
        case Abort:
            status(tr("Tuning aborted"));
            restoreControls();
            // This is the voltage start() noted before it went to 0; the scan rate or noise floor
            // follows in Idle.
            m_proxy->setCemVoltage(m_savedVoltage);
            m_state = Idle;
            continue;
        case Start:
            start();
            m_state = SettleFc;
            continue;
        case SettleFc:
            // Drops the first settleReadings - 1 readings. If the constant were 3, the counts 1
            // and 2 would each ask for a reading that is ignored, and count 3 would change the
            // state and ask for the first one that enters the sum. The other settle states work
            // the same way.
            if (++m_count >= settleReadings) {
                status(tr("Measuring with FC..."));
                m_sum = 0.0;
                m_count = 0;
                m_state = FcReading;
            }
            read();
            return;
        case FcReading:
            if (faradayCupReading())
                continue;
            read();
            return;
        case SetVoltage:
            // Without a report during the run the commanded voltage stands for it.
            m_proxy->setCemVoltage(m_voltage);
            m_reportedVoltage = m_voltage;
            m_count = 0;
            m_state = SettleCem;
            continue;
        case SettleCem:
            if (++m_count >= settleReadings) {
                status(tr("Measuring with CEM...."));
                m_sum = 0.0;
                m_count = 0;
                m_state = SearchReading;
            }
            read();
            return;
        case SearchReading:
            m_sum += m_reading;
            if (++m_count < searchReadings) {
                read();
                return;
            }
            searchStep();
            continue;
        // The final voltage is set and settled anew even if the search has just measured there,
        // and is averaged over fcReadings readings, as the FC current was.
        case SetFinalVoltage:
            m_proxy->setCemVoltage(m_voltage);
            m_reportedVoltage = m_voltage;
            m_count = 0;
            m_state = SettleFinal;
            continue;
        case SettleFinal:
            if (++m_count >= settleReadings) {
                status(tr("Measuring with CEM... "));
                m_sum = 0.0;
                m_count = 0;
                m_state = FinalReading;
            }
            read();
            return;
        case FinalReading:
            m_sum += m_reading;
            if (++m_count < fcReadings) {
                read();
                return;
            }
            m_cemAverage = m_sum / m_count;
            // Rounds to the nearest whole gain, where searchStep() cuts off: a ratio of 999.6
            // gives 1000 here and 999 there.
            m_gain = int(m_cemAverage / m_fcAverage + 0.5);
            status(tr("Final - CEM gain: %1 at %2 V").arg(m_gain).arg(m_voltage));
            m_state = Done;
            continue;
        case Done: {
            m_saveAllowed = true;
            m_buttonBox->button(QDialogButtonBox::Save)->setEnabled(true);
            const QString shown = m_statusLabel->text();
            // Has to come before the two boxes are filled, because it puts the stored gain and
            // voltage into them and would overwrite the measured ones.
            restoreControls();
            m_gainBox->setValue(m_gain);
            m_voltageBox->setValue(m_reportedVoltage);
            m_statusLabel->setText(shown);
            m_state = Idle;
            continue;
        }
        default:
            m_state = Abort;
            read();
            return;
        }
    }
}

void CemTuningDialog::start()
{
    m_saveAllowed = false;
    m_buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);
    setRunControlsEnabled(false);
    m_adjustButton->setText(m_abortText);
    m_waitCursor.set(true);
    status(tr("Tuning initiated"));
    m_readingConnection = connect(m_proxy, &DeviceManager::singleMassIonCurrentAvailable, this,
                                  &CemTuningDialog::updateSingleMassIonCurrent);
    m_voltageConnection = connect(m_proxy, &DeviceManager::cemVoltageChanged, this,
                                  &CemTuningDialog::updateCemVoltage);
    // Read again because the voltage may have changed since the dialog opened, and before it is
    // set to 0 below, or an abort would restore 0.
    m_savedVoltage = m_proxy->cemVoltage();
    m_mass = m_referenceMassBox->value();
    m_voltage = 0;
    m_reportedVoltage = 0;
    m_count = 0;
    m_proxy->setCemVoltage(0);
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20)
        m_proxy->setScanRateValue(scanRateTable.at(1));
    else
        m_proxy->setNoiseFloor(1);
    // A measurement kept from an earlier run may belong to another target or mass and must not win
    // in this search.
    m_hasBest = false;
}

// True when the state moved on at once; false when another reading is due.
bool CemTuningDialog::faradayCupReading()
{
    // Readings count in units of 1e-16 A, so 5000 means 5e-13 A. As a reading of zero or less ends
    // the run, the FC average is positive and can be divided by later.
    const double amps = m_reading * 1e-16;
    if (cemTuningMinIonCurrent > amps || m_reading <= 0.0) {
        tooLow(QString::number(amps, 'g'));
        return true;
    }
    m_sum += m_reading;
    if (++m_count < fcReadings)
        return false;
    m_fcAverage = m_sum / m_count;
    if (m_setGainRadButton->isChecked()) {
        // Estimates the CEM signal at the wanted gain before any voltage is applied: a gain of
        // 1000 on an FC average of 5000 would give 5000000, which must not exceed maxCemSignal.
        if (double(m_gainBox->value()) * m_fcAverage > double(maxCemSignal)) {
            const QString text = tr("Gain is too big. Tuning is aborted!");
            qDebug().noquote() << "++" + text;
            Alert::critical(this, tr("Error"), text);
            m_state = Abort;
            return true;
        }
        m_voltage = startVoltage;
        m_step = startStep;
        m_lower = lowerSearchBound;
        m_upper = voltageLimit;
        m_state = SetVoltage;
    } else {
        // A given voltage needs no search; only the gain at it is measured.
        m_voltage = m_voltageBox->value();
        m_state = SetFinalVoltage;
    }
    return true;
}

void CemTuningDialog::tooLow(const QString &amps)
{
    const QString text
        = tr("Ion current of mass %1 is too low (%2 Amps). Tuning is aborted!").arg(m_mass).arg(amps)
        + QLatin1Char('\n')
        + tr("Make sure to turn on the filament or provide your own ion source.");
    qDebug().noquote() << "++" + text;
    Alert::critical(this, tr("Error"), text);
    m_state = Abort;
}

// Takes one search step from the averaged readings at m_voltage. The voltage moves down when the
// gain reaches the target and up when it falls short, with m_lower and m_upper closing in; the
// step never grows, so the search comes to an end.
void CemTuningDialog::searchStep()
{
    const int target = m_gainBox->value();
    m_cemAverage = m_sum / m_count;
    int gain = int(m_cemAverage / m_fcAverage);
    status(tr("CEM gain: %1 at %2 V").arg(gain).arg(m_reportedVoltage));
    // With the step down to minStep, the present gain competes with the last one above the target,
    // and a tie keeps the present voltage. For a target of 1000, a gain of 960 now and 1020
    // before, the distances are 40 and 20, so the earlier voltage is taken.
    if (m_step <= minStep) {
        if (m_hasBest && std::abs(gain - target) > std::abs(m_bestGain - target)) {
            gain = m_bestGain;
            m_voltage = m_bestVoltage;
        }
        m_gain = gain;
        m_state = SetFinalVoltage;
        return;
    }
    if (gain >= target) {
        if (gain > target) {
            // Holds the latest measurement above the target, each one replacing the one before.
            m_hasBest = true;
            m_bestGain = gain;
            m_bestVoltage = m_voltage;
        }
        m_upper = std::min(m_voltage, voltageLimit);
        // Halves the step if it would reach the lower bound: at 1000 V with step 100 and bound
        // 920, 900 is too low, so the next voltage is 950.
        if (m_voltage - m_step <= m_lower)
            m_step /= 2;
        m_voltage -= m_step;
    } else {
        m_lower = m_voltage;
        // Larger gains limit the step to 100 and then 50 V, so the voltage climbs more finely from
        // there.
        if (gain > 1 && m_step >= 100)
            m_step = 100;
        if (gain > 200 && m_step >= 50)
            m_step = 50;
        // The same halving towards the upper bound. If the target is out of reach even at
        // voltageLimit, the step halves on each pass there until the search ends at the limit.
        if (m_voltage + m_step >= m_upper)
            m_step /= 2;
        m_voltage += m_step;
    }
    m_voltage = std::min(m_voltage, voltageLimit);
    m_state = SetVoltage;
}

// Only the box of the chosen option is switched; the other stays disabled as toggleSetOption()
// left it. The Start/Abort button is left out because it must work during a run.
void CemTuningDialog::setRunControlsEnabled(bool enabled)
{
    m_setGainRadButton->setEnabled(enabled);
    m_setVoltageRadButton->setEnabled(enabled);
    (m_setGainRadButton->isChecked() ? m_gainBox : m_voltageBox)->setEnabled(enabled);
    m_referenceMassBox->setEnabled(enabled);
    // Switches the whole button box, but a Save button that was disabled by itself stays so, which
    // keeps it off after an abort.
    m_buttonBox->setEnabled(enabled);
}

void CemTuningDialog::restoreControls()
{
    setRunControlsEnabled(true);
    m_adjustButton->setText(m_startText);
    m_gainBox->setValue(storedGainShown(m_proxy->cemStoredGain()));
    m_voltageBox->setValue(m_proxy->cemStoredVoltage());
    m_waitCursor.set(false);
}

// Only the run's own connections go: a lost RGA must still close the dialog.
void CemTuningDialog::endRun()
{
    // A reading still queued when the run ended leads here again through Idle; with both
    // connections gone, no command is sent twice.
    if (!m_readingConnection && !m_voltageConnection)
        return;
    // Dropped first: the commands below may let replies in while they are sent.
    disconnect(m_readingConnection);
    disconnect(m_voltageConnection);
    m_readingConnection = {};
    m_voltageConnection = {};
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20)
        m_proxy->setScanRateValue(m_savedScanRate);
    else
        m_proxy->setNoiseFloor(m_savedNoiseFloor);
    m_proxy->stopSingleMass();
}

void CemTuningDialog::save()
{
    if (!m_saveAllowed) {
        Prompts::messageBox(this, QMessageBox::Warning, tr("Not Saved"),
                            tr("Tuning wasn't complete. Nothing was saved."));
        return;
    }
    // The reference mass is saved as the box shows it.
    if (!numberFieldsAccepted(this))
        return;
    // Back to thousands, the reverse of storedGainShown(): 1500 is stored as 1.5.
    m_proxy->setCemStoredGain(m_gain / 1000.0);
    m_proxy->setCemStoredVoltage(m_voltage);
    if (m_proxy->rgaSeries() == SW::RgaSeries_Z20) {
        m_proxy->setCemStoredMass(m_referenceMassBox->value());
        m_proxy->setScanRateValue(m_savedScanRate);
    } else {
        m_proxy->setNoiseFloor(m_savedNoiseFloor);
    }
    // A CEM that was on before the run goes on with the tuned voltage; one that was at 0 returns
    // to 0.
    m_proxy->setCemVoltage(m_savedVoltage != 0 ? m_reportedVoltage : 0);
}

// Also reached by Escape and the window's close button, the ways to close during a run, when the
// button box is disabled. The abort finishes within step(), so the settings are sent back before
// the dialog closes.
void CemTuningDialog::reject()
{
    if (m_state != Idle) {
        if (!Prompts::messageBox(this, QMessageBox::Question, tr("Close"),
                                 tr("The tuning will be aborted. Are you sure you want to close?"),
                                 tr("Yes")))
            return;
        step(Abort);
    }
    QDialog::reject();
}

// Sends no commands, since the connection is gone, and only clears the run's own state. With Idle
// set, a reading still queued does nothing, and calling the base class's reject() avoids the
// question about aborting.
void CemTuningDialog::onRgaDisconnected()
{
    m_state = Idle;
    disconnect(m_readingConnection);
    disconnect(m_voltageConnection);
    m_readingConnection = {};
    m_voltageConnection = {};
    m_waitCursor.set(false);
    QDialog::reject();
}
