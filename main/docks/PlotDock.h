#pragma once

#include "BaseDock.h"

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

class AnalysisDock;
class AnnunciatorPane;
class AnnunciatorViewCfg;
struct CDisplayAttributes;
class BaseStepData;
class MassTablePanel;
class MassTableViewCfg;
class Preferences;
class PlotViewCfg;
class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QSplitter;
class RgaPlotToolBar;
class ScanDataManager;
class VoidPlot;
class WidgetViewCfg;

// The dock of one data step: the navigation tool bar and the menu button on
// top, below them the step's main plot over a lower widget (derived plot,
// annunciators or leak-test alarms) beside the mass table. The dock holds no
// scan values: its views read the step data and it tells them when to start
// over and when to redraw. It keeps one view configuration per view element
// and reads and writes them as its part of the view JSON.
class PlotDock : public BaseDock
{
    Q_OBJECT

public:
    PlotDock(ScanDataManager *scanDataManager, BaseStepData *stepData, QWidget *parent = nullptr);
    ~PlotDock() override;

    // The dock's entry of the View menu: "Show This" and "Content".
    QMenu *dockMenu() const { return dockMenuPtr; }
    QMenu *contentMenu() const { return contentMenuPtr; }
    BaseStepData *step() const { return stepData; }
    AnalysisDock *analysisDockWidget() const;
    const QList<WidgetViewCfg *> &viewConfigurations() const { return viewCfgs; }
    MassTablePanel *massTablePanel() const { return massTable; }
    RgaPlotToolBar *plotToolBar() const { return toolBar; }
    QSplitter *plotSplitter() const { return vSplitter; }
    QSplitter *tableSplitter() const { return hSplitter; }
    // The widget at vSplitter index 0 or 1, or null.
    QWidget *mainWidget() const;
    QWidget *lowerWidget() const;
    // The actions by their kind, null where the scan mode has none.
    QAction *dockAction() const { return dockUndockAction; }
    QAction *toolBarAction() const { return showToolBarAction; }
    QAction *massTableAction() const { return showMassTableAction; }
    QAction *ssTableAction() const { return showSsTableAction; }
    QAction *derivedPlotAction() const { return showDerivedPlotAction; }
    QAction *annunciatorAction() const { return showAnnunciatorAction; }
    QAction *alarmAction() const { return alarmSetupAction; }
    QAction *analysisAction() const { return showAnalysisAction; }
    QAction *averagingAction() const { return averagingActionPtr; }

    void setStepData(BaseStepData *step);
    // The alarm thresholds are held in the unit of the step's data, so they
    // change unit only with the data (dataUnitChanged); a file's unit is
    // recorded, not applied to them.
    void applyFileDataUnit(int unit);
    // The pressure unit of the data file last applied, -1 before any.
    int fileDataUnit() const { return lastFileDataUnit; }
    // The display settings and alarm thresholds of a document of the earlier
    // software, for the plot at that splitter index; its thresholds are in
    // fileUnit (-1: in the unit of the step's data).
    void applyLegacyDisplayAttributes(int plotIndex, const CDisplayAttributes &record,
                                      int fileUnit = -1);
    void applyAnnunciatorViewCfg(AnnunciatorViewCfg *cfg);
    // The view JSON of a data file whose values are in fileUnit: thresholds
    // are written in that unit where they convert, and read as in it where
    // their row names no unit (-1: the unit of the step's data). Thresholds
    // a row cannot hold are dropped with a log line naming viewFile.
    void toJson(QJsonObject &dock, int fileUnit = -1);
    void fromJson(const QJsonObject &dock, int fileUnit = -1, const QString &viewFile = QString());

    // Widget type code: a plot's rtti, 10200 annunciators, 10300 leak-test
    // alarms, 10100 the mass table, else -1.
    static int widgetTypeId(const QWidget *widget);

Q_SIGNALS:
    void timeFormatChanged(int format);
    void dockShowed(bool checked);

public Q_SLOTS:
    void updateTitle() override;
    void setRunningMark(bool running) override;
    void initializeViews() override;
    void updateViews() override;
    void resetAutoSave() override;
    void autoSave() override;
    void updateControls() override;
    void replaceTable(bool flag) override;
    void applyViewCfg() override;
    bool hasUnsavedData() override;
    void markSaved() override;

