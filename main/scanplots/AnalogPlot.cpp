#include "AnalogPlot.h"

#include "PlotDataBuffer.h"
#include "PlotPrefAppliers.h"
#include "ScanPlotHost.h"
#include "ScanPlotTables.h"

#include "foundation/AdvancedSettings.h"
#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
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
#include "ScaleEngines.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <limits>

using namespace Graphora::Internal;

namespace {

constexpr int AmpereUnit = 4;
constexpr int FirstScan = -1073741824;
constexpr int LastScan = 1073741823;
constexpr double GasTolerance = 0.3;

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b));
}

QString dataText()
{
    return QCoreApplication::translate("AnalogPlot", " Data");
}

} // namespace

AnalogPlot::AnalogPlot(SpectrumStepData *scanData, QWidget *parent)
    : CurvePlot(parent)
    , SpectrumPlotItems(scanData)
    , m_scanData(scanData)
{
    setSubTitle(ScanPlotText::analogScan());
    QwtText plotTitle = title();
    plotTitle.setText(subTitle());
    setTitle(plotTitle);

    setContextMenuItems(contextMenuItems() | PeakLabelItem | MassTableItem | SsTableItem
                        | AllTextDataToFileItem);
    setCustomPlotOptions((customPlotOptions() & ~ApplyLineWidthOption) | PeakLabelOption);

    QwtText xTitle = m_defaultAxisTitle;
    xTitle.setText(ScanPlotText::massAmu());
    setAxisTitle(QwtPlot::xBottom, xTitle);
    setAxisTitle(QwtPlot::yLeft, defaultAxisTitle(QwtPlot::yLeft));
    setAxisMaxMajor(QwtPlot::xBottom, 20);
    setAxisScale(QwtPlot::xBottom, 0, 100);
    setAxisAutoScale(QwtPlot::yLeft);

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
    m_peakLabels.clear();
}

int AnalogPlot::rtti() const
{
    return 200;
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
    QString text = subTitle();
    if (scanIndex >= 0 && scanCount >= 0)
        text = QStringLiteral("%1 (%L2/%L3)").arg(subTitle()).arg(scanIndex + 1).arg(scanCount);
    else if (scanIndex >= 0 || scanCount >= 0)
        text = QStringLiteral("%1 (%L2)").arg(subTitle()).arg(scanIndex + 1);
    QwtText t = title();
    t.setText(text);
    setTitle(t);
}

bool AnalogPlot::hasCompleteScan() const
{
    return m_scanData && m_intensityCurve->xSampleCount() > 0
        && m_intensityCurve->ySampleCount() == m_intensityCurve->xSampleCount()
        && m_intensityCurve->xBuffer == m_scanData->pointAxis();
}

qint64 AnalogPlot::shownScanTime() const
{
    const SpectrumScan *scan = m_scanData ? m_scanData->shownScan() : nullptr;
    return scan ? scan->time : 0;
}

