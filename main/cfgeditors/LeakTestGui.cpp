/*
 * Edits a leak test, held as a multi-mass step with a single gas: name, mass and scan rate go to
 * the gas, detector and leak unit to the step. The constructor builds the controls, fills them and
 * only then connects them. From then on the gas and detector controls write with the signals of
 * the gas or step blocked, while changes made elsewhere to the gas come in through the setUi
 * slots, which block the controls instead. The scan rate has two controls, a spin box and a list
 * of fixed rates, and the RGA model decides which one is shown.
 */
#include "LeakTestGui.h"

#include "EditorHooks.h"
#include "EditorWidgets.h"
#include "MassRangeCfgUi.h"
#include "NumberFields.h"
#include "SpinBoxes.h"

#include "NumberText.h"
#include "foundation/HelpMapper.h"
#include "foundation/LiveNumberField.h"
#include "gaslibrary/GasLibrary.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using EditorWidgets::named;

// Translated at the first call and kept unchanged for the rest of the run.
const QString &defaultGasName()
{
    static const QString name = LeakTestGui::tr("Helium");
    return name;
}

} // namespace

// The pointers do not own anything: the widgets are deleted through their Qt parents, and the
// destructor of the editor frees just this struct.
struct LeakTestGui::Form
{
    QLabel *nameLabel = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLabel *massLabel = nullptr;
    QSpinBox *massBox = nullptr;
    QLabel *scanRateLabel = nullptr;
    QDoubleSpinBox *scanRateSpinBox = nullptr;
    QComboBox *scanRateComboBox = nullptr;
    QLabel *detectorLabel = nullptr;
    QComboBox *detectorBox = nullptr;
    QToolButton *advOptionsButton = nullptr;
    QWidget *advOptionsContainer = nullptr;
    QGroupBox *unitOptionGbox = nullptr;
    QRadioButton *pressureUnitRadioButton = nullptr;
    QRadioButton *leakRateUnitRadioButton = nullptr;
    QWidget *leakRateFactorContainer = nullptr;
    QLabel *leakRateFactorLabel = nullptr;
    QLineEdit *leakRateFactorEdit = nullptr;
    QPushButton *LeakRateTuningButton = nullptr;

    void setupUi(QFrame *frame);
};

