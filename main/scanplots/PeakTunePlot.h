#pragma once

#include "AnalogPlot.h"

#include <QString>

// Least form of the spectrum plot of one peak-tune step until its own work
// lands: an analog plot with its title and type id.
class PeakTunePlot : public AnalogPlot
{
    Q_OBJECT

public:
    PeakTunePlot(SpectrumStepData *step, QWidget *parent = nullptr);

    int rtti() const override { return 250; }
    using AnalogPlot::setPlotTitle;
    void setPlotTitle(const QString &title);
    QString plotTitle() const { return m_title; }

private:
    QString m_title;
};
