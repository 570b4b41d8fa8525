#pragma once

#include "GraphoraGlobal.h"

#include <QObject>

class QwtLegendLabel;
class QwtPlot;
class QwtPlotCurve;

// Watches the legend entry of one curve and opens the curve plot's legend
// menu for that curve on a right click. The plot owns the picker.
class GRAPHORA_EXPORT LegendPicker : public QObject
{
    Q_OBJECT

public:
    LegendPicker(QwtPlot *plot, QwtPlotCurve *curve, QwtLegendLabel *label);
    ~LegendPicker() override;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QwtPlot *plot() const;

    QwtPlotCurve *m_curve = nullptr;
    QwtLegendLabel *m_label = nullptr;
};