void AnalogPlot::reset(bool full)
{
    if (m_scanData) {
        const double start = m_scanData->startMass();
        const double stop = m_scanData->stopMass();
        if (!fuzzyEqual(start, m_scaledStartMass) || !fuzzyEqual(stop, m_scaledStopMass)) {
            setAxisScale(QwtPlot::xBottom, start - xMargin(start, stop), stop);
            m_scaledStartMass = start;
            m_scaledStopMass = stop;
        }
    }
    const QList<double> *masses = m_scanData ? &m_scanData->pointAxis() : nullptr;
    if (!full && hasCompleteScan()) {
        // A copy of the raw values: the step data refill their buffer next.
        const QList<double> *raw = m_intensityCurve->ySource;
        m_previousY = raw && raw->size() == m_intensityCurve->ySampleCount()
            ? *raw
            : m_intensityCurve->yBuffer;
        m_previousX = m_intensityCurve->xBuffer;
        m_previousTime = m_intensityTime;
        m_previousCurve->setDataSources(&m_previousX, &m_previousY);
        m_previousCurve->rebuild();
    } else {
        m_previousX.clear();
        m_previousY.clear();
        m_previousTime = -1;
        m_previousCurve->setDataSources(masses, nullptr);
    }
    m_intensityCurve->setDataSources(masses, nullptr);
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
    const SpectrumScan *previous = m_scanData->previousScan();
    if (previous && !previous->values.isEmpty()) {
        m_previousX = m_scanData->pointAxis();
        m_previousY = previous->values;
        const SpectrumScan *last = m_scanData->lastScan();
        m_previousTime = last ? last->time : previous->time;
        m_previousCurve->setDataSources(&m_previousX, &m_previousY);
        m_previousCurve->rebuild();
    }
    const SpectrumScan *shown = m_scanData->shownScan();
    m_intensityCurve->setYSource(shown ? &shown->values : nullptr);
    if (m_intensityCurve->clampToFloor != isLogScale()) {
        prepareDataForLogScale(isLogScale());
        if (isLogScale())
            setAxisLogScaleEngine(QwtPlot::yLeft);
    }
    const int cycles = m_scanData->cycleCount();
    auto *manager = qobject_cast<ScanDataManager *>(m_scanData->parent());
    setScanTitle(manager && manager->isRunning() ? cycles : cycles - 1, -1);
}

void AnalogPlot::updateData()
{
    m_intensityCurve->updateSamples();
    m_intensityTime = shownScanTime();
    const int n = m_intensityCurve->ySampleCount();
    m_previousCurve->setSamplesFrom(qMax(n - 1, 0));
    createPeakLabels();
    updateMarkerFromCurve(m_intensityCurve);
    replot();
}

void AnalogPlot::onScanSelected(int scanIndex)
{
    const SpectrumScan *shown = m_scanData ? m_scanData->shownScan() : nullptr;
    m_intensityCurve->setYSource(shown ? &shown->values : nullptr);
    updateData();
    setScanTitle(scanIndex, m_scanData ? m_scanData->cycleCount() : -1);
}

void AnalogPlot::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() != Qt::ControlModifier) {
        CurvePlot::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        Q_EMIT nextScanRequested(-1);
        break;
    case Qt::Key_Right:
        Q_EMIT nextScanRequested(1);
        break;
    case Qt::Key_Home:
        Q_EMIT nextScanRequested(FirstScan);
        break;
    case Qt::Key_End:
        Q_EMIT nextScanRequested(LastScan);
        break;
    default:
        break;
    }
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
    double lower = 0.0;
    const MassRangeCfg *cfg = m_scanData ? m_scanData->massRangeCfg() : nullptr;
    if (cfg && m_preferences)
        lower = cfg->detector() == 1 ? m_preferences->plot.yLeft.lowerYCem
                                     : m_preferences->plot.yLeft.lowerYFc;
    const auto *engine = dynamic_cast<const BoundLogScaleEngine *>(axisScaleEngine(axis));
    if (engine && fuzzyEqual(lower + 1.0, engine->floor() + 1.0))
        return;
    setAxisScaleEngine(axis, new BoundLogScaleEngine(lower, std::numeric_limits<double>::max()));
}

void AnalogPlot::zoomFullScale()
{
    double a = 1.0;
    double b = 100.0;
    if (m_intensityCurve->xSampleCount() > 0) {
        a = m_intensityCurve->xBuffer.first();
        b = m_intensityCurve->xBuffer.last();
    }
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
    QwtText t = m_defaultAxisTitle;
    if (axis == QwtPlot::yLeft) {
        const bool ampere = m_scanData && m_scanData->dataUnit() == AmpereUnit;
        const QString unit = m_scanData ? m_scanData->dataUnitName() : QString();
        t.setText(QStringLiteral("%1 %2").arg(
            ampere ? ScanPlotText::ionCurrent() : ScanPlotText::intensity(), parenthesized(unit)));
    } else if (axis == QwtPlot::xBottom) {
        t.setText(ScanPlotText::massAmu());
    }
    return t;
}

