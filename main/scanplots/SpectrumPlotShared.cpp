/*
 * Supplies the titles, axes, markers, menus, text tables and baselines that spectrum plots share,
 * and keeps the scan data and gas labels behind such a plot. The free functions hold no state of
 * their own and work on the plot, action or marker passed in. SpectrumScanSeries points the
 * displayed buffer at the step's shown scan, and on reset copies a finished scan into its own
 * lists before the step data refill theirs. Exports then take the displayed scan when it is
 * complete and that copy while a new scan is coming in. The copy's time is the one noted when the
 * samples were read, so noteSamplesRead has to follow each reading. PeakLabelList deletes the
 * labels it drops, unless forget has released them to the plot.
 */
#include "SpectrumPlotShared.h"

#include "PlotDataBuffer.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewFileManager.h"

#include "BarPlot.h"
#include "NumberText.h"
#include "PeakLabel.h"
#include "PlotDefaults.h"
#include "SampleSearch.h"
#include "ScaleEngines.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>

#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_series_data.h>

#include <cmath>
#include <limits>

namespace SpectrumPlotShared {

// Scaling the difference by 1e12 avoids a division. 100 and 100.00000000001 differ by 1e-11, which
// becomes 10 and is within 100, so they count as equal. Against exactly 0 the right side is 0, so
// even 1e-300 counts as different.
bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b));
}

static bool fuzzyEqualValues(double a, double b)
{
    // The relative test can't match 0 with a tiny rounding remainder, so an exact 0 on either side
    // switches to an absolute limit. Two small nonzero values still go through the relative test.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return fuzzyEqual(a, b);
}

bool fuzzyEqualPoints(const QPointF &a, const QPointF &b)
{
    return fuzzyEqualValues(a.x(), b.x()) && fuzzyEqualValues(a.y(), b.y());
}

QString scanTitleText(const QString &subTitle, int scanIndex, int scanCount, bool grouped)
{
    // Indexes count from 0 and titles from 1: index 4 of 10 scans gives "(5/10)".
    if (scanIndex >= 0 && scanCount >= 0) {
        return grouped
            ? QStringLiteral("%1 (%L2/%L3)").arg(subTitle).arg(scanIndex + 1).arg(scanCount)
            : QStringLiteral("%1 (%2/%3)").arg(subTitle).arg(scanIndex + 1).arg(scanCount);
    }
    if (scanIndex >= 0 || scanCount >= 0) {
        return grouped ? QStringLiteral("%1 (%L2)").arg(subTitle).arg(scanIndex + 1)
                       : QStringLiteral("%1 (%2)").arg(subTitle).arg(scanIndex + 1);
    }
    return subTitle;
}

// Looks at the key alone, so testing the modifiers is up to the caller. Home and End give huge
// steps that stand for the ends and are not real distances to add to an index.
int scanStepOfKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Home:
        return FirstScan;
    case Qt::Key_End:
        return LastScan;
    default:
        return 0;
    }
}

QString yAxisTitleText(int unit, const QString &unitName)
{
    return QStringLiteral("%1 %2").arg(unit == AmpereUnit ? ScanPlotText::ionCurrent()
                                                          : ScanPlotText::intensity(),
                                       parenthesized(unitName));
}

QwtText spectrumAxisTitle(const QwtText &base, int axis, int unit, const QString &unitName)
{
    QwtText t = base;
    if (axis == QwtPlot::yLeft)
        t.setText(yAxisTitleText(unit, unitName));
    else if (axis == QwtPlot::xBottom)
        t.setText(ScanPlotText::massAmu());
    return t;
}

// Swaps only the unit in parentheses where it can, so a title the user has edited keeps its
// wording. Leaving the ampere also rebuilds a title that contains the ion current text as an
// intensity title.
QString yAxisTitleAfterUnitChange(QString title, int oldUnit, int newUnit)
{
    const QString newPart = parenthesized(pressureUnitNames.value(newUnit));
    title.replace(parenthesized(pressureUnitNames.value(oldUnit)), newPart);
    if (oldUnit == AmpereUnit && title.contains(ScanPlotText::ionCurrent()))
        title = QStringLiteral("%1 %2").arg(ScanPlotText::intensity(), newPart);
    // Runs last so that a change to the ampere replaces the whole title, whatever the steps above
    // made of it.
    if (newUnit == AmpereUnit)
        title = QStringLiteral("%1 %2").arg(ScanPlotText::ionCurrent(), newPart);
    return title;
}

