/*
 * Keeps the title as a plain string beside the one the plot shows.
 */
#include "PeakTunePlot.h"

#include <qwt_text.h>

PeakTunePlot::PeakTunePlot(SpectrumStepData *step, QWidget *parent)
    : AnalogPlot(step, parent)
{
}

void PeakTunePlot::setPlotTitle(const QString &title)
{
    m_title = title;
    setPlotTitle(QwtText(title));
}
