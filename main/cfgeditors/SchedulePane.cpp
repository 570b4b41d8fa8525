/*
 * Builds and runs the pane that sets how a run is triggered, by time or by hardware, and writes
 * edits straight into the Schedule obtained from the ConfigurationManager. Construction has a
 * fixed order: widgets, combo entries, stored values and only then the signal connections, so that
 * filling the fields does not send their values back as edits. From then on a slot per field
 * carries a change to the schedule, and the time-triggered ones also renew the duration estimate.
 * Connection and run signals switch the whole pane on and off, and the id of the connected RGA
 * decides whether hardware triggering can be chosen. Both managers may be null, in which case the
 * parts that depend on them are skipped.
 */
#include "SchedulePane.h"

#include "NumberFields.h"
#include "SpinBoxes.h"
#include "connections/ConnectionManager.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/LiveNumberField.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/ConfigurationManager.h"
#include "scan/Schedule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "TimeUtility.h"

namespace {

// Also the starting range of the interval and timeout boxes. It fits the first unit in their
// combos, seconds, so the boxes are consistent even when there is no schedule to load.
constexpr int kMaxUnits = 999;
constexpr int kMaxHours = 500;

// Largest number a box may hold for the unit shown beside it: 500 for hours, 999 for any other
// text. The comparison is on the display text, so callers must pass a text that comes from
// timeUnitText, as the combo entries do.
int unitMaximum(const QString &unit)
{
    return unit == timeUnitText(TimeUnit_Hour) ? kMaxHours : kMaxUnits;
}

} // namespace

// Holds plain pointers to the widgets. The widgets belong to their Qt parents under the pane, so
// deleting a Form frees only this struct.
struct SchedulePane::Form
{
    QVBoxLayout *verticalLayout_2 = nullptr;
    QGroupBox *modeGBox = nullptr;
    QRadioButton *timeTriggeredRadButton = nullptr;
    QRadioButton *hwTriggeredRadButton = nullptr;
    QLabel *descriptionLabel = nullptr;
    // This container and hwtSetupContainer take the same place in the pane: showMode shows one and
    // hides the other.
    QWidget *ttSetupContainer = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *ttIntervalLabel = nullptr;
    QSpinBox *ttIntervalBox = nullptr;
    QComboBox *ttIntervalUnitCBox = nullptr;
    QCheckBox *ttEnableNLoopsCheckBox = nullptr;
    QSpinBox *ttNLoopsBox = nullptr;
    QLabel *ttNLoopsLabel = nullptr;
    QLabel *ttDurationCalculationLabel = nullptr;
    QWidget *hwtSetupContainer = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QLabel *triggerModeLabel = nullptr;
    QComboBox *hwtModeCBox = nullptr;
    QLabel *timeoutLabel = nullptr;
    QSpinBox *hwtTimeoutBox = nullptr;
    QComboBox *hwtTimeoutUnitCBox = nullptr;
    QLabel *afterDetectedLabel = nullptr;
    QLabel *repeatLoopLabel = nullptr;
    QSpinBox *hwtIntervalBox = nullptr;
    QComboBox *hwtIntervalUnitCBox = nullptr;
    QLabel *rearmLabel = nullptr;
    QSpinBox *hwtNLoopBox = nullptr;
    QLabel *rearmLoopsLabel = nullptr;

    void setupUi(QFrame *frame);
};

