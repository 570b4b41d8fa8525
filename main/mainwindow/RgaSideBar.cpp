/*
 * Builds a narrow column of run, filament, CEM and alarm buttons and keeps it in step with the
 * instrument. Clicks ask the configuration manager to run, pause, stop or end; its signals then
 * move m_runState on, and that state decides what the next click on the run button means. Filament
 * and CEM commands go to the device proxy, whose value signals set the LEDs and close the shared
 * progress dialog. While the instrument is connected, a repeating idle check starts the countdowns
 * that switch both off. Changes of the run buttons also go out as signals.
 */
#include "RgaSideBar.h"

#include "connections/ConnectionManager.h"
#include "core/LinkCodes.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/SmallWidgets.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/PeakTuneCfg.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Both states have a colour, so enabling or disabling a label is enough to recolour it.
const QString kLabelStyle
    = QStringLiteral("QLabel:enabled { color: white; } QLabel:!enabled { color: gray; } ");
// A switch-off counts as under way for the first time, and the other switch-off tries again at the
// second: 8000 ms against 1000 ms gives about eight tries.
const int kSwitchFlagMs = 8000;
const int kRetryMs = 1000;

QIcon iconOf(const QString &path)
{
    return QIcon(path);
}

QIcon iconWithDisabled(const QString &normal, const QString &disabled)
{
    QIcon icon(normal);
    // An explicit picture for the disabled state takes the place of the greyed one Qt would derive
    // from the normal icon.
    icon.addFile(disabled, QSize(48, 48), QIcon::Disabled);
    return icon;
}

void setTips(QWidget *widget, const QString &text)
{
    widget->setToolTip(text);
    widget->setStatusTip(text);
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &icon, int size)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(size, size));
    // A click on the bar leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The order matters: buildForm makes the buttons, then the animations and timers are made, and
// only then can makeConnections use them all. The managers, the proxy and the preferences may each
// be null; their connections are then left out.
RgaSideBar::RgaSideBar(DeviceProxy *proxy, ConnectionManager *connections, ConfigurationManager *configurations,
                       Preferences *preferences, QWidget *parent)
    : QFrame(parent)
    , m_proxy(proxy)
    , m_connections(connections)
    , m_configurations(configurations)
    , m_preferences(preferences)
{
    m_startScanning = tr("Start scanning");
    m_pauseScanning = tr("Pause scanning at the end of the cycle");
    m_pausing = tr("Pausing");
    m_resumeScanning = tr("Resume scanning");
    m_runOnceTip = tr("Run one scan cycle and stop");
    m_endTip = tr("Stop at the end of the cycle");
    m_runText = tr("&Run");
    m_pauseText = tr("&Pause");
    m_resumeText = tr("Res&ume");

    buildForm();
    setTips(m_run, m_startScanning);
    setTips(m_runOnce, m_runOnceTip);
    setTips(m_end, m_endTip);

    m_progressDialog = new ProgressDialog(this);
    m_endingAnimation = new QMovie(QStringLiteral(":/images/ani-ending.gif"), "GIF", this);
    m_pausingAnimation = new QMovie(QStringLiteral(":/images/ani-pausing.gif"), "GIF", this);
    m_resumeAnimation = new QMovie(QStringLiteral(":/images/ani-resume-run.gif"), "GIF", this);
    m_iconWatcher = new IconButtonWatcher(this);
    m_idleCheckTimer = new QTimer(this);
    m_idleCheckTimer->setInterval(10000);
    m_filamentOffTimer = new QTimer(this);
    // A countdown fires once. If the instrument stays idle, the next idle check starts it anew,
    // and its end then finds the part already off and does nothing.
    m_filamentOffTimer->setSingleShot(true);
    m_cemOffTimer = new QTimer(this);
    m_cemOffTimer->setSingleShot(true);
    makeConnections();

    for (QLabel *label : {m_filamentLabel, m_cemLabel, m_alarmLabel})
        label->setStyleSheet(kLabelStyle);
    for (QPushButton *button : {m_run, m_runOnce, m_stop, m_end, m_alarmAudio})
        button->setCursor(Qt::PointingHandCursor);
    // A connection made before the bar existed sends it no signal, so the present state is read
    // here once.
    setConnectedAppearance(m_connections && m_connections->isRgaConnected());
    // Comes after the appearance is set, because the tip depends on whether the button is enabled.
    // Without preferences the audio counts as enabled.
    setAlarmAudioIcon(m_preferences ? m_preferences->alarms.enableAudible : true);
}

