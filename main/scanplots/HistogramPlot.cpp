#include "HistogramPlot.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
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
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>

#include <cmath>

using namespace Graphora::Internal;
using namespace SpectrumPlotShared;

namespace {

constexpr double LogBaselineMin = 1e-100;
constexpr double DefaultBaseline = 1e-18;

QString dataText()
{
    return QCoreApplication::translate("AnalogPlot", " Data");
}

} // namespace

HistogramPlot::HistogramPlot(SpectrumStepData *scanData, QWidget *parent)
    : BarPlot(parent)
    , SpectrumPlotItems(scanData)
    , m_scanData(scanData)
{
    setSubTitle(ScanPlotText::histogramScan());
    QwtText plotTitle = title();
    plotTitle.setText(subTitle());
    setTitle(plotTitle);

    setContextMenuItems(contextMenuItems() | PeakLabelItem | MassTableItem | SsTableItem
                        | AllTextDataToFileItem);
    setCustomPlotOptions(customPlotOptions() | PeakLabelOption);
    setBarChartBaseLineMin(PlotDefault::BarChartBaselineMin);
    setBarChartBaseLineMax(PlotDefault::BarChartBaselineMax);
    setDefaultBarChartBaseLine(DefaultBaseline);
    setBarChartBaseLine(DefaultBaseline);

    QwtText xTitle = m_defaultAxisTitle;
    xTitle.setText(ScanPlotText::massAmu());
    setAxisTitle(QwtPlot::xBottom, xTitle);
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    setAxisMaxMajor(QwtPlot::xBottom, 20);
    setAxisScale(QwtPlot::xBottom, 1, 100);
    setAxisAutoScale(QwtPlot::yLeft);

    if (minLogValue > 0.0)
        setLogScaleMinY(minLogValue);

    m_intensityChart = new PlotDataBarChart(ScanPlotText::intensity());
    m_previousChart = new PlotDataBarChart(ScanPlotText::previousIntensity());
    setUpSpectrumBarChart(m_intensityChart, barChartBaseline(), logScaleMinY(), chartColor());
    setUpSpectrumBarChart(m_previousChart, barChartBaseline(), logScaleMinY(),
                          ColorUtility::getLighterColor(chartColor()));
    appendBarChart(m_intensityChart, true);
    appendBarChart(m_previousChart, false);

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
    return 300;
}

QString HistogramPlot::plotName() const
{
    return QStringLiteral("Histogram");
}

void HistogramPlot::setScanTitle(int scanIndex, int scanCount)
{
    QwtText t = title();
    t.setText(scanTitleText(subTitle(), scanIndex, scanCount, true));
    setTitle(t);
}

bool HistogramPlot::hasCompleteScan() const
{
    return m_scanData && m_intensityChart->xSampleCount() > 0
        && m_intensityChart->ySampleCount() == m_intensityChart->xSampleCount()
        && m_intensityChart->xBuffer == m_scanData->pointAxis();
}

qint64 HistogramPlot::shownScanTime() const
{
    const SpectrumScan *scan = m_scanData ? m_scanData->shownScan() : nullptr;
    return scan ? scan->time : 0;
}

void HistogramPlot::reset(bool full)
{
    if (m_scanData) {
        const double start = m_scanData->startMass();
        const double stop = m_scanData->stopMass();
        if (!fuzzyEqual(start, m_scaledStartMass) || !fuzzyEqual(stop, m_scaledStopMass)) {
            setAxisScale(QwtPlot::xBottom, start, stop);
            m_scaledStartMass = start;
            m_scaledStopMass = stop;
        }
    }
    const QList<double> *masses = m_scanData ? &m_scanData->pointAxis() : nullptr;
    if (!full && hasCompleteScan()) {
        // A copy of the raw values: the step data refill their buffer next.
        const QList<double> *raw = m_intensityChart->ySource;
        m_previousY = raw && raw->size() == m_intensityChart->ySampleCount()
            ? *raw
            : m_intensityChart->yBuffer;
        m_previousX = m_intensityChart->xBuffer;
        m_previousTime = m_intensityTime;
        m_previousChart->setDataSources(&m_previousX, &m_previousY);
        m_previousChart->rebuild();
    } else {
        m_previousX.clear();
        m_previousY.clear();
        m_previousTime = -1;
        m_previousChart->setDataSources(masses, nullptr);
    }
    m_intensityChart->setDataSources(masses, nullptr);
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
    const SpectrumScan *previous = m_scanData->previousScan();
    if (previous && !previous->values.isEmpty()) {
        m_previousX = m_scanData->pointAxis();
        m_previousY = previous->values;
        const SpectrumScan *last = m_scanData->lastScan();
        m_previousTime = last ? last->time : previous->time;
        m_previousChart->setDataSources(&m_previousX, &m_previousY);
        m_previousChart->rebuild();
    }
    const SpectrumScan *shown = m_scanData->shownScan();
    m_intensityChart->setYSource(shown ? &shown->values : nullptr);
    const int cycles = m_scanData->cycleCount();
    auto *manager = qobject_cast<ScanDataManager *>(m_scanData->parent());
    setScanTitle(manager && manager->isRunning() ? cycles : cycles - 1, -1);
}

void HistogramPlot::updateData()
{
    m_intensityChart->updateSamples();
    m_intensityTime = shownScanTime();
    // No shared bar: the previous scan starts after the last measured one.
    m_previousChart->setSamplesFrom(m_intensityChart->ySampleCount());
    createPeakLabels();
    updateMarkerFromCurve(m_intensityChart);
    replot();
}

