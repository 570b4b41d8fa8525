#pragma once

#include "BaseNavPanel.h"

class BaseStepData;
class QAction;
class QMenu;
class ScanDataManager;

// The navigation bar of a run step's plot dock: selects cycles in the step
// data and offers the plot's scale tools.
class RgaPlotToolBar : public BaseNavPanel
{
    Q_OBJECT

public:
    RgaPlotToolBar(ScanDataManager *manager, BaseStepData *step, QWidget *parent = nullptr);

    void setStepData(BaseStepData *step);
    void setLogScaleChecked(bool on);
    void setMarkerLabelChecked(bool on);

    const PlotScaleTools &scaleTools() const { return tools; }
    QAction *editCustomScaleAction() const { return editScaleAction; }

Q_SIGNALS:
    void fullScaleRequested();
    void logScaleRequested(bool on);
    void showMarkerLabelRequested(bool on);
    void editCustomScaleRequested();
    void loadCustomScaleRequested(QMenu &menu);

public Q_SLOTS:
    void reset() override;
    void refreshNavigation() override;
    // The run has ended: the cycles it left can be browsed, although the
    // run may still count as running while its end is announced.
    void refreshNavigationAfterRun();
    void moveBy(int n) override;
    void selectCycle(int index) override;
    void jumpTo() override;
    void onLeftClicked() override;
    void onRightClicked() override;
    void attachCustomScaleContextMenu();

protected:
    // Steps of data modes 1 to 4 with a data manager.
    bool hasStepData() const;
    bool isRunning() const;

    ScanDataManager *scanDataManager = nullptr;
    BaseStepData *stepData = nullptr;

private:
    int skipForArrow();
    // Selects the cycle an arrow leads to; the skip count, or 0 when the
    // arrows may not move.
    int arrowStep(bool forwards);

    PlotScaleTools tools;
    QAction *editScaleAction = nullptr;
};

// The navigation bar of the gas library's offline plots: a fixed number of
// cycles, moved by the owner on the signals.
class OfflinePlotToolBar : public RgaPlotToolBar
{
    Q_OBJECT

public:
    OfflinePlotToolBar(int cycleCount, QWidget *parent = nullptr);

public Q_SLOTS:
    void refreshNavigation() override { }
    void moveBy(int n) override;
    void selectCycle(int index) override { Q_UNUSED(index) }
    void jumpTo() override;
    void onLeftClicked() override;
    void onRightClicked() override;
};
