// The markers of the auxiliary-signal curves on the right axis and the
// trend plots' other marker overrides.
#include "AbstractPvsTPlot.h"

#include "PlotDataBuffer.h"

#include "foundation/AdvancedSettings.h"
#include "scan/StepData.h"

#include "SampleSearch.h"

#include <QLocale>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <algorithm>
#include <cmath>

using namespace Graphora::Internal;

namespace {

QString secondaryValueText(int id, double value)
{
    const QLocale locale;
    switch (id) {
    case AuxSignal_RtdTemperature:
        return locale.toString(value, 'f', 2);
    case AuxSignal_FlangeTemperature:
        return auxCmdText.isEmpty() ? locale.toString(value, 'f', 2)
                                    : locale.toString(value, 'e', 2);
    default:
        return locale.toString(value, 'g', 6);
    }
}

int curveId(const QwtPlotCurve *curve)
{
    const auto *data = dynamic_cast<const PlotDataCurve *>(curve);
    return data ? data->attribute(1100).toInt() : -1;
}

} // namespace

void AbstractPvsTPlot::displayMarkers(int pos, const QPointF &point)
{
    TimeCurvePlot::displayMarkers(pos, point);
    const bool withLegend = plotLegend() != nullptr;
    const bool atOrigin = point == QPointF(0.0, 0.0);
    for (int i = 0; i < m_secondaryCurves.size() && i < m_secondaryMarkers.size(); ++i) {
        QwtPlotCurve *curve = m_secondaryCurves.at(i);
        QwtPlotMarker *marker = m_secondaryMarkers.at(i);
        if ((!isMarkerVisible() && !isMarkerLabelVisible()) || !curve->isVisible()) {
            marker->hide();
            continue;
        }
        marker->show();
        marker->setLabel(QwtText());
        const PointSeries *series = curve->data();
        const int index = atOrigin
            ? findNearestSampleIndex(series, invTransform(QwtPlot::xBottom, pos), BinarySearch)
            : findSampleIndex(series, point.x());
        if (index < 0)
            continue;
        const QPointF sample = series->sample(size_t(index));
        if (sample == QPointF(0.0, 0.0))
            continue;

        const QString value = secondaryValueText(curveId(curve), sample.y());
        // Titles come from the user's maps and the ini file: escaped where
        // the label is rich text.
        const QString title = curve->title().text();
        QString line;
        QString separator;
        QString probe;
        if (withLegend) {
            line = QStringLiteral("<font color=\"%1\">%2 </font>%3: %4")
                       .arg(curve->pen().color().name(), PlotDefault::HTML::SquareChar,
                            title.toHtmlEscaped(), value);
            separator = QStringLiteral("<br>");
            probe = QStringLiteral("M %1: %2").arg(title, value);
        } else {
            line = QStringLiteral("%1: %2").arg(title, value);
            separator = QStringLiteral("\r\n");
            probe = line;
        }
        const int width = markerLabelWidth(probe);
        marker->setValue(sample);
        if (!isMarkerLabelVisible())
            continue;

        const int alignment = markerLabelAlignment();
        const int vertical = alignment == Qt::AlignRight ? int(Qt::AlignTop) : alignment;
        const int px = int(transform(QwtPlot::xBottom, sample.x()));
        const bool nearRightEdge = canvas()->width() - width < px;
        int side;
        if (m_dataMarker->isVisible()) {
            side
                = (m_dataMarker->labelAlignment() & Qt::AlignLeft) ? Qt::AlignLeft : Qt::AlignRight;
            if (side == Qt::AlignRight && nearRightEdge) {
                m_dataMarker->setLabelAlignment(Qt::Alignment(vertical | Qt::AlignLeft));
                side = Qt::AlignLeft;
            }
        } else {
            QwtText label = m_markerLabel;
            label.setText(axisValueText(QwtPlot::xBottom, sample.x()));
            m_dataMarker->setLabel(label);
            m_dataMarker->setXValue(sample.x());
            side = nearRightEdge ? Qt::AlignLeft : Qt::AlignRight;
            m_dataMarker->setLabelAlignment(Qt::Alignment(vertical | side));
            m_dataMarker->show();
        }

        if (alignment == Qt::AlignRight) {
            QwtText label = m_markerLabel;
            label.setText(line);
            marker->setLabel(label);
            marker->setLabelAlignment(side == Qt::AlignLeft ? Qt::AlignLeft : Qt::AlignRight);
        } else {
            QwtText label = m_dataMarker->label();
            if (!label.text().isEmpty() && marker->isVisible()) {
                label.setText(label.text() + separator + line);
                m_dataMarker->setLabel(label);
            }
        }
    }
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
