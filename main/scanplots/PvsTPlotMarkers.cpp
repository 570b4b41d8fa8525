// The markers of the auxiliary-signal curves on the right axis and the
// trend plots' other marker overrides.
#include "AbstractPvsTPlot.h"

#include "PlotDataBuffer.h"
#include "RightAxisTools.h"

#include "NumberText.h"
#include "foundation/AdvancedSettings.h"
#include "scan/StepData.h"

#include <QLocale>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <algorithm>

namespace {

QString secondaryValueText(int id, double value)
{
    const QLocale locale;
    switch (id) {
    case AuxSignal_RtdTemperature:
        return locale.toString(value, 'f', 2);
    case AuxSignal_FlangeTemperature:
        return auxCmdText.isEmpty() ? locale.toString(value, 'f', 2)
                                    : NumberText::format(locale, value, 'e', 2);
    default:
        return NumberText::format(locale, value, 'g', 6);
    }
}

int curveId(const QwtPlotCurve *curve)
{
    const auto *data = dynamic_cast<const PlotDataCurve *>(curve);
    return data ? data->attribute(PlotDataCurve::SignalIdKey).toInt() : -1;
}

} // namespace

void AbstractPvsTPlot::displayMarkers(int pos, const QPointF &point)
{
    TimeCurvePlot::displayMarkers(pos, point);
    RightAxisTools::Readout readout;
    readout.plot = this;
    readout.dataMarker = m_dataMarker;
    readout.markerLabel = &m_markerLabel;
    readout.markersVisible = isMarkerVisible();
    readout.labelsVisible = isMarkerLabelVisible();
    readout.labelAlignment = markerLabelAlignment();
    readout.withLegend = plotLegend() != nullptr;
    readout.labelWidth = [this](const QString &text) { return markerLabelWidth(text); };
    readout.xText = [this](double x) { return axisValueText(QwtPlot::xBottom, x); };
    readout.valueText = [](const QwtPlotCurve *curve, double y) {
        return secondaryValueText(curveId(curve), y);
    };
    RightAxisTools::displayReadouts(readout, m_secondaryCurves, m_secondaryMarkers, pos, point);
}

void AbstractPvsTPlot::displaySelectionMarker(int pos, const QPointF &point)
{
    TimeCurvePlot::displaySelectionMarker(pos, point);
    const QString text = m_selectionMarker->label().text();
    if (text.isEmpty())
        return;
    QwtText label = m_selectionMarkerLabel;
    label.setText(tr("Selected scan at\r\n") + text);
    m_selectionMarker->setLabel(label);
}

void AbstractPvsTPlot::sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                                       QList<QString> &lines)
{
    std::vector<std::pair<int, QString>> byId;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (dynamic_cast<const PlotDataCurve *>(it.key()))
            byId.emplace_back(curveId(it.key()), it.value());
    }
    std::stable_sort(byId.begin(), byId.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    lines.clear();
    for (const auto &entry : byId)
        lines.append(entry.second);
}

void AbstractPvsTPlot::togglePlotItem(const QVariant &itemInfo, bool on, int index)
{
    for (int i = 0; i < m_secondaryCurves.size() && i < m_secondaryMarkers.size(); ++i) {
        if (itemToInfo(m_secondaryCurves.at(i)) == itemInfo)
            m_secondaryMarkers.at(i)->setVisible(on);
    }
    TimeCurvePlot::togglePlotItem(itemInfo, on, index);
}

void AbstractPvsTPlot::setMarkersColor(const QColor &color)
{
    TimeCurvePlot::setMarkersColor(color);
    for (QwtPlotMarker *marker : std::as_const(m_secondaryMarkers))
        setMarkerColor(marker, color);
}

void AbstractPvsTPlot::setMarkersWidth(int width)
{
    TimeCurvePlot::setMarkersWidth(width);
    for (QwtPlotMarker *marker : std::as_const(m_secondaryMarkers))
        setMarkerWidth(marker, width);
}
