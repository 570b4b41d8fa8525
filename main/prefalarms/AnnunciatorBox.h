#pragma once

#include "AlarmRules.h"

#include <QFrame>

class BaseStepData;
class Preferences;
class QAction;
class QLabel;
class WidgetViewCfg;
struct PvstSeries;

// One mass of a pressure-versus-time step: its latest (or selected) value
// and its alarm state in a coloured box. Reports its alarm to the side bar
// and to the alarm sound while a run is in progress.
class AnnunciatorBox : public QFrame
{
    Q_OBJECT

public:
    AnnunciatorBox(PvstSeries *series, WidgetViewCfg *viewCfg, QWidget *parent = nullptr);
    ~AnnunciatorBox() override;

    void updateData();
    int mass() const;
    double scalingFactor() const { return m_scalingFactor; }
    void setScalingFactor(double factor) { m_scalingFactor = factor; }
    int selectedScanIndex() const { return m_selectedIndex; }
    void setSelectedScanIndex(int index) { m_selectedIndex = index; }
    void applyAlarmPreferences(const Pref::Alarms &alarms);
    // The step whose values the box shows: its unit is the thresholds'.
    void setStepData(const BaseStepData *step) { m_stepData = step; }

    AlarmState state() const { return m_state; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *valueLabel() const { return m_value; }
    QLabel *statusLabel() const { return m_status; }
    QAction *setupAction() const { return m_action; }

public Q_SLOTS:
    void setupAlarm();

Q_SIGNALS:
    void alarmStatus(bool triggered);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState(AlarmState state, double value);

    PvstSeries *m_series;
    WidgetViewCfg *m_viewCfg;
    // The pane's step, which outlives its boxes.
    const BaseStepData *m_stepData = nullptr;
    Preferences *m_preferences = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_status = nullptr;
    QAction *m_action = nullptr;
    double m_scalingFactor = 1.0;
    bool m_resizing = false;
    int m_selectedIndex = -1;
    AlarmState m_state = AlarmState::NotSet;
};
