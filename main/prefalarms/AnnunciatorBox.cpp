/*
 * Shows one mass's value in a box coloured by its alarm state, and passes the alarm on to the
 * host's listeners and the alarm player. updateData() picks the value, classifies it with the
 * shared alarm rules and hands the result to showState(), which sets colours, texts and font
 * sizes. The series, view configuration and step are borrowed pointers, so they must stay valid
 * while the box uses them. Font sizes follow the value label, and m_resizing keeps the fitting
 * from re-entering itself.
 */
#include "AnnunciatorBox.h"

#include "AlarmDialog.h"
#include "AlarmHost.h"
#include "AlarmPlayer.h"

#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scan/StepData.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {
void setPointSize(QLabel *label, int size)
{
    // Setting a font makes the layout recompute, so an unchanged size is left alone.
    if (label->font().pointSize() == size)
        return;
    QFont font = label->font();
    font.setPointSize(size);
    label->setFont(font);
}

QLabel *centredLabel(QWidget *parent, QVBoxLayout *layout, const char *name, int weight)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    return label;
}
} // namespace

AnnunciatorBox::AnnunciatorBox(PvstSeries *series, WidgetViewCfg *viewCfg, QWidget *parent)
    : QFrame(parent)
    , m_series(series)
    , m_viewCfg(viewCfg)
{
    setObjectName(QStringLiteral("AnnunciatorBox"));
    resize(75, 113);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(6, 6, 6, 6);
    m_name = centredLabel(this, layout, "name", QFont::Normal);
    m_value = centredLabel(this, layout, "value", QFont::Bold);
    m_status = centredLabel(this, layout, "status", QFont::Normal);

    AlarmHost *host = AlarmHost::instance();
    // The preferences must be known before the first showState(), which takes colours and messages
    // from them and falls back to default alarms when there is no host.
    m_preferences = host ? host->preferences() : nullptr;
    setToolTip(tr("Double-click to open Alarm Setup"));
    setStatusTip(tr("Double-click to open Alarm Setup"));
    if (m_series)
        m_name->setText(QStringLiteral("%1\n\r(%L2 AMU)").arg(m_series->name).arg(m_series->mass));
    // All five thresholds count here, so a mass with just an audible reference starts as NoValue
    // rather than NotSet.
    const bool set = anyThresholdSet(thresholdsOf(m_viewCfg, mass()), 5);
    showState(set ? AlarmState::NoValue : AlarmState::NotSet, 0.0);
    if (m_preferences)
        applyAlarmPreferences(m_preferences->alarms);
    if (host)
        host->connectAlarmStatus(this);

    m_action = new QAction(QIcon(QStringLiteral(":images/alarm-dimgray.png")),
                           tr("Set up Alarms..."), this);
    m_action->setStatusTip(tr("Set alarm thresholds for the gas"));
    connect(m_action, &QAction::triggered, this, &AnnunciatorBox::setupAlarm);
    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::Annunciator);
}

AnnunciatorBox::~AnnunciatorBox()
{
    HelpMapper::removeHelpId(this);
    // A box no longer shown raises no alarm.
    if (AlarmHost *host = AlarmHost::instance()) {
        // The player keeps pointers to boxes in alarm, so this one must be withdrawn before it is
        // gone.
        if (AlarmPlayer *player = host->alarmPlayer())
            player->setAlarm(this, false);
        // The signal still reaches its receivers here, because QObject drops the connections
        // later, in its own destructor.
        if (isAlarmState(m_state))
            emit alarmStatus(false);
    }
}

int AnnunciatorBox::mass() const
{
    return m_series ? m_series->mass : 0;
}

