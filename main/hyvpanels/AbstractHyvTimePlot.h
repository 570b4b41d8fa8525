#pragma once

#include "TimeCurvePlot.h"

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class HyvMeasData;
class PlotDataCurve;
class Preferences;
class QAction;

// A trend plot of the HYV measurement history: one curve per measurement id,
// read straight from the history's lists, sample selection kept in step with
// the measurement table, auto-scroll while reading and a text table for the
// clipboard and export files. Each curve carries its measurement id as
// attribute 1200.
//
// The virtual operations added here follow TimeCurvePlot's; append, never
// reorder.
class AbstractHyvTimePlot : public TimeCurvePlot
{
    Q_OBJECT

public:
    enum HyvMenuItem { MeasTableItem = 0x20000 };
    static constexpr int MeasIdKey = 1200;

    AbstractHyvTimePlot(HyvMeasData *history, Preferences *preferences, QWidget *parent = nullptr);
    ~AbstractHyvTimePlot() override;

    void reset(bool removeCurves) override;
    void updateData() override;
    void zoomFullScale() override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    void setPlotTitle(const QwtText &newTitle) override;

    // 1-10
public Q_SLOTS:
    virtual void addCurveOnReq(int measId);
    virtual void removeCurveOnReq(int measId);
    virtual void selectSampleByIndex(int index);
    virtual void onSampleSelected(int index);
    virtual void onDisplaySelectionMarkerRequested(int index);

public:
    virtual QString dataUnit() const;
    virtual void updateTitle(int index, int count);
    virtual void rebuildCurves();
    virtual void textDataTable(const QList<int> &measIds, QStringList &lines);
    virtual void reapplyPlotPrefs();

public Q_SLOTS:
    void applyPlotPrefs(const Pref::Plot &prefs);
    void applyCurvesPrefs();

Q_SIGNALS:
    void measTableOptToggled(bool showing);

public:
    // Without a measTableOptToggled signal.
    void setMeasTableActionChecked(bool checked);
    QAction *measTableAction() const { return m_measTableAct; }
    HyvMeasData *measData() const { return m_history; }
    int selectedIndex() const { return m_selectedIndex; }
    // The ids of the visible curves, in curve order.
    QList<int> visibleCurveIds() const;
    PlotDataCurve *findCurve(int measId) const;
    // Reading is on and the analyzer is connected.
    bool isReadActive() const;

protected:
    void onMouseLeftClicked(QMouseEvent *event) override;
    QString axisValueText(int axis, double value) const override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;
    void hideAllMarkers() override;
    void prepareDataForLogScale(bool on) override;
    void sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                         QList<QString> &lines) override;
    void displaySelectionMarker(int pos, const QPointF &point) override;
    using CurvePlot::displaySelectionMarker;
    void selectSampleWithKey() override;
    bool editCurveAttributes(QwtPlotCurve *curve) override;

    QPointer<Preferences> m_preferences;

private:
    HyvMeasData *m_history = nullptr;
    int m_selectedIndex = -1;
    QAction *m_measTableAct = nullptr;
    FollowedPreference<Pref::Plot> m_followedPrefs;
};

// The gauge pressures against time.
class HyvPvstPlot : public AbstractHyvTimePlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 1100;
    HyvPvstPlot(HyvMeasData *history, Preferences *preferences, QWidget *parent = nullptr);
    ~HyvPvstPlot() override;

    int rtti() const override { return Rtti; }
    QString plotName() const override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;
    QString dataUnit() const override;

public Q_SLOTS:
    void onPressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit);
};

// The heater and pump temperatures against time; the left axis grows in
// steps of 5 degrees and never for a sensor that is not connected (255).
class HyvTvstPlot : public AbstractHyvTimePlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 1200;
    HyvTvstPlot(HyvMeasData *history, Preferences *preferences, QWidget *parent = nullptr);
    ~HyvTvstPlot() override;

    void reset(bool removeCurves) override;
    void updateData() override;
    int rtti() const override { return Rtti; }
    QString plotName() const override;
    void setAxisLogScaleEngine(int axis) override;
    void setAxisLinearScaleEngine(int axis) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;
    QString dataUnit() const override;

    double yCeiling() const { return m_yCeiling; }

protected:
    QString axisValueText(int axis, double value) const override;

private:
    void installLeftEngine();

    double m_yCeiling = 1.0;
};
