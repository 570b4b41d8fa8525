#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

class MassRangeCfg;
class PeakLabel;
class Preferences;
class QAction;
class QDateTime;
class QMenu;
class QObject;
class PlotDataBarChart;
class QColor;
class QwtPlot;
class QwtPlotMarker;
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

// Moves the mouse pointer to the bottom of the canvas below a stepped
// sample and answers that pixel: 1 when nothing was stepped to or the
// sample lies left of the canvas, at most the canvas width.
int movePointerToStep(const QwtPlot &plot, bool stepped, const QPointF &sample);

// Checks without a toggled signal.
void setCheckedQuietly(QAction *action, bool on);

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