RgaSideBar::~RgaSideBar()
{
    HelpMapper::removeHelpId(this);
    // Deleting a child here also takes it off the bar's list of children, so it is not deleted a
    // second time.
    delete m_progressDialog;
}

void RgaSideBar::buildForm()
{
    setObjectName(QStringLiteral("RgaSideBar"));
    resize(82, 645);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMaximumWidth(82);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(0);
    setFocusPolicy(Qt::StrongFocus);
    // The selector carries the object name because QLabel is a QFrame too: a bare QFrame rule
    // would also paint the labels. It must match the name set above.
    setStyleSheet(QStringLiteral("QFrame#RgaSideBar { background: #404044; }"));
    HelpMapper::setHelpId(this, HelpMapper::HelpId::RgaControlBar);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    // The gaps, and the margins above and below, give way on a short screen,
    // so that the window still fits it.
    layout->setContentsMargins(3, 0, 3, 0);
    const auto gap = [layout](int height) {
        layout->addItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Preferred));
    };
    // A gap of 0 adds no spacer, which keeps each caption right above its button.
    const auto add = [layout, gap](QWidget *widget, int gapAfter) {
        layout->addWidget(widget, 0, Qt::AlignHCenter);
        if (gapAfter > 0)
            gap(gapAfter);
    };
    const auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };

    m_run = makeButton(this, QStringLiteral("run"), QStringLiteral(":/images/run.png"), 64);
    m_runOnce = makeButton(this, QStringLiteral("runOnce"), QStringLiteral(":/images/run-once.png"), 48);
    m_stop = makeButton(this, QStringLiteral("stop"), QStringLiteral(":/images/stop.png"), 64);
    setTips(m_stop, tr("Stop now"));
    m_end = makeButton(this, QStringLiteral("end"), QStringLiteral(":/images/end.png"), 48);
    for (QPushButton *button : {m_run, m_runOnce, m_stop, m_end})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_filamentLabel = label(QStringLiteral("filamentLabel"), tr("Filament"));
    m_filament = makeButton(this, QStringLiteral("filament"), QStringLiteral(":/images/led-off.png"), 28);
    m_cemLabel = label(QStringLiteral("cemLabel"), tr("CEM"));
    m_cem = makeButton(this, QStringLiteral("cem"), QStringLiteral(":/images/led-off.png"), 28);
    m_alarmLabel = label(QStringLiteral("alarmLabel"), tr("Alarm"));
    m_alarm = makeButton(this, QStringLiteral("alarm"), QString(), 28);
    m_alarm->setIcon(iconWithDisabled(QStringLiteral(":/images/alarm-unlit-active.png"),
                                      QStringLiteral(":/images/alarm-unlit-disabled.png")));
    m_alarmAudio = makeButton(this, QStringLiteral("alarmAudio"), QString(), 28);
    m_alarmAudio->setIcon(iconWithDisabled(QStringLiteral(":/images/audio-offwhite.png"),
                                           QStringLiteral(":/images/audio-disabledgray.png")));

    gap(12);
    add(m_run, 12);
    add(m_runOnce, 30);
    add(m_stop, 12);
    add(m_end, 50);
    add(m_filamentLabel, 0);
    add(m_filament, 30);
    add(m_cemLabel, 0);
    add(m_cem, 30);
    add(m_alarmLabel, 0);
    add(m_alarm, 5);
    add(m_alarmAudio, 20);
    gap(12);
}