double analogXMargin(double start, double stop)
{
    // A tenth of the span beyond 10 masses, held between 0.1 and 1. Masses 1 to 15 give (14 - 10)
    // * 0.1 = 0.4, while 1 to 10 would give -0.1 and gets 0.1, and 1 to 100 would give 8.9 and
    // gets 1.
    return qBound(0.1, (stop - start - 10) * 0.1, 1.0);
}

double histogramXMargin(double, double)
{
    return 0.0;
}

void setUpSpectrumBarChart(PlotDataBarChart *chart, double baseline, double floor,
                           const QColor &color)
{
    chart->setOrientation(Qt::Vertical);
    chart->setLayoutPolicy(QwtPlotAbstractBarChart::AutoAdjustSamples);
    // With AutoAdjustSamples the hint is the smallest bar width in pixels, so bars stay visible
    // when many masses share a narrow canvas.
    chart->setLayoutHint(2);
    chart->setBaseline(baseline);
    chart->floor = floor;
    setSpectrumColumnColor(chart, color);
}

// Builds a new symbol for each change because the chart takes ownership in setSymbol and deletes
// the one it had.
void setSpectrumColumnColor(PlotDataBarChart *chart, const QColor &color)
{
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::Plain);
    symbol->setPalette(QPalette(color));
    symbol->setLineWidth(PlotDefault::BarLineWidth);
    chart->setSymbol(symbol);
}

double logScaleLowerBound(const MassRangeCfg *cfg, const Preferences *preferences)
{
    if (!cfg || !preferences)
        return 0.0;
    // Detector 1 takes the Cem bound; every other detector value takes the Fc bound.
    return cfg->detector() == 1 ? preferences->plot.yLeft.lowerYCem
                                : preferences->plot.yLeft.lowerYFc;
}

void setBoundLogScaleEngine(QwtPlot &plot, int axis, double lower)
{
    const auto *engine = dynamic_cast<const BoundLogScaleEngine *>(plot.axisScaleEngine(axis));
    if (engine && fuzzyEqual(lower + 1.0, engine->floor() + 1.0))
        return;
    // The plot owns the new engine and deletes the one it replaces, so pointers to the old engine
    // must not be kept. The upper bound is the largest double, which leaves the axis limited only
    // from below.
    plot.setAxisScaleEngine(axis,
                            new BoundLogScaleEngine(lower, std::numeric_limits<double>::max()));
}

void appendScanTableHead(QStringList &lines, const QString &title, const QDateTime &runStart,
                         qint64 offsetMs, const QString &columnHeading)
{
    // The underline gets one dash for each character of the title.
    lines << title << QString(title.size(), QLatin1Char('-'));
    // offsetMs counts from the run start: a start at 10:00:00 and 90000 ms give 10:01:30. Without
    // a valid start the offset is added to the current time instead. savedScanFileName uses the
    // same rule, so the time in a file's name and the one in its heading should be changed
    // together.
    const QDateTime base
        = runStart.isValid() ? runStart.toLocalTime() : QDateTime::currentDateTime();
    lines << QCoreApplication::translate("AnalogPlot", "Scan Timestamp, %1")
                 .arg(base.addMSecs(offsetMs).toString(ScanPlotText::rowTimeStampFormat));
    lines << QString() << columnHeading;
}

// Only the plot name, the optional step number and the formatted time tell files apart, so two
// scans that agree in all of these get the same path.
QString savedScanFileName(const QString &folder, const QString &plotName, int stepNumber,
                          bool withStepNumber, const QDateTime &runStart, qint64 offsetMs)
{
    const QDateTime base
        = runStart.isValid() ? runStart.toLocalTime() : QDateTime::currentDateTime();
    const QString t = base.addMSecs(offsetMs).toString(ScanPlotText::fileTimeStampFormat);
    return withStepNumber
        ? QStringLiteral("%1/%2-%3-%4.txt").arg(folder, plotName).arg(stepNumber).arg(t)
        : QStringLiteral("%1/%2-%3.txt").arg(folder, plotName, t);
}

