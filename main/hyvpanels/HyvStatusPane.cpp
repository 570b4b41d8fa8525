/*
 * Shows the live state of a HYV unit as rows of LED buttons, plus a message board with time
 * stamps. Signals of the device proxy drive it along two paths: state reports redraw a row, while
 * change reports mainly write a line to the board. A state in transition starts a movie, and the
 * movie's frame slot then paints the row from the current HyvParams until a steady state is
 * reported. A completed full status read redraws the pane through refreshAll, which must first
 * choose the rows for the model, because later steps test which rows are shown. Errors and
 * warnings have their own LEDs, and the system bake opens a count-down dialog.
 */
#include "HyvStatusPane.h"

#include "HyvBakeCountDownDialog.h"
#include "HyvStatusPaneForm.h"
#include "core/LinkCodes.h"
#include "foundation/HelpMapper.h"
#include "foundation/SmallWidgets.h"
#include "hyv/HyvParams.h"
#include "instrument/StatusEnums.h"
#include "scan/DeviceProxy.h"

#include <QDateTime>
#include <QDebug>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QMovie>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

using namespace FW::HYV;

// These paths are also stored in the "led" property of the buttons by setLed, so they serve as the
// record of which picture is showing, not just as file names.
const QString kLedOff = QStringLiteral(":images/led-off-2.png");
const QString kLedOn = QStringLiteral(":images/led-on.png");
const QString kLedIdle = QStringLiteral(":images/led-idle.png");
const QString kLedRed = QStringLiteral(":images/led-red.png");
const QString kLedOrange = QStringLiteral(":images/led-orange.png");
const QString kLedNa = QStringLiteral(":images/led-na.png");

// The analyzer's error codes by class; 126 ("Too many Errors") and the codes
// below it that have no text are errors too, as the driver treats them.
constexpr int kLastErrorCode = 126;
// The limits split the codes into ranges: 1 to 8 are ignored, 9 to 29 are communication faults, 30
// to 60 warnings, 61 to 126 errors. Each constant is the first code of its class, so the ranges
// must stay in ascending order.
constexpr int kFirstCommunicationCode = 9;
constexpr int kFirstWarningCode = 30;
constexpr int kFirstErrorCode = 61;
// A subset of the errors: codes 111 to 126 get the extra power cycle sentence on the board.
constexpr int kFirstPowerCycleCode = 111;
// Lies above kLastErrorCode on purpose of the range test in onHyvError, so it is handled in the
// branch that clears the displays and yields a message there.
constexpr int kRgaIdTimeout = 1000;
// Compared with "greater than" against a count that starts at 0, so a limit of 4 ends the display
// on the sixth timeout and a limit of 1 on the third.
constexpr int kWarningTicks = 4;
constexpr int kOtherTicks = 1;

// A temperature reading with this value means there is no heater; both heater readings must have
// it before the heaters count as not installed.
constexpr int kHeaterNotConnected = 255;
// The family whose sample and bypass valves are presented as the single-line and multi-line SV.
constexpr int kFamilyPm = 80;

const QMap<int, QString> &modeTexts()
{
    // Built on the first call and kept, so the texts are translated once, at that moment. A
    // translator must be installed before then; at namespace scope the map would be filled before
    // main() could install one.
    static const QMap<int, QString> texts {
        {SystemMode_Off, HyvStatusPane::tr("Off")},
        {SystemMode_Start, HyvStatusPane::tr("Starting")},
        {SystemMode_Stop, HyvStatusPane::tr("Stopping")},
        {SystemMode_Ready, HyvStatusPane::tr("Ready")},
        {SystemMode_Sleep, HyvStatusPane::tr("Preparing to sleep")},
        {SystemMode_Idle, HyvStatusPane::tr("Sleep")},
        {SystemMode_LeakTest, HyvStatusPane::tr("Leak test")},
        {SystemMode_TurnOnSysBake, HyvStatusPane::tr("Preparing system bake")},
        {SystemMode_SystemBake, HyvStatusPane::tr("System bake")},
        {SystemMode_Manual, HyvStatusPane::tr("Manual control")},
    };
    return texts;
}

// Keeps empty text empty, so a state without a text shows a bare LED instead of "()".
QString parenthesized(const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("(%1)").arg(text);
}

bool among(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The state words of the change messages.
QString onOffIdleWord(int state)
{
    // Only the three settled states have a word. A transition such as Pump_TurningOn1 gives an
    // empty string, which the change slots take as "write no message".
    switch (state) {
    case Pump_Off:
        return HyvStatusPane::tr("Off");
    case Pump_On:
        return HyvStatusPane::tr("On");
    case Pump_Idle:
        return HyvStatusPane::tr("Idle");
    default:
        return QString();
    }
}

// Opening, closing and uninstalled valves give an empty string, so the board gets a line only when
// a valve has reached an end position.
QString closedOpenWord(int state)
{
    return state == Valve_Closed ? HyvStatusPane::tr("Closed")
        : state == Valve_Open    ? HyvStatusPane::tr("Open")
                                 : QString();
}

// Tests the raw values 0 and 1, because it serves the RGA, the ion gauge and the automatic valve
// settings alike; other values give no word and hence no message.
QString offOnWord(int state)
{
    return state == 0 ? HyvStatusPane::tr("Off") : state == 1 ? HyvStatusPane::tr("On") : QString();
}

} // namespace

QString HyvStatusPane::systemModeText(int mode)
{
    // An unknown mode gives an empty string, since QMap::value returns a default-constructed one.
    // onSystemModeChanged relies on that to stay silent.
    return modeTexts().value(mode);
}