void RgaSideBar::makeConnections()
{
    connect(m_run, &QPushButton::clicked, this, &RgaSideBar::onRunClicked);
    connect(m_runOnce, &QPushButton::clicked, this, &RgaSideBar::onRunOnceClicked);
    connect(m_stop, &QPushButton::clicked, this, &RgaSideBar::onStopClicked);
    connect(m_end, &QPushButton::clicked, this, &RgaSideBar::onEndClicked);
    connect(m_alarmAudio, &QPushButton::clicked, this, &RgaSideBar::onAlarmAudioClicked);
    // Losing either device leads to the same slot, so the bar is disabled even when only the HYV
    // connection ends.
    if (m_connections) {
        connect(m_connections, &ConnectionManager::rgaConnected, this, &RgaSideBar::onRgaConnected);
        connect(m_connections, &ConnectionManager::rgaDisconnected, this, &RgaSideBar::onDeviceDisconnected);
        connect(m_connections, &ConnectionManager::hyvDisconnected, this, &RgaSideBar::onDeviceDisconnected);
        connect(m_connections, &ConnectionManager::hyvConnected, this, &RgaSideBar::onHyvConnected);
        connect(m_connections, &ConnectionManager::error, this, &RgaSideBar::onConnectionError);
    }
    if (m_configurations) {
        connect(m_configurations, &ConfigurationManager::scheduleUpdated, this, &RgaSideBar::onScheduleUpdated);
        connect(m_configurations, &ConfigurationManager::runInitiated, this, &RgaSideBar::onRunInitiated);
        connect(m_configurations, &ConfigurationManager::runEnded, this, &RgaSideBar::onRunEnded);
        connect(m_configurations, &ConfigurationManager::cycleStarted, this, &RgaSideBar::onCycleStarted);
        connect(m_configurations, &ConfigurationManager::cycleEnded, this, &RgaSideBar::onCycleEnded);
    }
    if (m_proxy) {
        connect(m_proxy, &DeviceManager::error, this, &RgaSideBar::onDeviceError);
        connect(m_proxy, &DeviceManager::electronEmissionCurrentChanged, this, &RgaSideBar::setFilamentStatus);
        connect(m_proxy, &DeviceManager::cemVoltageChanged, this, &RgaSideBar::setCemStatus);
    }
    connect(m_idleCheckTimer, &QTimer::timeout, this, &RgaSideBar::checkIdleness);
    connect(m_cemOffTimer, &QTimer::timeout, this, &RgaSideBar::powerOffCem);
    connect(m_filamentOffTimer, &QTimer::timeout, this, &RgaSideBar::powerOffFilament);
    if (m_preferences)
        connect(m_preferences, &Preferences::idleModeScheduleChanged, this, &RgaSideBar::applyPreferences);
    connect(m_endingAnimation, &QMovie::frameChanged, this,
            [this] { m_end->setIcon(QIcon(m_endingAnimation->currentPixmap())); });
    // The pausing and the resume animation draw on the same button, so each frame is used only in
    // the matching state and a late one cannot replace the icon of another state.
    connect(m_pausingAnimation, &QMovie::frameChanged, this, [this] {
        if (m_runState == Pausing)
            m_run->setIcon(QIcon(m_pausingAnimation->currentPixmap()));
    });
    connect(m_resumeAnimation, &QMovie::frameChanged, this, [this] {
        if (m_runState == Paused)
            m_run->setIcon(QIcon(m_resumeAnimation->currentPixmap()));
    });

    // The indicator buttons get the shared icon watcher. The four run buttons below are watched by
    // the bar itself, whose eventFilter reports their enabled state.
    for (QPushButton *button : {m_filament, m_cem, m_alarm})
        button->installEventFilter(m_iconWatcher);
    for (QPushButton *button : {m_run, m_runOnce, m_stop, m_end})
        button->installEventFilter(this);
}

// Stretches or shortens the waits that go through scaled(); a scale of zero or less falls back to
// 1. With 0.01 the idle check runs every 100 ms instead of every 10 s. Countdowns already running
// keep their length, and the seconds given to the progress dialog are not scaled.
void RgaSideBar::setTimeScale(double scale)
{
    m_timeScale = scale > 0 ? scale : 1.0;
    m_idleCheckTimer->setInterval(scaled(10000));
}

int RgaSideBar::scaled(int milliseconds) const
{
    // At least 1 ms is returned, so that a tiny scale does not make a timer fire without pause:
    // 1000 ms at 0.0001 is 0.1, rounds to 0 and becomes 1.
    return std::max(1, int(std::lround(milliseconds * m_timeScale)));
}

// ---------------------------------------------------------------- appearance

void RgaSideBar::setRunTips(const QString &text)
{
    setTips(m_run, text);
}

// Switches the whole bar with the connection. The run button also obeys m_runBlocked. The tips are
// emptied when on, since the status texts are set later by the methods that know the values.
void RgaSideBar::setConnectedAppearance(bool on)
{
    const QString status = on ? QString() : tr("Disabled");
    m_run->setEnabled(on && !m_runBlocked);
    m_runOnce->setEnabled(on);
    m_stop->setEnabled(on);
    m_end->setEnabled(on);
    for (QLabel *label : {m_filamentLabel, m_cemLabel, m_alarmLabel})
        label->setEnabled(on);
    for (QPushButton *button : {m_filament, m_cem, m_alarm, m_alarmAudio}) {
        button->setEnabled(on);
        setTips(button, status);
    }
}

