#pragma once

#include "TimeCurvePlot.h"

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>

class BaseStepData;
class PlotDataCurve;
class Preferences;
class QAction;
class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotPanner;
class QwtPlotPicker;

// The trend plot of one run step: masses (and the total pressure) on the
// left axis, the auxiliary signals on the right axis with a marker each,
// all drawn straight from the step data. Each curve carries its signal id
// under PlotDataCurve::SignalIdKey: a mass, or an auxiliary signal id.
//
// The virtual operations added here follow TimeCurvePlot's; append, never
// reorder.
class AbstractPvsTPlot : public TimeCurvePlot
{
    Q_OBJECT

public:
    // Context-menu items of the trend plots.
    enum TrendMenuItem {
        SelectTextDataToClipboardItem = 0x20000,
        SelectTextDataToFileItem = 0x40000,
        MassTableItem = 0x80000,
        SsTableItem = 0x100000,
    };

    AbstractPvsTPlot(BaseStepData *stepData, bool withLegend, QWidget *parent = nullptr);
    ~AbstractPvsTPlot() override;

    void reset(bool full) override;
    void zoomFullScale() override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    void setMarkersWidth(int width) override;
    void setMarkersColor(const QColor &color) override;
    QwtText defaultAxisTitle(int axis) const override;

    // Beside the base's work, a legend entry that shows its title cut short
    // gets the whole title as its tool tip.
    void setLegend(QwtPlotCurve *curve) override;

    void setMassTableOptionChecked(bool on);
    void setSsTableOptionChecked(bool on);
    void setRightAxisEnabled(bool on);
    void updateSecondaryCurves();
    bool isRunning() const;
    QwtPlotCurve *findCurve(int id, const QString &title) const;
    void removeCurveById(int id, const QString &title);
    void removeSecondaryCurve(QwtPlotCurve *curve);
    const QList<QwtPlotCurve *> &secondaryCurves() const { return m_secondaryCurves; }
    const QList<QwtPlotMarker *> &secondaryMarkers() const { return m_secondaryMarkers; }
    BaseStepData *stepData() const { return m_stepData; }

    // Run by the dock: the header and heading row once, then one row per
    // cycle. False when the file could not be written.
    bool autoSaveStart(const QString &fileName, QString *error = nullptr);
    bool autoSaveAppend(const QString &fileName, QString *error = nullptr);
    void visibleCurveIds(QList<int> &massIds, QList<int> &auxIds) const;
    void selectDataForExport(const QString &buttonText, QList<int> &massIds, QList<int> &auxIds);

    // 1-8
public Q_SLOTS:
    virtual void changeDataUnit(int oldUnit, int newUnit);
    virtual void yRightZoomInBox(const QRectF &rect);
    virtual void onSsChartAddRequested(int id, const KvbQtPlot::CurveAttributes &attributes);
    virtual void onSsChartRemoveRequested(int id);

public:
    virtual void curveIds(QList<int> &primaryIds, QList<int> &secondaryIds);
    virtual void textDataHeader(const QList<int> &massIds, const QList<int> &auxIds,
                                QStringList &lines);
    virtual void textDataTable(const QList<int> &massIds, const QList<int> &auxIds,
                               QStringList &lines);
    virtual void reapplyPlotPrefs();

public Q_SLOTS:
    void applyPlotPrefs(const Pref::Plot &prefs);
    void changeDataScalingFactor(int mass, double scalingFactor);
    void selectTextDataToClipboard();
    void selectTextDataToFile();

Q_SIGNALS:
    void massTableOptionToggled(bool on);
    void ssTableOptionToggled(bool on);

protected:
    void prepareDataForLogScale(bool on) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void appendContextMenu(QMenu &menu) override;
    void createActions() override;
    void sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                         QList<QString> &lines) override;
    void displayMarkers(int pos, const QPointF &point) override;
    void displaySelectionMarker(int pos, const QPointF &point) override;
    using CurvePlot::displaySelectionMarker;
    void selectSampleWithKey() override;
    bool editCurveAttributes(QwtPlotCurve *curve) override;

protected Q_SLOTS:
    void toggleDragZoom(bool on) override;
    void togglePlotItem(const QVariant &itemInfo, bool on, int index) override;

protected:
    void addTotalPressureCurve(const KvbQtPlot::CurveAttributes &attributes);
    void addSecondaryCurve(int id, const QString &name, const QList<double> *series,
                           const KvbQtPlot::CurveAttributes &attributes);
    void updateRightAxis();
    QString rightAxisTitleText() const;
    QString rightAxisTitle(bool cut) const;
    QString analogInputLabel(int id) const;
    QString analogInputUnit(int id) const;
    QString auxUnitText(int id) const;
    QString auxName(int id) const;
    // The mass column unit; leak tests in leak rate add "*L/s".
    QString massUnitText() const;
    QString timeText(double seconds, int timeFormat) const;
    QString auxValueText(int id, int cycle) const;
    QString headingLine(const QList<int> &massIds, const QList<int> &auxIds, int timeFormat) const;
    QStringList titleLines() const;
    // Whether the RGA is of the Z20 series, and the auxiliary query options.
    void queryableAuxIds(bool &isZ20, QSharedPointer<QMap<int, int>> &options) const;

    // Shared by the subclasses' cycle updates: new samples on every primary
    // curve (returns the last sample of the last curve that has one), the
    // scroll that keeps the newest time t in view while a run goes on, and
    // the markers following the newest cycle.
    QPointF updatePrimarySamples();
    void autoScrollTo(double t, bool replotAtMarkerEdge);
    void followNewestSample(const QPointF &sample);

    // Text header lines shared by the subclasses: the file header, RGA and
    // step, then (after the step's own lines) detector and instrument.
    void appendHeaderIntro(QStringList &lines) const;
    void appendInstrumentLines(const QString &detectorName, const QList<int> &auxIds,
                               QStringList &lines) const;
    // A mass-table cell: right-aligned in 25 characters.
    static QString headerCell(const QString &text);

    BaseStepData *m_stepData = nullptr;
    QList<QwtPlotCurve *> m_secondaryCurves;
    QList<QwtPlotMarker *> m_secondaryMarkers;
    QwtPlotPicker *m_rightZoomPicker = nullptr;
    QwtPlotPanner *m_rightPanner = nullptr;
    QAction *m_selectTextDataToClipboardAct = nullptr;
    QAction *m_selectTextDataToFileAct = nullptr;
    QAction *m_massTableAct = nullptr;
    QAction *m_ssTableAct = nullptr;
    QPointer<Preferences> m_preferences;

private:
    FollowedPreference<Pref::Plot> m_followedPrefs;
};

// Text fields of the trend exports: right-aligned in 25 characters with a
// comma and two blanks; each line loses its last comma.
namespace TrendText {
QString field(const QString &text);
QString line(const QStringList &fields);
} // namespace TrendText