// Decides whether a state is painted by movie frames or as a still picture. reportState uses it to
// start or stop the movie and animateState to check that a frame is still wanted, so both must see
// the same set of states.
bool HyvStatusPane::isAnimatedState(Animation which, int state)
{
    switch (which) {
    case SysModeAnimation:
        return among(state,
                     {SystemMode_Start, SystemMode_Stop, SystemMode_Sleep, SystemMode_TurnOnSysBake,
                      SystemMode_LeakTest});
    case BpAnimation:
        return among(state, {Pump_TurningOn1, Pump_TurningOn2, Pump_TurningOff1, Pump_TurningOff2});
    case SvAnimation:
    case BvAnimation:
        return among(state, {Valve_Opening1, Valve_Opening2, Valve_Closing1, Valve_Closing2});
    case RpAnimation:
        return among(state,
                     {Pump_TurningOn1, Pump_TurningOn2, Pump_TurningOff1, Pump_TurningOff2,
                      Pump_TurningIdle1, Pump_TurningIdle2});
    case TpAnimation:
        return among(state,
                     {Pump_TurningOn1, Pump_TurningOn2, Pump_TurningOn3, Pump_TurningOff1,
                      Pump_TurningOff2, Pump_TurningIdle1, Pump_TurningIdle2, Pump_TurningIdle3});
    // The leak test is a lasting mode, yet it counts as animated: its row keeps moving for as long
    // as the mode holds. The system mode's leak test is treated likewise.
    case RgaAnimation:
        return among(state,
                     {Rga_LeakTestMode, Rga_TurningOn1, Rga_TurningOn2, Rga_TurningOff1,
                      Rga_TurningOff2, Rga_GoingIntoLeakTest1, Rga_GoingIntoLeakTest2});
    case IgAnimation:
        return among(state,
                     {IonGauge_TurningOn1, IonGauge_TurningOn2, IonGauge_TurningOn3,
                      IonGauge_TurningOff1, IonGauge_TurningOff2, IonGauge_GoingIntoDegas1,
                      IonGauge_GoingIntoDegas2});
    case HeaterAnimation:
        // The heaters' transition steps, which have no names of their own.
        return among(state, {3, 4, 5, 6, 7, 9});
    // The error and warning movies end up here; onHyvError starts them directly, not through a
    // reported state.
    default:
        return false;
    }
}

// Pairs the LED with the mode's text. For the animated modes the LED given here appears only when
// refreshAll draws the row; the movie frames take just the text.
HyvStatusPane::Display HyvStatusPane::systemModeDisplay(int mode)
{
    switch (mode) {
    case SystemMode_Start:
    case SystemMode_Ready:
        return {kLedOn, systemModeText(mode)};
    case SystemMode_Sleep:
    case SystemMode_Idle:
        return {kLedIdle, systemModeText(mode)};
    case SystemMode_LeakTest:
    case SystemMode_Manual:
        return {kLedNa, systemModeText(mode)};
    case SystemMode_TurnOnSysBake:
    case SystemMode_SystemBake:
        return {kLedOrange, systemModeText(mode)};
    default:
        return {kLedOff, systemModeText(mode)};
    }
}

// Transitions take the LED of the position they lead to, so Valve_Opening1 is already lit. An
// unknown state gives the off LED without text.
HyvStatusPane::Display HyvStatusPane::valveDisplay(int state)
{
    switch (state) {
    case Valve_Closed:
        return {kLedOff, tr("Closed")};
    case Valve_Open:
        return {kLedOn, tr("Open")};
    case Valve_Opening1:
    case Valve_Opening2:
        return {kLedOn, tr("Opening")};
    case Valve_Closing1:
    case Valve_Closing2:
        return {kLedOff, tr("Closing")};
    case Valve_NotInstalled:
        return {kLedNa, tr("Not installed")};
    default:
        return {kLedOff, QString()};
    }
}

// Shared by the bypass, roughing and turbo pumps. Which of these states move differs by pump and
// is settled in isAnimatedState, not here.
HyvStatusPane::Display HyvStatusPane::pumpDisplay(int state)
{
    switch (state) {
    case Pump_Off:
        return {kLedOff, tr("Off")};
    case Pump_On:
        return {kLedOn, tr("On")};
    case Pump_Idle:
        return {kLedIdle, tr("Idle")};
    case Pump_TurningOn1:
    case Pump_TurningOn2:
    case Pump_TurningOn3:
        return {kLedOn, tr("Turning on")};
    case Pump_TurningOff1:
    case Pump_TurningOff2:
        return {kLedOff, tr("Turning off")};
    case Pump_TurningIdle1:
    case Pump_TurningIdle2:
    case Pump_TurningIdle3:
        return {kLedIdle, tr("Turning idle")};
    case Pump_Error:
        return {kLedRed, tr("Error")};
    default:
        return {kLedOff, QString()};
    }
}

// The texts of the transitional states are needed even though reportState does not draw them: the
// frame slot takes its text from here.
HyvStatusPane::Display HyvStatusPane::rgaDisplay(int state)
{
    switch (state) {
    case Rga_Off:
        return {kLedOff, tr("Off")};
    case Rga_On:
        return {kLedOn, tr("On")};
    case Rga_LeakTestMode:
        return {kLedOn, tr("Leak test")};
    case Rga_TurningOn1:
    case Rga_TurningOn2:
        return {kLedOn, tr("Turning on")};
    case Rga_TurningOff1:
    case Rga_TurningOff2:
        return {kLedOff, tr("Turning off")};
    case Rga_GoingIntoLeakTest1:
    case Rga_GoingIntoLeakTest2:
        return {kLedOn, tr("Going into leak test")};
    default:
        return {kLedOff, QString()};
    }
}

// Steady degas and the steps into it share one text, but only the steps are animated, so the row
// stops moving once IonGauge_Degas is reached.
HyvStatusPane::Display HyvStatusPane::ionGaugeDisplay(int state)
{
    switch (state) {
    case IonGauge_Off:
        return {kLedOff, tr("Off")};
    case IonGauge_On:
        return {kLedOn, tr("On")};
    case IonGauge_Degas:
    case IonGauge_GoingIntoDegas1:
    case IonGauge_GoingIntoDegas2:
        return {kLedOn, tr("Degas")};
    case IonGauge_TurningOn1:
    case IonGauge_TurningOn2:
    case IonGauge_TurningOn3:
        return {kLedOn, tr("Turning on")};
    case IonGauge_TurningOff1:
    case IonGauge_TurningOff2:
        return {kLedOff, tr("Turning off")};
    default:
        return {kLedOff, QString()};
    }
}

HyvStatusPane::Display HyvStatusPane::heaterDisplay(int state, int sampleLineTemp,
                                                    int capillaryTemp)
{
    // Both readings must be 255. With 255 and 40, one heater exists and the state below decides.
    if (sampleLineTemp == kHeaterNotConnected && capillaryTemp == kHeaterNotConnected)
        return {kLedNa, tr("Not installed")};
    switch (state) {
    // The row stands for the sample heater, so a running bake heater reads as "Off" here;
    // onHeaterStateChanged names the bake and the error on the board.
    case Heater_AllOff:
    case Heater_BakeOn:
    case Heater_Error:
        return {kLedOff, tr("Off")};
    case Heater_SampleOn:
        return {kLedOn, tr("On")};
    // States without a case get no text, so their animation frames show the moving LED alone.
    default:
        return {kLedOff, QString()};
    }
}

