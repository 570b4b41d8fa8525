/*
 * Builds the form of a mass-range step and ties its controls to the step. Construction runs in a
 * fixed order: the form is built and its on_ slots are connected by name, ranges and lists are
 * set, the step's values are loaded, and only then are the controls connected to the setters, so
 * loading cannot write back. After that a change goes through a setter into the step, which is
 * held by a QPointer and tested before use. The scan rate has two controls, a list and a free
 * number; each follows the other, and the model decides which one shows.
 */
#include "MassRangeCfgUi.h"

#include "EditorWidgets.h"
#include "NumberFields.h"
#include "SpinBoxes.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/HelpMapper.h"
#include "foundation/LiveNumberField.h"
#include "foundation/SmallWidgets.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"

#include <QCheckBox>
#include <QComboBox>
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

using EditorWidgets::named;

// The form: every control under the object name the help and tests know.
struct MassRangeCfgUi::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *startMassLabel = nullptr;
    QSpinBox *startMassBox = nullptr;
    QLabel *stopMassLabel = nullptr;
    QSpinBox *stopMassBox = nullptr;
    QLabel *pointPerAmuLabel = nullptr;
    QSpinBox *pointPerAmuBox = nullptr;
    QLabel *scanRateLabel = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QComboBox *scanRateComboBox = nullptr;
    QDoubleSpinBox *scanRateSpinBox = nullptr;
    QLabel *detectorLabel = nullptr;
    QComboBox *detectorCbox = nullptr;
    QToolButton *advOptionsButton = nullptr;
    QWidget *advOptionsContainer = nullptr;
    QCheckBox *enableAveraging = nullptr;
    QLabel *enableAvgDescription = nullptr;
    QGroupBox *avgFunctionGBox = nullptr;
    QRadioButton *avgLinearRadButton = nullptr;
    QRadioButton *avgExponentialRadButton = nullptr;
    QWidget *avgParasContainer = nullptr;
    QLabel *averageLabel = nullptr;
    QSpinBox *avgNScan = nullptr;
    QLabel *averageNScanLabel = nullptr;
    QCheckBox *enableBgMode = nullptr;
    QLabel *bgModeDescription = nullptr;
    QGroupBox *bgSetupGBox = nullptr;
    QLabel *bgDataFilelabel = nullptr;
    QLineEdit *bgDataFileEdit = nullptr;
    QToolButton *selectBgFileButton = nullptr;
    QGroupBox *calMethodGBox = nullptr;
    QRadioButton *bgMinusDataRadButton = nullptr;
    QPushButton *bgMinusDataInfo = nullptr;
    QRadioButton *dataMinusBgRadButton = nullptr;
    QPushButton *dataMinusBgInfo = nullptr;

    void setupUi(QFrame *frame);
};