void HistogramPlot::onScanSelected(int scanIndex)
{
    const SpectrumScan *shown = m_scanData ? m_scanData->shownScan() : nullptr;
    m_intensityChart->setYSource(shown ? &shown->values : nullptr);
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
    if (barChartBaseline() < LogBaselineMin)
        updateBarChartBaseline(LogBaselineMin);
}

void HistogramPlot::toggleLogScale(bool on)
{
    BarPlot::toggleLogScale(on);
    setBarChartBaseLineMin(on ? LogBaselineMin : PlotDefault::BarChartBaselineMin);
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
    double a = 1.0;
    double b = 100.0;
    if (m_intensityChart->xSampleCount() > 0) {
        a = m_intensityChart->xBuffer.first();
        b = m_intensityChart->xBuffer.last();
    }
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
    if (axis == QwtPlot::xBottom)
        return QStringLiteral("%L1 AMU").arg(value, 0, 'f', 0);
    if (axis == QwtPlot::yLeft)
        return QStringLiteral("%L1 %2")
            .arg(value, 0, 'e', 2)
            .arg(m_scanData ? m_scanData->dataUnitName() : QString());
    return BarPlot::axisValueText(axis, value);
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
    dialog.setPeakLabelGroupName(ScanPlotText::labelCommonGases());
    dialog.setPeakLabelDescription(QString());
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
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
    updateOptionAction(this, items & MassTableItem, m_massTableAction,
                       ScanPlotText::showMassTable(), "massTableAct",
                       ScanPlotText::showMassTableTip(),
                       [this](bool on) { Q_EMIT massTableOptionToggled(on); });
    updateOptionAction(this, items & SsTableItem, m_ssTableAction, ScanPlotText::showSsTable(),
                       "ssTableAct", ScanPlotText::showSsTableTip(),
                       [this](bool on) { Q_EMIT ssTableOptionToggled(on); });
    updateAllTextDataAction(this, items & AllTextDataToFileItem, m_allTextDataAction,
                            [this] { exportAllTextDataToFiles(); });
}

void HistogramPlot::appendContextMenu(QMenu &menu)
{
    appendScanPlotMenu(menu, m_massTableAction, m_ssTableAction, m_allTextDataAction);
}

void HistogramPlot::setMassTableOptionChecked(bool on)
{
    setCheckedQuietly(m_massTableAction, on);
}

void HistogramPlot::setSsTableOptionChecked(bool on)
{
    setCheckedQuietly(m_ssTableAction, on);
}

// Text exports

QString HistogramPlot::columnHeading() const
{
    return QStringLiteral("%1%2")
        .arg(axisTitle(QwtPlot::xBottom).text() + QLatin1Char(','), 25)
        .arg(axisTitle(QwtPlot::yLeft).text(), 25);
}

void HistogramPlot::textDataTable(QStringList &lines)
{
    if (!m_scanData || m_scanData->dataMode() != 2)
        return;
    const int dx = m_intensityChart->xSampleCount();
    const int dy = m_intensityChart->ySampleCount();
    if (dx == 0 || dy == 0)
        return;
    // During a scan the previous scan is the one complete scan: its values
    // go out with its own time.
    const bool scanning = dy != dx;
    const QList<double> *values = scanning ? &m_previousY : m_intensityChart->ySource;
    textDataHeader(lines);
    appendScanTableHead(lines, subTitle() + dataText(), m_scanData->runStartTime(),
                        scanning ? m_previousTime : shownScanTime(), columnHeading());
    if (!values)
        return;
    const qsizetype rows = qMin(qsizetype(dx), values->size());
    for (qsizetype i = 0; i < rows; ++i)
        lines << spectrumTextRow(m_intensityChart->xBuffer.at(i), values->at(i), 0);
}

void HistogramPlot::copyTextDataToClipboard()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        QStringList lines;
        textDataTable(lines);
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
    }
}

void HistogramPlot::exportTextDataToFile()
{
    const int dx = m_intensityChart->xSampleCount();
    if (dx == m_intensityChart->ySampleCount() || dx == m_previousChart->ySampleCount()) {
        QStringList lines;
        textDataTable(lines);
        ViewFileManager::exportTextData(this, lines);
    } else {
        Alert::warning(this, ScanPlotText::exportData(), ScanPlotText::notEnoughData());
    }
}

void HistogramPlot::exportAllTextDataToFiles()
{
    if (!exportScanData(subTitle() + dataText(), columnHeading(), plotName()))
        Alert::warning(this, ScanPlotText::exportData(), errorText);
}

void HistogramPlot::saveScanToFolder(const QString &folder, bool withStepNumber)
{
    const int dx = m_intensityChart->xSampleCount();
    if (dx != m_intensityChart->ySampleCount() && dx != m_previousChart->ySampleCount()) {
        qWarning().noquote() << QStringLiteral("Not enough data to save to %1").arg(folder);
        return;
    }
    const bool scanning = dx != m_intensityChart->ySampleCount();
    const QString file
        = savedScanFileName(folder, plotName(), m_scanData ? m_scanData->stepIndex() + 1 : 0,
                            withStepNumber, m_scanData ? m_scanData->runStartTime() : QDateTime(),
                            scanning ? m_previousTime : shownScanTime());
    QStringList lines;
    textDataTable(lines);
    ScanPlotFiles::writeLines(file, lines);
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
        if (int(transform(QwtPlot::xBottom, sample.x()))
            > canvas()->width() - markerLabelWidth(valueText))
            side = Qt::AlignLeft;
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