HyvStatusPane::Display HyvStatusPane::inletChannelDisplay(int channel)
{
    // Channel 0 stands for no inlet selector, 1 to 16 are real channels and 17 is its error value.
    // Channel 5 gives "CH 5", which setState shows as "(CH 5)".
    if (channel == 0)
        return {kLedNa, tr("Not installed")};
    if (channel >= 1 && channel <= 16)
        return {kLedOn, tr("CH %1").arg(channel)};
    if (channel == 17)
        return {kLedOff, tr("Error")};
    return {kLedOff, QString()};
}

HyvStatusPane::Display HyvStatusPane::onOffDisplay(int state)
{
    // Values other than 0 and 1 give the off LED with empty text, and the interlock slot writes no
    // message for empty text.
    return state == 1 ? Display {kLedOn, tr("On")}
                      : state == 0 ? Display {kLedOff, tr("Off")} : Display {kLedOff, QString()};
}

HyvStatusPane::Display HyvStatusPane::extCMDisplay(int torr)
{
    // Zero or less means there is no range to show. A range of 1000 gives "1000 Torr" with the lit
    // LED.
    if (torr <= 0)
        return {kLedNa, QString()};
    return {kLedOn, tr("%1 Torr").arg(torr)};
}

// The order matters: the form must exist before its widgets are searched for, and the movies
// before connectSignals hooks up their frames. The proxy may be null, in which case the pane stays
// disabled and gets no device signals.
HyvStatusPane::HyvStatusPane(DeviceProxy *proxy, ConfigurationManager *configurations,
                             QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Form>())
    , m_proxy(proxy)
    , m_configurations(configurations)
{
    m_ui->setup(this);
    // Indexed by Animation, with the same order as the frames table in connectSignals: entry 1 is
    // the red error movie, entry 2 the orange warning movie. A new animation needs an entry in
    // both tables at the same position.
    const char *files[AnimationCount] = {":/images/led-green-ani.gif", ":/images/led-red-ani.gif",
                                         ":/images/led-orange-ani.gif", ":/images/led-green-ani.gif",
                                         ":/images/led-green-ani.gif", ":/images/led-green-ani.gif",
                                         ":/images/led-green-ani.gif", ":/images/led-green-ani.gif",
                                         ":/images/led-green-ani.gif", ":/images/led-green-ani.gif",
                                         ":/images/led-green-ani.gif"};
    for (int i = 0; i < AnimationCount; ++i)
        m_animations[i] = new QMovie(QLatin1String(files[i]), QByteArray("GIF"), this);
    setFocusPolicy(Qt::StrongFocus);
    initStatusWidgets();
    connectSignals();
    const QList<QObject *> helped {m_ui->systemGroupBox, m_ui->componentsGroupBox,
                                   m_ui->optionsGroupBox, m_ui->msgBoardGroupBox, m_ui->msgBoard,
                                   this};
    for (QObject *object : helped)
        HelpMapper::setHelpId(object, HelpMapper::HelpId::HyvComponents);
}

HyvStatusPane::~HyvStatusPane()
{
    // Must name the same objects as the constructor's list. The child widgets still exist at this
    // point, since QWidget deletes them only after this body has run.
    const QList<QObject *> helped {m_ui->systemGroupBox, m_ui->componentsGroupBox,
                                   m_ui->optionsGroupBox, m_ui->msgBoardGroupBox, m_ui->msgBoard,
                                   this};
    for (QObject *object : helped)
        HelpMapper::removeHelpId(object);
}

void HyvStatusPane::initStatusWidgets()
{
    // One watcher serves all the state buttons and is owned by the pane.
    auto *watcher = new IconButtonWatcher(this);
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // The object names carry the role: "State" buttons show a LED and text, "Ctrl" buttons can
        // be clicked. A button whose name has neither ending is left untouched, so names given in
        // the form matter.
        if (button->objectName().endsWith(QLatin1String("State"))) {
            button->installEventFilter(watcher);
            setLed(button, kLedOff);
            button->setStyleSheet(QStringLiteral("text-align: left;"));
        } else if (button->objectName().endsWith(QLatin1String("Ctrl"))) {
            button->setCursor(Qt::PointingHandCursor);
        }
    }
    // The width of twelve capital M in the label font becomes the minimum for the row labels, so a
    // changed caption, such as one with a filament number, is less likely to shift the columns. It
    // is measured before the font is made bold below.
    const int labelWidth
        = QFontMetrics(m_ui->sysMode.label->font()).horizontalAdvance(QString(12, QLatin1Char('M')));
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels)
        if (label->objectName().endsWith(QLatin1String("Label")))
            label->setMinimumWidth(labelWidth);
    QFont bold = m_ui->sysMode.label->font();
    bold.setWeight(QFont::Bold);
    m_ui->sysMode.label->setFont(bold);
    m_ui->sysMode.state->setFont(bold);

    // These rows depend on the model and stay hidden until applyModelLayout knows the family.
    for (const Row *row : {&m_ui->sampleHeaterComp, &m_ui->multilineSV, &m_ui->msvSafety,
                           &m_ui->igOpt, &m_ui->externalCM})
        showRow(*row, false);
    m_ui->msvSafety.label->setToolTip(tr("Multi-line sample valve safety interlock"));
    m_ui->externalCM.label->setToolTip(tr("External CM gauge maximum pressure range"));
    // The selector uses the object name, so renaming the board's widget would lose these colours.
    m_ui->msgBoard->setStyleSheet(
        QStringLiteral("QTextEdit#msgBoard:Enabled { background: #fffee6; color: #252525;}"));
    // A proxy that is already connected will not announce it again through hyvConnected, so the
    // initial state is read here.
    setEnabled(m_proxy && m_proxy->isHyvConnected());

    // Created here rather than at the first warning because setTimeScale and onHyvError use it
    // without a check. It repeats every second until onWarningDisplayTimerTimeout stops it.
    m_warningTimer = new QTimer(this);
    m_warningTimer->setInterval(1000);
    connect(m_warningTimer, &QTimer::timeout, this, &HyvStatusPane::onWarningDisplayTimerTimeout);
}