QString AnalogPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtPlot::xBottom)
        return QStringLiteral("%L1 AMU").arg(value, 0, 'f', 2);
    if (axis == QwtPlot::yLeft)
        return QStringLiteral("%L1 %2")
            .arg(value, 0, 'e', 2)
            .arg(m_scanData ? m_scanData->dataUnitName() : QString());
    return CurvePlot::axisValueText(axis, value);
}

void AnalogPlot::changeDataUnit(int oldUnit, int newUnit)
{
    QString t = axisTitle(QwtPlot::yLeft).text();
    const QString newPart = parenthesized(pressureUnitNames.value(newUnit));
    t.replace(parenthesized(pressureUnitNames.value(oldUnit)), newPart);
    if (oldUnit == AmpereUnit && t.contains(ScanPlotText::ionCurrent()))
        t = QStringLiteral("%1 %2").arg(ScanPlotText::intensity(), newPart);
    if (newUnit == AmpereUnit)
        t = QStringLiteral("%1 %2").arg(ScanPlotText::ionCurrent(), newPart);
    QwtText yTitle = axisTitle(QwtPlot::yLeft);
    yTitle.setText(t);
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
    dialog.setPeakLabelGroupName(ScanPlotText::labelCommonGases());
    dialog.setPeakLabelDescription(QString());
    if (m_preferences)
        m_preferences->setPlotDialogDefaults(dialog);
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
    if (m_peakLabelAct) {
        m_peakLabelAct->setText(ScanPlotText::labelCommonGases());
        m_peakLabelAct->setStatusTip(ScanPlotText::labelCommonGasesTip());
    }
    const auto option
        = [this](int bit, QAction *&action, const QString &text, const char *objectName,
                 const QString &tip, void (AnalogPlot::*signal)(bool)) {
              if (!(contextMenuItems() & bit)) {
                  removeAction(action);
                  return;
              }
              if (action)
                  return;
              action = new QAction(text, this);
              action->setObjectName(QString::fromLatin1(objectName));
              action->setStatusTip(tip);
              action->setCheckable(true);
              connect(action, &QAction::toggled, this, signal);
          };
    option(MassTableItem, m_massTableAction, ScanPlotText::showMassTable(), "massTableAct",
           ScanPlotText::showMassTableTip(), &AnalogPlot::massTableOptionToggled);
    option(SsTableItem, m_ssTableAction, ScanPlotText::showSsTable(), "ssTableAct",
           ScanPlotText::showSsTableTip(), &AnalogPlot::ssTableOptionToggled);
    if (m_textDataToFileAct) {
        m_textDataToFileAct->setText(ScanPlotText::textDataCurrentScan() + QStringLiteral("..."));
        m_textDataToFileAct->setStatusTip(ScanPlotText::textDataCurrentScanTip());
    }
    if (!(contextMenuItems() & AllTextDataToFileItem)) {
        removeAction(m_allTextDataAction);
    } else if (!m_allTextDataAction) {
        m_allTextDataAction
            = new QAction(ScanPlotText::textDataAllScans() + QStringLiteral("..."), this);
        m_allTextDataAction->setObjectName(QStringLiteral("allTextDataToFileAct"));
        m_allTextDataAction->setStatusTip(ScanPlotText::textDataAllScansTip());
        connect(m_allTextDataAction, &QAction::triggered, this,
                &AnalogPlot::exportAllTextDataToFiles);
    }
}

void AnalogPlot::appendContextMenu(QMenu &menu)
{
    if (m_massTableAction || m_ssTableAction) {
        menu.addSeparator();
        if (m_massTableAction)
            menu.addAction(m_massTableAction);
        if (m_ssTableAction)
            menu.addAction(m_ssTableAction);
    }
    if (m_allTextDataAction) {
        if (auto *fileMenu = menu.findChild<QMenu *>(QStringLiteral("exportToFileMenu")))
            fileMenu->addAction(m_allTextDataAction);
    }
}

static void setCheckedQuietly(QAction *action, bool on)
{
    if (!action || action->isChecked() == on)
        return;
    const QSignalBlocker blocker(action);
    action->setChecked(on);
}

void AnalogPlot::setMassTableOptionChecked(bool on)
{
    setCheckedQuietly(m_massTableAction, on);
}