// The look of a connected instrument without a run: run and run once are offered, stop and end are
// not. Without a connection it changes nothing, so the disabled look stays.
void RgaSideBar::setReadyAppearance()
{
    if (!m_connections || !m_connections->isRgaConnected())
        return;
    m_run->setEnabled(!m_runBlocked);
    m_runOnce->setEnabled(true);
    m_stop->setEnabled(false);
    m_end->setEnabled(false);
    for (QLabel *label : {m_filamentLabel, m_cemLabel, m_alarmLabel})
        label->setEnabled(true);
    for (QPushButton *button : {m_filament, m_cem, m_alarm, m_alarmAudio})
        button->setEnabled(true);
    // The triggered alarms are forgotten here, without waiting for their sources to clear them.
    m_alarmSources.clear();
    // Forced, because the indicator may already count as unlit while its tip still says that it is
    // disabled.
    updateAlarmIndicator(false, true);
    // The property is missing until setAlarmAudioIcon has run once; the tip then stays empty.
    const QVariant audio = m_alarmAudio->property("audioEnabled");
    QString text;
    if (audio.isValid())
        text = audio.toBool() ? tr("Alarm audio enabled") : tr("Alarm audio muted");
    setTips(m_alarmAudio, text);
}

// Qt sends EnabledChange after the change, so isEnabled() already gives the new state. Watching
// the event catches each way a button is switched, and the event is passed on.
bool RgaSideBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button) {
            const bool enabled = button->isEnabled();
            // A disabled run button must not go on moving: the animation stops and the matching
            // still picture takes its place.
            if (button == m_run && !enabled) {
                if (m_pausingAnimation->state() == QMovie::Running) {
                    m_pausingAnimation->stop();
                    m_run->setIcon(iconOf(QStringLiteral(":/images/pause.png")));
                    setRunTips(QString());
                }
                if (m_resumeAnimation->state() == QMovie::Running) {
                    m_resumeAnimation->stop();
                    m_run->setIcon(iconOf(QStringLiteral(":/images/resume-run.png")));
                    setRunTips(QString());
                }
            }
            if (button == m_end && !enabled)
                m_endingAnimation->stop();
            // Stays -1 for a watched object other than the four run buttons, and then nothing is
            // emitted.
            int id = -1;
            if (button == m_run)
                id = RunButton;
            else if (button == m_runOnce)
                id = RunOnceButton;
            else if (button == m_stop)
                id = StopButton;
            else if (button == m_end)
                id = EndButton;
            if (id >= 0)
                emit buttonStateChanged(id, enabled);
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- run state

void RgaSideBar::run()
{
    // Goes through click(), so a command from elsewhere takes the same path as the user's click. A
    // disabled button makes it do nothing; the three methods below work alike.
    if (m_run->isEnabled())
        m_run->click();
}

void RgaSideBar::runOnce()
{
    if (m_runOnce->isEnabled())
        m_runOnce->click();
}

void RgaSideBar::stop()
{
    if (m_stop->isEnabled())
        m_stop->click();
}

void RgaSideBar::end()
{
    if (m_end->isEnabled())
        m_end->click();
}

void RgaSideBar::onRgaConnected()
{
    setReadyAppearance();
    // The idle check runs from here until a disconnection or a connection error stops it.
    m_idleCheckTimer->start();
    m_runState = Ready;
}

void RgaSideBar::onDeviceDisconnected()
{
    const QIcon runIcon = iconOf(QStringLiteral(":/images/run.png"));
    m_run->setIcon(runIcon);
    setConnectedAppearance(false);
    m_idleCheckTimer->stop();
    // The countdowns stop together with the check that starts them, so that neither runs on into
    // the next connection.
    m_filamentOffTimer->stop();
    m_cemOffTimer->stop();
    emit buttonChanged(RunButton, runIcon, m_runText);
    m_runState = NotConnected;
}

void RgaSideBar::onConnectionError()
{
    setConnectedAppearance(false);
    m_idleCheckTimer->stop();
    m_filamentOffTimer->stop();
    m_cemOffTimer->stop();
    m_runState = NotConnected;
}

// Shared by run and run once. The waiting state is set before the request, because runInitiated
// may arrive while the request is still being carried out, and onRunInitiated reads that state to
// tell which button started the run.
void RgaSideBar::startRunRequest(RunState waiting, void (ConfigurationManager::*request)())
{
    m_runState = waiting;
    (m_configurations->*request)();
    // A refused request leaves no run behind; the checks told the user why.
    if (m_configurations->runState() == ConfigurationManager::RunState::Idle)
        m_runState = Ready;
}

// One button with three meanings: it starts in Ready, pauses in Running and resumes in Pausing or
// Paused. In the other states, such as RunRequested or Ending, a click does nothing.
void RgaSideBar::onRunClicked()
{
    if (!m_configurations)
        return;
    switch (m_runState) {
    case Ready:
        startRunRequest(RunRequested, &ConfigurationManager::run);
        break;
    case Running: {
        const QIcon resume = iconOf(QStringLiteral(":/images/resume-run.png"));
        // A pause takes hold at the end of a cycle. Within a cycle the state is Pausing until
        // onCycleEnded turns it into Paused; between cycles there is nothing to wait for. The
        // state is set before the animation starts, because the frame handler draws only in the
        // matching state.
        if (m_cycleInProgress) {
            m_runState = Pausing;
            m_pausingAnimation->start();
            setRunTips(m_pausing);
        } else {
            m_runState = Paused;
            m_resumeAnimation->start();
            setRunTips(m_resumeScanning);
        }
        m_configurations->pause(true);
        // Listeners get the still resume icon at once, also while the bar itself still shows the
        // pausing animation.
        emit buttonChanged(RunButton, resume, m_resumeText);
        break;
    }
    case Pausing:
    case Paused: {
        // Either animation may be running, since a pause can be withdrawn before the cycle ends.
        // Both stop before the icon is set, so that no frame replaces it.
        m_pausingAnimation->stop();
        m_resumeAnimation->stop();
        const QIcon pause = iconOf(QStringLiteral(":/images/pause.png"));
        m_runState = Running;
        m_run->setIcon(pause);
        setRunTips(m_pauseScanning);
        m_configurations->pause(false);
        emit buttonChanged(RunButton, pause, m_pauseText);
        break;
    }
    default:
        break;
    }
}

void RgaSideBar::onRunOnceClicked()
{
    if (m_configurations)
        startRunRequest(RunOnceRequested, &ConfigurationManager::runOnce);
}

void RgaSideBar::onStopClicked()
{
    // Set before the call: if runEnded arrives during stop(), onRunEnded sets Ready, and a later
    // assignment would overwrite it.
    m_runState = Stopping;
    if (m_configurations)
        m_configurations->stop();
}

void RgaSideBar::onEndClicked()
{
    const QIcon ending = iconOf(QStringLiteral(":/images/ending.png"));
    m_end->setIcon(ending);
    // Each frame replaces the still icon set above; onRunEnded stops the movie and restores the
    // normal one.
    m_endingAnimation->start();
    m_runState = Ending;
    if (m_configurations)
        m_configurations->end();
    // A run that is ending can no longer be paused. Disabling the button also halts a pausing or
    // resume animation, by way of eventFilter.
    m_run->setEnabled(false);
    emit buttonChanged(EndButton, ending);
}

void RgaSideBar::onRunInitiated()
{
    // Kept because the state is overwritten next, and it alone tells how the run was started.
    const int previous = m_runState;
    m_runState = Running;
    const QIcon pause = iconOf(QStringLiteral(":/images/pause.png"));
    m_run->setIcon(pause);
    setRunTips(m_pauseScanning);
    emit buttonChanged(RunButton, pause, m_pauseText);
    // Only a run started with the run button can be paused or ended at a cycle's end. After
    // RunOnceRequested, or a run begun elsewhere while the state was Ready, run and end are
    // disabled and only stop remains.
    m_run->setEnabled(previous == RunRequested && !m_runBlocked);
    m_runOnce->setEnabled(false);
    m_stop->setEnabled(true);
    m_end->setEnabled(previous == RunRequested);
    // Until the first cycleStarted a click on pause therefore leads straight to Paused.
    m_cycleInProgress = false;
    // A countdown begun while idle must not switch anything off during the run; the idle check
    // starts new ones afterwards.
    m_filamentOffTimer->stop();
    m_cemOffTimer->stop();
}

void RgaSideBar::onCycleStarted()
{
    m_cycleInProgress = true;
}

void RgaSideBar::onCycleEnded()
{
    // The pause asked for during the cycle takes effect now. The state changes before the resume
    // animation starts, whose frames are drawn only in Paused.
    if (m_runState == Pausing) {
        m_runState = Paused;
        m_pausingAnimation->stop();
        m_resumeAnimation->start();
        setRunTips(m_resumeScanning);
    }
    m_cycleInProgress = false;
}

void RgaSideBar::onRunEnded()
{
    setReadyAppearance();
    // The animations stop before the still icons are set, or a further frame could replace them.
    m_endingAnimation->stop();
    m_pausingAnimation->stop();
    m_resumeAnimation->stop();
    const QIcon endIcon = iconOf(QStringLiteral(":/images/end.png"));
    const QIcon runIcon = iconOf(QStringLiteral(":/images/run.png"));
    m_end->setIcon(endIcon);
    m_run->setIcon(runIcon);
    setRunTips(m_startScanning);
    emit buttonChanged(RunButton, runIcon, m_runText);
    emit buttonChanged(EndButton, endIcon);
    m_runState = Ready;
}

void RgaSideBar::onScheduleUpdated()
{
    if (!m_configurations)
        return;
    // Only the first configuration is looked at. An empty list or one of another type gives a null
    // tune, which leaves the run button unblocked.
    const QList<BaseCfg *> &cfgs = m_configurations->cfgs();
    const Schedule *schedule = m_configurations->schedule();
    const auto *tune = cfgs.isEmpty() ? nullptr : dynamic_cast<const PeakTuneCfg *>(cfgs.first());
    // A manual peak tuning limited to one cycle cannot be run from here.
    m_runBlocked = tune && tune->tuneMode() == 0 && schedule && schedule->t_enableNCycles()
                   && schedule->t_nCycles() == 1;
    // The block is also kept in m_runBlocked, because the other methods that enable this button
    // consult it. Tune mode 0 with the cycle limit on and 1 cycle blocks it; the same with 5
    // cycles does not.
    m_run->setEnabled(!m_runBlocked && m_connections && m_connections->isRgaConnected());
}

// ---------------------------------------------------------------- filament and CEM

void RgaSideBar::startSwitchProgress(const QString &text, int seconds, bool reportTimeout)
{
    // Set for each start, as the dialog is shared: a switch by the user reports a timeout, an idle
    // switch-off does not.
    m_progressDialog->showTimeoutMessage = reportTimeout;
    m_progressDialog->start(text, seconds);
}

void RgaSideBar::toggleFilament()
{
    if (!m_proxy || !m_proxy->isRgaConnected())
        return;
    const double current = m_proxy->electronEmissionCurrent();
    // A reading of -1 or below is not taken as a current, so there is no telling which way to
    // switch.
    if (current <= -1) {
        Alert::warning(this, tr("Warning"), tr("The function is not ready. Please try again later."));
        return;
    }
    // On or off is judged from the measured current, not from the last command sent; a current
    // equal to the minimum counts as on.
    const bool on = current >= m_proxy->activeMinEmissionCurrent();
    m_proxy->setFilamentOn(!on);
    if (on)
        startSwitchProgress(tr("Turning off filament"), 8, true);
    else
        startSwitchProgress(tr("Turning on filament"), 10, true);
    // The query falls inside the dialog's time, so that its answer can still close the dialog: at
    // 6 of 8 seconds when turning off, at 8 of 10 when turning on, at a time scale of 1.
    QTimer::singleShot(scaled(on ? 6000 : 8000), this, &RgaSideBar::queryRgaStatus);
}

void RgaSideBar::toggleCem()
{
    if (!m_proxy || !m_proxy->isRgaConnected())
        return;
    const bool on = m_proxy->isCemOn();
    // The checks guard only the way on; turning off needs neither the option nor a sufficient
    // stored voltage.
    if (!on) {
        if (!m_proxy->isCemInstalled()) {
            Alert::critical(this, tr("No CEM Option"), tr("Electron Multiplier (CEM) option is not installed."));
            return;
        }
        if (m_proxy->cemStoredVoltage() < m_proxy->activeMinCemVoltage()) {
            Alert::critical(this, tr("CEM Voltage Too Low"),
                            tr("CEM stored voltage is too low. CEM tuning must be performed before using CEM."));
            return;
        }
    }
    m_proxy->setCemOn(!on);
    if (on)
        startSwitchProgress(tr("Turning off CEM"), 8, true);
    else
        startSwitchProgress(tr("Turning on CEM"), 10, true);
    // Same timing as in toggleFilament, inside the 8 or 10 seconds of the dialog.
    QTimer::singleShot(scaled(on ? 6000 : 8000), this, &RgaSideBar::queryRgaStatus);
}

void RgaSideBar::queryRgaStatus()
{
    // A dialog that has stopped means that a value or an error has already arrived, or the time is
    // up, and the query is spared.
    if (m_progressDialog->isRunning() && m_proxy)
        m_proxy->reqRgaStatus();
}

void RgaSideBar::setLedStatus(QPushButton *button, double value, double minActiveThreshold)
{
    QString text;
    // A value equal to the threshold counts as on. Without a proxy the callers pass 0, so a value
    // of 0 is then shown as on.
    if (value >= minActiveThreshold) {
        button->setIcon(iconOf(QStringLiteral(":/images/led-on.png")));
        text = tr("Status: ON");
    } else {
        button->setIcon(iconOf(QStringLiteral(":/images/led-off.png")));
        text = tr("Status: OFF");
    }
    setTips(button, button->isEnabled() ? text : tr("Disabled"));
    // Any filament or CEM value ends the wait, whether or not it reached the state asked for.
    m_progressDialog->stop();
}

void RgaSideBar::setFilamentStatus(double emissionCurrent)
{
    setLedStatus(m_filament, emissionCurrent, m_proxy ? m_proxy->activeMinEmissionCurrent() : 0.0);
}

void RgaSideBar::setCemStatus(int value)
{
    setLedStatus(m_cem, value, m_proxy ? m_proxy->activeMinCemVoltage() : 0);
}

void RgaSideBar::onDeviceError(MsgCode code, const QString &text)
{
    if (code != LinkError::V00Status && code != LinkError::Z20Status)
        return;
    uint bit = 0;
    int registers = 0;
    // Fills bit and registers from the number in the text; a text that is no number is read as 0.
    splitStatusCode(text.toUInt(), bit, registers);
    bool relevant = false;
    // A relevant status ends the wait at once instead of letting the dialog run out. For Z20Status
    // the registers decide too: bit 2 with registers 3 is relevant, bit 2 with registers 1 is not,
    // and registers 0 never is.
    if (code == LinkError::V00Status)
        relevant = bit == 2 || bit == 8;
    else if (registers != 0)
        relevant = (bit == 2 && registers != 1) || bit == 8 || (bit == 512 && registers != 8 && registers != 16);
    if (relevant && m_progressDialog->isRunning())
        m_progressDialog->stop();
}

// ---------------------------------------------------------------- idle switch-off

void RgaSideBar::checkIdleness()
{
    // All conditions must hold at once, and the null tests come before the members they protect.
    // One failed check drops both countdowns, so the idle time is counted from the start again. As
    // the check runs every 10 seconds, a countdown may begin that much after the instrument became
    // idle.
    const bool idle = m_connections && m_connections->isRgaConnected() && m_configurations
                      && m_configurations->runState() == ConfigurationManager::RunState::Idle && m_proxy
                      && m_proxy->pendingRgaCommandCount() <= 0 && m_preferences
                      && m_preferences->idleModeSchedule.enabled;
    if (!idle) {
        m_cemOffTimer->stop();
        m_filamentOffTimer->stop();
        return;
    }
    // Later checks leave a running countdown alone.
    const Pref::IdleModeSchedule &sch = m_preferences->idleModeSchedule;
    // Minutes become milliseconds: 30 minutes give 1,800,000 ms before scaling.
    if (!m_cemOffTimer->isActive())
        m_cemOffTimer->start(scaled(sch.cemOffAfterMinutes * 60000));
    if (!m_filamentOffTimer->isActive())
        m_filamentOffTimer->start(scaled(sch.filamentOffAfterMinutes * 60000));
}

void RgaSideBar::powerOffCem()
{
    if (!m_proxy || !m_proxy->isRgaConnected())
        return;
    // The two switch-offs do not overlap: while the filament's is under way, this one comes back
    // every second until the flag is cleared.
    if (m_filamentSwitchingOff) {
        QTimer::singleShot(scaled(kRetryMs), this, &RgaSideBar::powerOffCem);
        return;
    }
    if (!m_proxy->isCemOn())
        return;
    m_cemSwitchingOff = true;
    m_proxy->setCemOn(false);
    // A dialog already running for another switch is left as it is.
    if (!m_progressDialog->isRunning())
        startSwitchProgress(tr("Turning off CEM"), 8, false);
    // The flag falls after a fixed time, not on an answer from the instrument, so a lost answer
    // cannot hold up the filament for good.
    QTimer::singleShot(scaled(kSwitchFlagMs), this, [this] { m_cemSwitchingOff = false; });
}

void RgaSideBar::powerOffFilament()
{
    if (!m_proxy || !m_proxy->isRgaConnected())
        return;
    // Mirrors powerOffCem. If both countdowns end together and the CEM goes first, the filament
    // retries each second and gets its turn after about 8 seconds.
    if (m_cemSwitchingOff) {
        QTimer::singleShot(scaled(kRetryMs), this, &RgaSideBar::powerOffFilament);
        return;
    }
    // Below the minimum current the filament is already off, and no command is sent.
    if (m_proxy->electronEmissionCurrent() < m_proxy->activeMinEmissionCurrent())
        return;
    m_filamentSwitchingOff = true;
    m_proxy->setFilamentOn(false);
    if (!m_progressDialog->isRunning())
        startSwitchProgress(tr("Turning off filament"), 8, false);
    QTimer::singleShot(scaled(kSwitchFlagMs), this, [this] { m_filamentSwitchingOff = false; });
}

void RgaSideBar::applyPreferences(Pref::IdleModeSchedule sch)
{
    // Stopping both timers also makes the two tests below fail, so nothing is restarted.
    if (!sch.enabled) {
        m_cemOffTimer->stop();
        m_filamentOffTimer->stop();
    }
    // A running countdown starts over with the full new time: 20 minutes into 30, a change to 45
    // means 45 more. One that is not running is left to the next idle check, also when the idle
    // mode has just been enabled.
    if (m_cemOffTimer->isActive())
        m_cemOffTimer->start(scaled(sch.cemOffAfterMinutes * 60000));
    if (m_filamentOffTimer->isActive())
        m_filamentOffTimer->start(scaled(sch.filamentOffAfterMinutes * 60000));
}

// ---------------------------------------------------------------- alarms

void RgaSideBar::setAlarmStatus(bool triggered, const QObject *source)
{
    // A source that triggers twice is listed twice, but clearing it removes all its entries. After
    // A, A and B, clearing A leaves B, and the indicator stays lit.
    if (triggered)
        m_alarmSources.append(source);
    else
        m_alarmSources.removeAll(source);
    updateAlarmIndicator(!m_alarmSources.isEmpty(), false);
}

void RgaSideBar::updateAlarmIndicator(bool lit, bool force)
{
    const QVariant shown = m_alarm->property("alarmTriggered");
    // Skips the redraw when the state shown is the same. The property is missing before the first
    // call, which therefore draws in any case.
    if (shown.isValid() && shown.toBool() == lit && !force)
        return;
    const QString text = lit ? tr("Scan data has triggered alarms") : tr("No alarms");
    m_alarm->setIcon(iconWithDisabled(lit ? QStringLiteral(":/images/alarm-lit-orange.png")
                                          : QStringLiteral(":/images/alarm-unlit-active.png"),
                                      QStringLiteral(":/images/alarm-unlit-disabled.png")));
    setTips(m_alarm, m_alarm->isEnabled() ? text : tr("Disabled"));
    // Remembered on the button itself for the comparison above.
    m_alarm->setProperty("alarmTriggered", lit);
}

void RgaSideBar::setAlarmAudioIcon(bool audioEnabled)
{
    QString text;
    if (audioEnabled) {
        m_alarmAudio->setIcon(iconWithDisabled(QStringLiteral(":/images/audio-offwhite.png"),
                                               QStringLiteral(":/images/audio-disabledgray.png")));
        text = tr("Alarm audio enabled");
    } else {
        m_alarmAudio->setIcon(iconWithDisabled(QStringLiteral(":/images/mute-offwhite.png"),
                                               QStringLiteral(":/images/mute-disabledgray.png")));
        text = tr("Alarm audio muted");
    }
    setTips(m_alarmAudio, m_alarmAudio->isEnabled() ? text : tr("Disabled"));
    // The property is the bar's record of the audio state: onAlarmAudioClicked and
    // setReadyAppearance read it back.
    m_alarmAudio->setProperty("audioEnabled", audioEnabled);
}

void RgaSideBar::onAlarmAudioClicked()
{
    const QVariant audio = m_alarmAudio->property("audioEnabled");
    // Only asks for the opposite state. The icon and the property stay as they are until
    // setAlarmAudioIcon is called.
    if (audio.isValid())
        emit buttonStateChanged(AlarmAudioButton, !audio.toBool());
}
