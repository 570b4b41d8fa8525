#pragma once

#include "scanplots/AnalogPlot.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PeakLabel;
class SpectrumStepData;

// The spectrum of one peak-tune step: the analog plot with a label on each
// target mass of the step, which shows the peak position and width the
// instrument reports after an automatic-tuning cycle.
class PeakTunePlot : public AnalogPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 250;
    PeakTunePlot(SpectrumStepData *step, QWidget *parent = nullptr);
    ~PeakTunePlot() override;

    int rtti() const override { return Rtti; }
    QString plotName() const override;
    QwtText defaultPlotTitle() const override;

    void setStepTitle(const QString &title);
    QString customTitle() const { return m_customTitle; }
    // The labels of the target masses, at most one per mass.
    const QList<PeakLabel *> &tuneLabels() const { return m_tuneLabels; }
    // Replaces the listed label of the same mass; a label without a mass
    // stays attached but unlisted.
    void addPeakLabel(PeakLabel *label);

public Q_SLOTS:
    void updateAutoPeakLabels(const QByteArray &json);

protected:
    // Every data update puts fresh empty labels on the target masses found
    // as exact samples: a text shows only results of the last cycle.
    void createPeakLabels() override;

private:
    QString m_customTitle;
    QList<PeakLabel *> m_tuneLabels;
};
