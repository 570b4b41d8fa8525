/*
 * Lets the user choose what drives the instrument's two analog outputs, and moves that choice
 * between the widgets and the device proxy. Enable state and selection are read from the stored
 * parameter set, while limits, scaling and mass are asked for through the proxy and arrive later
 * as signals that fill the fields. Voltage and current run through the same code, told apart by
 * the type number 0 or 1. The constructor fixes the pressure unit and its factors, so limits are
 * scaled on arrival and scaled back in applySettings.
 */
#include "AnalogOutSetup.h"

#include "AnalogInSetup.h"
#include "IoFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "instrument/RgaZ20Params.h"
#include "scan/DeviceProxy.h"
#include "scan/ScanDataManager.h"
#include "scanplots/ScanPlotHost.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Selection codes below zero are not measurements: -1 goes to the instrument to say that the
// output follows the manual value, while -2 is the local answer for a name not found in
// m_measurements.
constexpr int manualSelection = -1;
constexpr int noSelection = -2;
constexpr int fixedMassSelection = 1;
constexpr int ampUnit = 4;
constexpr int maxMass = 320;

// Lowest and highest output by type: 0 to 10 V for type 0 and 4 to 20 mA for type 1. The pair
// bounds the manual spin box and the output limit fields.
const QMap<int, QPair<double, double>> outputLimits = {{0, {0.0, 10.0}}, {1, {4.0, 20.0}}};

QLineEdit *limitField(QWidget *parent, const char *name)
{
    QLineEdit *field = IoFields::numberField(parent, name);
    field->setStyleSheet(QStringLiteral("width: 100px;"));
    return field;
}

// Falls back to unit code 0 when there is no plot host or it has no preferences.
int preferredPressureUnit()
{
    const ScanPlotHost *host = ScanPlotHost::instance();
    const Preferences *preferences = host ? host->preferences() : nullptr;
    return preferences ? int(preferences->rgaData.pressureUnit) : 0;
}

} // namespace

