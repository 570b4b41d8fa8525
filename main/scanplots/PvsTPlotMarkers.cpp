// The markers of the auxiliary-signal curves on the right axis and the
// trend plots' other marker overrides.
#include "AbstractPvsTPlot.h"

#include "PlotDataBuffer.h"
#include "RightAxisTools.h"
#include "TrendMarkers.h"

#include "NumberText.h"
#include "foundation/AdvancedSettings.h"
#include "scan/StepData.h"

#include <QLocale>

#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

namespace {

// Formats a right-axis reading for display in the user's locale. The RTD temperature has two fixed
// decimals, so 25 becomes 25.00 where the decimal sign is a point. The flange temperature switches
// to exponent form once auxCmdText holds text, and other ids get six significant digits.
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

// A null pointer or a curve of another class fails the cast and yields -1, which
// secondaryValueText formats through its default branch.
int curveId(const QwtPlotCurve *curve)
{
    const auto *data = dynamic_cast<const PlotDataCurve *>(curve);
    return data ? data->attribute(PlotDataCurve::SignalIdKey).toInt() : -1;
}

} // namespace

void AbstractPvsTPlot::displayMarkers(int pos, const QPointF &point)
{
    TimeCurvePlot::displayMarkers(pos, point);
    RightAxisTools::Readout readout
        = RightAxisTools::markerReadout(*this, m_dataMarker, m_markerLabel);
    readout.labelWidth = [this](const QString &text) { return markerLabelWidth(text); };
    readout.xText = [this](double x) { return axisValueText(QwtPlot::xBottom, x); };
    // The format is picked per curve from its signal id, so curves sharing the right axis can show
    // different precision.
    readout.valueText = [](const QwtPlotCurve *curve, double y) {
        return secondaryValueText(curveId(curve), y);
    };
    RightAxisTools::displayReadouts(readout, m_secondaryCurves, m_secondaryMarkers, pos, point);
}

void AbstractPvsTPlot::displaySelectionMarker(int pos, const QPointF &point)
{
    TimeCurvePlot::displaySelectionMarker(pos, point);
    TrendMarkers::prefixSelectionLabel(m_selectionMarker, m_selectionMarkerLabel,
                                       tr("Selected scan at\r\n"));
}

void AbstractPvsTPlot::sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                                       QList<QString> &lines)
{
    // curveId serves as the sort key here, so a line whose curve carries no signal data counts as
    // -1.
    TrendMarkers::sortLinesBySignal(items, lines, curveId);
}

void AbstractPvsTPlot::togglePlotItem(const QVariant &itemInfo, bool on, int index)
{
    // Both calls get the same itemInfo: the right-axis markers are handled first, and the base
    // class runs whether or not one of them matched.
    RightAxisTools::setCurveMarkerVisible(*this, m_secondaryCurves, m_secondaryMarkers, itemInfo,
                                          on);
    TimeCurvePlot::togglePlotItem(itemInfo, on, index);
}

void AbstractPvsTPlot::setMarkersColor(const QColor &color)
{
    TimeCurvePlot::setMarkersColor(color);
    // The base call has no part in this list, so the right-axis markers are coloured one by one;
    // as_const avoids detaching a shared Qt container.
    for (QwtPlotMarker *marker : std::as_const(m_secondaryMarkers))
        setMarkerColor(marker, color);
}

void AbstractPvsTPlot::setMarkersWidth(int width)
{
    TimeCurvePlot::setMarkersWidth(width);
    for (QwtPlotMarker *marker : std::as_const(m_secondaryMarkers))
        setMarkerWidth(marker, width);
}
