#include "AnalogPlot.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"
#include "SpectrumPlotShared.h"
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

#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>

#include <cmath>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

namespace {

constexpr double GasTolerance = 0.3;

} // namespace

AnalogPlot::AnalogPlot(SpectrumStepData *scanData, QWidget *parent)
    : CurvePlot(parent)
    , SpectrumPlotItems(scanData)
    , m_scanData(scanData)
    , m_scans(scanData, nullptr, nullptr)
{
    m_tools = SpectrumStepTools::attach(this, &m_scans,
                                        [this](QStringList &lines) { textDataTable(lines); });
    setSubTitle(ScanPlotText::analogScan());
    setContextMenuItems(contextMenuItems() | PeakLabelItem | MassTableItem | SsTableItem
                        | AllTextDataToFileItem);
    setCustomPlotOptions((customPlotOptions() & ~ApplyLineWidthOption) | PeakLabelOption);

    setUpSpectrumAxes(*this, subTitle(), m_defaultAxisTitle, defaultAxisTitle(QwtPlot::yLeft), 0,
                      100);

    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    m_intensityCurve = new PlotDataCurve(ScanPlotText::intensity());
    m_previousCurve = new PlotDataCurve(ScanPlotText::previousIntensity());
    for (PlotDataCurve *curve : {m_intensityCurve, m_previousCurve}) {
        const QColor color = curve == m_intensityCurve
            ? chartColor()
            : ColorUtility::getLighterColor(chartColor());
        curve->setPen(color, penWidth(), Qt::SolidLine);
        curve->floor = logScaleMinY();
        curve->setPaintAttribute(QwtPlotCurve::FilterPointsAggressive, false);
    }
    appendCurve(m_intensityCurve, true);
    appendCurve(m_previousCurve, false);
    m_scans = SpectrumScanSeries(m_scanData, m_intensityCurve, m_previousCurve);

    ScanPlotHost *host = ScanPlotHost::instance();
    m_preferences = host ? host->preferences() : nullptr;
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);

    reset(true);
    if (m_scanData) {
        connect(m_scanData, &BaseStepData::scanSelected, this, &AnalogPlot::onScanSelected);
        connect(m_scanData, &BaseStepData::dataUnitChanged, this, &AnalogPlot::changeDataUnit);
    }
    if (m_preferences)
        connect(m_preferences, &Preferences::plotChanged, this, &AnalogPlot::applyPlotPrefs);
    if (host)
        connect(host, &ScanPlotHost::commonGasesUpdated, this, &AnalogPlot::refreshPeakLabels);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::AnalogPlot);
    HelpMapper::setHelpId(canvas(), HelpMapper::HelpId::AnalogPlot);
}

AnalogPlot::~AnalogPlot()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(canvas());
    // The labels are plot items and go with the plot.
    m_peakLabels.forget();
}

int AnalogPlot::rtti() const
{
    return Rtti;
}

QString AnalogPlot::plotName() const
{
    return QStringLiteral("Analog");
}

double AnalogPlot::xMargin(double start, double stop) const
{
    return qBound(0.1, (stop - start - 10) * 0.1, 1.0);
}

void AnalogPlot::setScanTitle(int scanIndex, int scanCount)
{
    setTitleText(*this, scanTitleText(subTitle(), scanIndex, scanCount, true));
}

void AnalogPlot::reset(bool full)
{
    double start = 0.0;
    double stop = 0.0;
    if (m_scans.takeNewMassRange(start, stop))
        setAxisScale(QwtPlot::xBottom, start - xMargin(start, stop), stop);
    m_scans.reset(full);
    if (m_previousCurve->xSampleCount() == 0)
        removePeakLabels();
    updateData();
    hideAllMarkers();
    setScanTitle(-1, -1);
}

void AnalogPlot::initializeData()
{
    if (!m_scanData)
        return;
    m_scans.initialize();
    if (m_intensityCurve->clampToFloor != isLogScale()) {
        prepareDataForLogScale(isLogScale());
        if (isLogScale())
            setAxisLogScaleEngine(QwtPlot::yLeft);
    }
    setScanTitle(m_scans.initialScanIndex(), -1);
}

void AnalogPlot::updateData()
{
    m_intensityCurve->updateSamples();
    m_scans.noteSamplesRead();
    const int n = m_intensityCurve->ySampleCount();
    m_previousCurve->setSamplesFrom(qMax(n - 1, 0));
    createPeakLabels();
    updateMarkerFromCurve(m_intensityCurve);
    replot();
}

void AnalogPlot::onScanSelected(int scanIndex)
{
    m_scans.readShownScan();
    updateData();
    setScanTitle(scanIndex, m_scanData ? m_scanData->cycleCount() : -1);
}

