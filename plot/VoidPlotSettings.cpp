/*
 * Opens the plot settings dialog, fills it from the plot and, when the user accepts, writes the
 * values back and replots. The bits of m_customPlotOptions govern both directions: a group whose
 * bit is off is hidden on loading and left alone on saving, so both sides must test the same bits.
 * Axis titles and tick labels do not depend on the bits; the top and right axes take part just
 * while visible. The left axis alone offers a choice between linear and log.
 */
#include "VoidPlot.h"

#include "DialogHooks.h"
#include "PlotSettingsDialog.h"

#include <QAction>
#include <QSignalBlocker>

#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_engine.h>

namespace {

// Indexes exchanged with the dialog; loading and saving must use the same two.
constexpr int AxisScaleLinear = 0;
constexpr int AxisScaleLog = 1;

} // namespace

void VoidPlot::editPlotSetting()
{
    PlotSettingsDialog dialog(this);
    setPlotSettingDialogHelper(&dialog);
    loadToPlotSettingDialog(dialog);
    // Loading only reads from the plot, so a dialog that is not accepted leaves its settings as
    // they were.
    if (Graphora::execDialog(&dialog) != QDialog::Accepted)
        return;
    saveFromPlotSettingDialog(dialog);
    replot();
}

void VoidPlot::loadToPlotSettingDialog(PlotSettingsDialog &dialog)
{
    const int options = m_customPlotOptions;
    if (options & PlotTitleOption) {
        dialog.setPlotTitle(plotTitle());
    } else {
        dialog.setPlotTitleOptionsVisible(false);
    }
    if (options & CanvasOption) {
        dialog.setCanvasColor(canvasBackground().color());
        dialog.setMajorGridColor(m_grid->majorPen().color());
        dialog.setMinorGridColor(m_grid->minorPen().color());
    } else {
        dialog.setCanvasOptionsVisible(false);
    }
    if (options & ChartColorOption)
        dialog.setChartColor(m_chartColor);
    else
        dialog.setChartColorVisible(false);
    dialog.setLineChartWidthVisible(options & LineChartWidthOption);
    dialog.setApplyLineWidthVisible(options & ApplyLineWidthOption);
    dialog.setBarChartBaselineVisible(options & BarChartBaselineOption);
    // The group as a whole shows when at least one of its four options is on.
    dialog.setChartOptionsVisible(options
                                  & (ChartColorOption | LineChartWidthOption | ApplyLineWidthOption
                                     | BarChartBaselineOption));
    dialog.setTimeFormatVisible(options & TimeFormatOption);

    if (options & MarkerOption) {
        dialog.setMarkerVisible(m_markerVisible);
        dialog.setMarkerWidth(m_dataMarker->linePen().width());
        // The line is made transparent while only the labels show.
        QColor color = m_dataMarker->linePen().color();
        // Alpha 0 is turned to 255, so the dialog offers the line's real color and saving does not
        // hand back a transparent one. Partly transparent colors pass unchanged.
        if (color.alpha() == 0)
            color.setAlpha(255);
        dialog.setMarkerColor(color);
    } else {
        dialog.setMarkerOptionsVisible(false);
    }
    if (options & MarkerLabelOption) {
        dialog.setMarkerLabelVisible(m_markerLabelVisible);
        dialog.setMarkerLabel(m_markerLabel);
        // The background color travels apart from the label itself, here as in
        // saveFromPlotSettingDialog.
        dialog.setMarkerLabelBgColor(m_markerLabel.backgroundBrush().color());
        dialog.setMarkerLabelAlignment(markerLabelAlignment());
        if (options & MarkerLabelSortingOption)
            dialog.setMarkerLabelSortOption(markerLabelSortOption());
        else
            dialog.setMarkerLabelSortOptionVisible(false);
    } else {
        dialog.setMarkerLabelOptionsVisible(false);
    }
    if (options & PeakLabelOption) {
        dialog.setPeakLabelVisible(m_peakLabelVisible);
        dialog.setPeakLabelFormat(m_peakLabelFormat);
    } else {
        dialog.setPeakLabelOptionsVisible(false);
    }

    // choice says whether the user may pick the scale of the axis; the left axis alone passes
    // true.
    const auto loadAxis = [this, &dialog](int axis, int scale, int defaultScale, bool choice) {
        dialog.setAxisTitle(axis, customAxisTitle(axis));
        dialog.setTickLabel(axis, tickLabel(axis));
        dialog.setAxisScale(axis, scale);
        dialog.setDefaultAxisScale(axis, defaultScale);
        if (!choice)
            dialog.setAxisScaleEnabled(axis, false);
    };
    loadAxis(QwtAxis::XBottom, AxisScaleLinear, AxisScaleLinear, false);
    if (isAxisVisible(QwtAxis::XTop))
        loadAxis(QwtAxis::XTop, AxisScaleLinear, AxisScaleLinear, false);
    // Asks the engine in use, not m_logScale, so the dialog shows the scale the axis is really
    // drawn with.
    const bool logEngine
        = dynamic_cast<const QwtLogScaleEngine *>(axisScaleEngine(QwtAxis::YLeft)) != nullptr;
    loadAxis(QwtAxis::YLeft, logEngine ? AxisScaleLog : AxisScaleLinear, AxisScaleLog, true);
    if (isAxisVisible(QwtAxis::YRight))
        loadAxis(QwtAxis::YRight, AxisScaleLinear, AxisScaleLinear, false);
}

