#pragma once

// Least forms of the widgets a plot dock holds whose own work comes later:
// the scan analysis dock. It has the constructor and the calls the docks
// make, and remembers what a test of the docks needs to see. The later piece
// of work replaces it here.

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
    void reanalyseSelection() { ++reanalyseCount; }

    int reanalyseCount = 0;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};
