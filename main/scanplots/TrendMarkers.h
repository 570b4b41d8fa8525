#pragma once

#include <QList>
#include <QMultiMap>
#include <QString>

#include <functional>

class QwtPlotCurve;
class QwtPlotMarker;
class QwtText;

// What the trend plots (pressure versus time, user-defined signals,
// composition versus time) do alike with their markers.
namespace TrendMarkers {

// Puts prefix before the text the base gave the selection marker, in
// format's font and colours; a marker without text keeps its label.
void prefixSelectionLabel(QwtPlotMarker *marker, const QwtText &format, const QString &prefix);

// The marker lines of the data curves (PlotDataCurve) in the order of the
// signal ids idOf gives them, equal ids as they came; the lines of other
// curves are left out.
void sortLinesBySignal(const QMultiMap<QwtPlotCurve *, QString> &items, QList<QString> &lines,
                       const std::function<int(const QwtPlotCurve *)> &idOf);

} // namespace TrendMarkers