void VoidPlot::saveFromPlotSettingDialog(const PlotSettingsDialog &dialog)
{
    const int options = m_customPlotOptions;
    if (options & PlotTitleOption)
        setPlotTitle(dialog.plotTitle());
    if (options & CanvasOption) {
        setCanvasBgColor(dialog.canvasColor());
        setMajorGridColor(dialog.majorGridColor());
        setMinorGridColor(dialog.minorGridColor());
    }
    if (options & ChartColorOption)
        setChartColor(dialog.chartColor());
    if (options & MarkerOption) {
        setMarkerVisible(dialog.isMarkerVisible());
        setMarkersWidth(dialog.markerWidth());
        setMarkersColor(dialog.markerColor());
    }
    if (options & MarkerLabelOption) {
        setMarkerLabelVisible(dialog.isMarkerLabelVisible());
        setMarkerLabelFontColor(dialog.markerLabel());
        setMarkerLabelBgColor(dialog.markerLabelBgColor());
        setMarkerLabelAlignment(dialog.markerLabelAlignment());
        if (options & MarkerLabelSortingOption)
            setMarkerLabelSortOption(dialog.markerLabelSortOption());
    }
    if (options & PeakLabelOption) {
        // The user's choice is reported, so that the view keeps it; the
        // action follows silently.
        const bool on = dialog.isPeakLabelVisible();
        if (on != m_peakLabelVisible) {
            m_peakLabelVisible = on;
            if (m_peakLabelAct) {
                // Keeps the action's toggled signal from running its slots, which leaves the
                // signal below as the one report. The blocker ends with its scope, before that
                // signal is emitted.
                const QSignalBlocker blocker(m_peakLabelAct);
                m_peakLabelAct->setChecked(on);
            }
            Q_EMIT peakLabelVisibilityToggled(on);
        }
        // Applied even when the visibility did not change.
        setPeakLabelFormat(dialog.peakLabelFormat());
    }

    const auto saveAxis = [this, &dialog](int axis) {
        setAxisCustomTitle(axis, dialog.axisTitle(axis));
        setTickLabel(axis, dialog.tickLabel(axis));
    };
    saveAxis(QwtAxis::XBottom);
    saveAxis(QwtAxis::YLeft);
    const bool log = dialog.axisScale(QwtAxis::YLeft) == AxisScaleLog;
    // An unchanged choice skips this, so the left axis keeps its present range; toggleLogScale
    // would set it back to automatic.
    if (log != m_logScale) {
        m_logScale = log;
        // The action's toggle switches the engine and reports the change.
        if (m_logScaleAct)
            m_logScaleAct->setChecked(log);
    }
    // The same visibility test as in loadToPlotSettingDialog, since the dialog was given no values
    // for an axis that was hidden then.
    if (isAxisVisible(QwtAxis::XTop))
        saveAxis(QwtAxis::XTop);
    if (isAxisVisible(QwtAxis::YRight))
        saveAxis(QwtAxis::YRight);
}
