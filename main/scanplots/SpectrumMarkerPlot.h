#pragma once

#include "SpectrumPlotShared.h"

#include <QPointF>
#include <QString>

#include <qwt_plot_marker.h>

#include <optional>

// The data marker of the spectrum plots and their previews on their plot
// base (CurvePlot or BarPlot): the base's vertical line and the first series
// marker read one sample, labelled with its mass and its value while the
// plot shows marker labels.
template<typename PlotBase> class SpectrumMarkerPlot : public PlotBase
{
protected:
    using PlotBase::PlotBase;

    // Whether displayMarkers may go on: the base's check passes and the
    // plot has a series marker.
    bool canMarkSample()
    {
        return this->displayMarkersPrecheck() && !this->m_seriesMarkers.isEmpty();
    }

    // Puts both markers on sample, the mass label reading massX (the
    // sample's own mass when not given); hides them without a sample.
    void markSample(const std::optional<QPointF> &sample, std::optional<double> massX = {})
    {
        QwtPlotMarker *seriesMarker = this->m_seriesMarkers.value(0);
        if (!sample) {
            this->m_dataMarker->hide();
            seriesMarker->hide();
            return;
        }
        QString massText;
        QString valueText;
        int side = Qt::AlignRight;
        if (this->isMarkerLabelVisible()) {
            massText = this->axisValueText(QwtPlot::xBottom, massX.value_or(sample->x()));
            valueText = this->axisValueText(QwtPlot::yLeft, sample->y());
            side = SpectrumPlotShared::markerLabelSide(*this, sample->x(),
                                                       this->markerLabelWidth(valueText));
        }
        SpectrumPlotShared::placeSpectrumMarkers(this->m_dataMarker, seriesMarker, *sample,
                                                 this->m_markerLabel, this->markerLabelAlignment(),
                                                 side, massText, valueText);
    }
};
