#pragma once

#include "AnalysisRunState.h"

#include "PlotAttributes.h"

#include <QDockWidget>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class AnalysisManager;
class AnalysisPlot;
class AnalysisPlotToolBar;
class AnalysisViewCfg;
class CompositionTable;
class CompvstPlot;
class Preferences;
class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class ScanDataManager;
class SpectrumStepData;
class VoidPlot;
class PlotViewCfg;

// The composition analysis of one spectrum step: fits the chosen library
// gases to the step's newest scan after each pass of a run, or to a range of
// stored scans, and shows the result as bars, as curves over time and as a
// table; steps through the analysed scans, writes the analysis log and keeps
// its part of the view file.
class AnalysisDock : public QDockWidget, public AnalysisRunState
{
    Q_OBJECT

public:
    AnalysisDock(ScanDataManager *scanDataManager, SpectrumStepData *stepData, QWidget *parent = nullptr);
    ~AnalysisDock() override;

    void updateTitle();
    void toJson(QJsonObject &dockJson) const;
    void fromJson(const QJsonObject &dockJson);
    bool hasUnsavedData() const;
    void markSaved();
    void resetForNewStep();
    void reimportScans();
    bool isRunning() const;
    bool isRunInProgress() const override { return isRunning(); }

    void refreshComposition();
    void importScans(int first, int last);
    // False when the step holds no such scan.
    bool importScan(int index, bool last);
    void updateWithLiveScan(int index);
    void updateMassRange();

    QString newLogFilePath() const;
    void startLogFile(const QString &path, bool headerOnly);
    void appendLogBlock();
    void appendLogRow(const QString &path, int index);

    AnalysisManager *analysis() const { return m_analysis; }
    AnalysisPlot *analysisPlot() const { return m_analysisPlot; }
    CompvstPlot *compvstPlot() const { return m_compvstPlot; }
    CompositionTable *compositionTable() const { return m_compTable; }
    AnalysisPlotToolBar *toolBar() const { return m_toolBar; }
    AnalysisViewCfg *viewCfg() const { return m_viewCfg; }
    QSplitter *plotSplitter() const { return m_plotSplitter; }
    QMenu *menu() const { return m_menu; }
    QAction *dockAction() const { return m_dockAction; }
    QAction *navPanelAction() const { return m_navPanelAction; }
    QAction *compPlotAction() const { return m_compPlotAction; }
    QAction *selectGasesAction() const { return m_selectGasesAction; }
    QAction *selectScansAction() const { return m_selectScansAction; }
    QCheckBox *autoUpdateBox() const { return m_autoUpdateBox; }
    QPushButton *selectScansButton() const { return m_selectScansButton; }
    QPushButton *resetButton() const { return m_resetButton; }
    QToolButton *moreOptionsButton() const { return m_moreButton; }
    QWidget *optionsWidget() const { return m_optionsWidget; }
    QLabel *liveIndicator() const { return m_liveIndicator; }
    QLineEdit *logDirEdit() const { return m_logDirEdit; }
    QLineEdit *logPrefixEdit() const { return m_logPrefixEdit; }
    QCheckBox *logAutoSaveBox() const { return m_logAutoSaveBox; }
    QPushButton *saveAsButton() const { return m_saveAsButton; }
    QScrollArea *rightPanel() const { return m_rightPanel; }
    int topControlsSpacing() const;
    int currentScan() const { return m_currentScan; }
    int firstImportedScan() const { return m_firstImportedScan; }
    // The stored scan behind each analysis time, in analysis order.
    const QList<int> &analysedScans() const { return m_analysedScans; }
    QString logFilePath() const { return m_logFilePath; }

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void resetScanData();
    void onRunInitiated();
    void onRunEnded();
    void onStepEnded(int stepIndex);
    void onAnalysisScansSelected(int first, int last);
    void onFileDataAvailable();
    void onRgaFullStatusReady();
    void onRgaDisconnected();
    void onDataUnitChanged(int oldUnit, int newUnit);
    void selectGases();
    void reloadGases();
    void resetInput();
    void onScanDataAutoUpdateCheckBoxToggled(bool on);
    void onSensitivityFactorModified();
    void onColorModified(const QString &title, const QColor &color);
    void selectScanDataRange();
    void selectScan(int offset);
    void storeSeriesAttributes(const QString &title, const KvbQtPlot::CurveAttributes &attributes);
    void onNavJumpedTo(int index);
    void onNavForward(int n);
    void onNavBackward(int n);
    void onSaveLocationButtonClicked();
    void onLogAutoSaveCheckBoxToggled(bool on);
    void onLogLocationEdited();
    void onLogFilePrefixEdited();
    void onSaveAsButtonClicked();
    void showAdditionalControls();
    void onFloatingChanged(bool floating);
    void aboutToShowMenu();
    void setDocking();
    void toggleNavPanel(bool on);
    void setTopControlsSpacing();
    void toggleLiveScanIndicator(bool on);
    void onVSplitterMoved(int pos, int index);
    void showCompPlot(bool on);
    // Enables the bar and its navigation when analysed scans can be shown.
    void refreshToolBar();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The panel beside the plot keeps the composition's columns in view.
    void fitRightPanel();
    void buildMenu();
    QWidget *buildMenuRow();
    QScrollArea *buildRightPanel();
    QWidget *buildLogControls(QWidget *parent);
    // A log that could not be written (a full disk): a Save As is told; the
    // automatic log is told once and takes nothing more, its box unchecked.
    void reportFailedLog(const QString &path, const QString &reason);
    void connectSignals();
    void bindPlotViewCfg(VoidPlot *plot, PlotViewCfg *cfg);
    void showOperationHints();
    void showHint(const QString &text);
    void updateLiveIndicator();
    void clearSeries();
    void drawScan(int index);
    // The whole-mass values of a stored scan; empty when there is none.
    QList<double> wholeMassValues(int index) const;
    void setSelectScansEnabled(bool on);
    void moveToSeriesOffset(int offset);
    // The range to import again after the gases changed, or none during a run
    // (the next live scan starts a new series).
    QPair<int, int> rangeAfterGasChange();
    void finishGasChange(const QPair<int, int> &range);
    // The scans of the series, first to last; (-1, -1) when there are none.
    QPair<int, int> analysedRange() const;
    bool isStepEnabled() const;