// Creates the widgets and stores them in the Form's pointers. The object names given here are also
// the ones connectSlotsByName looks for at the end, so renaming advOptionsButton, enableAveraging,
// enableBgMode or selectBgFileButton cuts off its on_ slot without a compile error.
void MassRangeCfgUi::Form::setupUi(QFrame *frame)
{
    // Form is no QObject and has no tr of its own; going through the editor's keeps the texts in
    // the editor's translation context.
    const auto tr = [](const char *text) { return MassRangeCfgUi::tr(text); };
    frame->setWindowTitle(tr("Frame"));
    frame->setFrameShape(QFrame::NoFrame);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const QMargins margins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(0, margins.top(), 0, margins.bottom());

    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // The label comes in as a reference to its pointer, so one call creates the widget, stores it
    // in the Form and places it in column 0. The caller adds the matching field in column 1 of the
    // same row.
    const auto row
        = [this, frame](int r, QLabel *&label, const char *labelName, const QString &text) {
              label = named<QLabel>(frame, labelName);
              label->setText(text);
              gridLayout->addWidget(label, r, 0);
          };
    row(0, startMassLabel, "startMassLabel", tr("Start Mass (AMU)"));
    startMassBox = named<SpinBox>(frame, "startMassBox");
    gridLayout->addWidget(startMassBox, 0, 1);
    row(1, stopMassLabel, "stopMassLabel", tr("Stop Mass (AMU)"));
    stopMassBox = named<SpinBox>(frame, "stopMassBox");
    gridLayout->addWidget(stopMassBox, 1, 1);
    row(2, pointPerAmuLabel, "pointPerAmuLabel", tr("Points per AMU"));
    pointPerAmuBox = named<SpinBox>(frame, "pointPerAmuBox");
    gridLayout->addWidget(pointPerAmuBox, 2, 1);
    row(3, scanRateLabel, "scanRateLabel", tr("Scan Rate (AMU/s)"));
    // Both scan-rate controls share one grid cell. A hidden widget takes no room in a layout, so
    // whichever is shown has the cell to itself.
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    scanRateComboBox = named<QComboBox>(frame, "scanRateComboBox");
    scanRateSpinBox = named<DoubleSpinBox>(frame, "scanRateSpinBox");
    scanRateSpinBox->setDecimals(2);
    scanRateSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    horizontalLayout->addWidget(scanRateComboBox);
    horizontalLayout->addWidget(scanRateSpinBox);
    gridLayout->addLayout(horizontalLayout, 3, 1);
    row(4, detectorLabel, "detectorLabel", tr("Detector"));
    detectorCbox = named<QComboBox>(frame, "detectorCbox");
    detectorCbox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    gridLayout->addWidget(detectorCbox, 4, 1);
    verticalLayout->addLayout(gridLayout);

    advOptionsButton = named<QToolButton>(frame, "advOptionsButton");
    advOptionsButton->setText(tr("More Options"));
    advOptionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advOptionsButton->setAutoRaise(true);
    advOptionsButton->setArrowType(Qt::RightArrow);
    verticalLayout->addWidget(advOptionsButton);

    advOptionsContainer = named<QWidget>(frame, "advOptionsContainer");
    NumberFields::markAsFoldable(advOptionsContainer, advOptionsButton);
    auto *options = new QVBoxLayout(advOptionsContainer);
    options->setContentsMargins(0, 0, 0, 0);
    enableAveraging = named<QCheckBox>(advOptionsContainer, "enableAveraging");
    enableAveraging->setText(tr("Enable Data Averaging"));
    enableAvgDescription = named<QLabel>(advOptionsContainer, "enableAvgDescription");
    enableAvgDescription->setText(tr("Averaging improves noisy signals."));
    enableAvgDescription->setWordWrap(true);
    options->addWidget(enableAveraging);
    options->addWidget(enableAvgDescription);

    avgFunctionGBox = named<QGroupBox>(advOptionsContainer, "avgFunctionGBox");
    avgFunctionGBox->setTitle(tr("Averaging Function"));
    auto *function = new QVBoxLayout(avgFunctionGBox);
    avgLinearRadButton = named<QRadioButton>(avgFunctionGBox, "avgLinearRadButton");
    avgLinearRadButton->setText(tr("Linear"));
    avgExponentialRadButton = named<QRadioButton>(avgFunctionGBox, "avgExponentialRadButton");
    avgExponentialRadButton->setText(tr("Exponential"));
    avgParasContainer = named<QWidget>(avgFunctionGBox, "avgParasContainer");
    auto *paras = new QHBoxLayout(avgParasContainer);
    paras->setContentsMargins(0, 0, 0, 0);
    averageLabel = named<QLabel>(avgParasContainer, "averageLabel");
    averageLabel->setText(tr("Average over"));
    avgNScan = named<SpinBox>(avgParasContainer, "avgNScan");
    averageNScanLabel = named<QLabel>(avgParasContainer, "averageNScanLabel");
    averageNScanLabel->setText(tr("scans"));
    paras->addWidget(averageLabel);
    paras->addWidget(avgNScan);
    paras->addWidget(averageNScanLabel);
    paras->addStretch();
    function->addWidget(avgLinearRadButton);
    function->addWidget(avgExponentialRadButton);
    function->addWidget(avgParasContainer);
    options->addWidget(avgFunctionGBox);

    enableBgMode = named<QCheckBox>(advOptionsContainer, "enableBgMode");
    enableBgMode->setText(tr("Enable Background Subtraction"));
    bgModeDescription = named<QLabel>(advOptionsContainer, "bgModeDescription");
    bgModeDescription->setWordWrap(true);
    options->addWidget(enableBgMode);
    options->addWidget(bgModeDescription);

    bgSetupGBox = named<QGroupBox>(advOptionsContainer, "bgSetupGBox");
    bgSetupGBox->setTitle(tr("Background Subtraction Setup"));
    auto *setup = new QGridLayout(bgSetupGBox);
    bgDataFilelabel = named<QLabel>(bgSetupGBox, "bgDataFilelabel");
    bgDataFilelabel->setText(tr("Data File"));
    bgDataFileEdit = named<QLineEdit>(bgSetupGBox, "bgDataFileEdit");
    // A longer text is cut to this length, whether it is typed, pasted or set by code, so no
    // longer path reaches the step from this box.
    bgDataFileEdit->setMaxLength(StepLimits::maxPathLength);
    selectBgFileButton = named<QToolButton>(bgSetupGBox, "selectBgFileButton");
    selectBgFileButton->setText(QStringLiteral("..."));
    selectBgFileButton->setToolTip(tr("Select a data file"));
    selectBgFileButton->setStatusTip(selectBgFileButton->toolTip());
    setup->addWidget(bgDataFilelabel, 0, 0);
    setup->addWidget(bgDataFileEdit, 0, 1);
    setup->addWidget(selectBgFileButton, 0, 2);

    calMethodGBox = named<QGroupBox>(bgSetupGBox, "calMethodGBox");
    calMethodGBox->setTitle(tr("Calculation Method"));
    auto *method = new QGridLayout(calMethodGBox);
    // The radio buttons get calMethodGBox as their common parent, which makes them exclusive:
    // checking one unchecks the other. setBgCalcMethod relies on this, as it listens to
    // dataMinusBgRadButton alone.
    const auto choice = [this](QRadioButton *&radio, const char *radioName, QPushButton *&info,
                               const char *infoName, const QString &text, const QString &tip,
                               int r) {
        radio = named<QRadioButton>(calMethodGBox, radioName);
        radio->setText(text);
        info = named<QPushButton>(calMethodGBox, infoName);
        info->setFlat(true);
        info->setIcon(QIcon(QStringLiteral(":/images/info-dimgray.png")));
        for (QWidget *widget : {static_cast<QWidget *>(radio), static_cast<QWidget *>(info)}) {
            widget->setToolTip(tip);
            widget->setStatusTip(tip);
        }
        auto *grid = static_cast<QGridLayout *>(calMethodGBox->layout());
        grid->addWidget(radio, r, 0);
        grid->addWidget(info, r, 1);
    };
    choice(bgMinusDataRadButton, "bgMinusDataRadButton", bgMinusDataInfo, "bgMinusDataInfo",
           tr("Reference - Scan Data"), tr("Calculated Data = Background Data - Acquired Data"), 0);
    choice(dataMinusBgRadButton, "dataMinusBgRadButton", dataMinusBgInfo, "dataMinusBgInfo",
           tr("Scan Data - Reference"), tr("Calculated Data = Acquired Data - Background Data"), 1);
    method->setColumnStretch(0, 1);
    setup->addWidget(calMethodGBox, 1, 0, 1, 3);
    options->addWidget(bgSetupGBox);
    verticalLayout->addWidget(advOptionsContainer);

    QWidget *order[] = {startMassBox,
                        stopMassBox,
                        pointPerAmuBox,
                        scanRateComboBox,
                        scanRateSpinBox,
                        detectorCbox,
                        advOptionsButton,
                        enableAveraging,
                        avgLinearRadButton,
                        avgExponentialRadButton,
                        avgNScan,
                        enableBgMode,
                        bgDataFileEdit,
                        selectBgFileButton,
                        dataMinusBgRadButton,
                        bgMinusDataRadButton};
    // Each call places one widget behind the one before it, so the pairs have to be linked from
    // front to back. The hidden scan-rate control stays in the chain, where Qt passes over it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Comes last because it searches the frame's children by object name: a widget created or
    // named later would stay unconnected. From here on the on_ toggled slots already run, also
    // while loadValues sets the check boxes; they change visibility and leave the step alone.
    QMetaObject::connectSlotsByName(frame);
}

