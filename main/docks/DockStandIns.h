#pragma once

// Least forms of the widgets a plot dock holds whose own work comes later:
// the mass table, the navigation tool bar, the annunciator and leak-test
// alarm panes, the scan analysis dock and the peak tuning dock. Each has the
// constructor and the calls the docks make, and remembers what a test of
// the docks needs to see. Each later piece of work replaces its class here.

#include "BaseDock.h"

#include "foundation/PrefRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class BaseStepData;
class MassTableViewCfg;
class PvstStepData;
class QMenu;
class ScanDataManager;
class SpectrumStepData;
struct MassTableRowCfg;

class MassTablePanel : public QWidget
{
    Q_OBJECT

public:
    MassTablePanel(BaseStepData *step, MassTableViewCfg *cfg, QWidget *parent = nullptr);

    void markIntensitiesStale() { ++staleCount; }
    void refresh() { ++refreshCount; }
    void reset(bool clearValues)
    {
        Q_UNUSED(clearValues)
        ++resetCount;
    }
    void showSsTable(bool show);
    void applyRowCfg(int mass, const MassTableRowCfg &row);
    void setStartTime(const QDateTime &time) { startTime = time; }

    int staleCount = 0;
    int refreshCount = 0;
    int resetCount = 0;
    int timeFormat = -1;
    bool ssTableShown = false;
    QDateTime startTime;
    QList<int> appliedRows;

public Q_SLOTS:
    void setTimeFormat(int format) { timeFormat = format; }

Q_SIGNALS:
    void resized();
    void ssTableShowed(bool shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class RgaPlotToolBar : public QWidget
{
    Q_OBJECT

public:
    RgaPlotToolBar(ScanDataManager *scanData, BaseStepData *step, QWidget *parent = nullptr);

    void setNavigationDisabled(bool disabled) { navigationDisabled = disabled; }
    void refreshNavigation() { ++refreshCount; }
    void clearNavigation() { }
    void setStepData(BaseStepData *step) { stepData = step; }
    void reset() { }

    BaseStepData *stepData = nullptr;
    bool navigationDisabled = false;
    bool logScaleChecked = false;
    bool markerLabelChecked = false;
    int refreshCount = 0;

public Q_SLOTS:
    void moveBy(int steps) { Q_UNUSED(steps) }
    void setLogScaleChecked(bool on) { logScaleChecked = on; }
    void setMarkerLabelChecked(bool on) { markerLabelChecked = on; }

Q_SIGNALS:
    void fullScaleRequested();
    void loadCustomScaleRequested(QMenu &menu);
    void editCustomScaleRequested();
    void logScaleRequested(bool on);
    void showMarkerLabelRequested(bool on);
};

class AnnunciatorPane : public QWidget
{
    Q_OBJECT

public:
    AnnunciatorPane(PvstStepData *step, MassTableViewCfg *cfg, QWidget *parent = nullptr);

    int updateCount = 0;

public Q_SLOTS:
    void updateData() { ++updateCount; }
    void reset() { }
    void setSuspended(bool suspended) { blockSignals(suspended); }
    void applyAlarmPreferences(const Pref::Alarms &alarms) { Q_UNUSED(alarms) }

Q_SIGNALS:
    void sizeChanged(QSize size);
};

class LeakTestAlarmPane : public QWidget
{
    Q_OBJECT

public:
    LeakTestAlarmPane(PvstStepData *step, MassTableViewCfg *cfg, QWidget *parent = nullptr);

    int updateCount = 0;

public Q_SLOTS:
    void updateData() { ++updateCount; }
    void openAlarmSetup() { }
    void applyAlarmPreferences(const Pref::Alarms &alarms) { Q_UNUSED(alarms) }
};

class AnalysisDock : public QDockWidget
{
    Q_OBJECT

public:
    AnalysisDock(ScanDataManager *scanData, SpectrumStepData *step, QWidget *parent = nullptr);

    bool hasUnsavedData() const { return false; }
    void markSaved() { }
    void reset() { }
    void updateTitle() { }
    void toJson(QJsonObject &dock) const { Q_UNUSED(dock) }
    void fromJson(const QJsonObject &dock) { Q_UNUSED(dock) }

Q_SIGNALS:
    void closed();
};

class PeakTunePlotDock : public BaseDock
{
    Q_OBJECT

public:
    PeakTunePlotDock(const QList<BaseStepData *> &steps, QWidget *parent = nullptr);

    void onScanStarted(int index) { Q_UNUSED(index) }
    void onSpectrumDataAvailable(int index) { Q_UNUSED(index) }
    void resetPlots(bool full) { Q_UNUSED(full) }
};
