/*
 * Declares a plot that is handed one scan as lists of masses and values, keeps it as a curve or as
 * bars, and can return its data as text lines. Scan number, mass range, pen width and drawing
 * order are state of the plot itself, read through plain getters and changed through setters.
 * Settings arrive through applyViewCfg and applyPlotPrefs, while signals report a changed width or
 * order and ask for another scan.
 */
#pragma once

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include "MultiBarPlot.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class AnalysisPlotViewCfg;
class BaseStepData;
class PeakLabel;
class PlotDataBarChart;
class PlotDataCurve;
class Preferences;
class QwtPlotMarker;

// The upper plot of an analysis: the scan under analysis over the stacked
// fitted contributions of the analysed gases, one bar per mass, with a
// readout of the scan at the marker and the common gases labelled.
class AnalysisPlot : public MultiBarPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 600;
    enum FrontViewOption { ScanDataInFront = 0, ComputedDataInFront = 1 };
    // Each value is a single bit, 17 and 18, so both fit in one int and can be tested apart:
    // 0x60000 holds the two together.
    enum : int { ScanDataItem = 0x20000, ComputedDataItem = 0x40000 };

    explicit AnalysisPlot(BaseStepData *stepData, QWidget *parent = nullptr);
    ~AnalysisPlot() override;

    int rtti() const override;
    QString plotName() const override;
    void zoomFullScale() override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    void setChartColor(const QColor &color) override;
    void setMarkersWidth(int width) override;
    void setMarkersColor(const QColor &color) override;
    void setAxisLogScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    void clear();
    int scanNumber() const { return m_scanNumber; }
    void setScanNumber(int number);
    void setMassRange(int startMass, int stopMass);
    int startMass() const { return m_startMass; }
    int stopMass() const { return m_stopMass; }
    // The lists stay the caller's and must live unchanged until the next
    // scan is shown or the plot is cleared.
    void showScanAsBars(const QList<double> *masses, const QList<double> *values);
    void showScanAsCurve(const QList<double> *masses, const QList<double> *values);
    int dataFrontViewOption() const { return m_frontViewOption; }
    // Takes a plain int, as the signal and the member do, so the compiler will not catch a value
    // outside FrontViewOption.
    void setDataFrontViewOption(int option);
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    void applyViewCfg(const AnalysisPlotViewCfg &cfg);

    // The three blocks of the text export, each appended to lines.
    void textDataHeader(QStringList &lines) const;
    void scanDataLines(QStringList &lines) const;
    void fragmentsDataLines(QStringList &lines) const;
    // Returns a list of its own, whereas the three functions above add to the caller's list, so
    // there the order of calls sets the order of the blocks.
    QStringList textData() const;

    PlotDataCurve *scanCurve() const { return m_scanCurve; }
    PlotDataBarChart *scanBars() const { return m_scanBars; }
    QwtPlotMarker *scanMarker() const { return m_scanMarker; }
    // Refers to the live list, not a copy; a loop over it must not add or remove labels on the
    // way.
    const QList<PeakLabel *> &peakLabels() const { return m_peakLabels; }
    // The half width in samples of the readout and label windows.
    int peakHalfWidth() const;

Q_SIGNALS:
    void penWidthChanged(int width);
    void dataFrontViewOptionChanged(int option);
    void nextScanRequested(int step);

public Q_SLOTS:
    void showItem(const QVariant &itemInfo, bool on, int index);
    void togglePeakLabels(bool on) override;
    void applyPlotPrefs(const Pref::Plot &prefs);
    void onDataUnitChanged(int oldUnit, int newUnit);
    void refreshPeakLabels();
    void markerBarValue();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void saveFromPlotSettingDialog(const PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void updatePeakLabels(const PeakLabelFormat &format) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;
    void displayMarkers(int x, const QwtSetSample &sample) override;
    QwtSetSample getFirstSetSample() override;
    QwtSetSample getLastSetSample() override;

private:
    void updateItemOrder();
    void updateLineWidthOption();
    void setScanBarColor(const QColor &color);
    void labelCommonGases();
    void addPeakLabel(PeakLabel *label);
    void removePeakLabels();
    // Expects a sample index, not a mass: with one sample per mass from mass 10 on, mass 12 is
    // index 2.
    QPointF peakNear(int index) const;
    int findSetSampleIndex(double mass) const;
    bool scanHasSamples() const;

    // A plain pointer does not notice when its object is destroyed, so the step data must outlive
    // its use here.
    BaseStepData *m_stepData;
    QwtPlotMarker *m_scanMarker = nullptr;
    PlotDataCurve *m_scanCurve = nullptr;
    // Has no default here, so the constructor must set it before penWidth() is read.
    int m_penWidth;
    PlotDataBarChart *m_scanBars = nullptr;
    // The list holds bare pointers, so clearing it deletes no label.
    QList<PeakLabel *> m_peakLabels;
    int m_frontViewOption = ScanDataInFront;
    int m_scanNumber = -1;
    int m_startMass = 1;
    int m_stopMass = 100;
    QAction *m_scanDataAction = nullptr;
    QAction *m_computedDataAction = nullptr;
    // Becomes null by itself when the preferences object is destroyed, so test it before use.
    QPointer<Preferences> m_preferences;
    FollowedPreference<Pref::Plot> m_followedPrefs;
};