MassRangeCfgUi::MassRangeCfgUi(int mode, MassRangeCfg *cfg, QWidget *parent)
    : BaseCfgUi(mode, parent)
    , m_ui(new Form)
    , m_cfg(cfg)
{
    m_ui->setupUi(this);
    // Focus given to the editor as a whole lands in its first field.
    setFocusProxy(m_ui->startMassBox);
    prepareControls();
    loadValues();
    makeConnections();
    HelpMapper::setHelpId(this, HelpMapper::HelpId::ScanSeqSettings);
}

MassRangeCfgUi::~MassRangeCfgUi()
{
    HelpMapper::removeHelpId(this);
    // Frees just the struct of pointers. The widgets are children of the editor and go with it in
    // the base destructor.
    delete m_ui;
}

// Matches exact numbers, not a range: 220 gives true, 200 gives false. The answer decides which
// scan-rate control shows and which one supplies the rate after a model change.
bool MassRangeCfgUi::isZ20Model(int model)
{
    return model == 120 || model == 220 || model == 320;
}

// Sets what does not depend on the step's values, so an editor without a step is left with these
// ranges and defaults. It must run before loadValues: a spin box clamps a value to the range it
// has at that moment, and findText needs the detector list filled.
void MassRangeCfgUi::prepareControls()
{
    Form &ui = *m_ui;
    ui.detectorCbox->addItems(ScanCfg::detectorNames());
    // In histogram mode the range 1 to 1 pins the hidden box at 1, so whatever loadValues sets, it
    // has no other number to report. In the other case the range is 10 to 25, and a stored 30
    // would show as 25.
    if (scanMode() == ScanMode_Histogram) {
        ui.pointPerAmuLabel->hide();
        ui.pointPerAmuBox->hide();
        ui.pointPerAmuBox->setRange(1, 1);
    } else {
        ui.pointPerAmuBox->setRange(10, 25);
    }
    ui.startMassBox->setRange(1, 320);
    ui.stopMassBox->setRange(1, 320);
    ui.scanRateSpinBox->setRange(0.08, 260.4);
    ui.avgNScan->setRange(2, 999);
    // The labels, scanRateTable and the index from noiseFloorFromScanRate have to keep the same
    // order, because the list's index is used directly to read the table.
    ui.scanRateComboBox->addItems(scanRateLabels());
    setBgDescription(false);
    // Background subtraction of analog scans is a development feature.
    if (scanMode() == ScanMode_Analog && launchMode != DevLaunch) {
        ui.enableBgMode->hide();
        ui.bgModeDescription->hide();
    }
    // Starts folded; loadValues unfolds it later if the step uses one of the options.
    setOptionsOpen(false);
    for (QPushButton *info : {ui.bgMinusDataInfo, ui.dataMinusBgInfo})
        info->installEventFilter(new IconButtonWatcher(info));
}

