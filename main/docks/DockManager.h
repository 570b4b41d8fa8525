#pragma once

#include "scan/FileViewHost.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

struct CDisplayAttributes;
class BaseDock;
class BaseStepData;
class PeakTunePlotDock;
class QDockWidget;
class ScanDataManager;

// Keeps one dock per step of the run, in step order, on the right of the main
// window: a plot dock for a data step, a hidden hardware-control dock for any
// other, the peak tuning dock while peak tuning runs, and a placeholder with
// the logo when nothing else is shown. Forwards the run, step, scan and data
// events to the dock of their step and reads and writes the docks' part of
// the view JSON ("dockWidgets").
class DockManager : public FileViewHost
{
    Q_OBJECT

public:
    DockManager(ScanDataManager *scanDataManager, QObject *parent);
    ~DockManager() override;

    // Entry i is the dock of step i; entries turn null when a dock is gone.
    const QList<QPointer<BaseDock>> &docks() const { return dockList; }
    PeakTunePlotDock *peakTuneDock() const;
    QDockWidget *emptyDock() const;

    BaseDock *createDock(BaseStepData *step);
    // Whether a dock's view changed since it was last loaded or saved.
    bool hasUnsavedChanges() const;
    // 206 without "dockWidgets"; else applies the array and gives 0.
    int loadView(const QJsonObject &view, int fileUnit = -1,
                 const QString &viewFile = QString()) override;
    void saveView(QJsonObject &view, int fileUnit = -1) override;
    // The unit of a data file just read, then every dock's view settings.
    void applyFileDataUnit(int unit) override;
    // A legacy document's display attributes for the dock of step dockIndex, when it is a plot dock.
    void applyLegacyDisplayAttributes(int dockIndex, const CDisplayAttributes &record,
                                      int fileUnit) override;
    // The views kept when peak tuning replaced the run docks.
    void restoreSavedViews();
    // fileUnit: as loadView's; -1 for views kept in memory.
    void applyViewCfgs(const QJsonArray &views, int fileUnit = -1,
                       const QString &viewFile = QString());
    void collectViewCfgs(QJsonArray &views, int fileUnit = -1) const;
    void markDocksSaved();

public Q_SLOTS:
    void createDocks();
    void removeDocks();
    void reviewDockDisplay();
    void raiseRgaPlotDocks();
    void updateDock(int index, int oldMode, int newMode);
    void resetDocksContent();
    void onRunInitiated();
    void insertDock(int index);
    void removeDock(int index);
    void swapDocks(int first, int second);
    void createPeakTuneDock();
    void onPlotDockShowed(bool shown);
    void onDockClosed();
    void onDockDestroyed(QObject *dock);
    void adjustDockTitles();
    void onScanStarted(int index);
    void onStepStarted(int index);
    void onStepEnded(int index);
    void onRunEnded();
    void onSpectrumDataAvailable(int index);
    void onPvstDataAvailable(int index);
    void onFileDataAvailable();
    void onRunStepsGivenBack();

private:
    BaseDock *liveDock(int index) const;
    // Puts the tabs of the run docks in step order within each tab group.
    void orderDockTabs();
    void placePlotDock(BaseDock *dock);
    void takeOutAndDelete(BaseDock *dock);
    void makeEmptyDock();

    ScanDataManager *scanDataManager;
    QList<QPointer<BaseDock>> dockList;
    QPointer<PeakTunePlotDock> peakTuneDockPtr;
    QPointer<QDockWidget> emptyDockPtr;
    std::unique_ptr<QJsonArray> savedDockViews;
};