void HyvStatusPane::connectSignals()
{
    // Rows without a control button or without a click handler are display only.
    for (const Row *row : m_ui->rows())
        if (row->ctrl && row->onClick)
            connect(row->ctrl, &QPushButton::clicked, this, row->onClick);
    using Slot = void (HyvStatusPane::*)();
    // Entry i handles the frames of m_animations[i]; swapping two entries would let one movie
    // paint another row.
    const Slot frames[AnimationCount] = {
        &HyvStatusPane::onSysModePoweringAniFrameChanged, &HyvStatusPane::onSysErrorAniFrameChanged,
        &HyvStatusPane::onSysWarningAniFrameChanged, &HyvStatusPane::onSvAniFrameChanged,
        &HyvStatusPane::onBvAniFrameChanged, &HyvStatusPane::onBpAniFrameChanged,
        &HyvStatusPane::onRpAniFrameChanged, &HyvStatusPane::onTpAniFrameChanged,
        &HyvStatusPane::onIgAniFrameChanged, &HyvStatusPane::onHeaterAniFrameChanged,
        &HyvStatusPane::onRgaAniFrameChanged};
    for (int i = 0; i < AnimationCount; ++i)
        connect(m_animations[i], &QMovie::frameChanged, this, frames[i]);
    // The clicks and movie frames above are connected even without a device; everything below
    // needs one.
    if (!m_proxy)
        return;
    DeviceProxy *p = m_proxy;
    connect(p, &DeviceProxy::hyvConnected, this, &HyvStatusPane::onHyvConnected);
    connect(p, &DeviceProxy::hyvDisconnected, this, &HyvStatusPane::onHyvDisconnected);
    connect(p, &DeviceManager::hyvFullStatusReady, this, &HyvStatusPane::onHyvFullStatusReady);
    connect(p, &DeviceManager::error, this, &HyvStatusPane::onHyvError);
    // The "Avail" signals report a current state and redraw its row; they write nothing to the
    // board.
    connect(p, &DeviceManager::hyvSystemModeAvail, this, &HyvStatusPane::onSystemModeAvail);
    connect(p, &DeviceManager::hyvRgaStateAvail, this, &HyvStatusPane::onRgaStateAvail);
    connect(p, &DeviceManager::hyvBpStateAvail, this, &HyvStatusPane::onBpStateAvail);
    connect(p, &DeviceManager::hyvRpStateAvail, this, &HyvStatusPane::onRpStateAvail);
    connect(p, &DeviceManager::hyvTpStateAvail, this, &HyvStatusPane::onTpStateAvail);
    connect(p, &DeviceManager::hyvSvStateAvail, this, &HyvStatusPane::onSvStateAvail);
    connect(p, &DeviceManager::hyvBvStateAvail, this, &HyvStatusPane::onBvStateAvail);
    connect(p, &DeviceManager::hyvVvStateAvail, this, &HyvStatusPane::onVvStateAvail);
    connect(p, &DeviceManager::hyvIgStateAvail, this, &HyvStatusPane::onIgStateAvail);
    connect(p, &DeviceManager::hyvHeaterStateAvail, this, &HyvStatusPane::onHeaterStateAvail);
    // The "Changed" signals lead to messages on the board. The inlet channel, filament, interlock
    // and external CM have no "Avail" connection here, so their slots update the row as well.
    connect(p, &DeviceManager::hyvSystemModeChanged, this, &HyvStatusPane::onSystemModeChanged);
    connect(p, &DeviceManager::hyvRgaStateChanged, this, &HyvStatusPane::onRgaStateChanged);
    connect(p, &DeviceManager::hyvBpStateChanged, this, &HyvStatusPane::onBpStateChanged);
    connect(p, &DeviceManager::hyvRpStateChanged, this, &HyvStatusPane::onRpStateChanged);
    connect(p, &DeviceManager::hyvTpStateChanged, this, &HyvStatusPane::onTpStateChanged);
    connect(p, &DeviceManager::hyvSvStateChanged, this, &HyvStatusPane::onSvStateChanged);
    connect(p, &DeviceManager::hyvBvStateChanged, this, &HyvStatusPane::onBvStateChanged);
    connect(p, &DeviceManager::hyvVvStateChanged, this, &HyvStatusPane::onVvStateChanged);
    connect(p, &DeviceManager::hyvAutoVvStateChanged, this, &HyvStatusPane::onAutoVvStateChanged);
    connect(p, &DeviceManager::hyvAutoSvStateChanged, this, &HyvStatusPane::onAutoSvStateChanged);
    connect(p, &DeviceManager::hyvIgStateChanged, this, &HyvStatusPane::onIgStateChanged);
    connect(p, &DeviceManager::hyvIgFilamentChanged, this, &HyvStatusPane::onIgFilamentChanged);
    connect(p, &DeviceManager::hyvInletChannelChanged, this,
            &HyvStatusPane::onInletChannelChanged);
    connect(p, &DeviceManager::hyvHeaterStateChanged, this, &HyvStatusPane::onHeaterStateChanged);
    connect(p, &DeviceManager::hyvMsvSafetyInterlockStateChanged, this,
            &HyvStatusPane::onMsvSafetyInterlockStateChanged);
    connect(p, &DeviceManager::hyvExtCMPressureLimitChanged, this,
            &HyvStatusPane::onExtCMPressureLimitChanged);
}

// Scales the warning timer at once, and a bake count-down when one is opened later; a dialog
// already open keeps its scale. A scale of 0.01 gives 10 ms, and the lower bound of 1 ms keeps a
// tiny scale from rounding to a zero interval.
void HyvStatusPane::setTimeScale(double scale)
{
    m_timeScale = scale;
    m_warningTimer->setInterval(qMax(1, qRound(1000 * scale)));
}

// Can be null, with or without a proxy, so callers check the result before reading a state.
HyvParams *HyvStatusPane::params() const
{
    return m_proxy ? m_proxy->hyvParams() : nullptr;
}

bool HyvStatusPane::isShown(const QWidget *widget) const
{
    // Asks whether the row would be visible if the pane were. A plain isVisible() would be false
    // while the pane itself is hidden, for instance on a background tab, and rows would then miss
    // their updates.
    return widget->isVisibleTo(this);
}

void HyvStatusPane::showRow(const Row &row, bool shown)
{
    row.label->setVisible(shown);
    row.state->setVisible(shown);
    if (row.ctrl)
        row.ctrl->setVisible(shown);
}

void HyvStatusPane::setLed(QPushButton *button, const QString &led)
{
    // A QIcon does not tell which file it came from, so the path is kept beside it as a property.
    button->setIcon(QIcon(led));
    button->setProperty("led", led);
}

// Draws a still state. The parentheses are left out for the multi-line valve alone, whose text is
// later compared in bypassValveButton.
void HyvStatusPane::setState(QPushButton *button, const Display &display, bool parens)
{
    setLed(button, display.led);
    button->setText(parens ? parenthesized(display.text) : display.text);
}

void HyvStatusPane::reportState(Animation which, QPushButton *button, int state,
                                const Display &display)
{
    // For a state in transition only the movie is started; starting a running one has no effect.
    // The button is not touched here: the frame slot paints it from HyvParams.
    if (isAnimatedState(which, state)) {
        m_animations[which]->start();
        return;
    }
    // The movie must stop before the still picture is set, or its next frame could paint over it.
    // The stop also happens without a button, when the model shows no row for this part.
    m_animations[which]->stop();
    if (button)
        setState(button, display);
}