void renameBaseActions(QAction *peakLabelAction, QAction *textDataToFileAction)
{
    if (peakLabelAction) {
        peakLabelAction->setText(ScanPlotText::labelCommonGases());
        peakLabelAction->setStatusTip(ScanPlotText::labelCommonGasesTip());
    }
    if (textDataToFileAction) {
        textDataToFileAction->setText(ScanPlotText::textDataCurrentScan() + QStringLiteral("..."));
        textDataToFileAction->setStatusTip(ScanPlotText::textDataCurrentScanTip());
    }
}

// Takes the pointer by reference and nulls it, because the update functions below read a null
// pointer as "not created yet". Deleting a QAction also removes it from the menus that show it.
static void deleteAction(QAction *&action)
{
    delete action;
    action = nullptr;
}

void updateOptionAction(QObject *owner, bool wanted, QAction *&action, const QString &text,
                        const char *objectName, const QString &tip,
                        const std::function<void(bool)> &toggled)
{
    if (!wanted) {
        deleteAction(action);
        return;
    }
    // An existing action is left as it is, with its check state and connection, so repeated calls
    // don't connect toggled twice. A changed text or tip therefore has no effect until the action
    // has been deleted and created again.
    if (action)
        return;
    action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setStatusTip(tip);
    action->setCheckable(true);
    // owner is both the parent and the context of the connection, so the callback stops being
    // called once owner is destroyed.
    QObject::connect(action, &QAction::toggled, owner, toggled);
}

void updateAllTextDataAction(QObject *owner, bool wanted, QAction *&action,
                             const std::function<void()> &triggered)
{
    if (!wanted) {
        deleteAction(action);
        return;
    }
    if (action)
        return;
    action = new QAction(ScanPlotText::textDataAllScans() + QStringLiteral("..."), owner);
    action->setObjectName(QStringLiteral("allTextDataToFileAct"));
    action->setStatusTip(ScanPlotText::textDataAllScansTip());
    QObject::connect(action, &QAction::triggered, owner, triggered);
}

void appendScanPlotMenu(QMenu &menu, QAction *massTable, QAction *ssTable, QAction *allTextData)
{
    // The separator is added only if at least one option follows it.
    if (massTable || ssTable) {
        menu.addSeparator();
        if (massTable)
            menu.addAction(massTable);
        if (ssTable)
            menu.addAction(ssTable);
    }
    if (allTextData) {
        // The submenu is found by its object name. If the menu has none of that name, the export
        // action is not added anywhere.
        if (auto *fileMenu = menu.findChild<QMenu *>(QStringLiteral("exportToFileMenu")))
            fileMenu->addAction(allTextData);
    }
}

// Directions 0 to 3 read a sample, so the series must not be empty. Steps are clamped at the ends:
// from the first sample, direction 0 would lead to index -1 and stays at 0.
QPointF steppedSpectrumSample(const QwtSeriesData<QPointF> *series, double x, int direction)
{
    const int n = int(series->size());
    const int d = Graphora::Internal::findNearestSampleIndex(
        series, x, Graphora::Internal::EstimateFromSpacing);
    switch (direction) {
    case 0:
        return series->sample(size_t(qBound(0, d - 1, n - 1)));
    case 1:
        return series->sample(size_t(qBound(0, d + 1, n - 1)));
    case 2:
        return series->sample(0);
    case 3:
        return series->sample(size_t(n - 1));
    default:
        return QPointF(1, 1);
    }
}

void placeSpectrumMarkers(QwtPlotMarker *dataMarker, QwtPlotMarker *seriesMarker,
                          const QPointF &sample, const QwtText &format, int alignment, int side,
                          const QString &massText, const QString &valueText)
{
    dataMarker->setValue(sample);
    seriesMarker->setValue(sample);
    // Both labels start as copies of format, so they keep its font and colours and only the text
    // differs.
    QwtText massLabel = format;
    QwtText valueLabel = format;
    if (alignment == Qt::AlignRight) {
        massLabel.setText(massText);
        valueLabel.setText(valueText);
        dataMarker->setLabelAlignment(Qt::Alignment(side | Qt::AlignTop));
        seriesMarker->setLabelAlignment(Qt::Alignment(side | Qt::AlignRight));
    } else {
        // An empty mass text hides the value too. The series marker's text is cleared below, so a
        // value from an earlier trailing label does not remain.
        massLabel.setText(massText.isEmpty() ? QString()
                                             : massText + QStringLiteral("\r\n") + valueText);
        valueLabel.setText(QString());
        dataMarker->setLabelAlignment(Qt::Alignment(side | alignment));
    }
    dataMarker->setLabel(massLabel);
    seriesMarker->setLabel(valueLabel);
}

