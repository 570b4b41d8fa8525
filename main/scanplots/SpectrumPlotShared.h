#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class MassRangeCfg;
class PeakLabel;
class PlotDataBuffer;
class Preferences;
class QAction;
class QDateTime;
class QMenu;
class QObject;
class PlotDataBarChart;
class QColor;
class ScanDataManager;
class BarPlot;
class QWidget;
class QwtPlot;
class QwtPlotMarker;
class SpectrumStepData;
class QwtText;
template<typename T> class QwtSeriesData;
class PeakLabelFormat;

// What the spectrum plots (analog, histogram and their previews) share
// beyond their plot bases.
namespace SpectrumPlotShared {

inline constexpr int AmpereUnit = 4;
// Steps of nextScanRequested to the first and the last stored scan.
inline constexpr int FirstScan = -1073741824;
inline constexpr int LastScan = 1073741823;

// Relative comparison to 12 digits; false whenever one side is 0.
bool fuzzyEqual(double a, double b);
// Per coordinate as fuzzyEqual, values near 0 compared absolutely to 1e-12.
bool fuzzyEqualPoints(const QPointF &a, const QPointF &b);

// "subTitle (index+1/count)" or "subTitle (index+1)"; the plain subtitle when
// both are negative. grouped chooses locale digit grouping.
QString scanTitleText(const QString &subTitle, int scanIndex, int scanCount, bool grouped);
// The nextScanRequested step of a key pressed with Ctrl alone; 0 for any
// other key.
int scanStepOfKey(int key);

// "Intensity (unit)", or "Ion Current (unit)" for the ampere.
QString yAxisTitleText(int unit, const QString &unitName);
// The default axis titles of a spectrum: y as yAxisTitleText, x "Mass (AMU)";
// other axes keep base's text.
QwtText spectrumAxisTitle(const QwtText &base, int axis, int unit, const QString &unitName);
// The y title after the values changed from oldUnit to newUnit.
QString yAxisTitleAfterUnitChange(QString title, int oldUnit, int newUnit);

// Margin left of the first mass of an analog spectrum's x axis.
double analogXMargin(double start, double stop);
// None for a histogram: its bars stand from the first mass on.
double histogramXMargin(double start, double stop);

// A spectrum bar chart: vertical bars adjusted to the plot, the baseline,
// the log floor and a column symbol of the colour.
void setUpSpectrumBarChart(PlotDataBarChart *chart, double baseline, double floor,
                           const QColor &color);
// A plain box column symbol of the colour, set on the chart.
void setSpectrumColumnColor(PlotDataBarChart *chart, const QColor &color);

// Lower bound of the log y axis by the scan's detector; 0 without
// preferences or configuration.
double logScaleLowerBound(const MassRangeCfg *cfg, const Preferences *preferences);
// Gives the axis a bounded log engine unless it already has one with lower.
void setBoundLogScaleEngine(QwtPlot &plot, int axis, double lower);

// The heading block of a one-scan text table: title, underline, time stamp
// of the scan and the column heading.
void appendScanTableHead(QStringList &lines, const QString &title, const QDateTime &runStart,
                         qint64 offsetMs, const QString &columnHeading);
// The column heading of a spectrum table: the x and the y axis titles.
QString spectrumColumnHeading(const QwtPlot &plot);
// Name of an automatically saved scan file in folder.
QString savedScanFileName(const QString &folder, const QString &plotName, int stepNumber,
                          bool withStepNumber, const QDateTime &runStart, qint64 offsetMs);

// The spectrum plots' texts on the base's peak-label and text-file actions.
void renameBaseActions(QAction *peakLabelAction, QAction *textDataToFileAction);
// Creates the checkable table option action when wanted and missing,
// deletes it when not wanted.
void updateOptionAction(QObject *owner, bool wanted, QAction *&action, const QString &text,
                        const char *objectName, const QString &tip,
                        const std::function<void(bool)> &toggled);
// The "all scans" export action, created or deleted as the option bit says.
void updateAllTextDataAction(QObject *owner, bool wanted, QAction *&action,
                             const std::function<void()> &triggered);
// The table options after a separator, the all-scans export in the file menu.
void appendScanPlotMenu(QMenu &menu, QAction *massTable, QAction *ssTable, QAction *allTextData);
// The sample a marker step from x lands on in a spectrum series, by the
// spacing estimate: the neighbours of the nearest sample (directions 0 and
// 1), the ends (2 and 3), (1, 1) for any other direction.
QPointF steppedSpectrumSample(const QwtSeriesData<QPointF> *series, double x, int direction);
// Puts the data marker and the series marker on sample with the mass and
// value texts: each at its own marker for "Trailing" (Qt::AlignRight), else
// both in the data marker's label.
void placeSpectrumMarkers(QwtPlotMarker *dataMarker, QwtPlotMarker *seriesMarker,
                          const QPointF &sample, const QwtText &format, int alignment, int side,
                          const QString &massText, const QString &valueText);

// The side of a marker label at x: left where labelWidth would not fit
// right of it on the canvas.
int markerLabelSide(const QwtPlot &plot, double x, int labelWidth);

// Moves the mouse pointer to the bottom of the canvas below a stepped
// sample and answers that pixel: 1 when nothing was stepped to or the
// sample lies left of the canvas, at most the canvas width.
int movePointerToStep(const QwtPlot &plot, bool stepped, const QPointF &sample);

// Checks without a toggled signal.
void setCheckedQuietly(QAction *action, bool on);

// Sets the text of the plot's title, keeping its format.
void setTitleText(QwtPlot &plot, const QString &text);
// The title (the subtitle's text), the mass x axis from xFrom to xTo with
// its default title and the auto-scaled y axis of a spectrum plot.
void setUpSpectrumAxes(QwtPlot &plot, const QString &subTitle, const QwtText &defaultAxisTitle,
                       const QwtText &yTitle, double xFrom, double xTo);
// Puts the lines on the clipboard, one a row.
void copyLinesToClipboard(const QStringList &lines);
// The first and the last mass of the series; 1 to 100 without samples.
std::pair<double, double> massSpan(const PlotDataBuffer &series);
// The marker text of a mass (x) or a value (y) with the unit; a null
// string for other axes. grouped chooses locale digit grouping.
QString spectrumAxisValueText(int axis, double value, int massDecimals, const QString &unitName,
                              bool grouped);

// The baseline bounds and the default baseline of a spectrum bar plot.
void setUpSpectrumBaseline(BarPlot &plot);
// On a log axis, keeps the baseline and its lower bound above the floor a
// log scale can show.
void raiseBaselineForLog(BarPlot &plot);
void setBaselineMinForLog(BarPlot &plot, bool on);

} // namespace SpectrumPlotShared

