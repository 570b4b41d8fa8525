#pragma once

#include "SpectrumMarkerPlot.h"
#include "SpectrumPlotItems.h"
#include "SpectrumPlotShared.h"

#include "foundation/FollowedPreference.h"
#include "foundation/HelpMapper.h"
#include "foundation/PrefRecords.h"

#include <QList>
#include <QPointer>

class PeakLabel;
class Preferences;
class SpectrumStepData;
class SpectrumStepTools;

// What sets the analog and the histogram plot of a step apart beyond their
// series; each plot's own constant.
struct SpectrumStepKind
{
    // The plot's name, which names its exported and saved files.
    const char *plotName;
    // Its title, translated.
    const QString &(*scanName)();
    // The margin left of the first mass on the x axis.
    double (*xMargin)(double start, double stop);
    // The step data mode its text table is written for.
    int dataMode;
    // Decimals of the masses in its texts and tables.
    int massDecimals;
    // How far from a common gas's mass a peak label takes the gas's name.
    double gasTolerance;
    // The samples the displayed scan and the rest of the previous one share
    // where the sweep stands.
    int sweepOverlap;
};

// What the analog and the histogram plot of a run step do alike on their
// plot base (CurvePlot or BarPlot): the displayed scan of the step over the
// rest of the previous one, the scan title, the scan keys, the unit and
// preference changes, the table options, the text exports, the marker's
// upkeep and the peak labels' upkeep. Series is the plot's data series,
// SeriesItem its Qwt item. Plot, the spectrum plot itself, has the Rtti,
// declares the signals massTableOptionToggled(bool),
// ssTableOptionToggled(bool) and nextScanRequested(int), and writes the
// peak labels and the marker's reading and stepping. The template has no
// signal or slot of its own, which a Qt class template cannot have: its
// handlers are connected directly.
template<typename Plot, typename PlotBase, typename Series, typename SeriesItem>
class SpectrumStepPlot : public SpectrumMarkerPlot<PlotBase>, public SpectrumPlotItems
{
public:
    // Context-menu items of the scan plots.
    enum ScanPlotMenuItem {
        MassTableItem = 0x40000,
        SsTableItem = 0x80000,
        AllTextDataToFileItem = 0x100000,
    };

    ~SpectrumStepPlot() override;

    void reset(bool full) override;
    void initializeData() override;
    void updateData() override;
    int rtti() const override;
    QString plotName() const override;
    void zoomFullScale() override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    // Beside the base's work, the title keeps the scan it shows.
    void setPlotTitle(const QwtText &title) override;
    void setAxisLogScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    // Automatic save by the dock; the folder exists. False, with the
    // system's reason in error and the file in file, when the file could not
    // be written.
    bool saveScanToFolder(const QString &folder, bool withStepNumber, QString *error = nullptr,
                          QString *file = nullptr);
    void setMassTableOptionChecked(bool on);
    void setSsTableOptionChecked(bool on);

    const QList<PeakLabel *> &peakLabels() const { return m_peakLabels.labels(); }

protected:
    // Sets the title and the context-menu items; the plot goes on with its
    // base's options, its axes and its series, then calls finishSetUp.
    SpectrumStepPlot(SpectrumStepData *scanData, QWidget *parent, const SpectrumStepKind &kind);
    // Binds the series (owned through the base's series list), applies the
    // preferences, starts empty and connects the step, the preferences and
    // the common gases; the plot and its canvas get the help topic.
    void finishSetUp(Series *intensity, Series *previous, HelpMapper::HelpId topic);

    void keyPressEvent(QKeyEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void updatePeakLabels(const PeakLabelFormat &format) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;
    void togglePeakLabels(bool on) override;

    // After new data or a unit change: the marker follows the value of the
    // sample at its mass, when the series has one there.
    virtual void updateMarkerFromCurve(SeriesItem *series);
    virtual void createPeakLabels() = 0;
    virtual void textDataTable(QStringList &lines);

    void applyPlotPrefs(const Pref::Plot &prefs);
    // Whether the marker at x, moving in direction, stays on the displayed
    // scan rather than going to the previous scan's rest, by the displayed
    // scan's spacing; the displayed scan has samples.
    bool staysOnDisplayedScan(double x, int direction) const;

    const SpectrumStepKind m_kind;
    SpectrumStepData *const m_scanData;
    Series *m_intensity = nullptr;
    Series *m_previous = nullptr;
    PeakLabelList m_peakLabels;
    QPointer<Preferences> m_preferences;

private:
    void setScanTitle(int scanIndex, int scanCount);
    // The previous scan's rest starts here.
    int previousFrom() const;
    void onScanSelected(int scanIndex);
    void onRunEnded();
    void changeDataUnit(int oldUnit, int newUnit);
    void refreshPeakLabels();

    SpectrumStepTools *m_tools = nullptr;
    SpectrumScanSeries m_scans;
    FollowedPreference<Pref::Plot> m_followedPrefs;
    // The scan and scan count the title shows.
    int m_titleScanIndex = -1;
    int m_titleScanCount = -1;
};