int markerLabelSide(const QwtPlot &plot, double x, int labelWidth)
{
    // On a canvas 600 pixels wide with a label width of 80, pixel 520 still puts the label on the
    // right and pixel 521 puts it on the left.
    return int(plot.transform(QwtPlot::xBottom, x)) > plot.canvas()->width() - labelWidth
        ? Qt::AlignLeft
        : Qt::AlignRight;
}

int movePointerToStep(const QwtPlot &plot, bool stepped, const QPointF &sample)
{
    int pixel = 1;
    if (stepped) {
        pixel = int(std::lround(plot.transform(QwtPlot::xBottom, sample.x())));
        if (pixel < 0)
            pixel = 1;
    }
    const QWidget *canvas = plot.canvas();
    // Clamped before the pointer moves, so the returned pixel is the one the pointer was sent to.
    // The y coordinate equals the canvas height, which is just below its last pixel row.
    pixel = qMin(pixel, canvas->width());
    QCursor::setPos(canvas->mapToGlobal(QPoint(pixel, canvas->height())));
    return pixel;
}

void setCheckedQuietly(QAction *action, bool on)
{
    if (!action || action->isChecked() == on)
        return;
    // The blocker holds back all signals of the action and restores the earlier blocking state
    // when the function returns.
    const QSignalBlocker blocker(action);
    action->setChecked(on);
}

void setTitleText(QwtPlot &plot, const QString &text)
{
    QwtText t = plot.title();
    t.setText(text);
    plot.setTitle(t);
}

void setUpSpectrumAxes(QwtPlot &plot, const QString &subTitle, const QwtText &defaultAxisTitle,
                       const QwtText &yTitle, double xFrom, double xTo)
{
    setTitleText(plot, subTitle);
    QwtText xTitle = defaultAxisTitle;
    xTitle.setText(ScanPlotText::massAmu());
    plot.setAxisTitle(QwtPlot::xBottom, xTitle);
    plot.setAxisTitle(QwtPlot::yLeft, yTitle);
    plot.setAxisMaxMajor(QwtPlot::xBottom, 20);
    // A fixed scale ends auto-scaling on the x axis, so samples outside xFrom to xTo do not widen
    // it, while the y axis keeps following the values.
    plot.setAxisScale(QwtPlot::xBottom, xFrom, xTo);
    plot.setAxisAutoScale(QwtPlot::yLeft);
}

void copyLinesToClipboard(const QStringList &lines)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
}

QString spectrumColumnHeading(const QwtPlot &plot)
{
    // Each title is right-aligned in 25 characters, with the comma counted as part of the first:
    // "Mass (AMU)," has 11 characters and gets 14 leading spaces. Longer titles are not cut and
    // push the columns out of line.
    return QStringLiteral("%1%2")
        .arg(plot.axisTitle(QwtPlot::xBottom).text() + QLatin1Char(','), 25)
        .arg(plot.axisTitle(QwtPlot::yLeft).text(), 25);
}

// Takes the ends of the buffer without searching for extremes, so the masses must be in ascending
// order.
std::pair<double, double> massSpan(const PlotDataBuffer &series)
{
    if (series.xSampleCount() > 0)
        return {series.xBuffer.first(), series.xBuffer.last()};
    return {1.0, 100.0};
}

