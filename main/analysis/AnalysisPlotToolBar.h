#pragma once

#include "scanviews/RgaPlotToolBar.h"

class AnalysisManager;

// The navigation bar of the composition analysis: it only signals, the
// analysis dock does the moving.
class AnalysisPlotToolBar : public RgaPlotToolBar
{
    Q_OBJECT

public:
    AnalysisPlotToolBar(AnalysisManager *analysis, ScanDataManager *manager, BaseStepData *step,
                        QWidget *parent = nullptr);

public Q_SLOTS:
    void refreshNavigation() override;
    void moveBy(int n) override;
    void selectCycle(int index) override;

private:
    bool hasAnalysisData() const;

    ScanDataManager *analysisScanDataManager = nullptr;
    AnalysisManager *analysisManager = nullptr;
};
