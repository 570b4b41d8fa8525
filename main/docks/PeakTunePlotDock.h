#pragma once

#include <QDockWidget>
#include <QList>

class BaseStepData;
class PeakTunePlot;
class QSplitter;

// While peak tuning runs it stands in for the run docks: one peak-tune plot
// per peak-tune step, stacked top to bottom in step order. The dock manager
// places it and forwards the scans of the steps.
class PeakTunePlotDock : public QDockWidget
{
    Q_OBJECT

public:
    // The steps are the scan data manager's list, read now and for every
    // forwarded index.
    PeakTunePlotDock(const QList<BaseStepData *> *steps, QWidget *parent = nullptr);

    const QList<PeakTunePlot *> &plotList() const { return plots; }
    QSplitter *plotSplitter() const { return splitter; }

    void onScanStarted(int index);
    void onSpectrumDataAvailable(int index);
    void resetPlots(bool flag);

private:
    void createPlots();

    const QList<BaseStepData *> *steps;
    QSplitter *splitter = nullptr;
    QList<PeakTunePlot *> plots;
};