    void showMinMaxButton(bool floating);
    void aboutToShowMenu();
    void showDerivedPvstPlotPanel();
    void toggleDerivedPvstPlot(bool visible);
    void toggleAnnunciatorPanel(bool visible);
    void toggleLowerHalfWidget(bool visible, const QList<int> &sizes);
    void toggleNavigationPanel(bool show);
    void toggleMassTable(bool show);
    void setMassTableOption(bool checked);
    void toggleSSTable(bool show);
    void setSSTableOption(bool checked);
    void setSSTableCheckState(bool checked);
    void setTopControlsSpacing();
    void onHSplitterMoved(int pos, int index);
    void onVSplitterMoved(int pos, int index);
    void zoomFullScale();
    void editCustomScale();
    void loadCustomScale(QMenu &menu);
    void toggleLogScale(bool on);
    void toggleMarkerLabel(bool on);
    void openAlarmSetup();
    void applyAlarmPreferences(const Pref::Alarms &alarms);
    void convertAlarmThresholds(int oldUnit, int newUnit);
    void applyLayoutPreferences(const Pref::Layout &layout);
    void applyPlotPreferences(const Pref::Plot &plot);
    void toggleAnalysisDock(bool checked);
    void onAnalysisDockClosed();
    void activateAnalysisDock();
    void applyAverage();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    // After a failed text write: reported once, no more text this run.
    void stopAutoSave(const QString &path, const QString &reason);
    // Layout and data flow (PlotDock.cpp).
    MassTablePanel *createMassTablePanel(MassTableViewCfg *cfg);
    void createPlots(MassTableViewCfg *massCfg);
    void appendPlotViewCfg(VoidPlot *plot);
    void connectTablePlotOptions(QWidget *plot);
    void applyReferenceTime();
    int shownMode() const;
    void setTableOptionOnPlots(bool massTable, bool checked);
    // Alarms and annunciators (PlotDockAlarms.cpp).
    // The unit the thresholds are held in: the step's data unit, -1 without data.
    int thresholdUnit() const { return heldThresholdUnit; }
    // What takes a threshold from one unit into another; nothing where the
    // two do not convert (ion currents without the RGA's sensitivity).
    std::optional<double> thresholdFactor(int toUnit, int fromUnit) const;
    void connectAnnunciator(AnnunciatorPane *pane, int cfgPosition);
    void updateAnnunciators();
    // Menu, actions and title (PlotDockMenus.cpp).
    QHBoxLayout *createMenuButton();
    void buildMenus();
    void createSpectrumActions();
    void createPvstActions();
    void updateDockAction();
    QAction *makeAction(const QString &text, const QString &tip, bool checkable);
    void dropAction(QAction *&action);
    // View configurations (PlotDockViews.cpp).
    void trackPlotSettings(VoidPlot *plot, int index);
    void applyPlotViewCfg(VoidPlot *plot, PlotViewCfg *cfg);
    void applyMassTableViewCfg(MassTableViewCfg *cfg);
    void applyCurveAttributes(MassTableViewCfg *cfg);
    void carryOverViewCfgs(QList<WidgetViewCfg *> &old);
    MassTableViewCfg *massTableViewCfg() const;
    // Scan analysis and averaging (PlotDockAnalysis.cpp).
    void createAnalysisDock();
    void reloadAfterAveraging();

public:
    static void applyPlotTitle(VoidPlot *plot, const KvbQtPlot::PlotAttributes &attributes);

private:
    QString showThisText;
    ScanDataManager *scanDataManager = nullptr;
    BaseStepData *stepData = nullptr;
    QHBoxLayout *topLayout = nullptr;
    QPushButton *menuButton = nullptr;
    RgaPlotToolBar *toolBar = nullptr;
    QSplitter *hSplitter = nullptr;
    QSplitter *vSplitter = nullptr;
    MassTablePanel *massTable = nullptr;
    QPointer<AnalysisDock> analysisDock;
    QList<WidgetViewCfg *> viewCfgs;
    bool viewChanged = false;
    Preferences *preferences = nullptr;
    QMenu *dockMenuPtr = nullptr;
    QMenu *contentMenuPtr = nullptr;
    QAction *dockUndockAction = nullptr;
    QAction *showToolBarAction = nullptr;
    QAction *showMassTableAction = nullptr;
    QAction *showSsTableAction = nullptr;
    QAction *showDerivedPlotAction = nullptr;
    QAction *showAnnunciatorAction = nullptr;
    QAction *alarmSetupAction = nullptr;
    QAction *showAnalysisAction = nullptr;
    QAction *averagingActionPtr = nullptr;
    int lastFileDataUnit = -1;
    // The preferences the dock last followed, setting by setting.
    FollowedPreference<bool> followedMassTable;
    FollowedPreference<bool> followedSsTable;
    FollowedPreference<bool> followedAnnunciator;
    FollowedPreference<bool> followedToolBar;
    FollowedPreference<bool> followedLogScale;
    FollowedPreference<bool> followedMarkerLabel;
    // The unit the alarm thresholds are in, -1 without step data.
    int heldThresholdUnit = -1;
    QMetaObject::Connection unitConnection;
};