// With one mass decimal, 28.04 becomes "28.0 AMU". Values are written in exponent form with two
// decimals, so 1.234e-6 reads "1.23e-06" before the unit when not grouped.
QString spectrumAxisValueText(int axis, double value, int massDecimals, const QString &unitName,
                              bool grouped)
{
    if (axis == QwtPlot::xBottom)
        return (grouped ? QStringLiteral("%L1 AMU") : QStringLiteral("%1 AMU"))
            .arg(value, 0, 'f', massDecimals);
    if (axis == QwtPlot::yLeft)
        return QStringLiteral("%1 %2").arg(
            grouped ? NumberText::format(value, 'e', 2) : QString::number(value, 'e', 2), unitName);
    return QString();
}

static constexpr double LogBaselineMin = 1e-100;
static constexpr double DefaultBaseline = 1e-18;

void setUpSpectrumBaseline(BarPlot &plot)
{
    plot.setBarChartBaseLineMin(PlotDefault::BarChartBaselineMin);
    plot.setBarChartBaseLineMax(PlotDefault::BarChartBaselineMax);
    plot.setDefaultBarChartBaseLine(DefaultBaseline);
    plot.setBarChartBaseLine(DefaultBaseline);
}

// Changes the current baseline only; setBaselineMinForLog changes the bound. Going to a log axis
// needs both, and going back needs only the bound restored.
void raiseBaselineForLog(BarPlot &plot)
{
    if (plot.barChartBaseline() < LogBaselineMin)
        plot.updateBarChartBaseline(LogBaselineMin);
}

void setBaselineMinForLog(BarPlot &plot, bool on)
{
    plot.setBarChartBaseLineMin(on ? LogBaselineMin : PlotDefault::BarChartBaselineMin);
}

} // namespace SpectrumPlotShared

using namespace SpectrumPlotShared;

// The pointers are borrowed and not deleted here. stepData may be null, but both buffers are used
// without a check and must exist as long as this object is in use.
SpectrumScanSeries::SpectrumScanSeries(SpectrumStepData *stepData, PlotDataBuffer *intensity,
                                       PlotDataBuffer *previous)
    : m_stepData(stepData)
    , m_intensity(intensity)
    , m_previous(previous)
{
}

bool SpectrumScanSeries::takeNewMassRange(double &start, double &stop)
{
    if (!m_stepData)
        return false;
    // start and stop are overwritten even when the answer is false because the range is unchanged;
    // only without step data do they keep the caller's values.
    start = m_stepData->startMass();
    stop = m_stepData->stopMass();
    if (fuzzyEqual(start, m_scaledStartMass) && fuzzyEqual(stop, m_scaledStopMass))
        return false;
    // Remembering the range makes this a one-time answer: a second call with the same masses
    // returns false, so the caller has to rescale on the first. The initial -1 makes the first
    // real range count as new.
    m_scaledStartMass = start;
    m_scaledStopMass = stop;
    return true;
}

// Equal counts alone are not enough: the masses must also match the step's current ones exactly,
// so a scan measured over an earlier mass range is not kept as the previous scan.
bool SpectrumScanSeries::hasCompleteScan() const
{
    return m_stepData && m_intensity->xSampleCount() > 0
        && m_intensity->ySampleCount() == m_intensity->xSampleCount()
        && m_intensity->xBuffer == m_stepData->pointAxis();
}

qint64 SpectrumScanSeries::shownScanTime() const
{
    const SpectrumScan *scan = m_stepData ? m_stepData->shownScan() : nullptr;
    return scan ? scan->time : 0;
}

// Call this before the step data start to refill their buffer and before the displayed series is
// read again, since the copy is taken from what the displayed series holds now.
void SpectrumScanSeries::reset(bool full)
{
    const QList<double> *masses = m_stepData ? &m_stepData->pointAxis() : nullptr;
    if (!full && hasCompleteScan()) {
        // A copy of the raw values: the step data refill their buffer next.
        const QList<double> *raw = m_intensity->ySource;
        // The raw list is used only while its size still matches the samples read. If it has
        // changed size in the meantime, the buffer's own values are taken.
        m_previousY = raw && raw->size() == m_intensity->ySampleCount() ? *raw
                                                                        : m_intensity->yBuffer;
        m_previousX = m_intensity->xBuffer;
        m_previousUnit = m_stepData->dataUnit();
        // This is the time noted with the samples, because the step may already be showing another
        // scan.
        m_previousTime = m_intensityTime;
        // The buffer receives the addresses of these member lists, so a copied or moved
        // SpectrumScanSeries would leave it pointing into the old object.
        m_previous->setDataSources(&m_previousX, &m_previousY);
        m_previous->rebuild();
    } else {
        m_previousX.clear();
        m_previousY.clear();
        m_previousUnit = -1;
        m_previousTime = -1;
        m_previous->setDataSources(masses, nullptr);
    }
    // Has to come after the copy above, which still reads the displayed series' old sources.
    m_intensity->setDataSources(masses, nullptr);
}

