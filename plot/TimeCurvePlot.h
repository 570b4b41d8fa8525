#pragma once

#include "CurvePlot.h"

class QDateTime;
class TimeScaleDraw;

// The curve plot whose x axis is time: seconds since a reference, shown as
// elapsed time (format 1) or local clock time (format 2), with an axis title
// naming the format and the label pattern in use. Adds keyboard control of
// the markers and routes left clicks on the canvas to the plot base.
//
// The virtual operations added here follow CurvePlot's; append, never
// reorder.
class GRAPHORA_EXPORT TimeCurvePlot : public CurvePlot
{
    Q_OBJECT

public:
    explicit TimeCurvePlot(QWidget *parent = nullptr);
    ~TimeCurvePlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    int rtti() const override;
    QwtText defaultAxisTitle(int axis) const override;

    int timeFormat() const { return m_timeFormat; }
    int defaultTimeFormat() const { return m_defaultTimeFormat; }
    void setDefaultTimeFormat(int format) { m_defaultTimeFormat = format; }
    // Switches the axis without a signal; only 1 and 2 are taken.
    void setTimeFormat(int format);
    const QDateTime *referenceTime() const { return m_referenceTime; }

    // 1-3
    virtual void setInitialXInterval();
public Q_SLOTS:
    virtual void updateTimeAxisTitle(const QString &labelFormat);

public:
    // Switches and reports the change; the settings dialog's road.
    virtual void updateTimeFormat(int format);

public Q_SLOTS:
    // Null or invalid drops the reference; the stored object stays the same
    // while the reference changes, the drawer and engine point at it.
    void setReferenceTime(const QDateTime *reference);

Q_SIGNALS:
    void timeFormatChanged(int format);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void saveFromPlotSettingDialog(const PlotSettingsDialog &dialog) override;

private Q_SLOTS:
    void onTimeScaleLabelFormatChanged(const QString &labelFormat);

private:
    void applyTimeAxisTitle(const QString &labelFormat);
    QString elapsedTimeText(double value) const;
    QString localTimeText(double value) const;
    double xRange() const;

    QString m_elapsedTitle;
    QString m_localTitle;
    int m_timeFormat = 1;
    int m_defaultTimeFormat = 1;
    QDateTime *m_referenceTime = nullptr;
    TimeScaleDraw *m_timeScaleDraw = nullptr;
};
