#include "HistogramPlot.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"
#include "SpectrumStepTools.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/HelpMapper.h"
#include "foundation/Preferences.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewFileManager.h"

#include "ColorUtility.h"
#include "PeakLabel.h"
#include "PlotSettingsDialog.h"
#include "SampleSearch.h"

#include <QAction>
#include <QDebug>
#include <QKeyEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>

#include <cmath>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

HistogramPlot::HistogramPlot(SpectrumStepData *scanData, QWidget *parent)
    : BarPlot(parent)
    , SpectrumPlotItems(scanData)
    , m_scanData(scanData)
    , m_scans(scanData, nullptr, nullptr)
{
    m_tools = SpectrumStepTools::attach(this, &m_scans,
                                        [this](QStringList &lines) { textDataTable(lines); });
    setSubTitle(ScanPlotText::histogramScan());
    setContextMenuItems(contextMenuItems() | PeakLabelItem | MassTableItem | SsTableItem
                        | AllTextDataToFileItem);
    setCustomPlotOptions(customPlotOptions() | PeakLabelOption);
    setUpSpectrumBaseline(*this);

    setUpSpectrumAxes(*this, subTitle(), m_defaultAxisTitle, defaultAxisTitle(QwtPlot::yLeft), 1,
                      100);

    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    m_intensityChart = new PlotDataBarChart(ScanPlotText::intensity());
    m_previousChart = new PlotDataBarChart(ScanPlotText::previousIntensity());
    setUpSpectrumBarChart(m_intensityChart, barChartBaseline(), logScaleMinY(), chartColor());
    setUpSpectrumBarChart(m_previousChart, barChartBaseline(), logScaleMinY(),
                          ColorUtility::getLighterColor(chartColor()));
    appendBarChart(m_intensityChart, true);
    appendBarChart(m_previousChart, false);
    m_scans = SpectrumScanSeries(m_scanData, m_intensityChart, m_previousChart);

    ScanPlotHost *host = ScanPlotHost::instance();
    m_preferences = host ? host->preferences() : nullptr;
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    reset(true);
    if (m_scanData) {
        connect(m_scanData, &BaseStepData::scanSelected, this, &HistogramPlot::onScanSelected);
        connect(m_scanData, &BaseStepData::dataUnitChanged, this, &HistogramPlot::changeDataUnit);
    }
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &HistogramPlot::applyPlotPrefs);
    if (host)
        connect(host, &ScanPlotHost::commonGasesUpdated, this, &HistogramPlot::refreshPeakLabels);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::HistogramPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::HistogramPlot);
}

HistogramPlot::~HistogramPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
    // The labels are plot items and go with the plot.
    m_peakLabels.forget();
}

int HistogramPlot::rtti() const
{
    return Rtti;
}

QString HistogramPlot::plotName() const
{
    return QStringLiteral("Histogram");
}

void HistogramPlot::setScanTitle(int scanIndex, int scanCount)
{
    setTitleText(*this, scanTitleText(subTitle(), scanIndex, scanCount, true));
}

void HistogramPlot::reset(bool full)
{
    double start = 0.0;
    double stop = 0.0;
    if (m_scans.takeNewMassRange(start, stop))
        setAxisScale(QwtPlot::xBottom, start, stop);
    m_scans.reset(full);
    if (m_previousChart->xSampleCount() == 0)
        m_peakLabels.clear();
    updateData();
    hideAllMarkers();
    setScanTitle(-1, -1);
}

void HistogramPlot::initializeData()
{
    if (!m_scanData)
        return;
    m_scans.initialize();
    setScanTitle(m_scans.initialScanIndex(), -1);
}

void HistogramPlot::updateData()
{
    m_intensityChart->updateSamples();
    m_scans.noteSamplesRead();
    // No shared bar: the previous scan starts after the last measured one.
    m_previousChart->setSamplesFrom(m_intensityChart->ySampleCount());
    createPeakLabels();
    updateMarkerFromCurve(m_intensityChart);
    replot();
}

void HistogramPlot::onScanSelected(int scanIndex)
{
    m_scans.readShownScan();
    updateData();
    setScanTitle(scanIndex, m_scanData ? m_scanData->cycleCount() : -1);
}

