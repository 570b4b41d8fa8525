#include "ScanPreviewTools.h"

#include "PlotDataBuffer.h"
#include "SpectrumPlotShared.h"

#include "foundation/EnumTexts.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"

#include "DialogHooks.h"
#include "VoidPlot.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <qwt_plot_marker.h>

namespace {

// The scan's x values: start + i / ppa up to the stop mass.
QList<double> massesOf(const MassRangeCfg *cfg)
{
    QList<double> masses;
    if (!cfg || cfg->pointsPerAmu() < 1)
        return masses;
    const int ppa = cfg->pointsPerAmu();
    const int n = (cfg->stopMass() - cfg->startMass()) * ppa + 1;
    masses.reserve(qMax(n, 0));
    for (int i = 0; i < n; ++i)
        masses.append(cfg->startMass() + i * (1.0 / ppa));
    return masses;
}

const QList<double> *valuesOf(const SpectrumScan *scan)
{
    return scan ? &scan->values : nullptr;
}

// A mouse event on the canvas while the program has the active window.
QMouseEvent *canvasMouseEvent(const QWidget *canvas, QObject *watched, QEvent *event)
{
    if (watched != canvas || !Graphora::hasActiveWindow())
        return nullptr;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent *>(event);
    default:
        return nullptr;
    }
}

} // namespace

ScanPreviewTools::ScanPreviewTools(VoidPlot *plot, const MassRangeCfg *configuration, int dataUnit)
    : QObject(plot)
    , m_plot(plot)
    , m_configuration(configuration)
    , m_dataUnit(dataUnit)
    , m_masses(massesOf(configuration))
{
}

QString ScanPreviewTools::dataUnitName() const
{
    return pressureUnitNames.value(m_dataUnit);
}

double ScanPreviewTools::logScaleLowerBound(const Preferences *preferences) const
{
    return m_configuration && m_configuration->detector() == 2
        ? 0.0
        : SpectrumPlotShared::logScaleLowerBound(m_configuration, preferences);
}

void ScanPreviewTools::bind(PlotDataBuffer *intensity, std::function<void()> updateSamples,
                            const SpectrumScan *scan)
{
    m_intensity = intensity;
    m_updateSamples = std::move(updateSamples);
    m_intensity->setDataSources(&m_masses, valuesOf(scan));
    m_intensity->rebuild();
    m_updateSamples();
}

void ScanPreviewTools::setScan(const SpectrumScan *scan)
{
    m_intensity->setYSource(valuesOf(scan));
    m_intensity->rebuild();
    m_updateSamples();
    m_plot->replot();
}

void ScanPreviewTools::setMarkers(MarkerOf selectionLine, MarkerOf seriesMarker)
{
    m_selectionLine = std::move(selectionLine);
    m_seriesMarker = std::move(seriesMarker);
}

void ScanPreviewTools::moveSelectionLine(const QPointF &point)
{
    QwtPlotMarker *line = m_selectionLine ? m_selectionLine() : nullptr;
    if (!line)
        return;
    if (point.isNull()) {
        line->hide();
    } else {
        line->setValue(point);
        line->show();
    }
    Q_EMIT selectionLineMoved();
}

void ScanPreviewTools::selectMarkedSample()
{
    const QwtPlotMarker *marker = m_seriesMarker ? m_seriesMarker() : nullptr;
    if (!marker || !marker->isVisible() || marker->xValue() <= 0)
        return;
    const QPointF point = marker->value();
    moveSelectionLine(point);
    Q_EMIT sampleSelected(point);
}

void ScanPreviewTools::handleCanvasEvent(QObject *watched, QEvent *event,
                                         const std::function<bool(QMouseEvent *)> &leftClicked)
{
    QMouseEvent *mouse = canvasMouseEvent(m_plot->canvas(), watched, event);
    if (!mouse)
        return;
    if (Graphora::queryKeyboardModifiers() == Qt::ShiftModifier) {
        const QPointF point(0.0, m_plot->invTransform(QwtPlot::yLeft, mouse->position().y()));
        moveSelectionLine(point);
        Q_EMIT sampleSelected(point);
    }
    if (leftClicked(mouse))
        selectMarkedSample();
}

bool ScanPreviewTools::handleKey(const QKeyEvent *event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        if (const int step = SpectrumPlotShared::scanStepOfKey(event->key()))
            Q_EMIT nextScanRequested(step);
        return true;
    }
    if (event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        selectMarkedSample();
        return true;
    }
    return false;
}