void HyvStatusPane::animateState(Animation which, QPushButton *button, int state,
                                 const Display &display)
{
    // A frame can arrive after the state in HyvParams has settled but before the report that stops
    // the movie. Such a frame is dropped, so the button never shows a moving LED with the text of
    // a settled state.
    if (!button || !isAnimatedState(which, state))
        return;
    button->setIcon(QIcon(m_animations[which]->currentPixmap()));
    button->setProperty("led", m_animations[which]->fileName());
    button->setText(parenthesized(display.text));
}

// Bypass valve reports go to whichever row the model shows for that valve. The result is null when
// there is no such row, as in family 60, or when the multi-line valve is marked "Not installed",
// so that a report cannot overwrite that mark.
QPushButton *HyvStatusPane::bypassValveButton() const
{
    if (isShown(m_ui->bypassValve.state))
        return m_ui->bypassValve.state;
    if (isShown(m_ui->multilineSV.state)
        && m_ui->multilineSV.state->text() != QLatin1String("Not installed"))
        return m_ui->multilineSV.state;
    return nullptr;
}

// The layout shows one of the two ion gauge rows, igOpt for family 40 and ig for the others;
// before a layout is applied the result follows whatever is visible.
QPushButton *HyvStatusPane::ionGaugeButton() const
{
    if (isShown(m_ui->ig.state))
        return m_ui->ig.state;
    return isShown(m_ui->igOpt.state) ? m_ui->igOpt.state : nullptr;
}

// Family 60 uses the sampleHeaterComp row, families 10 and 80 the sampleHeater row. Family 40 has
// neither, so the result can be null and callers pass it on to functions that accept that.
QPushButton *HyvStatusPane::heaterButton() const
{
    if (isShown(m_ui->sampleHeater.state))
        return m_ui->sampleHeater.state;
    return isShown(m_ui->sampleHeaterComp.state) ? m_ui->sampleHeaterComp.state : nullptr;
}

HyvStatusPane::Display HyvStatusPane::heaterDisplayNow(int state) const
{
    const HyvParams *p = params();
    // Without parameters the temperatures fall back to 0, which differs from the "not connected"
    // value, so the state alone decides.
    return heaterDisplay(state, p ? p->sampleLineTemp() : 0, p ? p->capillaryTemp() : 0);
}

QString HyvStatusPane::ionGaugeCaption(int filament) const
{
    QString caption = tr("Ion Gauge");
    // Filaments count from 0 inside and from 1 on screen: 0 gives "Ion Gauge - Fil 1". A negative
    // value leaves the number out.
    if (filament >= 0)
        caption += tr(" - Fil %1").arg(filament + 1);
    return caption;
}

// Reported states.

void HyvStatusPane::onSystemModeAvail(int mode)
{
    // Follows the pattern of reportState, but is written out because a settled mode has further
    // effects below. In a transitional mode none of them happen, so the heater control keeps the
    // setting of the last settled mode.
    if (isAnimatedState(SysModeAnimation, mode)) {
        m_animations[SysModeAnimation]->start();
        return;
    }
    m_animations[SysModeAnimation]->stop();
    setState(m_ui->sysMode.state, systemModeDisplay(mode));
    m_ui->sysMode.state->setToolTip(systemModeText(mode));
    // The sample heater cannot be operated from here during a system bake; the next settled mode
    // other than that enables it again.
    m_ui->sampleHeater.ctrl->setEnabled(mode != SystemMode_SystemBake);
    // The mode may be reported repeatedly during a bake, so the check keeps a second dialog from
    // opening.
    if (mode == SystemMode_SystemBake && !m_bakeCountDown)
        openBakeCountDown();
}

void HyvStatusPane::onRgaStateAvail(int state)
{
    reportState(RgaAnimation, m_ui->rga.state, state, rgaDisplay(state));
}

void HyvStatusPane::onBpStateAvail(int state)
{
    reportState(BpAnimation, m_ui->bypassPump.state, state, pumpDisplay(state));
}

void HyvStatusPane::onRpStateAvail(int state)
{
    reportState(RpAnimation, m_ui->roughingPump.state, state, pumpDisplay(state));
}

void HyvStatusPane::onTpStateAvail(int state)
{
    reportState(TpAnimation, m_ui->turboPump.state, state, pumpDisplay(state));
}

void HyvStatusPane::onSvStateAvail(int state)
{
    reportState(SvAnimation, m_ui->sampleValve.state, state, valveDisplay(state));
}

void HyvStatusPane::onBvStateAvail(int state)
{
    // The button may be null here, which reportState accepts.
    reportState(BvAnimation, bypassValveButton(), state, valveDisplay(state));
}

void HyvStatusPane::onVvStateAvail(int state)
{
    // The vent valve has no movie, so its opening and closing states are drawn as still pictures
    // too.
    setState(m_ui->ventValve.state, valveDisplay(state));
}

void HyvStatusPane::onIgStateAvail(int state)
{
    reportState(IgAnimation, ionGaugeButton(), state, ionGaugeDisplay(state));
}

void HyvStatusPane::onHeaterStateAvail(int state)
{
    reportState(HeaterAnimation, heaterButton(), state, heaterDisplayNow(state));
}

// Animation frames.

void HyvStatusPane::onSysModePoweringAniFrameChanged()
{
    // The mode is read afresh for each frame, since the movie carries no state. The tooltip is
    // emptied if the mode has already settled; onSystemModeAvail sets it again with the final
    // text.
    const HyvParams *p = params();
    if (!p)
        return;
    const int mode = p->systemMode();
    const bool animated = isAnimatedState(SysModeAnimation, mode);
    animateState(SysModeAnimation, m_ui->sysMode.state, mode, systemModeDisplay(mode));
    m_ui->sysMode.state->setToolTip(animated ? systemModeText(mode) : QString());
}

void HyvStatusPane::onSysErrorAniFrameChanged()
{
    // Only the picture changes per frame. The text and tooltip were set once by onHyvError, and no
    // state is checked, so the movie runs until stopErrorDisplay.
    m_ui->sysError.state->setIcon(QIcon(m_animations[ErrorAnimation]->currentPixmap()));
    m_ui->sysError.state->setProperty("led", m_animations[ErrorAnimation]->fileName());
}

void HyvStatusPane::onSysWarningAniFrameChanged()
{
    m_ui->sysWarning.state->setIcon(QIcon(m_animations[WarningAnimation]->currentPixmap()));
    m_ui->sysWarning.state->setProperty("led", m_animations[WarningAnimation]->fileName());
}