void AnalogPlot::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() != Qt::ControlModifier) {
        CurvePlot::keyPressEvent(event);
        return;
    }
    if (const int step = scanStepOfKey(event->key()))
        Q_EMIT nextScanRequested(step);
}

void AnalogPlot::prepareDataForLogScale(bool on)
{
    CurvePlot::prepareDataForLogScale(on);
    m_intensityCurve->prepareDataForLogScale(on);
    const int n = m_intensityCurve->ySampleCount();
    m_previousCurve->prepareDataForLogScale(on, qMax(n - 1, 0));
}

void AnalogPlot::setAxisLogScaleEngine(int axis)
{
    if (axis != QwtPlot::yLeft) {
        CurvePlot::setAxisLogScaleEngine(axis);
        return;
    }
    setBoundLogScaleEngine(
        *this, axis,
        logScaleLowerBound(m_scanData ? m_scanData->massRangeCfg() : nullptr, m_preferences));
}

void AnalogPlot::zoomFullScale()
{
    const auto [a, b] = massSpan(*m_intensityCurve);
    setAxisScale(QwtPlot::xBottom, a - xMargin(a, b), b);
    setAxisAutoScale(QwtPlot::yLeft);
    replot();
}

QwtText AnalogPlot::defaultPlotTitle() const
{
    QwtText t = m_defaultPlotTitle;
    t.setText(ScanPlotText::analogScan());
    return t;
}

QwtText AnalogPlot::defaultAxisTitle(int axis) const
{
    return spectrumAxisTitle(m_defaultAxisTitle, axis, m_scanData ? m_scanData->dataUnit() : -1,
                             m_scanData ? m_scanData->dataUnitName() : QString());
}

QString AnalogPlot::axisValueText(int axis, double value) const
{
    const QString text = spectrumAxisValueText(
        axis, value, 2, m_scanData ? m_scanData->dataUnitName() : QString(), true);
    return text.isNull() ? CurvePlot::axisValueText(axis, value) : text;
}

void AnalogPlot::changeDataUnit(int oldUnit, int newUnit)
{
    QwtText yTitle = axisTitle(QwtPlot::yLeft);
    yTitle.setText(yAxisTitleAfterUnitChange(yTitle.text(), oldUnit, newUnit));
    setAxisTitle(QwtPlot::yLeft, yTitle);
    prepareDataForLogScale(isLogScale());
    createPeakLabels();
    updateMarkerFromCurve(m_intensityCurve);
    replot();
}

void AnalogPlot::applyPlotPrefs(const Pref::Plot &prefs)
{
    applyPlotPrefGroups(*this, prefs, PlotPrefAll & ~PlotPrefTimeFormat);
}

void AnalogPlot::reapplyPlotPrefs()
{
    if (m_preferences)
        applyPlotPrefs(m_preferences->plot);
}

void AnalogPlot::setChartColor(const QColor &color)
{
    CurvePlot::setChartColor(color);
    m_intensityCurve->setPen(color, penWidth(), Qt::SolidLine);
    m_previousCurve->setPen(ColorUtility::getLighterColor(color), penWidth(), Qt::SolidLine);
    replotLater();
}

void AnalogPlot::updatePenWidth(int width)
{
    CurvePlot::updatePenWidth(width);
    applyPenWidthToAll();
}

void AnalogPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    CurvePlot::loadToPlotSettingDialog(dialog);
    m_tools->loadPlotSettings(dialog, m_preferences);
}

void AnalogPlot::setCustomScaleDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotCustomScale);
}

void AnalogPlot::setPlotSettingDialogHelper(QWidget *dialog)
{
    HelpMapper::installHelpEventFilter(dialog, HelpMapper::HelpId::PlotSettings);
}

// Actions and menu

void AnalogPlot::createActions()
{
    CurvePlot::createActions();
    renameBaseActions(m_peakLabelAct, m_textDataToFileAct);
    const int items = contextMenuItems();
    m_tools->updateActions(items & MassTableItem, items & SsTableItem,
                           items & AllTextDataToFileItem);
}

void AnalogPlot::appendContextMenu(QMenu &menu)
{
    m_tools->appendContextMenu(menu);
}

void AnalogPlot::setMassTableOptionChecked(bool on)
{
    m_tools->setMassTableOptionChecked(on);
}

void AnalogPlot::setSsTableOptionChecked(bool on)
{
    m_tools->setSsTableOptionChecked(on);
}

// Text exports

void AnalogPlot::textDataTable(QStringList &lines)
{
    m_tools->appendScanTable(lines, 1, 2);
}

void AnalogPlot::copyTextDataToClipboard()
{
    m_tools->copyTable();
}

void AnalogPlot::exportTextDataToFile()
{
    m_tools->exportTable();
}

bool AnalogPlot::saveScanToFolder(const QString &folder, bool withStepNumber)
{
    return m_tools->saveTable(folder, withStepNumber);
}

// Markers