// Copies the step into the controls. A value that a box clamps changes what is shown and not the
// step: with a maxMass of 200 and a stored start mass of 250, the box shows 200 and the step keeps
// 250.
void MassRangeCfgUi::loadValues()
{
    Form &ui = *m_ui;
    if (!m_cfg)
        return;
    const MassRangeCfg &cfg = *m_cfg;
    ui.startMassBox->setMaximum(cfg.maxMass());
    ui.startMassBox->setValue(cfg.startMass());
    ui.stopMassBox->setValue(cfg.stopMass());
    ui.stopMassBox->setMaximum(cfg.maxMass());
    ui.pointPerAmuBox->setValue(cfg.pointsPerAmu());
    // Both controls get the rate, also the one about to be hidden, because onRgaModelChanged reads
    // whichever becomes visible.
    ui.scanRateSpinBox->setValue(cfg.scanRate());
    ui.scanRateComboBox->setCurrentIndex(noiseFloorFromScanRate(cfg.scanRate()));
    showScanRateControl(cfg.rgaModel());
    // findText gives -1 for a name that is not in the list. The box then stays on its first entry,
    // which addItems made current.
    const int detector = ui.detectorCbox->findText(cfg.detectorName());
    if (detector >= 0)
        ui.detectorCbox->setCurrentIndex(detector);
    ui.enableAveraging->setChecked(cfg.isAveragingEnabled());
    ui.avgFunctionGBox->setVisible(cfg.isAveragingEnabled());
    if (cfg.averagingFunction() == AvgFunction_Linear)
        ui.avgLinearRadButton->setChecked(true);
    else
        ui.avgExponentialRadButton->setChecked(true);
    ui.avgNScan->setValue(cfg.averagingNScan());
    // Called directly, since setAveragingFunction, which changes the labels later on, is not
    // connected yet.
    setAveragingLabels(cfg.averagingFunction());
    ui.enableBgMode->setChecked(cfg.isBgModeEnabled());
    ui.bgSetupGBox->setVisible(cfg.isBgModeEnabled());
    setBgDescription(cfg.isBgModeEnabled());
    ui.bgDataFileEdit->setText(cfg.bgDataPath());
    // 0 stands for scan data minus reference and 1 for the reverse, the same numbers
    // setBgCalcMethod writes. With another number neither button is checked.
    if (cfg.bgCalcMethod() == 0)
        ui.dataMinusBgRadButton->setChecked(true);
    else if (cfg.bgCalcMethod() == 1)
        ui.bgMinusDataRadButton->setChecked(true);
    // Opened once the pane has placed the editor, so that it shows at its size.
    const bool open = cfg.isAveragingEnabled() || cfg.isBgModeEnabled();
    // The value of open is copied now, so the timer does not need the step. With the editor as
    // context object, the call is dropped if the editor is destroyed first.
    QTimer::singleShot(0, this, [this, open] { setOptionsOpen(open); });
}