void HyvStatusPane::onSvAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(SvAnimation, m_ui->sampleValve.state, p->svState(),
                     valveDisplay(p->svState()));
}

void HyvStatusPane::onBvAniFrameChanged()
{
    // Picks the button anew for each frame, because a layout change can move the valve to another
    // row while the movie runs.
    if (const HyvParams *p = params())
        animateState(BvAnimation, bypassValveButton(), p->bvState(), valveDisplay(p->bvState()));
}

void HyvStatusPane::onBpAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(BpAnimation, m_ui->bypassPump.state, p->bpState(), pumpDisplay(p->bpState()));
}

void HyvStatusPane::onRpAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(RpAnimation, m_ui->roughingPump.state, p->rpState(),
                     pumpDisplay(p->rpState()));
}

void HyvStatusPane::onTpAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(TpAnimation, m_ui->turboPump.state, p->tpState(), pumpDisplay(p->tpState()));
}

void HyvStatusPane::onIgAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(IgAnimation, ionGaugeButton(), p->igState(), ionGaugeDisplay(p->igState()));
}

void HyvStatusPane::onHeaterAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(HeaterAnimation, heaterButton(), p->heaterState(),
                     heaterDisplayNow(p->heaterState()));
}

void HyvStatusPane::onRgaAniFrameChanged()
{
    if (const HyvParams *p = params())
        animateState(RgaAnimation, m_ui->rga.state, p->rgaState(), rgaDisplay(p->rgaState()));
}

// Reported changes and their messages.

void HyvStatusPane::writeChange(const QString &message)
{
    // During a full status read many values can change at once. They are not reported one by one;
    // refreshAll shows the result when the read is complete.
    if (m_proxy && m_proxy->isHyvFullStatusPending())
        return;
    appendMessage(message);
}

void HyvStatusPane::onSystemModeChanged(int mode)
{
    // Unlike most other change slots this one also reports transitional modes, since they have
    // texts too: SystemMode_Start gives "System mode: Starting."
    const QString text = systemModeText(mode);
    if (!text.isEmpty())
        writeChange(QStringLiteral("System mode: %1.").arg(text));
}

void HyvStatusPane::onRgaStateChanged(int state)
{
    // The leak test reads "RGA is in leak test."; steps between on and off have no word and leave
    // the board alone.
    const QString word = state == Rga_LeakTestMode ? tr("in ") + tr("Leak test") : offOnWord(state);
    if (!word.isEmpty())
        writeChange(tr("RGA is %1.").arg(word.toLower()));
}

void HyvStatusPane::onBpStateChanged(int state)
{
    if (const QString word = onOffIdleWord(state); !word.isEmpty())
        writeChange(tr("Bypass pump is %1.").arg(word.toLower()));
}

void HyvStatusPane::onRpStateChanged(int state)
{
    if (const QString word = onOffIdleWord(state); !word.isEmpty())
        writeChange(tr("Roughing pump is %1.").arg(word.toLower()));
}

void HyvStatusPane::onTpStateChanged(int state)
{
    if (const QString word = onOffIdleWord(state); !word.isEmpty())
        writeChange(tr("Turbo pump is %1.").arg(word.toLower()));
}

void HyvStatusPane::onSvStateChanged(int state)
{
    // The valve is named as applyModelLayout captions its row, so the message matches the label on
    // screen.
    const QString name = m_proxy && m_proxy->hyvModelType() == kFamilyPm ? tr("Single-line SV")
                                                                         : tr("Sample valve");
    if (const QString word = closedOpenWord(state); !word.isEmpty())
        writeChange(tr("%1 is %2.").arg(name, word.toLower()));
}

void HyvStatusPane::onBvStateChanged(int state)
{
    // The same valve signal stands for the multi-line valve in family 80, as it does in
    // bypassValveButton and refreshAll.
    const QString name = m_proxy && m_proxy->hyvModelType() == kFamilyPm ? tr("Multi-line SV")
                                                                         : tr("Bypass valve");
    if (const QString word = closedOpenWord(state); !word.isEmpty())
        writeChange(tr("%1 is %2.").arg(name, word.toLower()));
}

void HyvStatusPane::onVvStateChanged(int state)
{
    if (const QString word = closedOpenWord(state); !word.isEmpty())
        writeChange(tr("Vent valve is %1.").arg(word.toLower()));
}

void HyvStatusPane::onAutoVvStateChanged(int state)
{
    if (const QString word = offOnWord(state); !word.isEmpty())
        writeChange(tr("Auto vent valve is %1.").arg(word.toLower()));
}

void HyvStatusPane::onAutoSvStateChanged(int state)
{
    if (const QString word = offOnWord(state); !word.isEmpty())
        writeChange(tr("Auto sample valve is %1.").arg(word.toLower()));
}

void HyvStatusPane::onIgStateChanged(int state)
{
    const QString word = state == IonGauge_Degas ? tr("in ") + tr("Degas") : offOnWord(state);
    if (!word.isEmpty())
        writeChange(tr("Ion gauge is %1.").arg(word.toLower()));
}

void HyvStatusPane::onIgFilamentChanged(int filament)
{
    // While a full status read is pending, the number is left out of the caption; refreshAll puts
    // it in from HyvParams afterwards. The message below is held back by writeChange in the same
    // period.
    const bool pending = m_proxy && m_proxy->isHyvFullStatusPending();
    const QString caption = ionGaugeCaption(pending ? -1 : filament);
    if (isShown(m_ui->ig.label))
        m_ui->ig.label->setText(caption);
    else if (isShown(m_ui->igOpt.label))
        m_ui->igOpt.label->setText(caption);
    if (filament >= 0)
        writeChange(tr("Ion gauge filament is %1.").arg(filament + 1));
}

void HyvStatusPane::onInletChannelChanged(int channel)
{
    // The row is updated for every value, but only channels 1 to 16 are worth a message; 0 and 17
    // show on the LED alone.
    setState(m_ui->multiInlet.state, inletChannelDisplay(channel));
    if (channel >= 1 && channel <= 16)
        writeChange(tr("Inlet channel is %1.").arg(channel));
}

void HyvStatusPane::onHeaterStateChanged(int state)
{
    switch (state) {
    case Heater_AllOff:
        writeChange(tr("All heaters are off."));
        break;
    case Heater_BakeOn:
        writeChange(tr("Bake heater is on."));
        break;
    case Heater_SampleOn:
        writeChange(tr("Sample heater is on."));
        break;
    case Heater_Error:
        writeChange(tr("Heaters encounter errors."));
        break;
    default:
        break;
    }
}

