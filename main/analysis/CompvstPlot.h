#pragma once

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include "PlotAttributes.h"
#include "TimeCurvePlot.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class BaseStepData;
class CompvstPlotViewCfg;
class Preferences;
struct CompvstSeries;

// The lower plot of an analysis: one curve per analysed gas over time, as
// its percentage of the total or as its partial pressure.
class CompvstPlot : public TimeCurvePlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 610;
    enum DataOption { Percentage = 0, PartialPressure = 1 };
    enum : int { PercentageItem = 0x20000, PartialPressureItem = 0x40000 };
    // The curve attribute that holds the series' list not shown.
    static constexpr int OtherListAttribute = 1001;

    explicit CompvstPlot(BaseStepData *stepData, QWidget *parent = nullptr);
    ~CompvstPlot() override;

    void reset(bool full) override;
    void updateData() override;
    int rtti() const override;
    QString plotName() const override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    // The lists stay the fit's and must stay in place while the curves exist.
    void setSeries(const QList<CompvstSeries *> &series, const QList<double> *times);
    void clear();
    void setSeriesColor(const QString &name, const QColor &color);
    int dataOption() const { return m_dataOption; }
    void setDataOption(int option);
    void applyViewCfg(const CompvstPlotViewCfg &cfg);
    bool isRunInProgress() const;

    QStringList textDataLines() const;

Q_SIGNALS:
    void dataOptionChanged(int optionId);
    void curveAttributesChanged(const QString &title, const KvbQtPlot::CurveAttributes &attributes);

public Q_SLOTS:
    void setYAxisTitle();
    void applyPlotPrefs(const Pref::Plot &prefs);
    // Moves a shown selection marker to the sample; a hidden one stays hidden.
    void onDisplaySelectionMarkerRequested(int sampleIndex);

protected:
    void onMouseLeftClicked(QMouseEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;
    void displaySelectionMarker(int pos, const QPointF &point) override;
    void selectSampleWithKey() override;
    bool editCurveAttributes(QwtPlotCurve *curve) override;

private:
    void addSeriesCurve(CompvstSeries *series, const QList<double> *times);
    void textDataHeader(QStringList &lines) const;

    BaseStepData *m_stepData;
    int m_dataOption = Percentage;
    QAction *m_percentageAction = nullptr;
    QAction *m_ppAction = nullptr;
    QPointer<Preferences> m_preferences;
    FollowedPreference<Pref::Plot> m_followedPrefs;
};