PlotDataCurve *AnalogPlot::curveAt(double x, int direction) const
{
    const int b = int(m_intensityCurve->dataSize());
    const int c = int(m_previousCurve->dataSize());
    if (b == 0)
        return c == 0 ? nullptr : m_previousCurve;
    const double first = m_intensityCurve->sample(0).x();
    const double last = m_intensityCurve->sample(size_t(b - 1)).x();
    int k = last != first ? int(std::lround((x - first) / (last - first) * (b - 1))) : 0;
    k = qMax(k, 0);
    if (b == c || c == 0 || k < b - 1)
        return m_intensityCurve;
    if (k == b - 1 && direction != ShiftRight && direction != ShiftLast)
        return m_intensityCurve;
    return m_previousCurve;
}

void AnalogPlot::displayMarkers(int pos, const QPointF &point)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!displayMarkersPrecheck() || !seriesMarker)
        return;
    const bool given = !point.isNull();
    const double x = given ? point.x() : invTransform(QwtPlot::xBottom, pos);
    PlotDataCurve *curve = curveAt(x, 4);
    QPointF sample;
    if (curve) {
        int index = given ? findSampleIndex(curve->data(), point.x()) : -1;
        if (index < 0)
            index = findNearestSampleIndex(curve->data(), x, EstimateFromSpacing);
        if (index >= 0)
            sample = curve->sample(size_t(index));
    }
    QString massText;
    QString valueText;
    int side = Qt::AlignRight;
    if (!sample.isNull() && isMarkerLabelVisible()) {
        massText = axisValueText(QwtPlot::xBottom, x);
        valueText = axisValueText(QwtPlot::yLeft, sample.y());
        side = markerLabelSide(*this, sample.x(), markerLabelWidth(valueText));
    }
    if (sample.isNull()) {
        m_dataMarker->hide();
        seriesMarker->hide();
        return;
    }
    placeSpectrumMarkers(m_dataMarker, seriesMarker, sample, m_markerLabel, markerLabelAlignment(),
                         side, massText, valueText);
}

void AnalogPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    PlotDataCurve *curve = curveAt(x, direction);
    QPointF sample;
    const bool stepped = curve && curve->dataSize() > 0 && x > 0;
    if (stepped) {
        sample = steppedSpectrumSample(curve->data(), x, direction);
    }
    displayMarkers(movePointerToStep(*this, stepped, sample), sample);
    replotLater();
}

void AnalogPlot::updateMarkerFromCurve(QwtPlotCurve *curve)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!curve || !seriesMarker || curve->dataSize() == 0)
        return;
    const double m = seriesMarker->xValue();
    if (m <= 0)
        return;
    const int index = findSampleIndex(curve->data(), m);
    if (index < 0)
        return;
    const QPointF sample = curve->sample(size_t(index));
    if (sample.y() == seriesMarker->yValue())
        return;
    displayMarkers(qMax(1, int(std::lround(transform(QwtPlot::xBottom, sample.x())))), sample);
}

// Peak labels

void AnalogPlot::createPeakLabels()
{
    ScanPlotHost *host = ScanPlotHost::instance();
    const MassRangeCfg *cfg = m_scanData ? m_scanData->massRangeCfg() : nullptr;
    const int n = int(m_intensityCurve->dataSize());
    if (!isPeakLabelVisible() || n == 0 || !cfg || !host)
        return;
    const int ppa = cfg->pointsPerAmu();
    if (ppa < 1)
        return;
    const int h = int(ppa * 0.3 + 0.5);
    const QwtSeriesData<QPointF> *series = m_intensityCurve->data();
    for (int k = 0; k < n; k += ppa) {
        const double mass = series->sample(size_t(k)).x();
        const int peak = findPeakSampleIndex(series, k, h);
        if (peak < 0)
            continue;
        const QString name = host->commonGasNameAt(mass, GasTolerance);
        if (name.isEmpty())
            continue;
        auto *label = new PeakLabel(name, getPeakLabelFormat());
        label->setValue(series->sample(size_t(peak)));
        label->setUserData(0, int(mass));
        label->attach(this);
        addPeakLabel(label);
    }
}

void AnalogPlot::addPeakLabel(PeakLabel *label)
{
    m_peakLabels.add(label);
}

void AnalogPlot::updatePeakLabels(const PeakLabelFormat &)
{
    refreshPeakLabels();
}

void AnalogPlot::refreshPeakLabels()
{
    if (!isPeakLabelVisible())
        return;
    m_peakLabels.refresh(getPeakLabelFormat(), GasTolerance);
    replotLater();
}

void AnalogPlot::removePeakLabels()
{
    m_peakLabels.clear();
}

void AnalogPlot::togglePeakLabels(bool on)
{
    CurvePlot::togglePeakLabels(on);
    if (on)
        createPeakLabels();
    else
        removePeakLabels();
    replotLater();
}