// The row is redrawn even during a full status read; only the message is held back then.
void HyvStatusPane::onMsvSafetyInterlockStateChanged(int state)
{
    const Display display = onOffDisplay(state);
    setState(m_ui->msvSafety.state, display);
    if (!display.text.isEmpty())
        writeChange(tr("MSV safety interlock is %1.").arg(display.text.toLower()));
}

void HyvStatusPane::onExtCMPressureLimitChanged(int torr)
{
    // A limit of zero or less clears the text and writes nothing. For 1000 the row shows "(1000
    // Torr)" and the message says "1000 torr".
    const Display display = extCMDisplay(torr);
    setState(m_ui->externalCM.state, display);
    if (!display.text.isEmpty())
        writeChange(
            tr("External CM gauge maximum pressure limit is %1.").arg(display.text.toLower()));
}

// Connection and full refresh.

void HyvStatusPane::onHyvConnected()
{
    // The board starts empty for each connection. The rows keep their old contents until the full
    // status arrives.
    setEnabled(true);
    m_ui->msgBoard->clear();
}

void HyvStatusPane::onHyvDisconnected()
{
    // The last known values are drawn before the pane is disabled. refreshAll only turns the error
    // and warning LEDs off; the two stop calls also end their movies and clear their texts.
    refreshAll();
    setEnabled(false);
    stopErrorDisplay();
    stopWarningDisplay();
}

void HyvStatusPane::onHyvFullStatusReady()
{
    refreshAll();
}

// Gives the state button the place of the control when that is hidden: it spans two columns then,
// one otherwise. The span is changed by taking the button out of the grid and adding it again. The
// button's parent must use a QGridLayout, and the row must be the one the button already has.
void HyvStatusPane::placeState(QPushButton *button, QPushButton *control, int row,
                               bool controlShown)
{
    control->setVisible(controlShown);
    auto *grid = qobject_cast<QGridLayout *>(button->parentWidget()->layout());
    grid->removeWidget(button);
    grid->addWidget(button, row, 1, 1, controlShown ? 1 : 2);
}

void HyvStatusPane::refreshAll()
{
    const HyvParams *p = params();
    if (!p)
        return;
    // Must come first, since the isShown tests below depend on it. It also makes the controls of
    // the shown rows visible, which placeState may hide again afterwards.
    applyModelLayout(m_proxy->hyvModelType());
    // Unlike the report slots, the whole refresh draws still pictures even for transitional
    // states; a movie that is running takes the row over again with its next frame.
    const int mode = p->systemMode();
    setState(m_ui->sysMode.state, systemModeDisplay(mode));
    m_ui->sysMode.state->setToolTip(systemModeText(mode));
    setLed(m_ui->sysError.state, kLedOff);
    setLed(m_ui->sysWarning.state, kLedOff);

    if (isShown(m_ui->sampleValve.state))
        setState(m_ui->sampleValve.state, valveDisplay(p->svState()));
    if (isShown(m_ui->bypassValve.state))
        setState(m_ui->bypassValve.state, valveDisplay(p->bvState()));
    if (isShown(m_ui->bypassPump.state))
        setState(m_ui->bypassPump.state, pumpDisplay(p->bpState()));
    setState(m_ui->roughingPump.state, pumpDisplay(p->rpState()));
    setState(m_ui->turboPump.state, pumpDisplay(p->tpState()));
    setState(m_ui->rga.state, rgaDisplay(p->rgaState()));

    const QString caption = ionGaugeCaption(p->igFilament());
    if (isShown(m_ui->ig.state)) {
        setState(m_ui->ig.state, ionGaugeDisplay(p->igState()));
        m_ui->ig.label->setText(caption);
    }
    // Decides whether the heater row offers its control. One connected heater is enough.
    const bool heatersInstalled = !(p->sampleLineTemp() == kHeaterNotConnected
                                    && p->capillaryTemp() == kHeaterNotConnected);
    if (isShown(m_ui->sampleHeaterComp.state)) {
        setState(m_ui->sampleHeaterComp.state, heaterDisplayNow(p->heaterState()));
        placeState(m_ui->sampleHeaterComp.state, m_ui->sampleHeaterComp.ctrl,
                   m_ui->sampleHeaterComp.index, heatersInstalled);
    }
    const int channel = p->inletChannel();
    // Channel 0 means no selector is fitted, so the state button takes over the space of the
    // control.
    if (isShown(m_ui->multiInlet.state)) {
        setState(m_ui->multiInlet.state, inletChannelDisplay(channel));
        placeState(m_ui->multiInlet.state, m_ui->multiInlet.ctrl, m_ui->multiInlet.index,
                   channel != 0);
    }
    if (isShown(m_ui->multilineSV.state)) {
        // The inlet channel also tells whether the multi-line valve exists, so with channel 0 the
        // valve state is not looked at.
        const Display display = channel == 0 ? Display {kLedNa, tr("Not installed")}
                                             : valveDisplay(p->bvState());
        // Without parentheses: the bypass valve reports leave "Not installed" alone.
        setState(m_ui->multilineSV.state, display, false);
    }
    if (isShown(m_ui->msvSafety.state))
        setState(m_ui->msvSafety.state, onOffDisplay(p->msvSafetyInterlockState()));
    if (isShown(m_ui->igOpt.state)) {
        setState(m_ui->igOpt.state, ionGaugeDisplay(p->igState()));
        m_ui->igOpt.label->setText(caption);
    }
    // This row is shown for all known families, so a missing vent valve is told from its state,
    // and only its control disappears.
    const int vent = p->vvState();
    setState(m_ui->ventValve.state, valveDisplay(vent));
    placeState(m_ui->ventValve.state, m_ui->ventValve.ctrl, m_ui->ventValve.index,
               vent != Valve_NotInstalled);
    if (isShown(m_ui->sampleHeater.state)) {
        setState(m_ui->sampleHeater.state, heaterDisplayNow(p->heaterState()));
        placeState(m_ui->sampleHeater.state, m_ui->sampleHeater.ctrl, m_ui->sampleHeater.index,
                   heatersInstalled);
    }
    if (isShown(m_ui->externalCM.state))
        setState(m_ui->externalCM.state, extCMDisplay(p->extCMPressureRange()));
}