// The common-gas labels of a spectrum plot, one per truncated mass and
// name. The labels are plot items of the plot.
class PeakLabelList
{
public:
    const QList<PeakLabel *> &labels() const { return m_labels; }
    // Replaces a label of the same mass and name; labels without a mass or
    // text are left out (and stay with the caller's plot).
    void add(PeakLabel *label);
    void clear();
    // Gives the labels the format and their current common-gas names,
    // dropping those whose mass has none now.
    void refresh(const PeakLabelFormat &format, double tolerance);
    // Lets go of the labels without deleting them (the plot deletes them).
    void forget() { m_labels.clear(); }

private:
    QList<PeakLabel *> m_labels;
};

// The displayed scan and the previous complete scan of a spectrum plot over
// a step's data. The previous scan is a copy kept here: the step data reuse
// their buffers for the next scan.
class SpectrumScanSeries
{
public:
    SpectrumScanSeries(SpectrumStepData *stepData, PlotDataBuffer *intensity,
                       PlotDataBuffer *previous);

    // True, with the range, when the step's mass range differs from the one
    // last taken.
    bool takeNewMassRange(double &start, double &stop);
    // Keeps the complete displayed scan as the previous one unless full, else
    // forgets it; binds the displayed series to the step's masses again.
    void reset(bool full);
    // Takes the previous scan and the shown scan from the step data.
    void initialize();
    // The scan index of the title after initialize(): the scan being
    // measured while the run goes on, else the last stored one.
    int initialScanIndex() const;
    // The last scan the step holds, or -1: once a run has ended, a scan it
    // stopped in the middle is not among them.
    int lastStoredScanIndex() const;
    // The scan data manager whose run fills the step, or none (a step read
    // from a file for a preview).
    ScanDataManager *runManager() const;
    // Reads the scan the step shows now.
    void readShownScan();
    // The step's values went from one unit into another: the copy of the
    // previous scan follows them.
    void followDataUnit(int oldUnit, int newUnit);
    // Notes the time of the scan the displayed samples were just read from.
    void noteSamplesRead() { m_intensityTime = shownScanTime(); }
    qint64 shownScanTime() const;

    // A complete scan to export: the displayed one or, while a scan comes
    // in, the previous one.
    bool hasExportableScan() const;
    // Whether the step's data are of dataMode and samples were read.
    bool hasTableData(int dataMode) const;
    // The heading block and the rows of the one complete scan; during a
    // scan that is the previous scan, with its own time.
    void appendTextTable(QStringList &lines, const QString &title, const QString &columnHeading,
                         int massDecimals) const;
    // Writes the table of table() to the automatically saved scan file in
    // folder; a warning instead when no scan is complete. False, with the
    // system's reason in error and the file in file, when the file could not
    // be written.
    bool saveToFolder(const QString &folder, const QString &plotName, bool withStepNumber,
                      QString *error, QString *file,
                      const std::function<void(QStringList &)> &table) const;
    // Exports the table of table() through the file dialog; a warning box
    // over parent when no scan is complete.
    void exportToFile(QWidget *parent, const std::function<void(QStringList &)> &table) const;

private:
    bool hasCompleteScan() const;
    bool isScanning() const;
    qint64 exportedScanTime() const;

    SpectrumStepData *m_stepData = nullptr;
    PlotDataBuffer *m_intensity = nullptr;
    PlotDataBuffer *m_previous = nullptr;
    double m_scaledStartMass = -1.0;
    double m_scaledStopMass = -1.0;
    QList<double> m_previousX;
    QList<double> m_previousY;
    // The unit of m_previousY, -1 while it is empty.
    int m_previousUnit = -1;
    qint64 m_previousTime = -1;
    // Time of the scan the intensity samples were last read from.
    qint64 m_intensityTime = 0;
};