// Connects the slots that write to the step. enableAveraging and enableBgMode get a second slot on
// the same toggled signal here: the one connected by name shows or hides the group box, this one
// stores the setting.
void MassRangeCfgUi::makeConnections()
{
    Form &ui = *m_ui;
    connect(ui.startMassBox, &QSpinBox::valueChanged, this, &MassRangeCfgUi::setStartMass);
    connect(ui.stopMassBox, &QSpinBox::valueChanged, this, &MassRangeCfgUi::setStopMass);
    connect(ui.pointPerAmuBox, &QSpinBox::valueChanged, this, &MassRangeCfgUi::setPointsPerAmu);
    connect(ui.scanRateSpinBox, &QDoubleSpinBox::valueChanged, this, &MassRangeCfgUi::setScanRate);
    connect(ui.scanRateComboBox, &QComboBox::currentIndexChanged, this,
            &MassRangeCfgUi::setDiscreteScanRate);
    connect(ui.detectorCbox, &QComboBox::currentIndexChanged, this, &MassRangeCfgUi::setDetector);
    connect(ui.enableAveraging, &QCheckBox::toggled, this, &MassRangeCfgUi::setEnableAveraging);
    // One signal serves both radio buttons: picking Exponential unchecks Linear, whose
    // toggled(false) then brings the other choice to setAveragingFunction.
    connect(ui.avgLinearRadButton, &QRadioButton::toggled, this,
            &MassRangeCfgUi::setAveragingFunction);
    connect(ui.avgNScan, &QSpinBox::valueChanged, this, &MassRangeCfgUi::setAveragingNScan);
    connect(ui.enableBgMode, &QCheckBox::toggled, this, &MassRangeCfgUi::setEnableBgMode);
    // textChanged fires for typed text and also for text set by code, so a path that the file
    // chooser puts in the box reaches the step as well.
    connect(ui.bgDataFileEdit, &QLineEdit::textChanged, this, &MassRangeCfgUi::setBgDataPath);
    connect(ui.dataMinusBgRadButton, &QRadioButton::toggled, this,
            &MassRangeCfgUi::setBgCalcMethod);
    // A text a number box refuses leaves the step with the number the box
    // held before the edit, not with the digits typed before the refused key.
    LiveNumberField::attachAll(this);
    if (m_cfg)
        connect(m_cfg, &BaseCfg::rgaModelChanged, this, &MassRangeCfgUi::onRgaModelChanged);
}

void MassRangeCfgUi::showScanRateControl(int model)
{
    const bool z20 = isZ20Model(model);
    m_ui->scanRateComboBox->setVisible(!z20);
    m_ui->scanRateSpinBox->setVisible(z20);
}

// The number in avgNScan is worded by function: "Average over 10 scans" for the linear one becomes
// "Depth 10" for the exponential one.
void MassRangeCfgUi::setAveragingLabels(int function)
{
    const bool exponential = function == AvgFunction_Exponential;
    m_ui->averageLabel->setText(exponential ? tr("Depth") : tr("Average over"));
    m_ui->averageNScanLabel->setText(exponential ? QString() : tr("scans"));
}

void MassRangeCfgUi::setBgDescription(bool on)
{
    m_ui->bgModeDescription->setText(EditorWidgets::bgDescription(on));
}

void MassRangeCfgUi::setOptionsOpen(bool open)
{
    EditorWidgets::setOptionsOpen(m_ui->advOptionsButton, m_ui->advOptionsContainer, open);
}

void MassRangeCfgUi::setStartMass(int mass)
{
    if (m_cfg)
        m_cfg->setStartMass(mass);
}

void MassRangeCfgUi::setStopMass(int mass)
{
    if (m_cfg)
        m_cfg->setStopMass(mass);
}