void HistogramPlot::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() != Qt::ControlModifier) {
        BarPlot::keyPressEvent(event);
        return;
    }
    if (const int step = scanStepOfKey(event->key()))
        Q_EMIT nextScanRequested(step);
}

void HistogramPlot::prepareDataForLogScale(bool on)
{
    BarPlot::prepareDataForLogScale(on);
    m_intensityChart->prepareDataForLogScale(on);
    m_previousChart->prepareDataForLogScale(on, m_intensityChart->ySampleCount());
    raiseBaselineForLog(*this);
}

void HistogramPlot::toggleLogScale(bool on)
{
    BarPlot::toggleLogScale(on);
    setBaselineMinForLog(*this, on);
}

void HistogramPlot::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft) {
        BarPlot::setAxisLogScaleEngine(axis);
        return;
    }
    setBoundLogScaleEngine(
        *this, axis,
        logScaleLowerBound(m_scanData ? m_scanData->massRangeCfg() : nullptr, m_preferences));
}

void HistogramPlot::zoomFullScale()
{
    const auto [a, b] = massSpan(*m_intensityChart);
    setAxisScale(QwtPlot::xBottom, a, b);
    setAxisAutoScale(QwtPlot::yLeft);
    replot();
}

QwtText HistogramPlot::defaultPlotTitle() const
{
    QwtText t = m_defaultPlotTitle;
    t.setText(ScanPlotText::histogramScan());
    return t;
}

QwtText HistogramPlot::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(m_defaultAxisTitle, axis, m_scanData ? m_scanData->dataUnit() : -1,
                             m_scanData ? m_scanData->dataUnitName() : QString());
}

QString HistogramPlot::axisValueText(int axis, double value) const
{
    const QString text = spectrumAxisValueText(
        axis, value, 0, m_scanData ? m_scanData->dataUnitName() : QString(), true);
    return text.isNull() ? BarPlot::axisValueText(axis, value) : text;
}

void HistogramPlot::changeDataUnit(int oldUnit, int newUnit)
{
    QwtText yTitle = axisTitle(QwtPlot::yLeft);
    yTitle.setText(yAxisTitleAfterUnitChange(yTitle.text(), oldUnit, newUnit));
    setAxisTitle(QwtPlot::yLeft, yTitle);
    prepareDataForLogScale(isLogScale());
    createPeakLabels();
    updateMarkerFromCurve(m_intensityChart);
    replot();
}

void HistogramPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    applyPlotPrefGroups(*this, prefs, PlotPrefAll & ~PlotPrefTimeFormat);
}

void HistogramPlot::setChartColor(const QColor &color)
{
    BarPlot::setChartColor(color);
    setSpectrumColumnColor(m_intensityChart, color);
    setSpectrumColumnColor(m_previousChart, ColorUtility::getLighterColor(color));
    replotLater();
}

void HistogramPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    BarPlot::loadToPlotSettingDialog(dialog);
    m_tools->loadPlotSettings(dialog, m_preferences);
}

void HistogramPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void HistogramPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

// Actions and menu

void HistogramPlot::createActions()
{
    BarPlot::createActions();
    renameBaseActions(m_peakLabelAct, m_textDataToFileAct);
    const int items = contextMenuItems();
    m_tools->updateActions(items & MassTableItem, items & SsTableItem,
                           items & AllTextDataToFileItem);
}

void HistogramPlot::appendContextMenu(QMenu &menu)
{
    m_tools->appendContextMenu(menu);
}

void HistogramPlot::setMassTableOptionChecked(bool on)
{
    m_tools->setMassTableOptionChecked(on);
}

void HistogramPlot::setSsTableOptionChecked(bool on)
{
    m_tools->setSsTableOptionChecked(on);
}

// Text exports

void HistogramPlot::textDataTable(QStringList &lines)
{
    m_tools->appendScanTable(lines, 2, 0);
}

void HistogramPlot::copyTextDataToClipboard()
{
    m_tools->copyTable();
}

void HistogramPlot::exportTextDataToFile()
{
    m_tools->exportTable();
}

bool HistogramPlot::saveScanToFolder(const QString &folder, bool withStepNumber)
{
    return m_tools->saveTable(folder, withStepNumber);
}

// Markers

