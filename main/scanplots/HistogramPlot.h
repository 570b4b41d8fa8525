#pragma once

#include "BarPlot.h"
#include "SpectrumPlotItems.h"
#include "SpectrumPlotShared.h"

#include "foundation/PrefRecords.h"

#include <QList>
#include <QPointer>

class PeakLabel;
class PlotDataBarChart;
class Preferences;
class QAction;
class QwtPlotBarChart;
class SpectrumStepData;
class SpectrumStepTools;

// The spectrum of a histogram-scan step, one bar per nominal mass: the
// displayed scan as "Intensity", beyond its last bar the rest of the
// previous complete scan as "Previous Intensity", peak labels at the common
// gases' exact masses, scan navigation with Ctrl and the arrow keys, and text
// exports.
class HistogramPlot : public BarPlot, public SpectrumPlotItems
{
    Q_OBJECT

public:
    static constexpr int Rtti = 300;
    // Context-menu items of the scan plots.
    enum ScanPlotMenuItem {
        MassTableItem = 0x40000,
        SsTableItem = 0x80000,
        AllTextDataToFileItem = 0x100000,
    };

    HistogramPlot(SpectrumStepData *scanData, QWidget *parent = nullptr);
    ~HistogramPlot() override;

    void reset(bool full) override;
    void initializeData() override;
    void updateData() override;
    int rtti() const override;
    QString plotName() const override;
    void zoomFullScale() override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    void setChartColor(const QColor &color) override;
    void setAxisLogScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    // Automatic save by the dock; the folder exists. False when the file
    // could not be written.
    bool saveScanToFolder(const QString &folder, bool withStepNumber);
    void setMassTableOptionChecked(bool on);
    void setSsTableOptionChecked(bool on);

    PlotDataBarChart *intensityChart() const { return m_intensityChart; }
    PlotDataBarChart *previousChart() const { return m_previousChart; }
    const QList<PeakLabel *> &peakLabels() const { return m_peakLabels.labels(); }

Q_SIGNALS:
    void massTableOptionToggled(bool on);
    void ssTableOptionToggled(bool on);
    void nextScanRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void shiftMarkers(VoidPlot::ShiftDirection direction) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void updatePeakLabels(const PeakLabelFormat &format) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;
    void displayMarkers(int x, const QPointF &point) override;

    virtual void updateMarkerFromCurve(QwtPlotBarChart *chart);
    virtual void createPeakLabels();
    virtual void textDataTable(QStringList &lines);

protected Q_SLOTS:
    void toggleLogScale(bool on) override;
    void togglePeakLabels(bool on) override;

private Q_SLOTS:
    void onScanSelected(int scanIndex);
    void changeDataUnit(int oldUnit, int newUnit);
    void applyPlotPrefs(const Pref::Plot &prefs);
    void refreshPeakLabels();

private:
    void setScanTitle(int scanIndex, int scanCount);
    PlotDataBarChart *curveAt(double x, int direction) const;

    SpectrumStepData *m_scanData = nullptr;
    PlotDataBarChart *m_intensityChart = nullptr;
    PlotDataBarChart *m_previousChart = nullptr;
    PeakLabelList m_peakLabels;
    SpectrumStepTools *m_tools = nullptr;
    QPointer<Preferences> m_preferences;
    SpectrumScanSeries m_scans;
};
