/*
 * Declares one flat interface over the three pages, so that callers deal with the dialog and not
 * with the panels. A typical value has a getter, a setter and a setDefault operation, and many
 * options also have a switch that shows or hides their controls. A caller fills in values and
 * defaults, runs the dialog and reads the getters once it has been accepted. Axis operations share
 * one set of methods and pick the axis by id.
 */
#pragma once

#include "GraphoraGlobal.h"
#include "PlotAttributes.h"
#include "PlotDefaults.h"

#include <QColor>
#include <QDialog>
#include <QMap>

#include <qwt_text.h>

#include <memory>

// Only pointers and references to these types appear here, so their names suffice; a source file
// that calls into them needs their full headers.
class QAbstractButton;
class QModelIndex;
class VoidPlot;
class GeneralSettingsPanel;
class AxisSettingsPanel;
class LabelSettingsPanel;

namespace Ui {
// Lives in namespace Ui and is a different type from the dialog of the same name below.
class PlotSettingsDialog;
}

// The modal dialog that edits one plot's look on three pages: General, Axes
// and Data Labels. Every value lives in the pages' controls; the setDefault
// operations only change what Restore Defaults brings back. Axis ids are
// Qwt's (0 y-left, 1 y-right, 2 x-bottom, 3 x-top); a visibility is 0 for
// shown and any other value for hidden.
class GRAPHORA_EXPORT PlotSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PlotSettingsDialog(QWidget *parent);
    // Has to be defined where Ui::PlotSettingsDialog is complete, because the deleter of m_ui
    // needs the full type. Defaulting it inside the class would break files that see only the
    // forward declaration.
    ~PlotSettingsDialog() override;

    // General
    QwtText plotTitle() const;
    void setPlotTitle(const QwtText &title);
    // Value and default are set by separate calls: a caller that wants Restore Defaults to bring
    // back the title it has just shown passes the same title to both.
    void setDefaultPlotTitle(const QwtText &title);
    void setPlotTitleOptionsVisible(bool visible);
    QColor canvasColor() const;
    void setCanvasColor(const QColor &color);
    void setDefaultCanvasColor(const QColor &color);
    QColor majorGridColor() const;
    void setMajorGridColor(const QColor &color);
    void setDefaultMajorGridColor(const QColor &color);
    QColor minorGridColor() const;
    void setMinorGridColor(const QColor &color);
    void setDefaultMinorGridColor(const QColor &color);
    void setCanvasOptionsVisible(bool visible);
    QColor chartColor() const;
    void setChartColor(const QColor &color);
    void setDefaultChartColor(const QColor &color);
    void setChartColorVisible(bool visible);
    int lineChartWidth() const;
    void setLineChartWidth(int width);
    void setDefaultLineChartWidth(int width);
    void setLineChartWidthVisible(bool visible);
    bool isApplyLineWidthChecked() const;
    void setApplyLineWidthToAll(bool on);
    void setApplyLineWidthVisible(bool visible);
    double barChartBaseline() const;
    void setBarChartBaseline(double baseline);
    void setBarChartBaselineRange(double bottom, double top);
    void setDefaultBarChartBaseline(double baseline);
    void setBarChartBaselineVisible(bool visible);
    int timeFormat() const;
    void setTimeFormat(int format);
    void setDefaultTimeFormat(int format);
    void setTimeFormatVisible(bool visible);
    void setChartOptionsVisible(bool visible);

    // Axes
    QwtText axisTitle(int axis) const;
    void setAxisTitle(int axis, const QwtText &title);
    void setDefaultAxisTitle(int axis, const QwtText &title);
    TickLabelFormat tickLabel(int axis) const;
    void setTickLabel(int axis, const TickLabelFormat &format);
    void setDefaultTickLabel(int axis, const TickLabelFormat &format);
    int axisScale(int axis) const;
    bool isLogScale(int axis) const;
    // Both arguments are plain ints, so swapping them compiles without a warning; the axis comes
    // first.
    void setAxisScale(int axis, int scale);
    void setDefaultAxisScale(int axis, int scale);
    void setAxisScaleEnabled(int axis, bool enabled);
    void setAxisScaleVisible(int axis, bool visible);

    // Data Labels
    bool isMarkerVisible() const;
    int markerVisibility() const;
    void setMarkerVisible(bool visible);
    // Takes the int coding, not a bool. A bool passed here converts silently and reverses the
    // meaning: false becomes 0, which stands for shown.
    void setMarkerVisibility(int visibility);
    void setDefaultMarkerVisibility(int visibility);
    void setMarkerOptionsVisible(bool visible);
    int markerWidth() const;
    void setMarkerWidth(int width);
    void setDefaultMarkerWidth(int width);
    QColor markerColor() const;
    void setMarkerColor(const QColor &color);
    void setDefaultMarkerColor(const QColor &color);
    bool isMarkerLabelVisible() const;
    int markerLabelVisibility() const;
    void setMarkerLabelVisible(bool visible);
    void setMarkerLabelVisibility(int visibility);
    void setDefaultMarkerLabelVisibility(int visibility);
    void setMarkerLabelOptionsVisible(bool visible);
    QwtText markerLabel() const;
    void setMarkerLabel(const QwtText &label);
    void setDefaultMarkerLabel(const QwtText &label);
    QColor markerLabelBgColor() const;
    void setMarkerLabelBgColor(const QColor &color);
    void setDefaultMarkerLabelBgColor(const QColor &color);
    Qt::AlignmentFlag markerLabelAlignment() const;
    void setMarkerLabelAlignment(Qt::AlignmentFlag alignment);
    // Takes an int where the setter above takes the enum. A Qt::AlignmentFlag converts to int by
    // itself, but going back needs a cast.
    void setDefaultMarkerLabelAlignment(int alignment);
    Graphora::MarkerLabelSortOption markerLabelSortOption() const;
    void setMarkerLabelSortOption(Graphora::MarkerLabelSortOption option);
    void setDefaultMarkerLabelSortOption(int option);
    void setMarkerLabelSortOptionVisible(bool visible);
    bool isPeakLabelVisible() const;
    int peakLabelVisibility() const;
    void setPeakLabelVisible(bool visible);
    void setPeakLabelVisibility(int visibility);
    void setDefaultPeakLabelVisibility(int visibility);
    void setPeakLabelOptionsVisible(bool visible);
    PeakLabelFormat peakLabelFormat() const;
    void setPeakLabelFormat(const PeakLabelFormat &format);
    void setDefaultPeakLabelFormat(const PeakLabelFormat &format);
    void setPeakLabelGroupName(const QString &name);
    void setPeakLabelDescription(const QString &description);

    // OK: refused while a number field holds a text that is no number.
    void accept() override;

private Q_SLOTS:
    // The parameters match QItemSelectionModel::currentChanged, which can pass an invalid index
    // when nothing is current.
    void onGroupChanged(const QModelIndex &current, const QModelIndex &previous);
    // QDialogButtonBox::clicked reports each button of the box, so the slot has to tell them apart
    // by the pointer it is given.
    void onButtonBoxClicked(QAbstractButton *button);

private:
    std::unique_ptr<Ui::PlotSettingsDialog> m_ui;
    // This pointer and the three below start as null and release nothing when the dialog goes, so
    // what they point to needs an owner elsewhere.
    VoidPlot *m_plot = nullptr;
    GeneralSettingsPanel *m_generalPanel = nullptr;
    AxisSettingsPanel *m_axisPanel = nullptr;
    LabelSettingsPanel *m_labelPanel = nullptr;
    // QMap iterates in ascending key order. Look up with value() where a key may be missing, since
    // operator[] on a non-const map inserts an empty string for it.
    QMap<int, QString> m_groups;
};