void SpectrumScanSeries::initialize()
{
    if (!m_stepData)
        return;
    const SpectrumScan *previous = m_stepData->previousScan();
    // Without an earlier scan the copy stays as it was, and only the displayed series is connected
    // below.
    if (previous && !previous->values.isEmpty()) {
        m_previousX = m_stepData->pointAxis();
        m_previousY = previous->values;
        m_previousUnit = m_stepData->dataUnit();
        const SpectrumScan *last = m_stepData->lastScan();
        m_previousTime = last ? last->time : previous->time;
        m_previous->setDataSources(&m_previousX, &m_previousY);
        m_previous->rebuild();
    }
    readShownScan();
}

// With 5 stored scans this gives 5 during a run, shown as scan 6 in a title, and 4 otherwise. A
// step without scans and without a run gives -1.
int SpectrumScanSeries::initialScanIndex() const
{
    if (!m_stepData)
        return -1;
    const ScanDataManager *manager = runManager();
    return manager && manager->isRunning() ? m_stepData->cycleCount() : lastStoredScanIndex();
}

int SpectrumScanSeries::lastStoredScanIndex() const
{
    return m_stepData ? m_stepData->cycleCount() - 1 : -1;
}

ScanDataManager *SpectrumScanSeries::runManager() const
{
    // The manager is recognised by being the step data's QObject parent. A parent of any other
    // type gives null, which callers take as "no run".
    return m_stepData ? qobject_cast<ScanDataManager *>(m_stepData->parent()) : nullptr;
}

void SpectrumScanSeries::readShownScan()
{
    const SpectrumScan *shown = m_stepData ? m_stepData->shownScan() : nullptr;
    // Passes a pointer to the scan's own values, so this must be called again whenever the step
    // shows another scan.
    m_intensity->setYSource(shown ? &shown->values : nullptr);
}

void SpectrumScanSeries::followDataUnit(int oldUnit, int newUnit)
{
    // The unit check keeps the copy from being converted twice: after a change from unit 1 to 2, a
    // repeated call with the same units finds 2 stored and returns.
    if (m_previousY.isEmpty() || m_previousUnit != oldUnit)
        return;
    // The factor the scan data manager converted the step's values by.
    const ScanDataManager *manager = runManager();
    // The conversion functions take the new unit first, the reverse of this method's parameters.
    const double factor = manager ? manager->conversionFactorFromShownRga(newUnit, oldUnit)
                                  : ScanDataManager::conversionFactor(newUnit, oldUnit, 0.0);
    // Scales the copy in place, so its address stays valid for m_previous. The buffer is not
    // rebuilt here.
    for (double &value : m_previousY)
        value *= factor;
    m_previousUnit = newUnit;
}

// Compares counts only. With 100 masses and 40 values so far, the answer depends on whether the
// previous scan has 100 values.
bool SpectrumScanSeries::hasExportableScan() const
{
    const int dx = m_intensity->xSampleCount();
    return dx == m_intensity->ySampleCount() || dx == m_previous->ySampleCount();
}

bool SpectrumScanSeries::isScanning() const
{
    return m_intensity->xSampleCount() != m_intensity->ySampleCount();
}

// Chooses by isScanning just as appendTextTable does for the values. Both must keep the same test,
// or a table would carry the time of the other scan.
qint64 SpectrumScanSeries::exportedScanTime() const
{
    return isScanning() ? m_previousTime : shownScanTime();
}

// A partly measured scan is enough here, unlike in hasExportableScan.
bool SpectrumScanSeries::hasTableData(int dataMode) const
{
    return m_stepData && m_stepData->dataMode() == dataMode && m_intensity->xSampleCount() != 0
        && m_intensity->ySampleCount() != 0;
}

