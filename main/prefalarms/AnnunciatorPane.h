#pragma once

#include "foundation/PrefRecords.h"

#include <QFrame>
#include <QList>

class AnnunciatorBox;
class BaseStepData;
class QGridLayout;
class QScrollArea;
class QTimer;
class WidgetViewCfg;

// The boxes of every enabled mass of a pressure-versus-time step, arranged
// in a grid that follows the pane's shape. Reports its size 1500 ms after
// the last resize so that the dock can record its share.
class AnnunciatorPane : public QFrame
{
    Q_OBJECT

public:
    AnnunciatorPane(BaseStepData *stepData, WidgetViewCfg *viewCfg, QWidget *parent = nullptr);
    ~AnnunciatorPane() override;

    void rebuildBoxes();
    void applyAlarmPreferences(const Pref::Alarms &alarms);
    void blockSignalsAndTimer(bool block);

    const QList<AnnunciatorBox *> &boxes() const { return m_boxes; }
    QGridLayout *grid() const { return m_grid; }
    QTimer *sizeTimer() const { return m_timer; }
    // Rows for a pane of width by height: wide panes take fewer.
    static int rowsFor(double width, double height);

public Q_SLOTS:
    void updateData();
    void onScanSelected(int scanIndex);
    void onScalingFactorChanged(int mass, double scalingFactor);
    void onTimeout();

Q_SIGNALS:
    void sizeChanged(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBoxes();
    void arrangeBoxes(QSize size);

    BaseStepData *m_stepData;
    WidgetViewCfg *m_viewCfg;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_container = nullptr;
    QGridLayout *m_grid = nullptr;
    QTimer *m_timer = nullptr;
    QList<AnnunciatorBox *> m_boxes;
    bool m_resizing = false;
};
