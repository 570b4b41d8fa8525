#pragma once

#include "AbstractPvsTPlot.h"

class PvstStepData;

// The trend of a pressure-versus-time step: one curve per enabled mass, the
// cycle count in the title, a clicked cycle the step data follows, and
// automatic scrolling while a run goes on.
class PvstPlot : public AbstractPvsTPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 400;
    PvstPlot(PvstStepData *stepData, QWidget *parent = nullptr);
    ~PvstPlot() override;

    void reset(bool full) override;
    void updateData() override;
    int rtti() const override;
    QString plotName() const override;
    void zoomFullScale() override;
    void setPlotTitle(const QwtText &title) override;
    QwtText defaultPlotTitle() const override;
    void setInitialXInterval() override;
    void textDataHeader(const QList<int> &massIds, const QList<int> &auxIds,
                        QStringList &lines) override;

    void updateTitle(int selected, int count);
    int selectedCycle() const { return m_selectedCycle; }

    // 1-2
    virtual double defaultTimeSpan() const;
public Q_SLOTS:
    virtual void onSampleSelected(int index);
    void onDisplaySelectionMarkerRequested(int sampleIndex);
    void onSsChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attributes) override;

protected:
    void onMouseLeftClicked(QMouseEvent *event) override;
    void createCurves();
    int firstCurveSampleCount() const;
    int cycleTimeCount() const;

    PvstStepData *m_pvstData = nullptr;
    int m_selectedCycle = -1;
};

// The plot of a leak-test step: the leak quantity on the left axis, no
// right axis to start with, no selective export and a shorter time span.
class LeaktestPlot : public PvstPlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 450;
    LeaktestPlot(PvstStepData *stepData, QWidget *parent = nullptr);
    ~LeaktestPlot() override;

    void reset(bool full) override;
    int rtti() const override;
    QString plotName() const override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;
    void curveIds(QList<int> &primaryIds, QList<int> &secondaryIds) override;
    double defaultTimeSpan() const override;

public Q_SLOTS:
    void changeDataUnit(int oldUnit, int newUnit) override;
};
