/*
 * Shows the alarm state of a leak test's single tracked mass and sounds a tone that rises with the
 * value. Both updateData() and the setup dialog find the mass through tracked(), which gives the
 * first series of a step in the right mode. updateData() classifies the value, passes the state to
 * showState() and, during a run, signals the alarm and may call sound(). The tone worker is
 * created with the pane but started by the first tone, and who deletes it depends on whether that
 * has happened.
 */
#include "LeakTestAlarmPane.h"

#include "AlarmDialog.h"
#include "AlarmHost.h"
#include "AlarmPlayer.h"
#include "WinBeep.h"

#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scan/StepData.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

LeakTestAlarmPane::LeakTestAlarmPane(BaseStepData *stepData, WidgetViewCfg *viewCfg,
                                     QWidget *parent)
    : QFrame(parent)
    , m_stepData(stepData)
    , m_viewCfg(viewCfg)
    , m_beep(new WinBeep)
{
    setObjectName(QStringLiteral("LeakTestAlarmPane"));
    resize(219, 78);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(tr("Frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setAlignment(Qt::AlignCenter);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_frame->setAutoFillBackground(true);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    auto *inner = new QVBoxLayout(m_frame);
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(6);
    inner->setContentsMargins(50, inner->contentsMargins().top(), 50,
                              inner->contentsMargins().bottom());
    m_alarmLabel = new QLabel(m_frame);
    m_alarmLabel->setObjectName(QStringLiteral("alarmLabel"));
    QFont font = m_alarmLabel->font();
    font.setPointSize(12);
    font.setWeight(QFont::Bold);
    m_alarmLabel->setFont(font);
    m_alarmLabel->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_alarmLabel, 0, Qt::AlignHCenter);
    m_hint = new QLabel(m_frame);
    m_hint->setObjectName(QStringLiteral("hint"));
    // Disabled so that the hint is drawn in the muted colour of inactive text; clicks on it are
    // not needed, as the pane handles the double-click.
    m_hint->setEnabled(false);
    m_hint->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_hint);
    outer->addWidget(m_frame);
    m_frame->setToolTip(tr("Double-click to open Alarm Setup"));

    AlarmHost *host = AlarmHost::instance();
    m_preferences = host ? host->preferences() : nullptr;
    // The font comes before the first state is shown. It takes effect without changing the 12
    // points set above.
    if (m_preferences)
        applyAlarmPreferences(m_preferences->alarms);
    showState(AlarmState::NotSet);

    m_action = new QAction(QIcon(QStringLiteral(":images/alarm-dimgray.png")),
                           tr("Set up Alarms..."), this);
    m_action->setStatusTip(tr("Set alarm thresholds for the gas"));
    connect(m_action, &QAction::triggered, this, &LeakTestAlarmPane::openAlarmSetup);
    // The scan, unit and scaling signals each lead to a fresh evaluation through updateData(); the
    // end of a run just resets the tone.
    if (m_stepData) {
        connect(m_stepData, &BaseStepData::scanSelected, this, &LeakTestAlarmPane::onScanSelected);
        connect(m_stepData, &BaseStepData::dataUnitChanged, this, &LeakTestAlarmPane::updateData);
        connect(m_stepData, &BaseStepData::scalingFactorChanged, this,
                &LeakTestAlarmPane::onScalingFactorChanged);
        connect(m_stepData, &BaseStepData::runEnded, this, &LeakTestAlarmPane::onRunEnded);
    }
    if (host)
        host->connectAlarmStatus(this);
    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::LeakTestAlarm);
}

LeakTestAlarmPane::~LeakTestAlarmPane()
{
    HelpMapper::removeHelpId(this);
    // A started worker ends its loop and the pool deletes it.
    if (m_beepStarted)
        m_beep->stop();
    else
        delete m_beep;
}

// Returns true only with a non-null series in the out parameter, so callers may use it without a
// further check. The cast yields null for a missing step or one of another type, which ends the
// test before the step is used.
bool LeakTestAlarmPane::tracked(PvstSeries **series) const
{
    auto *step = qobject_cast<PvstStepData *>(m_stepData);
    if (!step || step->dataMode() != 4 || step->massSeriesCount() < 1)
        return false;
    *series = step->massSeries(0);
    return *series != nullptr;
}

