#pragma once

#include "CurvePlot.h"

class QAction;

// State of CurvePlot, kept out of the exported class layout.
struct CurvePlot::Private
{
    QList<QwtPlotCurve *> curveList;
    int curvePenWidth = PlotDefault::PenSize;
    // The data marker stands on the last sample of the curve that gave the
    // last found sample.
    bool markerAtSeriesEnd = false;
    QAction *editCurveAct = nullptr;
};