void MassRangeCfgUi::setPointsPerAmu(int points)
{
    if (m_cfg)
        m_cfg->setPointsPerAmu(points);
}

void MassRangeCfgUi::setScanRate(double rate)
{
    if (!m_cfg)
        return;
    m_cfg->setScanRate(rate);
    // Without the blocker the list's change would call setDiscreteScanRate, and the table's rate
    // would replace the free one just stored.
    const QSignalBlocker blocker(m_ui->scanRateComboBox);
    m_ui->scanRateComboBox->setCurrentIndex(noiseFloorFromScanRate(rate));
}

void MassRangeCfgUi::setDiscreteScanRate(int index)
{
    // A list without a current entry reports -1. That, or an index past the table, leaves the
    // step's rate as it is.
    if (!m_cfg || index < 0 || index >= scanRateTable.size())
        return;
    const double rate = scanRateTable.at(index);
    m_cfg->setScanRate(rate);
    // The spin box rounds to its two decimals and clamps to its range. Its signal is blocked so
    // that such an altered number cannot replace the table's rate in the step.
    const QSignalBlocker blocker(m_ui->scanRateSpinBox);
    m_ui->scanRateSpinBox->setValue(rate);
}

// The step gets the detector by the entry's text, the same text loadValues searches for, so the
// order of the list does not matter to it.
void MassRangeCfgUi::setDetector(int index)
{
    if (m_cfg)
        m_cfg->setDetectorByName(m_ui->detectorCbox->itemText(index));
}

void MassRangeCfgUi::setEnableAveraging(bool enabled)
{
    if (m_cfg)
        m_cfg->setEnableAveraging(enabled);
}

void MassRangeCfgUi::setAveragingFunction(bool linearOn)
{
    if (!m_cfg)
        return;
    const AvgFunctionType function = linearOn ? AvgFunction_Linear : AvgFunction_Exponential;
    setAveragingLabels(function);
    m_cfg->setAveragingFunction(function);
}

void MassRangeCfgUi::setAveragingNScan(int scans)
{
    if (m_cfg)
        m_cfg->setAveragingNScan(scans);
}

void MassRangeCfgUi::setEnableBgMode(bool on)
{
    if (!m_cfg)
        return;
    m_cfg->setBgModeEnabled(on);
    setBgDescription(on);
}

void MassRangeCfgUi::setBgDataPath(const QString &path)
{
    if (m_cfg)
        m_cfg->setBgDataPath(path);
}

void MassRangeCfgUi::setBgCalcMethod(bool dataMinusBgOn)
{
    if (m_cfg)
        m_cfg->setBgCalcMethod(dataMinusBgOn ? 0 : 1);
}

// Fits the editor to another model: mass limits first, then the visible scan-rate control, then
// the rate. With a limit of 200, a start mass of 250 drops to 200 and the box's signal carries 200
// to setStartMass. Without a step the model number itself is the limit.
void MassRangeCfgUi::onRgaModelChanged(int model)
{
    // Lowering a maximum lowers a larger value, which goes into the step.
    m_ui->startMassBox->setMaximum(m_cfg ? m_cfg->maxMass() : model);
    m_ui->stopMassBox->setMaximum(m_cfg ? m_cfg->maxMass() : model);
    showScanRateControl(model);
    // Stores the rate of the control now shown, so that the step holds what the user sees. Going
    // from 200 to 220, the spin box already has the last rate picked from the list. Going back, a
    // free rate gives way to the table's rate at the list's index.
    if (isZ20Model(model))
        setScanRate(m_ui->scanRateSpinBox->value());
    else
        setDiscreteScanRate(m_ui->scanRateComboBox->currentIndex());
}

void MassRangeCfgUi::on_advOptionsButton_clicked()
{
    EditorWidgets::toggleOptions(m_ui->advOptionsButton, m_ui->advOptionsContainer);
}

// The group box keeps its own visibility apart from the folded container: a change made while the
// container is folded takes effect once it opens.
void MassRangeCfgUi::on_enableAveraging_toggled(bool on)
{
    m_ui->avgFunctionGBox->setVisible(on);
}

void MassRangeCfgUi::on_enableBgMode_toggled(bool on)
{
    m_ui->bgSetupGBox->setVisible(on);
}

void MassRangeCfgUi::on_selectBgFileButton_clicked()
{
    EditorWidgets::chooseBgDataFile(this, m_ui->bgDataFileEdit);
}
