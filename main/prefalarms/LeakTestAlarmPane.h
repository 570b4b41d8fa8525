#pragma once

#include "AlarmRules.h"

#include <QFrame>

class BaseStepData;
class Preferences;
class QAction;
class QLabel;
class WidgetViewCfg;
class WinBeep;

// The alarm field of a leak-test step: the tracked mass's alarm state and,
// during a run with the audible alarm on, a tone whose pitch rises and whose
// length shortens as the leak rate climbs from the audible reference.
class LeakTestAlarmPane : public QFrame
{
    Q_OBJECT

public:
    LeakTestAlarmPane(BaseStepData *stepData, WidgetViewCfg *viewCfg, QWidget *parent = nullptr);
    ~LeakTestAlarmPane() override;

    void applyAlarmPreferences(const Pref::Alarms &alarms);

    AlarmState state() const { return m_state; }
    QLabel *alarmLabel() const { return m_alarmLabel; }
    QLabel *hintLabel() const { return m_hint; }
    QFrame *field() const { return m_frame; }
    QAction *setupAction() const { return m_action; }
    WinBeep *beep() const { return m_beep; }
    bool isBeepStarted() const { return m_beepStarted; }

public Q_SLOTS:
    void updateData();
    void openAlarmSetup();
    void onScanSelected(int scanIndex);
    void onScalingFactorChanged(int mass, double scalingFactor);
    void onRunEnded();

Q_SIGNALS:
    void alarmStatus(bool triggered);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool tracked(struct PvstSeries **series) const;
    void showState(AlarmState state);
    void sound(const LeakTone &tone);

    BaseStepData *m_stepData;
    WidgetViewCfg *m_viewCfg;
    Preferences *m_preferences = nullptr;
    QFrame *m_frame = nullptr;
    QLabel *m_alarmLabel = nullptr;
    QLabel *m_hint = nullptr;
    QAction *m_action = nullptr;
    WinBeep *m_beep = nullptr;
    bool m_beepStarted = false;
    double m_scalingFactor = 1.0;
    bool m_resizing = false;
    int m_selectedIndex = -1;
    AlarmState m_state = AlarmState::NotSet;
};
