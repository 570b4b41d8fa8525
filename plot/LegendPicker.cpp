/*
 * Installs itself as event filter on a legend label and answers context menu events there through
 * the parent plot, if that is an enabled CurvePlot.
 */
#include "LegendPicker.h"

#include "CurvePlot.h"

#include <QContextMenuEvent>

#include <qwt_legend_label.h>

LegendPicker::LegendPicker(QwtPlot *plot, QwtPlotCurve *curve, QwtLegendLabel *label)
    : QObject(plot)
    , m_curve(curve)
    , m_label(label)
{
    if (m_label)
        m_label->installEventFilter(this);
}

LegendPicker::~LegendPicker() = default;

QwtPlot *LegendPicker::plot() const
{
    return qobject_cast<QwtPlot *>(parent());
}

bool LegendPicker::eventFilter(QObject *watched, QEvent *event)
{
    QwtPlot *owner = plot();
    if (owner && owner->isEnabled() && m_label && watched == m_label
        && event->type() == QEvent::ContextMenu) {
        if (auto *curvePlot = qobject_cast<CurvePlot *>(owner))
            curvePlot->createLegendContextMenu(m_curve, static_cast<QContextMenuEvent *>(event));
    }
    // The base filter returns false, so the label still receives the event after the menu call.
    return QObject::eventFilter(watched, event);
}