PlotDataBarChart *HistogramPlot::curveAt(double x, int direction) const
{
    const int b = int(m_intensityChart->dataSize());
    const int c = int(m_previousChart->dataSize());
    if (b == 0)
        return c == 0 ? nullptr : m_previousChart;
    if (c == 0)
        return m_intensityChart;
    const double first = m_intensityChart->sample(0).x();
    const double last = m_intensityChart->sample(b - 1).x();
    int k = last != first ? int(std::lround((x - first) / (last - first) * (b - 1))) : 0;
    k = qMax(k, 0);
    if (k < b - 1)
        return m_intensityChart;
    if (k == b - 1 && direction != ShiftRight && direction != ShiftLast)
        return m_intensityChart;
    return m_previousChart;
}

void HistogramPlot::displayMarkers(int x, const QPointF &point)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!displayMarkersPrecheck() || !seriesMarker)
        return;
    const double markX = point.isNull() ? invTransform(QwtPlot::xBottom, x) : point.x();
    PlotDataBarChart *chart = curveAt(markX, 4);
    const int index
        = chart ? findNearestSampleIndex(chart->data(), markX, EstimateFromSpacing) : -1;
    if (index < 0) {
        m_dataMarker->hide();
        seriesMarker->hide();
        return;
    }
    const QPointF sample = chart->sample(index);
    QString massText;
    QString valueText;
    int side = Qt::AlignRight;
    if (isMarkerLabelVisible()) {
        massText = axisValueText(QwtPlot::xBottom, sample.x());
        valueText = axisValueText(QwtPlot::yLeft, sample.y());
        side = markerLabelSide(*this, sample.x(), markerLabelWidth(valueText));
    }
    placeSpectrumMarkers(m_dataMarker, seriesMarker, sample, m_markerLabel, markerLabelAlignment(),
                         side, massText, valueText);
}

void HistogramPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    PlotDataBarChart *chart = curveAt(x, direction);
    QPointF sample;
    const bool stepped = chart && chart->dataSize() > 0 && x > 0;
    if (stepped) {
        sample = steppedSpectrumSample(chart->data(), x, direction);
        // Stepping left off the previous scan's first bar reaches the last
        // measured bar.
        if ((direction == ShiftLeft || direction == ShiftFirst) && chart == m_previousChart
            && fuzzyEqualPoints(sample, seriesMarker->value()) && m_intensityChart->dataSize() > 0)
            sample = m_intensityChart->sample(int(m_intensityChart->dataSize()) - 1);
    }
    displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    replotLater();
}

void HistogramPlot::updateMarkerFromCurve(QwtPlotBarChart *chart)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!chart || !seriesMarker || chart->dataSize() == 0)
        return;
    const double m = seriesMarker->xValue();
    if (m <= 0)
        return;
    const int index = findNearestSampleIndex(chart->data(), m, BinarySearch);
    if (index < 0)
        return;
    const QPointF sample = chart->sample(index);
    if (sample.x() != m || sample.y() == seriesMarker->yValue())
        return;
    displayMarkers(qMax(1, int(std::lround(transform(QwtPlot::xBottom, sample.x())))), sample);
}

// Peak labels

void HistogramPlot::createPeakLabels()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const int n = int(m_intensityChart->dataSize());
    if (!isPeakLabelVisible() || n == 0 || !host)
        return;
    for (int k = 0; k < n; ++k) {
        const QPointF sample = m_intensityChart->sample(k);
        const QString name = host->commonGasNameAt(sample.x(), 0.0);
        if (name.isEmpty())
            continue;
        auto *label = new PeakLabel(name, getPeakLabelFormat());
        label->setValue(sample);
        label->setUserData(0, int(sample.x()));
        label->attach(this);
        m_peakLabels.add(label);
    }
}

void HistogramPlot::updatePeakLabels(const PeakLabelFormat &)
{
    refreshPeakLabels();
}

void HistogramPlot::refreshPeakLabels()
{
    if (!isPeakLabelVisible())
        return;
    m_peakLabels.refresh(getPeakLabelFormat(), 0.0);
    replotLater();
}

void HistogramPlot::togglePeakLabels(bool on)
{
    BarPlot::togglePeakLabels(on);
    if (on)
        createPeakLabels();
    else
        m_peakLabels.clear();
    replotLater();
}
