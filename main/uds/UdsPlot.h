#pragma once

#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include "PlotAttributes.h"
#include "TimeCurvePlot.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

class PlotDataCurve;
class PlotViewCfg;
class Preferences;
class QwtPlotMarker;
class QwtPlotPanner;
class QwtPlotPicker;
class UdsGroupData;

// The user-defined signals of one group over time, one curve per selected
// signal keyed by its id: alignment 1 on the left axis, any other on a right
// axis of its own that shows only while it has curves, with its own markers,
// Ctrl + right-button zoom box and Ctrl + left-button panning. Keeps a view
// configuration in step with the user's changes and writes its signals as
// text (clipboard, file, per-cycle auto-save).
class UdsPlot : public TimeCurvePlot
{
    Q_OBJECT

public:
    static constexpr int Rtti = 700;
    // The curve attribute holding the signal id.
    static constexpr int IdAttribute = 1300;

    UdsPlot(UdsGroupData *group, Preferences *prefs, QWidget *parent = nullptr);
    ~UdsPlot() override;

    void reset(bool flag) override;
    void updateData() override;
    int rtti() const override;
    QString plotName() const override;
    void zoomFullScale() override;
    void copyTextDataToClipboard() override;
    void exportTextDataToFile() override;
    void setPlotTitle(const QwtText &title) override;
    void setMarkersWidth(int width) override;
    void setMarkersColor(const QColor &color) override;
    QwtText defaultPlotTitle() const override;
    QwtText defaultAxisTitle(int axis) const override;

    void addCurve(int id);
    void removeCurve(int id);
    void refreshCurve(int id);
    // loaded: the curves are those of a view just read, not a change.
    void rebuildCurves(bool loaded = false);
    void selectSampleByIndex(int index);
    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;
    bool isModified() const;
    void curveIds(QList<int> &ids) const;
    void visibleCurveIds(QList<int> &ids) const;
    // Text auto-save; false when the file could not be written.
    bool writeTextHeader(const QString &file, QString *error = nullptr);
    bool appendTextData(const QString &file, QString *error = nullptr);
    void textDataHeader(const QList<int> &ids, QStringList &lines) const;
    void textDataLines(const QList<int> &ids, QStringList &lines) const;

    const QList<QwtPlotCurve *> &rightCurves() const { return m_rightCurves; }
    const QList<QwtPlotMarker *> &rightMarkers() const { return m_rightMarkers; }
    int selectedIndex() const { return m_selectedIndex; }
    PlotViewCfg *viewCfg() const { return m_viewCfg; }
    QwtPlotPicker *rightZoomPicker() const { return m_zoomPicker; }
    QwtPlotPanner *rightPanner() const { return m_panner; }
    bool isAnyCurveVisible() const override;

Q_SIGNALS:
    void curveAttrsChanged(int id, KvbQtPlot::CurveAttributes attrs);

public Q_SLOTS:
    void toggleDragZoom(bool on) override;
    void togglePlotItem(const QVariant &info, bool on, int index) override;
    void applyPlotPrefs(const Pref::Plot &prefs);
    void yRightZoomInBox(const QRectF &rect);
    void onSampleSelected(int index);

protected:
    void onMouseLeftClicked(QMouseEvent *event) override;
    void prepareDataForLogScale(bool on) override;
    void setCustomScaleDialogHelper(QWidget *dialog) override;
    QString axisValueText(int axis, double value) const override;
    void loadToPlotSettingDialog(PlotSettingsDialog &dialog) override;
    void setPlotSettingDialogHelper(QWidget *dialog) override;
    void sortMarkerItems(const QMultiMap<QwtPlotCurve *, QString> &items,
                         QList<QString> &lines) override;
    void displayMarkers(int pos, const QPointF &point) override;
    void displaySelectionMarker(int pos, const QPointF &point) override;
    void selectSampleWithKey() override;
    bool editCurveAttributes(QwtPlotCurve *curve) override;

private:
    void updateRightAxis();
    void refreshCurves();
    void applyTitleRule(int index, int count);
    int firstCurveSampleCount() const;
    bool isRunning() const;
    void connectViewCfg();
    // Left curves, then right curves, of the plot's own kind.
    QList<const PlotDataCurve *> orderedCurves() const;
    QString timeCell(double seconds, int format) const;
    // The title block and column header; returns the curves given columns.
    QList<const PlotDataCurve *> appendTitleBlock(const QList<int> &ids, QStringList &lines) const;

    UdsGroupData *m_group = nullptr;
    Preferences *m_preferences = nullptr;
    FollowedPreference<Pref::Plot> m_followedPrefs;
    QList<QwtPlotCurve *> m_rightCurves;
    QList<QwtPlotMarker *> m_rightMarkers;
    QwtPlotPicker *m_zoomPicker = nullptr;
    QwtPlotPanner *m_panner = nullptr;
    PlotViewCfg *m_viewCfg = nullptr;
    bool m_modified = false;
    int m_selectedIndex = -1;
};