void AnalogPlot::setSsTableOptionChecked(bool on)
{
    setCheckedQuietly(m_ssTableAction, on);
}

// Text exports

QString AnalogPlot::columnHeading() const
{
    return QStringLiteral("%1%2")
        .arg(axisTitle(QwtPlot::xBottom).text() + QLatin1Char(','), 25)
        .arg(axisTitle(QwtPlot::yLeft).text(), 25);
}

void AnalogPlot::textDataTable(QStringList &lines)
{
    if (!m_scanData || m_scanData->dataMode() != 1)
        return;
    const int dx = m_intensityCurve->xSampleCount();
    const int dy = m_intensityCurve->ySampleCount();
    if (dx == 0 || dy == 0)
        return;
    // During a sweep the previous scan is the one complete scan: its values
    // go out with its own time.
    const bool sweeping = dy != dx;
    const QList<double> *values = sweeping ? &m_previousY : m_intensityCurve->ySource;
    const qint64 offset = sweeping ? m_previousTime : shownScanTime();
    textDataHeader(lines);
    const QString heading = subTitle() + dataText();
    lines << heading << QString(heading.size(), QLatin1Char('-'));
    const QDateTime start = m_scanData->runStartTime();
    const QDateTime base = start.isValid() ? start.toLocalTime() : QDateTime::currentDateTime();
    lines << QCoreApplication::translate("AnalogPlot", "Scan Timestamp, %1")
                 .arg(base.addMSecs(offset).toString(ScanPlotText::rowTimeStampFormat));
    lines << QString() << columnHeading();
    if (!values)
        return;
    const qsizetype rows = qMin(qsizetype(dx), values->size());
    for (qsizetype i = 0; i < rows; ++i)
        lines << spectrumTextRow(m_intensityCurve->xBuffer.at(i), values->at(i));
}

void AnalogPlot::copyTextDataToClipboard()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        QStringList lines;
        textDataTable(lines);
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
    }
}

void AnalogPlot::exportTextDataToFile()
{
    const int dx = m_intensityCurve->xSampleCount();
    if (dx == m_intensityCurve->ySampleCount() || dx == m_previousCurve->ySampleCount()) {
        QStringList lines;
        textDataTable(lines);
        ViewFileManager::exportTextData(this, lines);
    } else {
        Alert::warning(this, ScanPlotText::exportData(), ScanPlotText::notEnoughData());
    }
}

void AnalogPlot::exportAllTextDataToFiles()
{
    if (!exportScanData(subTitle() + dataText(), columnHeading(), plotName()))
        Alert::warning(this, ScanPlotText::exportData(), errorText);
}

void AnalogPlot::saveScanToFolder(const QString &folder, bool withStepNumber)
{
    const int dx = m_intensityCurve->xSampleCount();
    if (dx != m_intensityCurve->ySampleCount() && dx != m_previousCurve->ySampleCount()) {
        qWarning().noquote() << QStringLiteral("Not enough data to save to %1").arg(folder);
        return;
    }
    const QDateTime start = m_scanData ? m_scanData->runStartTime() : QDateTime();
    const QDateTime base = start.isValid() ? start.toLocalTime() : QDateTime::currentDateTime();
    const bool sweeping = dx != m_intensityCurve->ySampleCount();
    const QString t = base.addMSecs(sweeping ? m_previousTime : shownScanTime())
                          .toString(ScanPlotText::fileTimeStampFormat);
    const QString file = withStepNumber ? QStringLiteral("%1/%2-%3-%4.txt")
                                              .arg(folder, plotName())
                                              .arg(m_scanData ? m_scanData->stepIndex() + 1 : 0)
                                              .arg(t)
                                        : QStringLiteral("%1/%2-%3.txt").arg(folder, plotName(), t);
    QStringList lines;
    textDataTable(lines);
    ScanPlotFiles::writeLines(file, lines);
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
        if (int(transform(QwtPlot::xBottom, sample.x()))
            > canvas()->width() - markerLabelWidth(valueText))
            side = Qt::AlignLeft;
    }
    if (sample.isNull()) {
        m_dataMarker->hide();
        seriesMarker->hide();
        return;
    }
    m_dataMarker->setValue(sample);
    seriesMarker->setValue(sample);
    QwtText massLabel = m_markerLabel;
    QwtText valueLabel = m_markerLabel;
    const int alignment = markerLabelAlignment();
    if (alignment == Qt::AlignRight) {
        massLabel.setText(massText);
        valueLabel.setText(valueText);
        m_dataMarker->setLabelAlignment(Qt::Alignment(side | Qt::AlignTop));
        seriesMarker->setLabelAlignment(Qt::Alignment(side | Qt::AlignRight));
    } else {
        massLabel.setText(massText.isEmpty() ? QString()
                                             : massText + QStringLiteral("\r\n") + valueText);
        valueLabel.setText(QString());
        m_dataMarker->setLabelAlignment(Qt::Alignment(side | alignment));
    }
    m_dataMarker->setLabel(massLabel);
    seriesMarker->setLabel(valueLabel);
}