void LeakTestAlarmPane::updateData()
{
    PvstSeries *series = nullptr;
    if (!m_preferences || !tracked(&series))
        return;
    const AlarmThresholds *thresholds = thresholdsOf(m_viewCfg, series->mass);
    // Four values count here, not five: an audible reference alone does not make the display count
    // as set.
    const bool set = anyThresholdSet(thresholds, 4);
    if (series->values.isEmpty()) {
        showState(set ? AlarmState::NoValue : AlarmState::NotSet);
        return;
    }
    // The scan may be unselected or out of range, in which case the latest value is used; the
    // empty check above guarantees that there is one.
    const double value = shownValue(*series, m_selectedIndex, m_scalingFactor);
    if (thresholds) {
        const AlarmState state = crossedThreshold(value, *thresholds);
        if (isAlarmState(state) || set)
            showState(state);
        AlarmHost *host = AlarmHost::instance();
        // Outside a run the colour and text still change, but no signal is sent and no tone is
        // set.
        if (host && host->isRunInProgress()) {
            emit alarmStatus(isAlarmState(state));
            const double ref = thresholds->value(4, -1.0);
            // The tone does not depend on a crossed limit. With just a reference of 100 set, a
            // value of 150 sounds at 392 Hz for 199 ms while the pane goes on to show NotSet.
            if (ref > -1 && host->isAudibleAlarmEnabled() && value >= ref)
                sound(leakTone(value, *thresholds));
        }
        // Without this return a pane with thresholds would be overwritten by the NotSet state
        // below.
        if (set)
            return;
    }
    showState(AlarmState::NotSet);
}

void LeakTestAlarmPane::sound(const LeakTone &tone)
{
    // The worker starts with the first tone, so that a pane built before the
    // instrument connected still sounds.
    if (!m_beepStarted) {
        // From here on the pool owns the worker and deletes it once its loop ends. The flag
        // records this, so that the destructor asks the worker to stop instead of deleting it, and
        // so that it is not queued twice.
        startOnGlobalPool(m_beep);
        m_beepStarted = true;
    }
    m_beep->setTone(tone.frequency, tone.duration);
}

void LeakTestAlarmPane::showState(AlarmState state)
{
    m_state = state;
    const AlarmLook look = m_preferences ? alarmLook(state, m_preferences->alarms)
                                         : alarmLook(state, Pref::Alarms());
    // Palette and texts are written only when they differ, which spares needless repaints and
    // layout passes on repeated updates.
    if (m_frame->palette().color(QPalette::Window) != look.background) {
        QPalette p = m_frame->palette();
        p.setColor(QPalette::Window, look.background);
        m_frame->setPalette(p);
    }
    if (m_alarmLabel->text() != look.text)
        m_alarmLabel->setText(look.text);
    const QString hint = state == AlarmState::NotSet ? tr("Double-click to set") : QString();
    if (m_hint->text() != hint)
        m_hint->setText(hint);
    // Hidden rather than left blank, so that an empty hint takes no room in the layout.
    m_hint->setVisible(!hint.isEmpty());
}

void LeakTestAlarmPane::applyAlarmPreferences(const Pref::Alarms &alarms)
{
    QFont font = alarms.font;
    // The size in the preferences is ignored because resizeEvent() fits it to the pane. Unlike the
    // box's labels, this one takes its weight from the preferences too.
    font.setPointSize(m_alarmLabel->font().pointSize());
    if (font != m_alarmLabel->font())
        m_alarmLabel->setFont(font);
}

void LeakTestAlarmPane::openAlarmSetup()
{
    PvstSeries *series = nullptr;
    // Without a tracked series there is no mass whose thresholds could be edited, so the
    // double-click and the menu entry do nothing.
    if (!tracked(&series))
        return;
    if (AlarmDialog::editThresholds(m_viewCfg, series->mass, QString(), 4, this,
                                    m_stepData ? m_stepData->dataUnit() : -1))
        updateData();
}

void LeakTestAlarmPane::onScanSelected(int scanIndex)
{
    m_selectedIndex = scanIndex;
    updateData();
}

void LeakTestAlarmPane::onScalingFactorChanged(int mass, double scalingFactor)
{
    PvstSeries *series = nullptr;
    // The step reports factors by mass, and those of other masses must not scale this value.
    if (!tracked(&series) || series->mass != mass)
        return;
    m_scalingFactor = scalingFactor;
    updateData();
}

void LeakTestAlarmPane::onRunEnded()
{
    // Resets the tone to 0 Hz for 0 ms, the same pair leakTone() returns for an empty range. The
    // worker is not stopped, so a later run can sound without starting it again. The call is also
    // valid before the first tone, as the object exists from construction.
    m_beep->setTone(0, 0);
}

void LeakTestAlarmPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    openAlarmSetup();
}

void LeakTestAlarmPane::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The pane owns the action and the menu merely shows it, so the action outlives this local
    // menu.
    menu.addAction(m_action);
    menu.exec(event->globalPos());
}

void LeakTestAlarmPane::resizeEvent(QResizeEvent *event)
{
    if (m_resizing) {
        QFrame::resizeEvent(event);
        return;
    }
    m_resizing = true;
    // The text may take a fifth of the pane's height and half its width, but never goes below 12
    // points. At 219 by 78 that is 15 by 109 pixels.
    const int size = fittedPointSize(m_alarmLabel->font(), m_alarmLabel->text(), 12, event->size());
    if (size != m_alarmLabel->font().pointSize()) {
        QFont font = m_alarmLabel->font();
        font.setPointSize(size);
        // A new font can trigger another resize before this one returns; m_resizing keeps that
        // nested event from fitting again.
        m_alarmLabel->setFont(font);
    }
    QFrame::resizeEvent(event);
    m_resizing = false;
}