// Needs step data, as the run start is read without a check. The heading is written even when
// there are no values, so a table can consist of the heading alone.
void SpectrumScanSeries::appendTextTable(QStringList &lines, const QString &title,
                                         const QString &columnHeading, int massDecimals) const
{
    const QList<double> *values = isScanning() ? &m_previousY : m_intensity->ySource;
    appendScanTableHead(lines, title, m_stepData->runStartTime(), exportedScanTime(),
                        columnHeading);
    if (!values)
        return;
    // Stops at the shorter list, since masses and values can differ in length: 100 masses with 98
    // values give 98 rows.
    const qsizetype rows = qMin(qsizetype(m_intensity->xSampleCount()), values->size());
    for (qsizetype i = 0; i < rows; ++i)
        lines << spectrumTextRow(m_intensity->xBuffer.at(i), values->at(i), massDecimals);
}

bool SpectrumScanSeries::saveToFolder(const QString &folder, const QString &plotName,
                                      bool withStepNumber, QString *error, QString *file,
                                      const std::function<void(QStringList &)> &table) const
{
    if (!hasExportableScan()) {
        qWarning().noquote() << QStringLiteral("Not enough data to save to %1").arg(folder);
        // Too little data counts as success, so an automatic save does not report an error. file
        // is left untouched, which tells the caller nothing was written.
        return true;
    }
    const QString path = savedScanFileName(
        folder, plotName, m_stepData ? m_stepData->stepIndex() + 1 : 0, withStepNumber,
        m_stepData ? m_stepData->runStartTime() : QDateTime(), exportedScanTime());
    // Set before writing, so the caller can name the file when the write fails.
    if (file)
        *file = path;
    QStringList lines;
    table(lines);
    return ScanPlotFiles::writeLines(path, lines, error);
}

void SpectrumScanSeries::exportToFile(QWidget *parent,
                                      const std::function<void(QStringList &)> &table) const
{
    // Checked before table runs, so the callback can rely on there being a scan to write.
    if (!hasExportableScan()) {
        Alert::warning(parent, ScanPlotText::exportData(), ScanPlotText::notEnoughData());
        return;
    }
    QStringList lines;
    table(lines);
    ViewFileManager::exportTextData(parent, lines);
}

// Takes over the label once it is in the list. It must not be in there already, because a match is
// deleted before the new one is appended.
void PeakLabelList::add(PeakLabel *label)
{
    if (!label->userData(0).isValid() || label->text().isEmpty())
        return;
    const int mass = label->userData(0).toInt();
    for (int i = 0; i < m_labels.size(); ++i) {
        PeakLabel *old = m_labels.at(i);
        if (old->userData(0).toInt() == mass && old->text() == label->text()) {
            m_labels.removeAt(i);
            old->detach();
            delete old;
            // One match is all there can be, as each add removes the earlier duplicate, and going
            // on would use an index the removal has shifted.
            break;
        }
    }
    m_labels.append(label);
}

void PeakLabelList::clear()
{
    for (PeakLabel *label : std::as_const(m_labels)) {
        label->detach();
        delete label;
    }
    m_labels.clear();
}

void PeakLabelList::refresh(const PeakLabelFormat &format, double tolerance)
{
    ScanPlotHost *host = ScanPlotHost::instance();
    QList<int> gone;
    for (int i = 0; i < m_labels.size(); ++i) {
        PeakLabel *label = m_labels.at(i);
        if (label->format() != format)
            label->setFormat(format);
        if (!label->userData(0).isValid())
            continue;
        // Without a host there are no names, so every label that has a mass is dropped.
        const QString name
            = host ? host->commonGasNameAt(label->userData(0).toInt(), tolerance) : QString();
        // Indexes are only collected here, because removing inside the loop would shift the labels
        // still to be visited.
        if (name.isEmpty())
            gone.append(i);
        else if (name != label->text())
            label->setText(name);
    }
    // Removes from the back so that the remaining indexes stay right: for 1 and 3, taking 3 first
    // leaves 1 in place, while taking 1 first would move label 3 to index 2.
    for (int i = int(gone.size()) - 1; i >= 0; --i) {
        PeakLabel *label = m_labels.takeAt(gone.at(i));
        label->detach();
        delete label;
    }
}
