#pragma once

// Least forms of the widgets a plot dock holds whose own work comes later:
// the scan analysis dock and the peak tuning dock. Each has the constructor
// and the calls the docks make, and remembers what a test of the docks needs
// to see. Each later piece of work replaces its class here.

#include "BaseDock.h"

#include "foundation/PrefRecords.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"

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
