/*
 * Marker text work for the trend plots: one function relabels a marker in place, the other turns a
 * map of lines keyed by curve into a list ordered by id.
 */
#include "TrendMarkers.h"

#include "PlotDataBuffer.h"

#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <algorithm>
#include <utility>
#include <vector>

void TrendMarkers::prefixSelectionLabel(QwtPlotMarker *marker, const QwtText &format,
                                        const QString &prefix)
{
    const QString text = marker->label().text();
    if (text.isEmpty())
        return;
    // A copy of format carries the font and colours; only its text is replaced.
    QwtText label = format;
    label.setText(prefix + text);
    marker->setLabel(label);
}

void TrendMarkers::sortLinesBySignal(const QMultiMap<QwtPlotCurve *, QString> &items,
                                     QList<QString> &lines,
                                     const std::function<int(const QwtPlotCurve *)> &idOf)
{
    std::vector<std::pair<int, QString>> byId;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        // idOf is asked only about curves that pass this cast.
        if (dynamic_cast<const PlotDataCurve *>(it.key()))
            byId.emplace_back(idOf(it.key()), it.value());
    }
    // Compares ids alone: sorting whole pairs would order equal ids by their text.
    std::stable_sort(byId.begin(), byId.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    lines.clear();
    for (const auto &entry : byId)
        lines.append(entry.second);
}