// Reads the thresholds again on each call, so edits in the setup dialog take effect at the next
// update. The empty series is handled first because shownValue() needs at least one value.
void AnnunciatorBox::updateData()
{
    if (!m_preferences || !m_series)
        return;
    const AlarmThresholds *thresholds = thresholdsOf(m_viewCfg, mass());
    const bool set = anyThresholdSet(thresholds, 5);
    if (m_series->values.isEmpty()) {
        showState(set ? AlarmState::NoValue : AlarmState::NotSet, 0.0);
        return;
    }
    const double value = shownValue(*m_series, m_selectedIndex, m_scalingFactor);
    if (thresholds) {
        const AlarmState state = crossedThreshold(value, *thresholds);
        const bool alarm = isAlarmState(state);
        if (alarm || set)
            showState(state, value);
        if (AlarmHost *host = AlarmHost::instance()) {
            // The box takes its alarm colour at any time, but outside a run the signal and the
            // player are told false, so a crossed limit stays silent then.
            const bool triggered = alarm && host->isRunInProgress();
            emit alarmStatus(triggered);
            if (AlarmPlayer *player = host->alarmPlayer())
                player->setAlarm(this, triggered);
        }
        // When the mass is listed but has no threshold set, control falls through to NotSet, which
        // still shows the measured value.
        if (set)
            return;
    }
    showState(AlarmState::NotSet, value);
}

void AnnunciatorBox::showState(AlarmState state, double value)
{
    m_state = state;
    const AlarmLook look = m_preferences ? alarmLook(state, m_preferences->alarms)
                                         : alarmLook(state, Pref::Alarms());
    if (palette().color(QPalette::Window) != look.background) {
        QPalette p = palette();
        p.setColor(QPalette::Window, look.background);
        setPalette(p);
    }
    m_value->setText(alarmValueText(value));
    m_status->setText(look.text);
    // During a resize, resizeEvent() sets the font sizes itself.
    if (m_resizing)
        return;
    const int size = fittedPointSize(m_value->font(), m_value->text(), 5, this->size());
    setPointSize(m_value, size);
    // The status is kept 6 points below the value but at least 5: a value at 14 gives 8, a value
    // at 9 gives 5.
    setPointSize(m_status, std::max(size - 6, 5));
    const QColor textColor = look.text == alarmsNotSetText() ? Qt::gray : Qt::black;
    if (m_status->palette().color(QPalette::WindowText) != textColor) {
        QPalette p = m_status->palette();
        p.setColor(QPalette::WindowText, textColor);
        m_status->setPalette(p);
    }
}

void AnnunciatorBox::applyAlarmPreferences(const Pref::Alarms &alarms)
{
    if (alarms.font == m_name->font())
        return;
    const std::pair<QLabel *, int> labels[]
        = {{m_name, QFont::Normal}, {m_value, QFont::Bold}, {m_status, QFont::Normal}};
    for (auto [label, weight] : labels) {
        // Family and style come from the preferences, while each label keeps its fitted point size
        // and its fixed weight, so the value stays bold.
        QFont font = alarms.font;
        font.setPointSize(label->font().pointSize());
        font.setWeight(QFont::Weight(weight));
        if (font != label->font())
            label->setFont(font);
    }
}

void AnnunciatorBox::setupAlarm()
{
    if (!m_series)
        return;
    // A true result redraws the box at once with the new thresholds. A unit of -1 is passed when
    // no step has been set.
    if (AlarmDialog::editThresholds(m_viewCfg, mass(), m_series->name, 3, this,
                                    m_stepData ? m_stepData->dataUnit() : -1))
        updateData();
}

void AnnunciatorBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    setupAlarm();
}

void AnnunciatorBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_action);
    menu.exec(event->globalPos());
}

void AnnunciatorBox::resizeEvent(QResizeEvent *event)
{
    if (m_resizing) {
        QFrame::resizeEvent(event);
        return;
    }
    // New font sizes can change the layout and bring another resize event before this one ends;
    // the flag sends such a nested event straight to QFrame. With a value size of 14 the name gets
    // 11 and the status 8.
    m_resizing = true;
    const int size = fittedPointSize(m_value->font(), m_value->text(), 5, event->size());
    setPointSize(m_value, size);
    setPointSize(m_name, std::max(size - 3, 5));
    setPointSize(m_status, std::max(size - 6, 5));
    QFrame::resizeEvent(event);
    m_resizing = false;
}
