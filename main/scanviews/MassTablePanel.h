#pragma once

#include "MassRowMap.h"

#include "PlotAttributes.h"
#include "core/SwEnums.h"
#include "scan/StatusState.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QScrollArea>
#include <QStringList>

#include <optional>

class AnalogInMap;
class BaseStepData;
class MassTableViewCfg;
class QAction;
class QLabel;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
struct MassTableRowCfg;

// The table beside a scan plot: the step's masses with their values, names
// and scaling factors, and under it the auxiliary signals. Spectrum steps
// check masses for derived curves and name them after the common gases;
// pressure-versus-time and leak-test steps set alarm thresholds per mass.
// Row settings are recorded in the step's mass-table view settings.
class MassTablePanel : public QScrollArea
{
    Q_OBJECT

public:
    // Item data roles of numeric cells: the value and the auxiliary signal id.
    enum : int { ValueRole = Qt::UserRole + 100, SignalIdRole = Qt::UserRole + 101 };
    // The longest name typed into the Name column, which has room for it;
    // a longer one from a file is shown cut short, whole in its tool tip.
    static constexpr int maxNameLength = 16;

    MassTablePanel(BaseStepData *stepData, MassTableViewCfg *viewCfg, QWidget *parent = nullptr);
    ~MassTablePanel() override;

    void markIntensitiesStale();
    void reset(bool clearValues);
    void setStartTime(const QDateTime *time);
    void showSsTable(bool show);
    void refresh();
    void applyRowCfg(int id, const MassTableRowCfg &cfg);

    QTableWidget *massTable() const { return massTableWidget; }
    QTableWidget *ssTable() const { return ssTableWidget; }
    // Every column of both tables in view: the splitter beside the plot
    // keeps the panel at least this wide.
    QSize minimumSizeHint() const override;
    QLabel *timeLabel() const { return timeLabelWidget; }
    QSplitter *splitter() const { return splitterWidget; }
    int mode() const { return scanMode; }
    int timeFormat() const { return timeFormatValue; }
    int selectedScan() const { return selectedScanIndex; }
    const MassRowMap &rowMap() const { return massRowMap; }
    // The copy and export text: header, mass table and auxiliary sections.
    QStringList exportLines() const;
    // The action of one of the seven texts, null where the mode has none.
    QAction *action(const QString &text) const;
    QTableWidgetItem *ssItemById(int id, int column) const;

Q_SIGNALS:
    void resized();
    void ssTableShowed(bool shown);
    void alarmThresholdsChanged(int mass, QString name);

public Q_SLOTS:
    void setTimeFormat(int timeFormat);
    void onScanSelected(int scanIndex);
    void onDataUnitChanged(int oldUnit, int newUnit);
    void storeCurveAttributes(int mass, const KvbQtPlot::CurveAttributes &attributes);
    void toggleMassSelection(int row, int column);
    void onHeaderClicked(int index);
    void onCellDoubleClicked(int row, int column);
    void onCellChanged(int row, int column);
    void enableSecondarySignals(bool isRgaZ20, SSQueryMapSharedPointer options);
    void toggleSSSelection(QTableWidgetItem *item);
    void onVSplitterMoved(int pos, int index);
    void updateAnalogInName(SW::AnalogSig signal, AnalogInMap *map);
    void selectCommonGases();
    void clearCommonGases();
    void editAlarmThresholds();
    void copyToClipboard();
    void exportToFile();
    void openSSQuerySetup();
    void openIOSetup();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Mass table (MassTablePanel.cpp).
    void buildMassRows();
    void updateMTableIntensityColumn(int start, int end, bool refit = false);
    void paintMTableIntensityColumnText(int start, int end, const QColor &color);
    void rewritePvstValueColumn();
    void setValueCell(int row, double value);
    bool isStale(const QTableWidgetItem *item) const;
    void setValueHeader();
    void showTime(double seconds);
    QString timeText(double seconds);
    void fitColumns(QTableWidget *table);
    // The value column after new values; a wider one widens the panel.
    void fitValueColumn();
    double rowFactor(int row) const;
    int rowMass(int row) const;
    // Checks, orders and edits (MassTableEdits.cpp).
    void checkMassRow(int row, const MassTableRowCfg &record);
    QString curveTitle(int row) const;
    QColor nextColor();
    void sortPinned();
    void createActions();
    QAction *makeAction(const QString &text, void (MassTablePanel::*slot)());
    // Copy and export (MassTableExport.cpp).
    QStringList headerLines() const;
    QStringList massSectionLines() const;
    QStringList ssSectionLines() const;
    QString exportTimeText() const;
    // Auxiliary signals (SsTable.cpp).
    void buildSsNames();
    void rebuildSsRows();
    void updateSsValues(int cycleIndex);
    void requestSsChart(int id, bool shown);
    bool isSsUsable(int id, const SSQueryMapSharedPointer &options, bool isRgaZ20) const;
    QString ssRowName(int id) const;
    void showSsRowName(QTableWidgetItem *item) const;
    QString totalPressureName() const;

    BaseStepData *stepData;
    MassTableViewCfg *viewCfg;
    int scanMode = 0;
    QLabel *timeLabelWidget = nullptr;
    QTableWidget *massTableWidget = nullptr;
    QTableWidget *ssTableWidget = nullptr;
    QSplitter *splitterWidget = nullptr;
    MassRowMap massRowMap;
    int shownCount = 0;
    int selectedScanIndex = -1;
    std::optional<QDateTime> startTime;
    int timeFormatValue = 1;
    QColor lastColor;
    QMap<int, QString> ssNames;
    QString labelPrefix;
    QList<QAction *> actions;
    // Each panel keeps its own, so a format change never shows another
    // panel's time.
    double rememberedTime = 0.0;
    // What each table's columns take in full, with its frame and scroll bar.
    int massColumnsWidth = 0;
    int ssColumnsWidth = 0;
};
