/*
 * Takes a snapshot of what the hints depend on, compares it with the one kept from the last check
 * and, on a difference, stores the new one and drops both hints.
 */
#include "PlotSizeHints.h"

#include <qwt_plot.h>

PlotSizeHints::Looks PlotSizeHints::looksOf(const QwtPlot &plot)
{
    Looks looks;
    for (int axis = 0; axis < QwtAxis::AxisPositions; ++axis) {
        looks.visible[axis] = plot.isAxisVisible(axis);
        looks.divisions[axis] = plot.axisScaleDiv(axis);
        looks.axisTitles[axis] = plot.axisTitle(axis);
        looks.axisFonts[axis] = plot.axisFont(axis);
    }
    looks.title = plot.title();
    looks.footer = plot.footer();
    looks.frameWidth = plot.frameWidth();
    return looks;
}

void PlotSizeHints::check(const QwtPlot &plot)
{
    Looks looks = looksOf(plot);
    if (looks == m_looks)
        return;
    m_looks = looks;
    clear();
}

void PlotSizeHints::clear()
{
    // A default QSize is invalid (-1 by -1), which tells a dropped hint from a kept one.
    size = QSize();
    minimum = QSize();
}
