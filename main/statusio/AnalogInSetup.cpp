/*
 * Builds the analog input settings page: the supply voltage of the current loop, and one tab each
 * for the voltage and the current input. A tab combines an overpressure trigger, which lives in
 * the instrument, with a measurement mapping, which lives in an AnalogInMap. The mapping is shown
 * on construction, while loadSettings fetches the instrument's values. Edits only change the
 * widgets and a preview of the mapped threshold until applySettings writes them to the proxy and
 * the map. Before applying, a caller can ask invalidMappingInput for a mapping that cannot work
 * and bring up its tab with showInput.
 */
#include "AnalogInSetup.h"

#include "IoFields.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "core/AnalogInMap.h"
#include "instrument/RgaZ20Params.h"
#include "scan/DeviceProxy.h"

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A threshold the instrument has not reported.
constexpr double notKnown = -1000.0;

// Lowest and highest input by type: 0 is voltage in V, 1 is current in mA. The upper ends equal
// the default input maximums of AnalogInMap.
const QMap<int, QPair<double, double>> inputLimits = {{0, {0.0, 12.0}}, {1, {0.0, 24.0}}};

} // namespace

// The map is built on the first call and kept, so the texts stay in the language whose translator
// was installed at that moment.
const QMap<int, QString> &analogInputKindTexts()
{
    static const QMap<int, QString> texts = {{0, AnalogInput::tr("Voltage")},
                                             {1, AnalogInput::tr("Current")}};
    return texts;
}

const QMap<int, QString> &analogInputUnitTexts()
{
    static const QMap<int, QString> texts = {{0, QStringLiteral("V")}, {1, QStringLiteral("mA")}};
    return texts;
}

// Edits go to the caller's map object, not to a copy. Both proxy and map may be null; the part of
// the page that depends on the missing one is then neither loaded nor applied.
AnalogInput::AnalogInput(int type, DeviceProxy *proxy, AnalogInMap *map, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
    , m_proxy(proxy)
    , m_map(map)
{
    setObjectName(QStringLiteral("analogInput") + analogInputKindTexts().value(type));
    // An unknown type gets the range 0 to 0. The limits must be set before the groups are built,
    // because the threshold's range uses m_inputHigh.
    const QPair<double, double> limits = inputLimits.value(type, {0.0, 0.0});
    m_inputLow = limits.first;
    m_inputHigh = limits.second;

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    buildOverpressureGroup();
    buildMappingGroup();
    layout->addWidget(m_overpressureGroup);
    layout->addWidget(m_mappingGroup);
    layout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Keyboard order from top to bottom. Each neighbouring pair is linked in turn, so a new field
    // needs its place in this list.
    QWidget *order[] = {m_overpressureGroup, m_threshold, m_mappingGroup, m_inputMin, m_inputMax,
                        m_maptoMin,          m_maptoMax,  m_name,         m_unit,     m_linear,
                        m_logarithmic};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Runs before the connections below, so filling in the stored mapping does not trigger the
    // preview slot.
    showMapping();

    QLineEdit *limitFields[] = {m_inputMin, m_inputMax, m_maptoMin, m_maptoMax};
    // Validation first, so that the label is computed from the corrected text.
    for (QLineEdit *field : limitFields)
        connect(field, &QLineEdit::editingFinished, this, &AnalogInput::validateDoubleInput);
    // Whatever enters the preview leads to the same slot, which recomputes it from the widgets'
    // current state and therefore does not care which signal came.
    connect(m_overpressureGroup, &QGroupBox::toggled, this,
            &AnalogInput::showOverpressureMappingValue);
    connect(m_mappingGroup, &QGroupBox::toggled, this, &AnalogInput::showOverpressureMappingValue);
    connect(m_threshold, &QDoubleSpinBox::valueChanged, this,
            &AnalogInput::showOverpressureMappingValue);
    for (QLineEdit *field : limitFields)
        connect(field, &QLineEdit::editingFinished, this,
                &AnalogInput::showOverpressureMappingValue);
    connect(m_unit, &QLineEdit::editingFinished, this, &AnalogInput::showOverpressureMappingValue);
    // Switching the scaling toggles both buttons and runs the slot twice; the second run sees the
    // final state and settles the label.
    connect(m_linear, &QRadioButton::toggled, this, &AnalogInput::showOverpressureMappingValue);
    connect(m_logarithmic, &QRadioButton::toggled, this,
            &AnalogInput::showOverpressureMappingValue);
}

void AnalogInput::buildOverpressureGroup()
{
    const QString kind = analogInputKindTexts().value(m_type);
    const QString unit = analogInputUnitTexts().value(m_type);
    m_overpressureGroup = new QGroupBox(tr("Enable Overpressure Trigger"), this);
    m_overpressureGroup->setObjectName(QStringLiteral("overpressureGroupBox"));
    m_overpressureGroup->setCheckable(true);
    m_overpressureGroup->setChecked(false);
    auto *grid = new QGridLayout(m_overpressureGroup);
    auto *description = new QLabel(tr("When enabled, an Analog Input %1 above the threshold will "
                                       "trigger an overpressure event which will cause the "
                                       "filament and CEM to shut off.")
                                       .arg(kind),
                                   m_overpressureGroup);
    description->setWordWrap(true);
    // Disabled explicitly for a greyed look. Checking the group box enables its children again,
    // but QGroupBox leaves out those that were disabled on their own.
    description->setEnabled(false);
    grid->addWidget(description, 0, 0, 1, 5);
    grid->addWidget(new QLabel(tr("%1 Threshold (%2)").arg(kind, unit), m_overpressureGroup), 1, 0);
    grid->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 1);
    m_threshold = new DoubleSpinBox(m_overpressureGroup);
    m_threshold->setObjectName(QStringLiteral("thresholdSpinBox"));
    m_threshold->setDecimals(4);
    m_threshold->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // The spin box clamps to this range and rounds to four decimals, for typed values as well as
    // for those set by loadSettings.
    m_threshold->setRange(0.0, m_inputHigh);
    grid->addWidget(m_threshold, 1, 2);
    m_mappedThreshold = new QLabel(m_overpressureGroup);
    m_mappedThreshold->setObjectName(QStringLiteral("mappedThresholdLabel"));
    m_mappedThreshold->setEnabled(false);
    grid->addWidget(m_mappedThreshold, 1, 3);
    // The expanding last column takes up the spare width, so the label, the spin box and the
    // mapped value stay together on the left.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
}