void LeakTestGui::Form::setupUi(QFrame *frame)
{
    const auto tr = [](const char *text) { return LeakTestGui::tr(text); };
    frame->setWindowTitle(tr("Frame"));
    frame->resize(227, 367);
    frame->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(frame);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(0, margins.top(), 0, margins.bottom());

    auto *grid = new QGridLayout;
    // Takes the member as a reference to a pointer, so that one call creates the label, stores it
    // in the Form and places it in the grid.
    const auto label = [frame, grid](int row, QLabel *&widget, const char *name,
                                     const QString &text) {
        widget = named<QLabel>(frame, name);
        widget->setText(text);
        grid->addWidget(widget, row, 0);
    };
    label(0, nameLabel, "nameLabel", tr("Gas Name"));
    nameEdit = named<QLineEdit>(frame, "nameEdit");
    nameEdit->setMaxLength(StepLimits::maxNameLength);
    nameEdit->setPlaceholderText(tr("Untitled"));
    grid->addWidget(nameEdit, 0, 1);
    label(1, massLabel, "massLabel", tr("Mass (AMU)"));
    massBox = named<SpinBox>(frame, "massBox");
    grid->addWidget(massBox, 1, 1);
    label(2, scanRateLabel, "scanRateLabel", tr("Scan Rate\n(AMU/s)"));
    // Both scan rate controls share one grid cell. When showScanRateControl hides one of them, the
    // other takes up the place and the row does not move.
    auto *rates = new QVBoxLayout;
    rates->setSpacing(0);
    scanRateSpinBox = named<DoubleSpinBox>(frame, "scanRateSpinBox");
    scanRateSpinBox->setDecimals(2);
    // The step grows with the value, which suits a range as wide as 0.08 to 260.4: one click
    // changes 26 by about 1 and 260 by about 10.
    scanRateSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    scanRateComboBox = named<QComboBox>(frame, "scanRateComboBox");
    rates->addWidget(scanRateSpinBox);
    rates->addWidget(scanRateComboBox);
    grid->addLayout(rates, 2, 1);
    label(3, detectorLabel, "detectorLabel", tr("Detector"));
    detectorBox = named<QComboBox>(frame, "detectorBox");
    grid->addWidget(detectorBox, 3, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    layout->addLayout(grid);

    advOptionsButton = named<QToolButton>(frame, "advOptionsButton");
    advOptionsButton->setText(tr("More Options"));
    advOptionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advOptionsButton->setAutoRaise(true);
    advOptionsButton->setArrowType(Qt::RightArrow);
    layout->addWidget(advOptionsButton);

    advOptionsContainer = named<QWidget>(frame, "advOptionsContainer");
    NumberFields::markAsFoldable(advOptionsContainer, advOptionsButton);
    auto *options = new QVBoxLayout(advOptionsContainer);
    options->setContentsMargins(0, 0, 0, 0);
    unitOptionGbox = named<QGroupBox>(advOptionsContainer, "unitOptionGbox");
    unitOptionGbox->setTitle(tr("Leak Unit Option"));
    auto *unit = new QVBoxLayout(unitOptionGbox);
    pressureUnitRadioButton = named<QRadioButton>(unitOptionGbox, "pressureUnitRadioButton");
    pressureUnitRadioButton->setText(tr("Pressure"));
    leakRateUnitRadioButton = named<QRadioButton>(unitOptionGbox, "leakRateUnitRadioButton");
    leakRateUnitRadioButton->setText(tr("Leak Rate"));
    leakRateFactorContainer = named<QWidget>(unitOptionGbox, "leakRateFactorContainer");
    auto *factor = new QVBoxLayout(leakRateFactorContainer);
    factor->setContentsMargins(24, 0, 0, 0);
    leakRateFactorLabel = named<QLabel>(leakRateFactorContainer, "leakRateFactorLabel");
    leakRateFactorLabel->setText(tr("Leak Rate Factor (L/s)"));
    auto *factorRow = new QHBoxLayout;
    leakRateFactorEdit = named<QLineEdit>(leakRateFactorContainer, "leakRateFactorEdit");
    // Disabled, so no factor can be typed here; the text comes from showLeakRateFactor.
    leakRateFactorEdit->setEnabled(false);
    LeakRateTuningButton = named<QPushButton>(leakRateFactorContainer, "LeakRateTuningButton");
    LeakRateTuningButton->setText(tr("Tune..."));
    LeakRateTuningButton->setToolTip(tr("Open Leak Rate Tuning Dialog Box"));
    LeakRateTuningButton->setStatusTip(LeakRateTuningButton->toolTip());
    factorRow->addWidget(leakRateFactorEdit);
    factorRow->addWidget(LeakRateTuningButton);
    factor->addWidget(leakRateFactorLabel);
    factor->addLayout(factorRow);
    unit->addWidget(pressureUnitRadioButton);
    unit->addWidget(leakRateUnitRadioButton);
    unit->addWidget(leakRateFactorContainer);
    options->addWidget(unitOptionGbox);
    layout->addWidget(advOptionsContainer);
    layout->addStretch();

    QWidget *order[] = {nameEdit,
                        massBox,
                        scanRateSpinBox,
                        scanRateComboBox,
                        detectorBox,
                        advOptionsButton,
                        pressureUnitRadioButton,
                        leakRateUnitRadioButton,
                        leakRateFactorEdit,
                        LeakRateTuningButton};
    // setTabOrder puts its second widget right after the first, so the chain must be linked from
    // front to back: nine calls for the ten widgets. Tab passes over the hidden ones, such as the
    // scan rate control not in use.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

LeakTestGui::LeakTestGui(MultiMassCfg *step, QWidget *parent)
    : BaseCfgUi(ScanMode_LeakTest, parent)
    , m_ui(new Form)
    , m_step(step)
{
    m_ui->setupUi(this);
    setFocusProxy(m_ui->nameEdit);
    // Only a step with exactly one gas is taken. With none or several, the default name and mass
    // stay on show, and setName, setMass and setDiscreteScanRate return without storing.
    if (m_step && m_step->gases().size() == 1)
        m_gas = m_step->gases().first();
    // Loading must come before connecting. Otherwise the default mass of 4 set in loadValues would
    // run through setMass and overwrite the mass of the gas before it was read.
    loadValues();
    makeConnections();
    setUpCompletion();
    HelpMapper::setHelpId(this, HelpMapper::HelpId::ScanSeqSettings);
}

LeakTestGui::~LeakTestGui()
{
    HelpMapper::removeHelpId(this);
    delete m_ui;
}

// Puts in defaults first, which remain when there is no step, then lays the values of the step
// over them and those of the gas last.
void LeakTestGui::loadValues()
{
    Form &ui = *m_ui;
    ui.detectorBox->addItems(ScanCfg::detectorNames());
    ui.nameEdit->setText(defaultGasName());
    ui.massBox->setRange(1, 320);
    ui.massBox->setValue(4);
    ui.scanRateSpinBox->setRange(0.08, 260.4);
    ui.scanRateComboBox->addItems(scanRateLabels());
    ui.detectorBox->setCurrentIndex(0);
    setOptionsOpen(false);
    ui.leakRateFactorContainer->hide();
    if (!m_step)
        return;

    // The limit of the step replaces the default of 320 before the mass of the gas is shown,
    // because the box clamps to the range in force: with a limit of 500, a mass of 400 set earlier
    // would have become 320.
    ui.massBox->setMaximum(m_step->maxMass());
    // findText gives -1 for a name that is not in the list; the first detector then stays
    // selected.
    const int detector = ui.detectorBox->findText(m_step->detectorName());
    if (detector >= 0)
        ui.detectorBox->setCurrentIndex(detector);
    // Zero means pressure and any other value leak rate; onPressureUnitToggled writes 0 and 1 to
    // match.
    const bool pressure = m_step->leakUnit() == 0;
    ui.pressureUnitRadioButton->setChecked(pressure);
    ui.leakRateUnitRadioButton->setChecked(!pressure);
    ui.leakRateFactorContainer->setVisible(!pressure);
    showLeakRateFactor(m_step->leakRateFactor());
    showScanRateControl(m_step->rgaModel());
    // The spin box rounds to two decimals, but nothing is connected yet, so the gas keeps its
    // exact rate: 1.234 shows as 1.23 and stays 1.234 in the gas.
    if (m_gas) {
        ui.nameEdit->setText(m_gas->name());
        ui.massBox->setValue(m_gas->mass());
        ui.scanRateSpinBox->setValue(m_gas->scanRate());
        ui.scanRateComboBox->setCurrentIndex(noiseFloorFromScanRate(m_gas->scanRate()));
    }
    // Opened once the pane has placed the editor, so that it shows at its size.
    QTimer::singleShot(0, this,
                       [this] { setOptionsOpen(m_ui->leakRateUnitRadioButton->isChecked()); });
}

void LeakTestGui::makeConnections()
{
    Form &ui = *m_ui;
    connect(ui.nameEdit, &QLineEdit::textChanged, this, &LeakTestGui::setName);
    connect(ui.massBox, &QSpinBox::valueChanged, this, &LeakTestGui::setMass);
    connect(ui.scanRateSpinBox, &QDoubleSpinBox::valueChanged, this, &LeakTestGui::setScanRate);
    connect(ui.scanRateComboBox, &QComboBox::currentIndexChanged, this,
            &LeakTestGui::setDiscreteScanRate);
    connect(ui.detectorBox, &QComboBox::currentIndexChanged, this, &LeakTestGui::setDetector);
    connect(ui.advOptionsButton, &QToolButton::clicked, this,
            &LeakTestGui::onAdvOptionsButtonClicked);
    // The two radio buttons share a parent and exclude each other, so switching between them
    // toggles this one too and a single connection is enough.
    connect(ui.pressureUnitRadioButton, &QRadioButton::toggled, this,
            &LeakTestGui::onPressureUnitToggled);
    connect(ui.LeakRateTuningButton, &QPushButton::clicked, this,
            &LeakTestGui::openLeakRateTuningDialog);
    // A text a number box refuses leaves the gas with the number the box
    // held before the edit, not with the digits typed before the refused key.
    LiveNumberField::attachAll(this);
    if (m_step) {
        connect(m_step, &BaseCfg::rgaModelChanged, this, &LeakTestGui::onRgaModelChanged);
        connect(m_step, &MultiMassCfg::leakRateFactorChanged, this,
                &LeakTestGui::showLeakRateFactor);
    }
    // The way back from the gas to the controls. Edits made here do not come round this way, since
    // the slots block the gas while they write to it.
    if (m_gas) {
        connect(m_gas, &SingleMassCfg::nameChanged, this, &LeakTestGui::setUiName);
        connect(m_gas, &SingleMassCfg::massChanged, this, &LeakTestGui::setUiMass);
        connect(m_gas, &SingleMassCfg::scanRateChanged, this, &LeakTestGui::setUiScanRate);
    }
}

// The suggestions and the masses come from the same map, so autoFillMass can look up a highlighted
// name again. The map has to be filled first, because the completer receives a copy of its keys.
void LeakTestGui::setUpCompletion()
{
    GasLibrary::readPrincipalMasses(EditorHooks::gasLibraryPath(),
                                    m_step ? m_step->maxMass() : StepLimits::highestMass,
                                    m_principalMasses);
    auto *completer = new QCompleter(m_principalMasses.keys(), m_ui->nameEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_ui->nameEdit->setCompleter(completer);
    // The signal fires while the user moves through the suggestions, so the mass already follows
    // before a name is accepted. qOverload picks the form that carries the text over the one with
    // a model index.
    connect(completer, qOverload<const QString &>(&QCompleter::highlighted), this,
            &LeakTestGui::autoFillMass);
}

// Z20 models take a free rate from the spin box, the others one of the fixed rates from the list.
void LeakTestGui::showScanRateControl(int model)
{
    const bool z20 = MassRangeCfgUi::isZ20Model(model);
    m_ui->scanRateSpinBox->setVisible(z20);
    m_ui->scanRateComboBox->setVisible(!z20);
}

// Serves both the first fill and later changes of the factor in the step. No slot here listens to
// this edit, so nothing needs blocking.
void LeakTestGui::showLeakRateFactor(double factor)
{
    m_ui->leakRateFactorEdit->setText(NumberText::format(factor, 'e', 2));
}

void LeakTestGui::setOptionsOpen(bool open)
{
    EditorWidgets::setOptionsOpen(m_ui->advOptionsButton, m_ui->advOptionsContainer, open);
}

void LeakTestGui::setName(const QString &name)
{
    if (!m_gas)
        return;
    // Without this, nameChanged could come back to setUiName, whose setText would move the cursor
    // to the end in the middle of typing.
    const QSignalBlocker blocker(m_gas);
    m_gas->setName(name);
}

// Reached by typing, but also when autoFillMass sets the box and when a lower maximum clamps it.
void LeakTestGui::setMass(int mass)
{
    if (!m_gas)
        return;
    const QSignalBlocker blocker(m_gas);
    m_gas->setMass(mass);
}

// The gas gets the rate just as it is given; the list merely follows with the entry that
// noiseFloorFromScanRate finds for it.
void LeakTestGui::setScanRate(double rate)
{
    if (m_gas) {
        const QSignalBlocker blocker(m_gas);
        m_gas->setScanRate(rate);
    }
    // Left unblocked, the list would call setDiscreteScanRate, which would replace the rate just
    // entered with the fixed one from the table.
    const QSignalBlocker blocker(m_ui->scanRateComboBox);
    m_ui->scanRateComboBox->setCurrentIndex(noiseFloorFromScanRate(rate));
}

void LeakTestGui::setDiscreteScanRate(int index)
{
    // The index is -1 when nothing is selected in the list, so both ends are checked before the
    // table is read.
    if (!m_gas || index < 0 || index >= scanRateTable.size())
        return;
    const double rate = scanRateTable.at(index);
    {
        const QSignalBlocker blocker(m_gas);
        m_gas->setScanRate(rate);
    }
    // Blocked so that setScanRate does not write the rate back as the spin box holds it, rounded
    // to two decimals and kept within 0.08 to 260.4. The gas keeps the exact value from the table.
    const QSignalBlocker blocker(m_ui->scanRateSpinBox);
    m_ui->scanRateSpinBox->setValue(rate);
}

// Passes the detector on by its name, just as loadValues finds it, so the order of the list need
// not match any numbering in the step.
void LeakTestGui::setDetector(int index)
{
    if (!m_step)
        return;
    const QSignalBlocker blocker(m_step);
    m_step->setDetectorByName(m_ui->detectorBox->itemText(index));
}

void LeakTestGui::onRgaModelChanged(int model)
{
    // Lowering the maximum lowers a larger mass, which reaches the gas.
    m_ui->massBox->setMaximum(m_step ? m_step->maxMass() : model);
    showScanRateControl(model);
    // The rate is stored again from the control now on show. On leaving a Z20 model, a freely
    // entered rate therefore gives way to the fixed rate selected in the list.
    if (MassRangeCfgUi::isZ20Model(model))
        setScanRate(m_ui->scanRateSpinBox->value());
    else
        setDiscreteScanRate(m_ui->scanRateComboBox->currentIndex());
}

void LeakTestGui::onAdvOptionsButtonClicked()
{
    EditorWidgets::toggleOptions(m_ui->advOptionsButton, m_ui->advOptionsContainer);
}

// Answers for both buttons: false means that leak rate was chosen, which brings up the factor.
// Unlike in setDetector, the signals of the step are not blocked here.
void LeakTestGui::onPressureUnitToggled(bool checked)
{
    m_ui->leakRateFactorContainer->setVisible(!checked);
    if (m_step)
        m_step->setLeakUnit(checked ? 0 : 1);
}

// Nothing is returned from the tuning; a new factor reaches the edit through the step's
// leakRateFactorChanged signal.
void LeakTestGui::openLeakRateTuningDialog()
{
    EditorHooks::triggerLeakRateTuning();
}

// The box is left unblocked on purpose: its valueChanged signal runs setMass, which stores the
// mass in the gas as if it had been typed. A name that is not in the map leaves the mass alone,
// and a mass beyond the range of the box is clamped.
void LeakTestGui::autoFillMass(const QString &name)
{
    const auto found = m_principalMasses.constFind(name);
    if (found != m_principalMasses.cend())
        m_ui->massBox->setValue(found.value());
}

// The counterpart of setName: the edit is blocked, so a name that came from the gas is not written
// back to it.
void LeakTestGui::setUiName(const QString &name)
{
    const QSignalBlocker blocker(m_ui->nameEdit);
    m_ui->nameEdit->setText(name);
}

void LeakTestGui::setUiMass(int mass)
{
    const QSignalBlocker blocker(m_ui->massBox);
    m_ui->massBox->setValue(mass);
}

// Both controls are blocked, as either would alter the rate on its way back. For 1.234 the spin
// box would return 1.23 to the gas, and a changed list entry would return its fixed rate.
void LeakTestGui::setUiScanRate(double rate)
{
    const QSignalBlocker spinBlocker(m_ui->scanRateSpinBox);
    const QSignalBlocker comboBlocker(m_ui->scanRateComboBox);
    m_ui->scanRateSpinBox->setValue(rate);
    m_ui->scanRateComboBox->setCurrentIndex(noiseFloorFromScanRate(rate));
}
