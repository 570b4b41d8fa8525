#include "RightAxisTools.h"

#include "PlotDefaults.h"
#include "SampleSearch.h"
#include "VoidPlot.h"

#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_text.h>

#include <QVariant>

#include <cmath>

using namespace Graphora::Internal;

namespace RightAxisTools {

QwtPlotPicker *createZoomPicker(QwtPlot *plot)
{
    auto *picker
        = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yRight, QwtPlotPicker::RectRubberBand,
                            QwtPicker::AlwaysOff, plot->canvas());
    picker->setStateMachine(new QwtPickerDragRectMachine());
    picker->setRubberBandPen(QPen(Qt::black, 1, Qt::DashLine));
    picker->setMousePattern(QwtEventPattern::MouseSelect1, Qt::RightButton, Qt::ControlModifier);
    picker->setKeyPattern(QwtEventPattern::KeySelect1, Qt::Key_unknown, Qt::NoModifier);
    picker->setEnabled(true);
    return picker;
}

QwtPlotPanner *createPanner(QwtPlot *plot)
{
    auto *panner = new QwtPlotPanner(plot->canvas());
    panner->setCursor(Qt::ClosedHandCursor);
    panner->setMouseButton(Qt::LeftButton, Qt::ControlModifier);
    panner->setAxisEnabled(QwtPlot::yLeft, false);
    panner->setEnabled(true);
    return panner;
}

void updateAxis(QwtPlot &plot, bool hasCurves)
{
    if (!hasCurves) {
        if (plot.axisEnabled(QwtPlot::yRight))
            plot.enableAxis(QwtPlot::yRight, false);
        return;
    }
    if (!plot.axisEnabled(QwtPlot::yRight)) {
        plot.enableAxis(QwtPlot::yRight, true);
        plot.setAxisMaxMajor(QwtPlot::yRight, PlotDefault::YAxisLinearScaleMaxMajor);
        plot.setAxisMaxMinor(QwtPlot::yRight, PlotDefault::YAxisLinearScaleMaxMinor);
    }
}

bool zoomInBox(QwtPlot &plot, const QRectF &rect)
{
    if (!plot.axisEnabled(QwtPlot::yRight))
        return false;
    const QRectF r = rect.normalized();
    const double width = std::abs(plot.transform(QwtPlot::xBottom, r.right())
                                  - plot.transform(QwtPlot::xBottom, r.left()));
    const double height = std::abs(plot.transform(QwtPlot::yRight, r.bottom())
                                   - plot.transform(QwtPlot::yRight, r.top()));
    // Whole pixels: the box came from them through the scales, and back
    // 10 pixels may come out a hair short of 10.
    if (std::round(width) < 10.0 || std::round(height) < 10.0)
        return false;
    plot.setAxisScale(QwtPlot::xBottom, r.left(), r.right());
    plot.setAxisScale(QwtPlot::yRight, r.top(), r.bottom());
    return true;
}

void displayReadouts(const Readout &readout, const QList<QwtPlotCurve *> &curves,
                     const QList<QwtPlotMarker *> &markers, int pos, const QPointF &point)
{
    QwtPlot &plot = *readout.plot;
    QwtPlotMarker *dataMarker = readout.dataMarker;
    const bool atOrigin = point == QPointF(0.0, 0.0);
    for (int i = 0; i < curves.size() && i < markers.size(); ++i) {
        QwtPlotCurve *curve = curves.at(i);
        QwtPlotMarker *marker = markers.at(i);
        if ((!readout.markersVisible && !readout.labelsVisible) || !curve->isVisible()) {
            marker->hide();
            continue;
        }
        marker->show();
        marker->setLabel(QwtText());
        const PointSeries *series = curve->data();
        if (series->size() == 0)
            continue;
        const int index = atOrigin
            ? findNearestSampleIndex(series, plot.invTransform(QwtPlot::xBottom, pos), BinarySearch)
            : findSampleIndex(series, point.x());
        if (index < 0)
            continue;
        const QPointF sample = series->sample(size_t(index));
        if (sample == QPointF(0.0, 0.0))
            continue;

        const QString value = readout.valueText(curve, sample.y());
        // Titles come from the user: escaped where the label is rich text.
        const QString title = curve->title().text();
        QString line;
        QString separator;
        QString probe;
        if (readout.withLegend) {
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
        const int width = readout.labelWidth(probe);
        marker->setValue(sample);
        if (!readout.labelsVisible)
            continue;

        const int alignment = readout.labelAlignment;
        const int base = alignment == Qt::AlignRight ? int(Qt::AlignTop) : alignment;
        const int px = int(plot.transform(QwtPlot::xBottom, sample.x()));
        const bool nearRightEdge = plot.canvas()->width() - width < px;
        int side;
        if (dataMarker->isVisible()) {
            side = (dataMarker->labelAlignment() & Qt::AlignLeft) ? Qt::AlignLeft : Qt::AlignRight;
            if (side == Qt::AlignRight && nearRightEdge) {
                dataMarker->setLabelAlignment(Qt::Alignment(base | Qt::AlignLeft));
                side = Qt::AlignLeft;
            }
        } else {
            QwtText label = *readout.markerLabel;
            label.setText(readout.xText(sample.x()));
            dataMarker->setLabel(label);
            dataMarker->setXValue(sample.x());
            side = nearRightEdge ? Qt::AlignLeft : Qt::AlignRight;
            dataMarker->setLabelAlignment(Qt::Alignment(base | side));
            dataMarker->show();
        }

        if (alignment == Qt::AlignRight) {
            QwtText label = *readout.markerLabel;
            label.setText(line);
            marker->setLabel(label);
            marker->setLabelAlignment(Qt::Alignment(side));
        } else {
            QwtText label = dataMarker->label();
            if (!label.text().isEmpty() && marker->isVisible()) {
                label.setText(label.text() + separator + line);
                dataMarker->setLabel(label);
            }
        }
    }
}

Readout markerReadout(VoidPlot &plot, QwtPlotMarker *dataMarker, const QwtText &markerLabel)
{
    Readout readout;
    readout.plot = &plot;
    readout.dataMarker = dataMarker;
    readout.markerLabel = &markerLabel;
    readout.markersVisible = plot.isMarkerVisible();
    readout.labelsVisible = plot.isMarkerLabelVisible();
    readout.labelAlignment = plot.markerLabelAlignment();
    readout.withLegend = plot.plotLegend() != nullptr;
    return readout;
}

void setCurveMarkerVisible(const QwtPlot &plot, const QList<QwtPlotCurve *> &curves,
                           const QList<QwtPlotMarker *> &markers, const QVariant &info, bool on)
{
    for (int i = 0; i < curves.size() && i < markers.size(); ++i) {
        if (plot.itemToInfo(curves.at(i)) == info)
            markers.at(i)->setVisible(on);
    }
}

} // namespace RightAxisTools
