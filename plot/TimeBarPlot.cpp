/*
 * Sets up a bar plot with clock-style labels on the bottom axis and a matching readout for its
 * values; other axes keep the base class's text.
 */
#include "TimeBarPlot.h"

#include "TimeScaleDraw.h"
#include "TimeUtility.h"

TimeBarPlot::TimeBarPlot(QWidget *parent)
    : BarPlot(parent)
{
    // Added to the base class's items, which a plain set would drop.
    setContextMenuItems(contextMenuItems() | AutoScrollItem);
    setCustomPlotOptions(customPlotOptions() | TimeFormatOption);
    m_customScaleXType = CustomScale::TimeScale;

    QwtText xTitle = axisTitle(QwtAxis::XBottom);
    xTitle.setText(tr("Time (hh:mm:ss)"));
    setAxisTitle(QwtAxis::XBottom, xTitle);
    setAxisAutoScale(QwtAxis::YLeft);
    // A step of 0 leaves the tick spacing to the scale engine.
    setAxisScale(QwtAxis::XBottom, PlotDefault::XTimeMin, PlotDefault::XTimeUpper, 0);
    setAxisScaleDraw(QwtAxis::XBottom, new TimeScaleDraw());
}

TimeBarPlot::~TimeBarPlot() = default;

int TimeBarPlot::rtti() const
{
    return 4;
}

QString TimeBarPlot::axisValueText(int axis, double value) const
{
    if (axis == QwtAxis::XBottom)
        return QStringLiteral("%1: %2").arg(tr("Time"),
                                            TimeUtility::secondsToTimeText(value, 2, 0));
    return BarPlot::axisValueText(axis, value);
}