    ScanDataManager *m_scanDataManager;
    QPointer<SpectrumStepData> m_stepData;
    QPointer<Preferences> m_preferences;
    AnalysisManager *m_analysis = nullptr;
    AnalysisPlot *m_analysisPlot = nullptr;
    CompvstPlot *m_compvstPlot = nullptr;
    CompositionTable *m_compTable = nullptr;
    AnalysisPlotToolBar *m_toolBar = nullptr;
    AnalysisViewCfg *m_viewCfg = nullptr;
    int m_currentScan = -1;
    int m_firstImportedScan = -1;
    QList<int> m_analysedScans;
    QString m_logFilePath;
    // The lists behind the bar plot's scan; the plot reads them in place.
    QList<double> m_shownAxis;
    QList<double> m_shownValues;

    QHBoxLayout *m_topRow = nullptr;
    QPushButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_dockAction = nullptr;
    QAction *m_navPanelAction = nullptr;
    QAction *m_compPlotAction = nullptr;
    QAction *m_selectGasesAction = nullptr;
    QAction *m_selectScansAction = nullptr;
    QSplitter *m_plotSplitter = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QScrollArea *m_rightPanel = nullptr;
    QLabel *m_liveIndicator = nullptr;
    QCheckBox *m_autoUpdateBox = nullptr;
    QPushButton *m_selectScansButton = nullptr;
    QToolButton *m_moreButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QWidget *m_optionsWidget = nullptr;
    QLineEdit *m_logDirEdit = nullptr;
    QLineEdit *m_logPrefixEdit = nullptr;
    QCheckBox *m_logAutoSaveBox = nullptr;
    QPushButton *m_saveAsButton = nullptr;
};