void AnalogPlot::shiftMarkers(VoidPlot::ShiftDirection direction)
{
    QwtPlotMarker *seriesMarker = m_seriesMarkers.value(0);
    if (!seriesMarker)
        return;
    const double x = seriesMarker->xValue();
    PlotDataCurve *curve = curveAt(x, direction);
    QPointF sample;
    int pixel = 1;
    if (curve && curve->dataSize() > 0 && x > 0) {
        const QwtSeriesData<QPointF> *series = curve->data();
        const int n = int(series->size());
        const int d = findNearestSampleIndex(series, x, EstimateFromSpacing);
        switch (direction) {
        case ShiftLeft:
            sample = series->sample(size_t(qBound(0, d - 1, n - 1)));
            break;
        case ShiftRight:
            sample = series->sample(size_t(qBound(0, d + 1, n - 1)));
            break;
        case ShiftFirst:
            sample = series->sample(0);
            break;
        case ShiftLast:
            sample = series->sample(size_t(n - 1));
            break;
        default:
            sample = QPointF(1, 1);
            break;
        }
        pixel = int(std::lround(transform(QwtPlot::xBottom, sample.x())));
        if (pixel < 0)
            pixel = 1;
    }
    pixel = qMin(pixel, canvas()->width());
    QCursor::setPos(canvas()->mapToGlobal(QPoint(pixel, canvas()->height())));
    displayMarkers(pixel, sample);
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
    if (!label->userData(0).isValid() || label->text().isEmpty())
        return;
    const int mass = label->userData(0).toInt();
    for (int i = 0; i < m_peakLabels.size(); ++i) {
        PeakLabel *old = m_peakLabels.at(i);
        if (old->userData(0).toInt() == mass && old->text() == label->text()) {
            m_peakLabels.removeAt(i);
            old->detach();
            delete old;
            break;
        }
    }
    m_peakLabels.append(label);
}

void AnalogPlot::updatePeakLabels(const PeakLabelFormat &)
{
    refreshPeakLabels();
}

void AnalogPlot::refreshPeakLabels()
{
    if (!isPeakLabelVisible())
        return;
    ScanPlotHost *host = ScanPlotHost::instance();
    QList<int> gone;
    for (int i = 0; i < m_peakLabels.size(); ++i) {
        PeakLabel *label = m_peakLabels.at(i);
        if (label->format() != getPeakLabelFormat())
            label->setFormat(getPeakLabelFormat());
        if (!label->userData(0).isValid())
            continue;
        const QString name
            = host ? host->commonGasNameAt(label->userData(0).toInt(), GasTolerance) : QString();
        if (name.isEmpty())
            gone.append(i);
        else if (name != label->text())
            label->setText(name);
    }
    for (int i = int(gone.size()) - 1; i >= 0; --i) {
        PeakLabel *label = m_peakLabels.takeAt(gone.at(i));
        label->detach();
        delete label;
    }
    replotLater();
}

void AnalogPlot::removePeakLabels()
{
    for (PeakLabel *label : std::as_const(m_peakLabels)) {
        label->detach();
        delete label;
    }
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