void SchedulePane::Form::setupUi(QFrame *frame)
{
    // Form is no QObject and has no tr of its own. Going through SchedulePane::tr keeps the texts
    // in that class's translation context.
    const auto tr = [](const char *text) { return SchedulePane::tr(text); };
    const auto label = [](QWidget *parent, const char *name, const QString &text) {
        auto *widget = new QLabel(text, parent);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    const auto spinBox = [](QWidget *parent, const char *name, int minimum, int maximum) {
        auto *box = new SpinBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(minimum, maximum);
        return box;
    };
    const auto comboBox = [](QWidget *parent, const char *name) {
        auto *box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    frame->setObjectName(QStringLiteral("SchedulePane"));
    verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    modeGBox = new QGroupBox(tr("Trigger Mode"), frame);
    modeGBox->setObjectName(QStringLiteral("modeGBox"));
    auto *modes = new QVBoxLayout(modeGBox);
    timeTriggeredRadButton = new QRadioButton(tr("Time Triggered"), modeGBox);
    timeTriggeredRadButton->setObjectName(QStringLiteral("timeTriggeredRadButton"));
    hwTriggeredRadButton = new QRadioButton(tr("Hardware Triggered"), modeGBox);
    hwTriggeredRadButton->setObjectName(QStringLiteral("hwTriggeredRadButton"));
    modes->addWidget(timeTriggeredRadButton);
    modes->addWidget(hwTriggeredRadButton);
    verticalLayout_2->addWidget(modeGBox);

    descriptionLabel = label(frame, "descriptionLabel", QString());
    // Disabled only for its greyed look. Qt keeps a child that was disabled by itself disabled
    // when its parent is enabled, so the text stays grey whatever setEnabled does to the pane.
    descriptionLabel->setEnabled(false);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setWordWrap(true);
    verticalLayout_2->addWidget(descriptionLabel);

    ttSetupContainer = new QWidget(frame);
    ttSetupContainer->setObjectName(QStringLiteral("ttSetupContainer"));
    gridLayout = new QGridLayout(ttSetupContainer);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    ttIntervalLabel = label(ttSetupContainer, "ttIntervalLabel", tr("Triggered every"));
    // An interval may be 0, unlike the timeout and the cycle counts, which start at 1.
    // refreshEstimate gives no estimate for 0.
    ttIntervalBox = spinBox(ttSetupContainer, "ttIntervalBox", 0, kMaxUnits);
    ttIntervalUnitCBox = comboBox(ttSetupContainer, "ttIntervalUnitCBox");
    ttEnableNLoopsCheckBox = new QCheckBox(tr("Stopped after"), ttSetupContainer);
    ttEnableNLoopsCheckBox->setObjectName(QStringLiteral("ttEnableNLoopsCheckBox"));
    ttNLoopsBox = spinBox(ttSetupContainer, "ttNLoopsBox", 1, 9999);
    ttNLoopsLabel = label(ttSetupContainer, "ttNLoopsLabel", tr("Cycle(s)"));
    ttDurationCalculationLabel = label(ttSetupContainer, "ttDurationCalculationLabel", QString());
    ttDurationCalculationLabel->setEnabled(false);
    ttDurationCalculationLabel->setWordWrap(true);
    // An explicit hide keeps the label out of sight when its container is shown. Only
    // refreshEstimate brings it up, once there is something to calculate.
    ttDurationCalculationLabel->hide();
    gridLayout->addWidget(ttIntervalLabel, 0, 0);
    gridLayout->addWidget(ttIntervalBox, 0, 1);
    gridLayout->addWidget(ttIntervalUnitCBox, 0, 2);
    gridLayout->addWidget(ttEnableNLoopsCheckBox, 1, 0);
    gridLayout->addWidget(ttNLoopsBox, 1, 1);
    gridLayout->addWidget(ttNLoopsLabel, 1, 2);
    gridLayout->addWidget(ttDurationCalculationLabel, 2, 0, 1, 3);
    verticalLayout_2->addWidget(ttSetupContainer);

    hwtSetupContainer = new QWidget(frame);
    hwtSetupContainer->setObjectName(QStringLiteral("hwtSetupContainer"));
    gridLayout_2 = new QGridLayout(hwtSetupContainer);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    triggerModeLabel = label(hwtSetupContainer, "triggerModeLabel", tr("Trigger Mode"));
    hwtModeCBox = comboBox(hwtSetupContainer, "hwtModeCBox");
    timeoutLabel = label(hwtSetupContainer, "timeoutLabel", tr("Timeout"));
    hwtTimeoutBox = spinBox(hwtSetupContainer, "hwtTimeoutBox", 1, kMaxUnits);
    hwtTimeoutUnitCBox = comboBox(hwtSetupContainer, "hwtTimeoutUnitCBox");
    afterDetectedLabel
        = label(hwtSetupContainer, "afterDetectedLabel", tr("After a trigger is detected,"));
    repeatLoopLabel = label(hwtSetupContainer, "repeatLoopLabel", tr("Repeat the Cycle every"));
    repeatLoopLabel->setWordWrap(true);
    hwtIntervalBox = spinBox(hwtSetupContainer, "hwtIntervalBox", 0, kMaxUnits);
    hwtIntervalUnitCBox = comboBox(hwtSetupContainer, "hwtIntervalUnitCBox");
    rearmLabel = label(hwtSetupContainer, "rearmLabel", tr("Re-arm Trigger after"));
    rearmLabel->setWordWrap(true);
    hwtNLoopBox = spinBox(hwtSetupContainer, "hwtNLoopBox", 1, 9999999);
    rearmLoopsLabel = label(hwtSetupContainer, "rearmLoopsLabel", tr("Cycle(s)"));
    gridLayout_2->addWidget(triggerModeLabel, 0, 0);
    gridLayout_2->addWidget(hwtModeCBox, 0, 1, 1, 2);
    gridLayout_2->addWidget(timeoutLabel, 1, 0);
    gridLayout_2->addWidget(hwtTimeoutBox, 1, 1);
    gridLayout_2->addWidget(hwtTimeoutUnitCBox, 1, 2);
    gridLayout_2->addWidget(afterDetectedLabel, 3, 0, 1, 3);
    gridLayout_2->addWidget(repeatLoopLabel, 4, 0);
    gridLayout_2->addWidget(hwtIntervalBox, 4, 1);
    gridLayout_2->addWidget(hwtIntervalUnitCBox, 4, 2);
    gridLayout_2->addWidget(rearmLabel, 5, 0);
    gridLayout_2->addWidget(hwtNLoopBox, 5, 1);
    gridLayout_2->addWidget(rearmLoopsLabel, 5, 2);
    verticalLayout_2->addWidget(hwtSetupContainer);
    verticalLayout_2->addStretch();

    // Tab order follows the rows on screen. Both modes are in one chain, since Qt passes over
    // hidden and disabled widgets when tabbing. A new input field has to be added here at its
    // place on screen.
    QWidget *order[]
        = {timeTriggeredRadButton, hwTriggeredRadButton, ttIntervalBox,       ttIntervalUnitCBox,
           ttEnableNLoopsCheckBox, ttNLoopsBox,          hwtModeCBox,         hwtTimeoutBox,
           hwtTimeoutUnitCBox,     hwtIntervalBox,       hwtIntervalUnitCBox, hwtNLoopBox};
    // setTabOrder links two widgets at a time, so the loop starts at 1 and ties each entry to the
    // one before it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

SchedulePane::SchedulePane(ConnectionManager *connections, ConfigurationManager *cfgManager,
                           QWidget *parent)
    : QFrame(parent)
    , m_ui(new Form)
    , m_connections(connections)
    , m_cfgManager(cfgManager)
{
    // The sheet comes before the fields: set afterwards, it would restyle
    // every one of them again.
    setStyleSheet(QStringLiteral("#SchedulePane { background: %1; }")
                      .arg(QApplication::palette().color(QPalette::Window).name()));
    m_ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    prepare();
    // Has to follow prepare, because the combos can select a stored name only once their entries
    // exist, and has to precede makeConnections, so that setting the fields triggers no slot.
    loadSchedule();
    makeConnections();
    HelpMapper::setHelpId(this, HelpMapper::HelpId::TriggerSettings);
}

SchedulePane::~SchedulePane()
{
    HelpMapper::removeHelpId(this);
    delete m_ui;
}

// Asked for anew at each use and not kept, so an edit goes to the schedule the manager has at that
// moment. Callers must check for null.
Schedule *SchedulePane::schedule() const
{
    return m_cfgManager ? m_cfgManager->schedule() : nullptr;
}

void SchedulePane::prepare()
{
    Form &ui = *m_ui;
    for (QComboBox *units :
         {ui.ttIntervalUnitCBox, ui.hwtTimeoutUnitCBox, ui.hwtIntervalUnitCBox}) {
        for (int unit : {TimeUnit_Second, TimeUnit_Minute, TimeUnit_Hour})
            units->addItem(timeUnitText(unit));
    }
    // The list order differs from the mode numbers: the third entry is mode 3 and the fourth is
    // mode 2. The combo's index must therefore not be taken for a mode; loading and storing both
    // go by the text.
    for (int mode : {0, 1, 3, 2})
        ui.hwtModeCBox->addItem(hwTriggerModeText(mode));
    setEnabled(m_connections && m_connections->isRgaConnected());
    // Stays off until applyHwTriggerRule has seen an RGA id that allows it. Enabling the pane as a
    // whole does not lift this, since the button is disabled in its own right.
    ui.hwTriggeredRadButton->setEnabled(false);
}

void SchedulePane::loadSchedule()
{
    Form &ui = *m_ui;
    const Schedule *s = schedule();
    if (s) {
        // Any mode other than time triggered counts as hardware triggered, here and in the
        // showMode call below, so button and visible container agree.
        if (s->mode() == ScheduleMode_TimeTriggered)
            ui.timeTriggeredRadButton->setChecked(true);
        else
            ui.hwTriggeredRadButton->setChecked(true);
        // These combos are not editable, so a name that matches no entry leaves the current
        // selection as it is.
        ui.ttIntervalUnitCBox->setCurrentText(s->t_intervalUnitName());
        // The limit is set by hand because the slot that normally does it on a unit change is not
        // connected yet. It goes before the value, since a spin box cuts setValue to its current
        // range.
        ui.ttIntervalBox->setMaximum(unitMaximum(s->t_intervalUnitName()));
        ui.ttIntervalBox->setValue(s->t_interval());
        ui.ttEnableNLoopsCheckBox->setChecked(s->t_enableNCycles());
        ui.ttNLoopsBox->setValue(s->t_nCycles());
        ui.hwtModeCBox->setCurrentText(s->hw_triggerModeName());
        ui.hwtTimeoutUnitCBox->setCurrentText(s->hw_timeoutUnitName());
        ui.hwtTimeoutBox->setMaximum(unitMaximum(s->hw_timeoutUnitName()));
        ui.hwtTimeoutBox->setValue(s->hw_timeout());
        ui.hwtIntervalUnitCBox->setCurrentText(s->hw_intervalUnitName());
        ui.hwtIntervalBox->setMaximum(unitMaximum(s->hw_intervalUnitName()));
        ui.hwtIntervalBox->setValue(s->hw_interval());
        ui.hwtNLoopBox->setValue(s->hw_nCycles());
        // Called directly because the radio buttons' toggled signals have no receiver during
        // loading.
        showMode(s->mode() == ScheduleMode_TimeTriggered ? ScheduleMode_TimeTriggered
                                                         : ScheduleMode_HardwareTriggered);
    } else {
        ui.timeTriggeredRadButton->setChecked(true);
        showMode(ScheduleMode_TimeTriggered);
    }
    // Reads the widgets and not the schedule, so it must come after they are filled.
    refreshEstimate();
    // Comes last because it may overrule the mode just loaded: with an RGA connected that cannot
    // trigger by hardware, a stored hardware mode becomes time triggered on the pane and in the
    // schedule.
    applyHwTriggerRule(m_connections ? m_connections->rgaId() : QString());
}

void SchedulePane::makeConnections()
{
    Form &ui = *m_ui;
    if (m_connections) {
        connect(m_connections, &ConnectionManager::rgaConnected, this,
                &SchedulePane::onRgaConnected);
        connect(m_connections, &ConnectionManager::rgaDisconnected, this,
                &SchedulePane::onRgaDisconnected);
        connect(m_connections, &ConnectionManager::error, this, &SchedulePane::onConnectionError);
    }
    // Without a manager there is no schedule to write to, so the field slots stay unconnected and
    // the estimate is not renewed on edits either.
    if (m_cfgManager) {
        connect(m_cfgManager, &ConfigurationManager::runInitiated, this,
                &SchedulePane::onRunInitiated);
        connect(m_cfgManager, &ConfigurationManager::runEnded, this, &SchedulePane::onRunEnded);
        // A field holding a text it took for no number left the schedule as
        // it was: the run does not start on it.
        connect(m_cfgManager, &ConfigurationManager::preScanCheckRequested, this,
                [this](QString &errMsg) {
                    QWidget *refused = NumberFields::firstRefusedField(this);
                    // A message already in errMsg is kept, and then the field is not brought into
                    // view, so what the user is told and what is shown do not diverge.
                    if (refused && errMsg.isEmpty()) {
                        NumberFields::reveal(refused);
                        errMsg = NumberFields::refusalText(refused);
                    }
                });
        connect(ui.ttIntervalBox, &QSpinBox::valueChanged, this,
                &SchedulePane::onTtIntervalBoxValueChanged);
        connect(ui.ttIntervalUnitCBox, &QComboBox::currentTextChanged, this,
                &SchedulePane::onTtIntervalUnitCBoxCurrentTextChanged);
        connect(ui.ttEnableNLoopsCheckBox, &QCheckBox::toggled, this,
                &SchedulePane::onTtEnableNLoopsCheckBoxToggled);
        connect(ui.ttNLoopsBox, &QSpinBox::valueChanged, this,
                &SchedulePane::onTtNLoopsBoxValueChanged);
        connect(ui.hwtModeCBox, &QComboBox::currentTextChanged, this,
                &SchedulePane::onHwtModeCBoxCurrentValueChanged);
        connect(ui.hwtTimeoutBox, &QSpinBox::valueChanged, this,
                &SchedulePane::onHwtTimeoutBoxValueChanged);
        connect(ui.hwtTimeoutUnitCBox, &QComboBox::currentTextChanged, this,
                &SchedulePane::onHwtTimeoutUnitCBoxCurrentTextChanged);
        connect(ui.hwtIntervalBox, &QSpinBox::valueChanged, this,
                &SchedulePane::onHwtIntervalBoxValueChanged);
        connect(ui.hwtIntervalUnitCBox, &QComboBox::currentTextChanged, this,
                &SchedulePane::onHwtIntervalUnitCBoxCurrentTextChanged);
        connect(ui.hwtNLoopBox, &QSpinBox::valueChanged, this,
                &SchedulePane::onHwtNLoopBoxValueChanged);
        // A text a number box refuses leaves the schedule with the number
        // the box held before the edit, not with the digits typed before the
        // refused key.
        LiveNumberField::attachAll(this);
    }
    // Connected with or without a manager, since the buttons also switch which set of fields is
    // visible.
    connect(ui.timeTriggeredRadButton, &QRadioButton::toggled, this, &SchedulePane::onModeToggled);
    connect(ui.hwTriggeredRadButton, &QRadioButton::toggled, this, &SchedulePane::onModeToggled);
}

void SchedulePane::showMode(int mode)
{
    Form &ui = *m_ui;
    const bool timeTriggered = mode == ScheduleMode_TimeTriggered;
    ui.ttSetupContainer->setVisible(timeTriggered);
    ui.hwtSetupContainer->setVisible(!timeTriggered);
    ui.descriptionLabel->setText(timeTriggered ? timeTriggeredHelpText : hwTriggeredHelpText);
}

// Decides from the RGA id whether hardware triggering is on offer. There are three outcomes: a
// capable RGA enables the button and leaves the mode alone, an empty id disables the button but
// keeps the mode, and any other id also forces time triggering.
void SchedulePane::applyHwTriggerRule(const QString &rgaId)
{
    Form &ui = *m_ui;
    if (isZ20Id(rgaId)) {
        ui.hwTriggeredRadButton->setEnabled(true);
        ui.hwTriggeredRadButton->setToolTip(QString());
        return;
    }
    ui.hwTriggeredRadButton->setEnabled(false);
    ui.hwTriggeredRadButton->setToolTip(tr("Available in MSQ120 series only"));
    // Without an RGA the stored mode stays on show: a series Z20 connecting
    // later runs what the pane shows.
    if (rgaId.isEmpty())
        return;
    // An RGA that cannot trigger runs time triggered, so the schedule says so.
    ui.timeTriggeredRadButton->setChecked(true);
    // View and schedule are set here as well as through onModeToggled, because that slot does not
    // run while the pane is being constructed, nor when the time button was checked already.
    showMode(ScheduleMode_TimeTriggered);
    if (Schedule *s = schedule())
        s->setMode(ScheduleMode_TimeTriggered);
}

// Shows the run length as unit seconds times cycles times interval, taken from the widgets. An
// interval of 2 hours with 5 cycles gives 3600 x 5 x 2 = 36000 s. Without a cycle limit the run
// has no calculable end, so the label is hidden, as it is for an interval of 0.
void SchedulePane::refreshEstimate()
{
    Form &ui = *m_ui;
    const int interval = ui.ttIntervalBox->value();
    if (!ui.ttEnableNLoopsCheckBox->isChecked() || interval <= 0) {
        ui.ttDurationCalculationLabel->hide();
        return;
    }
    // 3600 s x 9999 cycles x 500 exceeds 32 bits.
    const qint64 seconds = qint64(timeUnitSecondsFromText(ui.ttIntervalUnitCBox->currentText()))
        * ui.ttNLoopsBox->value() * interval;
    ui.ttDurationCalculationLabel->setText(
        tr("If the triggered interval is longer than the time to run 1 cycle, the run will take "
           "about %1 to "
           "finish.")
            .arg(TimeUtility::secondsToTimeText(double(seconds), 2, 0)));
    ui.ttDurationCalculationLabel->show();
}

void SchedulePane::onRgaConnected(const QString &id)
{
    // Before the rule is applied, which then disables the hardware button alone if the RGA does
    // not qualify.
    setEnabled(true);
    applyHwTriggerRule(id);
}

void SchedulePane::onRgaDisconnected()
{
    // Only editing stops: the fields and the schedule keep their values, and onRgaConnected opens
    // the pane again.
    setEnabled(false);
}

void SchedulePane::onConnectionError()
{
    setEnabled(false);
}

void SchedulePane::onRunInitiated()
{
    // Keeps the schedule from being edited here while a run is using it; onRunEnded undoes this.
    setEnabled(false);
}

void SchedulePane::onRunEnded()
{
    // Nothing is edited while no RGA is connected, after a run as before it.
    setEnabled(!m_connections || m_connections->isRgaConnected());
}

// Handles both radio buttons, told apart by sender(), so it works only when called through their
// signals. One switch of mode brings two calls: first the old button going off, which hides both
// containers and clears the description, then the new one going on, which shows its own container
// and stores the mode.
void SchedulePane::onModeToggled(bool on)
{
    Form &ui = *m_ui;
    ui.ttSetupContainer->hide();
    ui.hwtSetupContainer->hide();
    Schedule *s = schedule();
    if (sender() == ui.timeTriggeredRadButton && on) {
        showMode(ScheduleMode_TimeTriggered);
        if (s)
            s->setMode(ScheduleMode_TimeTriggered);
    } else if (sender() == ui.hwTriggeredRadButton && on) {
        showMode(ScheduleMode_HardwareTriggered);
        if (s)
            s->setMode(ScheduleMode_HardwareTriggered);
    } else {
        ui.descriptionLabel->clear();
    }
}

void SchedulePane::onTtIntervalBoxValueChanged(int value)
{
    if (value <= 0)
        m_ui->ttDurationCalculationLabel->hide();
    else
        refreshEstimate();
    // A 0 is stored too; it is only the estimate that leaves it out.
    if (Schedule *s = schedule())
        s->t_setInterval(value);
}

void SchedulePane::onTtIntervalUnitCBoxCurrentTextChanged(const QString &unit)
{
    // Lowering the maximum can change the number. Going from 800 minutes to hours cuts the box to
    // 500, and its valueChanged signal stores the 500 before the new unit is stored below, so the
    // schedule does not get hours together with 800. Going back to minutes raises the limit but
    // leaves 500.
    m_ui->ttIntervalBox->setMaximum(unitMaximum(unit));
    refreshEstimate();
    if (Schedule *s = schedule())
        s->t_setIntervalUnit(unit);
}

// Switching the limit off keeps the number of cycles in the box and in the schedule, so switching
// it on again brings back the same estimate.
void SchedulePane::onTtEnableNLoopsCheckBoxToggled(bool on)
{
    if (on)
        refreshEstimate();
    else
        m_ui->ttDurationCalculationLabel->hide();
    if (Schedule *s = schedule())
        s->t_setEnableNCycles(on);
}

void SchedulePane::onTtNLoopsBoxValueChanged(int cycles)
{
    refreshEstimate();
    if (Schedule *s = schedule())
        s->t_setNCycles(cycles);
}

// Passes the display text on, which is what loadSchedule later matches against hw_triggerModeName.
void SchedulePane::onHwtModeCBoxCurrentValueChanged(const QString &mode)
{
    if (Schedule *s = schedule())
        s->hw_setMode(mode);
}

void SchedulePane::onHwtTimeoutBoxValueChanged(int value)
{
    if (Schedule *s = schedule())
        s->hw_setTimeout(value);
}

void SchedulePane::onHwtTimeoutUnitCBoxCurrentTextChanged(const QString &unit)
{
    // Same order as for the time-triggered interval: a timeout of 600 seconds switched to hours is
    // first cut to 500 and stored through onHwtTimeoutBoxValueChanged, then the unit follows.
    m_ui->hwtTimeoutBox->setMaximum(unitMaximum(unit));
    if (Schedule *s = schedule())
        s->hw_setTimeoutUnit(unit);
}

// No estimate is renewed here or in the other hardware slots, as it is calculated from the
// time-triggered fields alone.
void SchedulePane::onHwtIntervalBoxValueChanged(int value)
{
    if (Schedule *s = schedule())
        s->hw_setInterval(value);
}

void SchedulePane::onHwtIntervalUnitCBoxCurrentTextChanged(const QString &unit)
{
    // Limit before unit here as well, so a number above 500 is cut and stored before the schedule
    // turns to hours.
    m_ui->hwtIntervalBox->setMaximum(unitMaximum(unit));
    if (Schedule *s = schedule())
        s->hw_setIntervalUnit(unit);
}

void SchedulePane::onHwtNLoopBoxValueChanged(int cycles)
{
    if (Schedule *s = schedule())
        s->hw_setNCycles(cycles);
}