void HyvStatusPane::applyModelLayout(int family)
{
    // Rows by family 10, 40, 60, 80.
    struct Shown
    {
        const Row *row;
        std::array<bool, 4> in;
    };
    // The column picks the flag in each table row. For family 60 it is 2, which shows the bypass
    // pump, the ion gauge and the combined heater row from the table and hides the rest.
    const int column = family == 10 ? 0 : family == 40 ? 1 : family == 60 ? 2 : family == 80 ? 3 : -1;
    // An unknown family disables the pane and leaves the rows as they are. A known one does not
    // enable it again; that is up to onHyvConnected.
    if (column < 0) {
        setEnabled(false);
        return;
    }
    // A new family needs a further flag in each line and a column above. At most one of ig and
    // igOpt, and of sampleHeater and sampleHeaterComp, may be set per family, since the button
    // getters return the first one shown.
    const Shown layout[] = {
        {&m_ui->sampleValve, {true, true, false, true}},
        {&m_ui->bypassValve, {true, true, false, false}},
        {&m_ui->bypassPump, {true, false, true, false}},
        {&m_ui->ig, {true, false, true, true}},
        {&m_ui->sampleHeaterComp, {false, false, true, false}},
        {&m_ui->multiInlet, {true, false, false, true}},
        {&m_ui->multilineSV, {false, false, false, true}},
        {&m_ui->msvSafety, {false, false, false, true}},
        {&m_ui->igOpt, {false, true, false, false}},
        {&m_ui->sampleHeater, {true, false, false, true}},
        {&m_ui->externalCM, {false, false, false, true}},
    };
    for (const Shown &entry : layout)
        showRow(*entry.row, entry.in[column]);
    for (const Row *row : {&m_ui->roughingPump, &m_ui->turboPump, &m_ui->rga, &m_ui->ventValve})
        showRow(*row, true);

    const bool pm = family == kFamilyPm;
    const QString caption = pm ? tr("Single-line SV") : tr("Sample Valve");
    // The tooltip is changed together with the caption, so both stay as they are while the
    // family's naming does.
    if (m_ui->sampleValve.label->text() != caption) {
        m_ui->sampleValve.label->setText(caption);
        m_ui->sampleValve.label->setToolTip(pm ? tr("Single-line sample valve") : QString());
    }
}

// Errors and warnings.

void HyvStatusPane::stopErrorDisplay()
{
    // Stops the movie first, so that no later frame replaces the off LED.
    m_animations[ErrorAnimation]->stop();
    setLed(m_ui->sysError.state, kLedOff);
    m_ui->sysError.state->setText(QString());
    m_ui->sysError.state->setToolTip(QString());
}

void HyvStatusPane::stopWarningDisplay()
{
    m_animations[WarningAnimation]->stop();
    setLed(m_ui->sysWarning.state, kLedOff);
    m_ui->sysWarning.state->setText(QString());
    m_ui->sysWarning.state->setToolTip(QString());
}

void HyvStatusPane::onHyvError(int kind, const QString &text)
{
    // Other kinds of link errors arrive on the same signal and are not shown here.
    if (kind != LinkError::HyvError)
        return;
    // Text that is not a number converts to 0 and so is treated like the "no error" case below.
    const int code = text.trimmed().toInt(nullptr, 10);
    // Values outside 1 to 126 reset both displays. The timeout code 1000 also falls in here, so it
    // leaves a message but no lit LED.
    if (code < 1 || code > kLastErrorCode) {
        m_errorClass = 0;
        stopErrorDisplay();
        stopWarningDisplay();
        if (code == kRgaIdTimeout)
            appendMessage(tr("Error: %1.").arg(tr("RGA query 'ID?' timed out")));
        return;
    }
    // Codes 1 to 8 change nothing, not even a display that is already active.
    if (code < kFirstCommunicationCode)
        return;
    const QString errorText = HyvParams::errorText(code);
    if (code < kFirstErrorCode) {
        const bool communication = code < kFirstWarningCode;
        // Class 1 is communication, 2 a warning, 3 an error and 0 none. The timer slot uses it to
        // choose how long the warning LED runs.
        m_errorClass = communication ? 1 : 2;
        m_animations[WarningAnimation]->start();
        m_warningTimer->start();
        m_ui->sysWarning.state->setText(parenthesized(errorText));
        m_ui->sysWarning.state->setToolTip(errorText);
        // Code 35 gives "Warning: 35 (...)." and code 12 "Communication: 12 (...).", with the
        // error text in the parentheses.
        appendMessage((communication ? tr("Communication: %1 (%2).") : tr("Warning: %1 (%2)."))
                          .arg(code)
                          .arg(errorText));
        return;
    }
    // No timer is started for an error: its display stays until a code outside the range arrives
    // or the unit disconnects.
    m_errorClass = 3;
    m_animations[ErrorAnimation]->start();
    m_ui->sysError.state->setText(parenthesized(errorText));
    m_ui->sysError.state->setToolTip(errorText);
    QString message = errorText;
    // The hint goes to the board only; the row and the tooltip keep the plain error text set
    // above.
    if (code >= kFirstPowerCycleCode)
        message += tr(" - HYV must be power cycled to clear the error");
    appendMessage(tr("Error: %1 (%2).").arg(code).arg(message));
}

void HyvStatusPane::onWarningDisplayTimerTimeout()
{
    // The count before the increment is compared. For a warning it must exceed 4, so the sixth
    // timeout ends the display, after about six seconds at normal scale; for other classes the
    // third one does.
    const int taken = m_warningTicks++;
    if (taken > (m_errorClass == 2 ? kWarningTicks : kOtherTicks)) {
        m_warningTicks = 0;
        m_warningTimer->stop();
        stopWarningDisplay();
    }
}

// The board and the bake count-down.

void HyvStatusPane::appendMessage(const QString &text)
{
    // Every board line passes through here, from changes and from errors, and is logged as well.
    if (text.isEmpty())
        return;
    qInfo().noquote() << "HYV message board:" << text;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // Plain text, whatever the message holds.
    QTextCursor cursor(m_ui->msgBoard->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only after existing text, so the first message does not leave an
    // empty line on top.
    if (!m_ui->msgBoard->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(QStringLiteral("%1 %2 - ").arg(locale.toString(now.date(), QLocale::ShortFormat),
                                                     locale.toString(now.time(), QLocale::LongFormat))
                      + text);
}

void HyvStatusPane::openBakeCountDown()
{
    // The pane is the dialog's parent. The time scale is passed on before the dialog is shown, so
    // it applies from the start.
    m_bakeCountDown = new HyvBakeCountDownDialog(m_proxy, this);
    m_bakeCountDown->setTimeScale(m_timeScale);
    m_bakeCountDown->show();
}

void HyvStatusPane::showRemainingBakeTime()
{
    // Opens the dialog on request without looking at the system mode; if there is one already,
    // nothing happens.
    if (!m_bakeCountDown)
        openBakeCountDown();
}