void AnalogInput::buildMappingGroup()
{
    const QString kind = analogInputKindTexts().value(m_type);
    const QString unit = analogInputUnitTexts().value(m_type);
    m_mappingGroup = new QGroupBox(tr("Enable Measurement Mapping"), this);
    m_mappingGroup->setObjectName(QStringLiteral("mappingGroupBox"));
    m_mappingGroup->setCheckable(true);
    m_mappingGroup->setChecked(false);
    auto *grid = new QGridLayout(m_mappingGroup);
    grid->setHorizontalSpacing(20);
    auto *description = new QLabel(
        tr("Measurement mapping allows you to convert the %1 to your measurement unit.")
            .arg(kind.toLower()),
        m_mappingGroup);
    description->setWordWrap(true);
    description->setEnabled(false);
    grid->addWidget(description, 0, 0, 1, 2);

    m_inputMin = IoFields::numberField(m_mappingGroup, "inputMinLineEdit");
    m_inputMax = IoFields::numberField(m_mappingGroup, "inputMaxLineEdit");
    m_maptoMin = IoFields::numberField(m_mappingGroup, "maptoMinLineEdit");
    m_maptoMax = IoFields::numberField(m_mappingGroup, "maptoMaxLineEdit");
    grid->addWidget(new QLabel(tr("Input %1 Limits (%2)").arg(kind, unit), m_mappingGroup), 1, 0);
    grid->addLayout(IoFields::minMaxRow(m_mappingGroup, m_inputMin, m_inputMax), 1, 1);
    grid->addWidget(new QLabel(tr("Map to Limits"), m_mappingGroup), 2, 0);
    grid->addLayout(IoFields::minMaxRow(m_mappingGroup, m_maptoMin, m_maptoMax), 2, 1);

    // The name and unit fields line up under the limit fields.
    auto *nameLabel = new QLabel(tr("Name"), m_mappingGroup);
    auto *unitLabel = new QLabel(tr("Unit"), m_mappingGroup);
    const QFontMetrics metrics(nameLabel->font());
    // The gap makes up for the shorter label: if "Minimum" is 56 pixels wide and "Name" 34, it is
    // 22. The lower bound of 0 covers translations in which the name label is the wider one.
    const int nameGap = std::max(
        0, metrics.horizontalAdvance(tr("Minimum")) - metrics.horizontalAdvance(nameLabel->text()));
    const int unitGap = std::max(
        0, metrics.horizontalAdvance(tr("Maximum")) - metrics.horizontalAdvance(unitLabel->text()));
    m_name = new QLineEdit(m_mappingGroup);
    m_name->setObjectName(QStringLiteral("nameLineEdit"));
    m_name->setPlaceholderText(tr("Measurement Name"));
    m_name->setMaxLength(AnalogInMap::maxTextLength);
    m_unit = new QLineEdit(m_mappingGroup);
    m_unit->setObjectName(QStringLiteral("unitLineEdit"));
    m_unit->setMaxLength(AnalogInMap::maxTextLength);
    auto *names = new QHBoxLayout;
    names->setSpacing(4);
    names->addWidget(nameLabel);
    names->addSpacerItem(new QSpacerItem(nameGap, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    names->addWidget(m_name);
    names->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    names->addWidget(unitLabel);
    names->addSpacerItem(new QSpacerItem(unitGap, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    names->addWidget(m_unit);
    grid->addLayout(names, 3, 1);

    auto *scalingLabel = new QHBoxLayout;
    scalingLabel->addWidget(new QLabel(tr("Scaling Method"), m_mappingGroup));
    scalingLabel->addWidget(IoFields::scalingInfoButton(m_mappingGroup));
    scalingLabel->addStretch();
    grid->addLayout(scalingLabel, 4, 0);
    // scalingRow has to set both pointers: nothing else here creates the radio buttons, and the
    // next line already uses m_linear.
    grid->addLayout(IoFields::scalingRow(m_mappingGroup, m_linear, m_logarithmic), 4, 1);
    // Gives a defined scaling even without a map, when showMapping returns early.
    m_linear->setChecked(true);
}

// Copies the map into the fields. Without a map the mapping group keeps its unchecked state and
// empty texts.
void AnalogInput::showMapping()
{
    if (!m_map)
        return;
    const QLocale locale = NumberText::fieldLocale();
    m_mappingGroup->setChecked(m_map->enabled);
    m_inputMin->setText(NumberText::format(locale, m_map->inputMin, 'g', 6));
    m_inputMax->setText(NumberText::format(locale, m_map->inputMax, 'g', 6));
    m_maptoMin->setText(NumberText::format(locale, m_map->maptoMin, 'g', 6));
    m_maptoMax->setText(NumberText::format(locale, m_map->maptoMax, 'g', 6));
    m_name->setText(m_map->measName);
    m_unit->setText(m_map->unit);
    // Just 1 means logarithmic; another value is shown as linear and becomes 0 on the next apply.
    if (m_map->scalingMethod == 1)
        m_logarithmic->setChecked(true);
    else
        m_linear->setChecked(true);
}

// Reads the trigger's state from the instrument parameters. Without them the widgets keep what
// they show, so a user's entries are not replaced by defaults.
void AnalogInput::loadSettings()
{
    bool enabled = false;
    double threshold = 0.0;
    if (RgaZ20Params *params = IoFields::z20Params(m_proxy)) {
        if (m_type == 0) {
            enabled = params->isVinOverpressureEnabled();
            threshold = params->vinOverpressureThreshold();
        } else if (m_type == 1) {
            enabled = params->isIinOverpressureEnabled();
            threshold = params->iinOverpressureThreshold();
        }
    } else {
        return;
    }
    // The marker for an unreported threshold is shown as the lowest value, 0. The tolerance avoids
    // relying on an exact match of doubles.
    if (std::abs(threshold - notKnown) < 1e-6)
        threshold = m_threshold->minimum();
    // Both setters emit signals when they change something, and these refresh the mapped
    // threshold; no explicit call is needed.
    m_overpressureGroup->setChecked(enabled);
    m_threshold->setValue(threshold);
}

// Writes the trigger to the proxy and the mapping to the map, each independently of the other.
// Equal input limits are not refused here, so invalidMappingInput has to be asked first.
void AnalogInput::applySettings()
{
    if (m_proxy) {
        if (m_type == 0) {
            // The threshold is passed on even when the trigger is off, so the number entered is
            // not lost with the check mark.
            m_proxy->setAnalogVinOverpressureEnabled(m_overpressureGroup->isChecked());
            m_proxy->setAnalogVinOverpressureThreshold(m_threshold->value());
        } else if (m_type == 1) {
            m_proxy->setAnalogIinOverpressureEnabled(m_overpressureGroup->isChecked());
            m_proxy->setAnalogIinOverpressureThreshold(m_threshold->value());
        }
    }
    if (!m_map)
        return;
    m_map->enabled = m_mappingGroup->isChecked();
    m_map->inputMin = IoFields::number(m_inputMin);
    m_map->inputMax = IoFields::number(m_inputMax);
    m_map->maptoMin = IoFields::number(m_maptoMin);
    m_map->maptoMax = IoFields::number(m_maptoMax);
    m_map->scalingMethod = m_linear->isChecked() ? 0 : 1;
    m_map->measName = m_name->text().trimmed();
    m_map->unit = m_unit->text().trimmed();
}

// Tests the same condition under which AnalogInMap::map returns the raw value, a span of 0. An
// unchecked mapping is not reported, since its limits have no effect.
bool AnalogInput::hasEmptyInputRange() const
{
    return m_map && m_mappingGroup->isChecked()
        && IoFields::number(m_inputMin) == IoFields::number(m_inputMax);
}

void AnalogInput::validateDoubleInput()
{
    // The field is found through sender(), so this works only as a slot of one of the four limit
    // fields; a direct call returns without doing anything.
    auto *field = qobject_cast<QLineEdit *>(sender());
    if (!field)
        return;
    const bool logarithmic = m_logarithmic->isChecked();
    double low = 0.0;
    double high = 0.0;
    int decimals = 0;
    if (field == m_inputMin || field == m_inputMax) {
        // A logarithmic scale needs positive limits, so 0 is not allowed as a lower bound then:
        // the input starts at 1e-10 and the target range at 1e-20. In linear mode the target may
        // be negative, down to -1e9.
        low = logarithmic ? 1e-10 : m_inputLow;
        high = m_inputHigh;
        decimals = 6;
    } else if (field == m_maptoMin || field == m_maptoMax) {
        low = logarithmic ? 1e-20 : -1e9;
        high = 1e9;
        decimals = 30;
    } else {
        return;
    }
    IoFields::correct(field, low, high, decimals);
}

// Shows what the threshold means in the user's unit. The label is empty unless trigger and mapping
// are both on and all four limits have text.
void AnalogInput::showOverpressureMappingValue()
{
    const QLineEdit *limits[] = {m_inputMin, m_inputMax, m_maptoMin, m_maptoMax};
    const bool complete = std::all_of(std::begin(limits), std::end(limits),
                                      [](const QLineEdit *f) { return !f->text().isEmpty(); });
    if (!m_overpressureGroup->isChecked() || !m_mappingGroup->isChecked() || !complete) {
        m_mappedThreshold->clear();
        return;
    }
    // A temporary map takes the unsaved field contents, so the preview follows the same arithmetic
    // as real readings and leaves m_map untouched. With 0-12 V mapped linearly to 0-100 and the
    // unit "mbar", a threshold of 6 V reads "(50 mbar)".
    AnalogInMap map(m_type);
    map.enabled = true;
    map.inputMin = IoFields::number(m_inputMin);
    map.inputMax = IoFields::number(m_inputMax);
    map.maptoMin = IoFields::number(m_maptoMin);
    map.maptoMax = IoFields::number(m_maptoMax);
    map.scalingMethod = m_linear->isChecked() ? 0 : 1;
    map.unit = m_unit->text();
    const QString value = NumberText::format(AnalogInMap::map(&map, m_threshold->value()), 'g', 4);
    // The two-argument form of arg fills both places in one pass, so a unit text that itself
    // contains "%1" is not replaced.
    m_mappedThreshold->setText(map.unit.isEmpty() ? tr("(%1 in mapping unit)").arg(value)
                                                  : tr("(%1 %2)").arg(value, map.unit));
}

AnalogInSetup::AnalogInSetup(DeviceProxy *proxy, AnalogInMap *voltageMap, AnalogInMap *currentMap,
                             QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("AnalogInSetup"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);

    auto *loopGroup = new QGroupBox(tr("Power Voltage for Current Loop"), this);
    auto *loop = new QHBoxLayout(loopGroup);
    loop->addWidget(new QLabel(tr("Voltage (V)"), loopGroup));
    loop->addSpacerItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_loopVoltage = new DoubleSpinBox(loopGroup);
    m_loopVoltage->setObjectName(QStringLiteral("loopVoltageSpinBox"));
    m_loopVoltage->setDecimals(4);
    m_loopVoltage->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_loopVoltage->setRange(0.0, 20.0);
    loop->addWidget(m_loopVoltage);
    loop->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(loopGroup);

    auto *signalGroup = new QGroupBox(tr("Signal Setup"), this);
    signalGroup->setObjectName(QStringLiteral("signalSetupGroupBox"));
    // Limited to this object name so that the group boxes inside the tabs keep their borders; it
    // has to match the name set above.
    signalGroup->setStyleSheet(QStringLiteral("QGroupBox#signalSetupGroupBox { border: 0px; }"));
    auto *signalLayout = new QVBoxLayout(signalGroup);
    signalLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(signalGroup);
    m_tabs->setObjectName(QStringLiteral("inputTabWidget"));
    // The tabs are added in the order of the type numbers, 0 and 1, which showInput relies on when
    // it turns a type into a tab index.
    m_voltageInput = new AnalogInput(0, proxy, voltageMap, m_tabs);
    m_currentInput = new AnalogInput(1, proxy, currentMap, m_tabs);
    m_tabs->addTab(m_voltageInput, tr("Input Voltage (V)"));
    m_tabs->addTab(m_currentInput, tr("Input Current (mA)"));
    signalLayout->addWidget(m_tabs);
    layout->addWidget(signalGroup);
    setTabOrder(m_loopVoltage, m_tabs);
}

// Without instrument parameters the whole page stays as it is, loop voltage included.
void AnalogInSetup::loadSettings()
{
    RgaZ20Params *params = IoFields::z20Params(m_proxy);
    if (!params)
        return;
    m_loopVoltage->setValue(params->iinLoop());
    m_voltageInput->loadSettings();
    m_currentInput->loadSettings();
}

// The inputs are applied even without a proxy, because their mappings can still be stored in the
// maps.
void AnalogInSetup::applySettings()
{
    if (m_proxy)
        m_proxy->setAnalogIinLoop(m_loopVoltage->value());
    m_voltageInput->applySettings();
    m_currentInput->applySettings();
}

// Returns the type of the first input whose mapping has equal input limits, voltage before
// current, or -1 if there is none. If both are affected, the current input is reported only after
// the voltage input has been corrected. The message is optional and is left untouched when the
// result is -1.
int AnalogInSetup::invalidMappingInput(QString *message) const
{
    for (const AnalogInput *input : {m_voltageInput, m_currentInput}) {
        if (!input->hasEmptyInputRange())
            continue;
        if (message) {
            *message = tr("The measurement mapping of the analog %1 input has equal minimum and "
                          "maximum input limits. Enter two different limits.")
                           .arg(analogInputKindTexts().value(input->type()).toLower());
        }
        return input->type();
    }
    return -1;
}

// Accepts the result of invalidMappingInput; a type other than 1, including -1, selects the
// voltage tab.
void AnalogInSetup::showInput(int type)
{
    m_tabs->setCurrentIndex(type == 1 ? 1 : 0);
}