// The order matters: the measurement table and the output limits must be filled before the build
// methods read them, and the signals are connected last so that setting defaults sends no query.
AnalogOutput::AnalogOutput(int type, DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_proxy(proxy)
    , m_outputLimits(outputLimits.value(type, {0.0, 0.0}))
{
    setObjectName(QStringLiteral("analogOutput") + analogInputKindTexts().value(type));
    m_pressureUnit = preferredPressureUnit();
    // The unit is taken once: a later change of the preference does not reach the captions or
    // factors of this widget. A code without a name is shown as Torr.
    const QString pressureUnit = pressureUnitNames.value(m_pressureUnit, QStringLiteral("Torr"));
    // The keys are the selection codes exchanged with the instrument, and QMap's ascending order
    // gives the order in the combo box. Names must differ, as selectionOf finds the code by name,
    // and the entries with a pressure unit must be those isPressureSelection accepts: 0, 1 and 5.
    m_measurements = {
        {0, {tr("Analog Scan Partial Pressure"), pressureUnit}},
        {1, {tr("Fixed Mass Partial Pressure"), pressureUnit}},
        {2, {tr("Flange Temperature"), QStringLiteral("C")}},
        {3, {tr("RTD Temperature"), QStringLiteral("C")}},
        {4, {tr("Filament Emission Current"), QStringLiteral("mA")}},
        {5, {tr("Total Pressure"), pressureUnit}},
    };
    // Without a parameter set there is no sensitivity, and both factors stay 1.0, which leaves the
    // values unscaled.
    if (RgaZ20Params *params = IoFields::z20Params(m_proxy)) {
        const double sensitivity = params->ppSensitivity();
        // An instrument value of 250000 stands for 250000 * 1e-16 = 2.5e-11 A, which the
        // conversion factor turns into the preferred pressure unit. m_toInstrument goes the other
        // way, with the units swapped and 1e16.
        m_toDisplay
            = ScanDataManager::conversionFactor(m_pressureUnit, ampUnit, sensitivity) * 1e-16;
        m_toInstrument
            = ScanDataManager::conversionFactor(ampUnit, m_pressureUnit, sensitivity) * 1e16;
    }

    // The build methods add their groups through layout(), so the layout must exist first, and the
    // order of the calls is the order on the page from top to bottom.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    buildOptionFrame();
    buildManualGroup();
    buildMeasurementGroup();
    layout->addStretch();

    QWidget *order[] = {m_disable,    m_manual,       m_map,        m_manualValue,
                        m_measurement, m_mass,        m_monitoredMin, m_monitoredMax,
                        m_outputMin,  m_outputMax,    m_linear,     m_logarithmic};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    const QString fixedMass = m_measurements.value(fixedMassSelection).first;
    // The combo box is not connected yet, so onMeasSelectionChanged does not run; the caption and
    // the mass box are set by hand to match the fixed mass selection.
    m_measurement->setCurrentText(fixedMass);
    m_limitsCaption->setText(QStringLiteral("%1 (%2)").arg(
        tr("Monitored Measurement Limits"), m_measurements.value(fixedMassSelection).second));
    m_massBox->setVisible(true);
    m_linear->setChecked(true);

    for (QLineEdit *field : {m_monitoredMin, m_monitoredMax, m_outputMin, m_outputMax})
        connect(field, &QLineEdit::editingFinished, this, &AnalogOutput::validateDoubleInput);
    for (QRadioButton *option : {m_disable, m_manual, m_map})
        connect(option, &QRadioButton::toggled, this, &AnalogOutput::toggleOutputOption);
    connect(m_measurement, &QComboBox::currentTextChanged, this,
            &AnalogOutput::onMeasSelectionChanged);
    connectAnswers();
}

void AnalogOutput::buildOptionFrame()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("optionFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(frame);
    row->setSpacing(20);
    row->addWidget(new QLabel(tr("Output Option"), frame));
    m_disable = new QRadioButton(tr("Disable"), frame);
    m_disable->setObjectName(QStringLiteral("disableRadioButton"));
    m_manual = new QRadioButton(tr("Manual Control"), frame);
    m_manual->setObjectName(QStringLiteral("manualRadioButton"));
    m_map = new QRadioButton(tr("Map to a Measurement"), frame);
    m_map->setObjectName(QStringLiteral("mapRadioButton"));
    row->addWidget(m_disable);
    row->addWidget(m_manual);
    row->addWidget(m_map);
    row->addStretch();
    layout()->addWidget(frame);
}

void AnalogOutput::buildManualGroup()
{
    const QString unit = analogInputUnitTexts().value(m_type);
    m_manualGroup = new QGroupBox(tr("Manual Control"), this);
    m_manualGroup->setObjectName(QStringLiteral("manualGroupBox"));
    auto *row = new QHBoxLayout(m_manualGroup);
    row->setSpacing(20);
    row->addWidget(new QLabel(tr("Output Value (%1)").arg(unit), m_manualGroup));
    m_manualValue = new DoubleSpinBox(m_manualGroup);
    m_manualValue->setObjectName(QStringLiteral("manualSpinBox"));
    m_manualValue->setDecimals(4);
    // Adaptive steps follow the size of the value, one power of ten below it: 5 V steps by 0.1 and
    // 0.5 V by 0.01.
    m_manualValue->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_manualValue->setRange(m_outputLimits.first, m_outputLimits.second);
    row->addWidget(m_manualValue);
    row->addStretch();
    layout()->addWidget(m_manualGroup);
}

void AnalogOutput::buildMeasurementGroup()
{
    const QString unit = analogInputUnitTexts().value(m_type);
    m_measurementGroup = new QGroupBox(tr("Measurement Selection"), this);
    m_measurementGroup->setObjectName(QStringLiteral("measurementGroupBox"));
    auto *grid = new QGridLayout(m_measurementGroup);
    grid->setHorizontalSpacing(20);

    grid->addWidget(new QLabel(tr("Monitored Measurement"), m_measurementGroup), 0, 0);
    m_measurement = new QComboBox(m_measurementGroup);
    m_measurement->setObjectName(QStringLiteral("measurementComboBox"));
    for (auto it = m_measurements.cbegin(); it != m_measurements.cend(); ++it)
        m_measurement->addItem(it.value().first);
    // The label and the spin box share one widget so that a single call hides both when the
    // selection is not a fixed mass.
    m_massBox = new QWidget(m_measurementGroup);
    m_massBox->setObjectName(QStringLiteral("massBox"));
    auto *massRow = new QHBoxLayout(m_massBox);
    massRow->setSpacing(4);
    massRow->setContentsMargins(0, 0, 0, 0);
    massRow->addWidget(new QLabel(tr("Mass (AMU)"), m_massBox));
    m_mass = new SpinBox(m_massBox);
    m_mass->setObjectName(QStringLiteral("massSpinBox"));
    m_mass->setRange(0, maxMass);
    massRow->addWidget(m_mass);
    auto *choice = new QHBoxLayout;
    choice->addWidget(m_measurement);
    choice->addWidget(m_massBox);
    choice->addStretch();
    grid->addLayout(choice, 0, 1);

    m_limitsCaption = new QLabel(m_measurementGroup);
    m_limitsCaption->setObjectName(QStringLiteral("limitsCaption"));
    m_monitoredMin = limitField(m_measurementGroup, "monitoredMinLineEdit");
    m_monitoredMax = limitField(m_measurementGroup, "monitoredMaxLineEdit");
    grid->addWidget(m_limitsCaption, 1, 0);
    grid->addLayout(IoFields::minMaxRow(m_measurementGroup, m_monitoredMin, m_monitoredMax), 1,
                    1);

    m_outputMin = limitField(m_measurementGroup, "outputMinLineEdit");
    m_outputMax = limitField(m_measurementGroup, "outputMaxLineEdit");
    grid->addWidget(
        new QLabel(tr("Analog Output Signal Limits (%1)").arg(unit), m_measurementGroup), 2, 0);
    grid->addLayout(IoFields::minMaxRow(m_measurementGroup, m_outputMin, m_outputMax), 2, 1);

    auto *scalingLabel = new QHBoxLayout;
    scalingLabel->addWidget(new QLabel(tr("Output Scaling Method"), m_measurementGroup));
    scalingLabel->addWidget(IoFields::scalingInfoButton(m_measurementGroup));
    scalingLabel->addStretch();
    grid->addLayout(scalingLabel, 3, 0);
    // m_linear and m_logarithmic are still null here; scalingRow creates the buttons and hands
    // them back through its arguments.
    grid->addLayout(IoFields::scalingRow(m_measurementGroup, m_linear, m_logarithmic), 3, 1);
    layout()->addWidget(m_measurementGroup);
}

// An output listens to the signals of its own kind, so an answer for the voltage output does not
// fill the current tab. Both kinds end in the same slots, which therefore need no type test.
void AnalogOutput::connectAnswers()
{
    if (!m_proxy)
        return;
    if (m_type == 0) {
        connect(m_proxy, &DeviceManager::analogVoutManualAvail, this,
                &AnalogOutput::onAnalogOutManualAvail);
        connect(m_proxy, &DeviceManager::analogVoutMinAvail, this,
                &AnalogOutput::onAnalogOutMinAvail);
        connect(m_proxy, &DeviceManager::analogVoutMaxAvail, this,
                &AnalogOutput::onAnalogOutMaxAvail);
        connect(m_proxy, &DeviceManager::analogVoutSelMinAvail, this,
                &AnalogOutput::onAnalogOutSelMinAvail);
        connect(m_proxy, &DeviceManager::analogVoutSelMaxAvail, this,
                &AnalogOutput::onAnalogOutSelMaxAvail);
        connect(m_proxy, &DeviceManager::analogVoutSelLogAvail, this,
                &AnalogOutput::onAnalogOutSelLogAvail);
        connect(m_proxy, &DeviceManager::analogVoutMassAvail, this,
                &AnalogOutput::onAnalogOutMassAvail);
    } else if (m_type == 1) {
        connect(m_proxy, &DeviceManager::analogIoutManualAvail, this,
                &AnalogOutput::onAnalogOutManualAvail);
        connect(m_proxy, &DeviceManager::analogIoutMinAvail, this,
                &AnalogOutput::onAnalogOutMinAvail);
        connect(m_proxy, &DeviceManager::analogIoutMaxAvail, this,
                &AnalogOutput::onAnalogOutMaxAvail);
        connect(m_proxy, &DeviceManager::analogIoutSelMinAvail, this,
                &AnalogOutput::onAnalogOutSelMinAvail);
        connect(m_proxy, &DeviceManager::analogIoutSelMaxAvail, this,
                &AnalogOutput::onAnalogOutSelMaxAvail);
        connect(m_proxy, &DeviceManager::analogIoutSelLogAvail, this,
                &AnalogOutput::onAnalogOutSelLogAvail);
        connect(m_proxy, &DeviceManager::analogIoutMassAvail, this,
                &AnalogOutput::onAnalogOutMassAvail);
    }
}

// Goes from the visible text back to the code by comparing names, which works in translated text
// too, since the combo box is filled from the same entries.
int AnalogOutput::selectionOf(const QString &name) const
{
    for (auto it = m_measurements.cbegin(); it != m_measurements.cend(); ++it) {
        if (it.value().first == name)
            return it.key();
    }
    return noSelection;
}

int AnalogOutput::currentSelection() const
{
    return selectionOf(m_measurement->currentText());
}

// These selections have their limits scaled between ion current and pressure. Temperatures and the
// emission current pass unchanged: 25 C stays 25.
bool AnalogOutput::isPressureSelection(int selection) const
{
    return selection == 0 || selection == 1 || selection == 5;
}

void AnalogOutput::requestManual()
{
    if (!m_proxy)
        return;
    if (m_type == 0)
        m_proxy->reqAnalogVoutManual();
    else if (m_type == 1)
        m_proxy->reqAnalogIoutManual();
}

void AnalogOutput::requestLimits()
{
    if (!m_proxy)
        return;
    if (m_type == 0)
        m_proxy->reqAnalogVoutMinMax();
    else if (m_type == 1)
        m_proxy->reqAnalogIoutMinMax();
}

// The mass is a separate query, asked for with code 1 alone, since the mass box is shown for no
// other selection.
void AnalogOutput::requestSelection(int selection)
{
    if (!m_proxy)
        return;
    if (m_type == 0) {
        m_proxy->reqAnalogVoutSelection(selection);
        if (selection == fixedMassSelection)
            m_proxy->reqAnalogVoutMass();
    } else if (m_type == 1) {
        m_proxy->reqAnalogIoutSelection(selection);
        if (selection == fixedMassSelection)
            m_proxy->reqAnalogIoutMass();
    }
}

void AnalogOutput::onAnalogOutManualAvail(double value)
{
    m_manualValue->setValue(value);
}

void AnalogOutput::onAnalogOutMinAvail(double value)
{
    m_outputMin->setText(NumberText::fieldText(value, 'g', 6));
}

void AnalogOutput::onAnalogOutMaxAvail(double value)
{
    m_outputMax->setText(NumberText::fieldText(value, 'g', 6));
}

// The answer carries no selection, so whether it is a pressure is decided by what the combo box
// shows when it arrives. The maximum below is treated likewise.
void AnalogOutput::onAnalogOutSelMinAvail(double value)
{
    if (isPressureSelection(currentSelection()))
        value *= m_toDisplay;
    m_monitoredMin->setText(NumberText::fieldText(value, 'g', 6));
}

void AnalogOutput::onAnalogOutSelMaxAvail(double value)
{
    if (isPressureSelection(currentSelection()))
        value *= m_toDisplay;
    m_monitoredMax->setText(NumberText::fieldText(value, 'g', 6));
}

void AnalogOutput::onAnalogOutSelLogAvail(int value)
{
    if (value == 1)
        m_logarithmic->setChecked(true);
    else
        m_linear->setChecked(true);
}

// A mass outside the box's range is brought to the nearest end: 400 shows as 320 and -5 as 0.
void AnalogOutput::onAnalogOutMassAvail(int mass)
{
    m_mass->setValue(std::clamp(mass, 0, maxMass));
}

// Runs on a choice by the user and on a change made by loadSettings alike. The fields keep their
// old numbers until the answers to the query arrive.
void AnalogOutput::onMeasSelectionChanged(QString text)
{
    const int selection = selectionOf(text);
    m_massBox->setVisible(selection == fixedMassSelection);
    if (selection == noSelection)
        return;
    m_limitsCaption->setText(QStringLiteral("%1 (%2)").arg(tr("Monitored Measurement Limits"),
                                                           m_measurements.value(selection).second));
    requestSelection(selection);
}

// A change of option calls this twice, first for the button that goes off, then for the one that
// goes on, so the second call decides what is visible. From Manual to Disable the first call hides
// the manual group and shows the measurement group, and the second hides both.
void AnalogOutput::toggleOutputOption(bool checked)
{
    const QObject *option = sender();
    if (option == m_disable) {
        m_manualGroup->setVisible(false);
        m_measurementGroup->setVisible(false);
    } else if (option == m_manual) {
        m_manualGroup->setVisible(checked);
        m_measurementGroup->setVisible(!checked);
        if (checked)
            showManualValue();
    } else if (option == m_map) {
        m_manualGroup->setVisible(!checked);
        m_measurementGroup->setVisible(checked);
        const int selection = currentSelection();
        if (checked && selection != noSelection) {
            requestLimits();
            requestSelection(selection);
        }
    }
}

void AnalogOutput::showManualValue()
{
    // The manual value is not among the dialog's settings query: it is asked
    // for once and then kept by the parameter set.
    const RgaZ20Params *params = IoFields::z20Params(m_proxy);
    // The largest double stands for a value not known yet, so a missing parameter set and a value
    // never received take the same path to requestManual.
    double stored = std::numeric_limits<double>::max();
    if (params)
        stored = m_type == 0 ? params->voutManual() : params->ioutManual();
    if (stored < std::numeric_limits<double>::max())
        m_manualValue->setValue(stored);
    else
        requestManual();
}

// Picks the option from the stored settings and leaves the rest to the toggle slot where it can.
// On a reload the option or the measurement may already be the one shown; Qt then sends no signal
// and the work is done here.
void AnalogOutput::loadSettings()
{
    bool enabled = false;
    int selection = manualSelection;
    if (const RgaZ20Params *params = IoFields::z20Params(m_proxy)) {
        enabled = m_type == 0 ? params->isVoutEnabled() : params->isIoutEnabled();
        selection = m_type == 0 ? params->voutSelection() : params->ioutSelection();
    }
    // Enabled with selection -1 gives Manual, enabled with 5 gives the mapping to Total Pressure,
    // and a disabled output gives Disable whatever its selection.
    QRadioButton *option = !enabled ? m_disable : selection == manualSelection ? m_manual : m_map;
    if (!option->isChecked())
        option->setChecked(true);
    else if (option == m_manual)
        showManualValue(); // no toggle follows a reload of the same option
    if (option != m_map)
        return;
    // The old text tells whether setCurrentText changed anything: a change has already sent the
    // query through onMeasSelectionChanged, and without one requestSelection must be called below.
    const QString before = m_measurement->currentText();
    const QString name = m_measurements.value(selection).first;
    if (!name.isEmpty())
        m_measurement->setCurrentText(name);
    requestLimits();
    if (m_measurement->currentText() == before)
        requestSelection(selection);
}

void AnalogOutput::applySettings()
{
    if (!m_proxy)
        return;
    // Nothing is chosen while the instrument's settings never arrived:
    // construction values must not reach the instrument.
    if (!m_disable->isChecked() && !m_manual->isChecked() && !m_map->isChecked())
        return;
    const bool voltage = m_type == 0;
    if (m_disable->isChecked()) {
        voltage ? m_proxy->setAnalogVoutEnabled(false) : m_proxy->setAnalogIoutEnabled(false);
        return;
    }
    if (m_manual->isChecked()) {
        const double value = m_manualValue->value();
        if (voltage) {
            m_proxy->setAnalogVoutEnabled(true);
            // Selection -1 is what loadSettings reads as Manual, so it must go along with the
            // value.
            m_proxy->setAnalogVoutSelection(manualSelection);
            m_proxy->setAnalogVoutManual(value);
        } else {
            m_proxy->setAnalogIoutEnabled(true);
            m_proxy->setAnalogIoutSelection(manualSelection);
            m_proxy->setAnalogIoutManual(value);
        }
        return;
    }
    const int selection = currentSelection();
    // A mass of 0 stands for none and is not sent. It results from another selection as well as
    // from a spin box left at 0.
    const int mass = selection == fixedMassSelection ? m_mass->value() : 0;
    // Pressure fields are taken back to instrument units: a limit worth 2.5e-11 A becomes 2.5e-11
    // * 1e16 = 250000. Output limits are in V or mA already and are not scaled.
    const double scale = isPressureSelection(selection) ? m_toInstrument : 1.0;
    const double monitoredMin = IoFields::number(m_monitoredMin) * scale;
    const double monitoredMax = IoFields::number(m_monitoredMax) * scale;
    const double outputMin = IoFields::number(m_outputMin);
    const double outputMax = IoFields::number(m_outputMax);
    const bool logarithmic = m_logarithmic->isChecked();
    if (voltage) {
        m_proxy->setAnalogVoutEnabled(true);
        m_proxy->setAnalogVoutSelection(selection);
        if (mass > 0)
            m_proxy->setAnalogVoutMass(mass);
        m_proxy->setAnalogVoutMinMax(outputMin, outputMax);
        m_proxy->setAnalogVoutSelectionRange(selection, monitoredMin, monitoredMax);
        m_proxy->setAnalogVoutSelectionLog(selection, logarithmic);
    } else {
        m_proxy->setAnalogIoutEnabled(true);
        m_proxy->setAnalogIoutSelection(selection);
        if (mass > 0)
            m_proxy->setAnalogIoutMass(mass);
        m_proxy->setAnalogIoutMinMax(outputMin, outputMax);
        m_proxy->setAnalogIoutSelectionRange(selection, monitoredMin, monitoredMax);
        m_proxy->setAnalogIoutSelectionLog(selection, logarithmic);
    }
}

// One slot serves all four fields and finds out by sender() which was left, so a call that does
// not come from a field's signal does nothing.
void AnalogOutput::validateDoubleInput()
{
    auto *field = qobject_cast<QLineEdit *>(sender());
    if (!field)
        return;
    double low = 0.0;
    double high = 0.0;
    int decimals = 0;
    if (field == m_outputMin || field == m_outputMax) {
        low = m_outputLimits.first;
        high = m_outputLimits.second;
        decimals = 6;
    } else if (field == m_monitoredMin || field == m_monitoredMax) {
        // The same fields hold temperatures in C and pressures such as 2.5e-11, so the range is
        // wide and the number of decimals large.
        low = -1000.0;
        high = 1000.0;
        decimals = 30;
    } else {
        return;
    }
    IoFields::correct(field, low, high, decimals);
}

// The tab widget takes over both outputs, so they are deleted with the page. The types 0 and 1
// given here decide which proxy calls and signals an output uses.
AnalogOutSetup::AnalogOutSetup(DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("AnalogOutSetup"));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("outputTabWidget"));
    m_voltageOutput = new AnalogOutput(0, proxy, m_tabs);
    m_currentOutput = new AnalogOutput(1, proxy, m_tabs);
    m_tabs->addTab(m_voltageOutput, tr("Output Voltage (V)"));
    m_tabs->addTab(m_currentOutput, tr("Output Current (mA)"));
    layout->addWidget(m_tabs);
}

void AnalogOutSetup::loadSettings()
{
    m_voltageOutput->loadSettings();
    m_currentOutput->loadSettings();
}

// Both outputs are applied, also the one whose tab is not in front.
void AnalogOutSetup::applySettings()
{
    m_voltageOutput->applySettings();
    m_currentOutput->applySettings();
}
