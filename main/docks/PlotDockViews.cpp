/*
 * Keeps the dock's widgets and their view configurations in step in both directions, and moves the
 * configurations to and from JSON. User changes arrive as plot signals and are stored by the
 * handlers of trackPlotSettings(); applyViewCfg() goes the other way with the plot's signals
 * blocked, so that applying doesn't count as a user change. The list viewCfgs is the shared state
 * and its order matters, because handlers and file entries find their configuration by position.
 * When the list has been rebuilt, carryOverViewCfgs() brings the look of the old one across. Unset
 * values are marked by negative numbers, zero or invalid objects, depending on the field, and are
 * skipped when copying and applying.
 */
#include "PlotDock.h"

#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "prefalarms/AnnunciatorPane.h"
#include "prefalarms/LeakTestAlarmPane.h"

#include "BarPlot.h"
#include "CurvePlot.h"
#include "TimeCurvePlot.h"
#include "core/AuxSignals.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PvstPlot.h"

#include <QAction>
#include <QDebug>
#include <QJsonArray>
#include <QPen>
#include <QSplitter>

#include <qwt_plot_curve.h>

namespace {
// Plots within a group can hand their settings to one another in carryOverViewCfgs(). The order is
// a priority: groupSource() prefers an earlier id.
const QList<int> spectrumGroup {AnalogPlot::Rtti, HistogramPlot::Rtti};
const QList<int> timeGroup {DerivedPvstPlot::Rtti, PvstPlot::Rtti, LeaktestPlot::Rtti};
// The plots drawn with curves whose pen width is configurable; the histogram is left out.
const QList<int> penWidthGroup {AnalogPlot::Rtti, DerivedPvstPlot::Rtti, PvstPlot::Rtti,
                                LeaktestPlot::Rtti};
const QList<int> axes {QwtPlot::xBottom, QwtPlot::yLeft, QwtPlot::yRight};
// Row keys taken out of the mass table configuration in mode 4, where buildMenus() disables the
// auxiliary signal table too.
const QList<int> auxSignalIds {AuxSignal_TotalPressure,     AuxSignal_RtdTemperature,
                               AuxSignal_FlangeTemperature, AuxSignal_AnalogInVoltage,
                               AuxSignal_AnalogInCurrent,   AuxSignal_GpioInput};

// Gives null for an index outside the list or an entry of another kind, so handlers that outlive a
// rebuilt list only need a null test.
PlotViewCfg *plotCfgAt(const QList<WidgetViewCfg *> &cfgs, int index)
{
    if (index < 0 || index >= cfgs.size() || !cfgs.at(index)->isPlotViewCfg())
        return nullptr;
    return qobject_cast<PlotViewCfg *>(cfgs.at(index));
}

// The first old plot configuration of the group, by the group's order.
PlotViewCfg *groupSource(const QList<WidgetViewCfg *> &old, const QList<int> &group)
{
    // The group is the outer loop, so its order wins over that of the list. With old entries
    // PvstPlot, DerivedPvstPlot and the time group, the derived configuration is returned,
    // although it stands second.
    for (int typeId : group) {
        for (WidgetViewCfg *cfg : old) {
            if (cfg->isPlotViewCfg() && cfg->rtti() == typeId)
                return qobject_cast<PlotViewCfg *>(cfg);
        }
    }
    return nullptr;
}

// Copies the look but not the wording: titles take over font and colour and keep the target's own
// text. A field that is unset in the source leaves the target's value alone.
void copyPlotSettings(const KvbQtPlot::PlotAttributes &from, PlotViewCfg &to)
{
    QwtText title = to.attributes().plotTitle;
    title.setFont(from.plotTitle.font());
    title.setColor(from.plotTitle.color());
    to.setPlotTitle(title);
    for (int axis : axes) {
        QwtText axisTitle = to.attributes().axisTitleById(axis);
        axisTitle.setFont(from.axisTitleById(axis).font());
        axisTitle.setColor(from.axisTitleById(axis).color());
        to.setAxisTitle(axis, axisTitle);
        const TickLabelFormat &tick = from.tickLabelById(axis);
        if (tick.isValid() && tick != to.attributes().tickLabelById(axis))
            to.setTickLabel(axis, tick);
    }
    // The switches are stored as integers with three states: negative is unset, 1 is on and 0 is
    // off. Testing for >= 0 first keeps an unset switch from being copied as off.
    if (from.logScale >= 0)
        to.setLogScale(from.logScale == 1);
    if (from.dragZoom >= 0)
        to.setDragZoom(from.dragZoom == 1);
    if (from.canvasColor.isValid())
        to.setCanvasColor(from.canvasColor);
    if (from.majorGridColor.isValid())
        to.setMajorGridColor(from.majorGridColor);
    if (from.minorGridColor.isValid())
        to.setMinorGridColor(from.minorGridColor);
    if (from.chartColor.isValid())
        to.setChartColor(from.chartColor);
    if (from.penWidth > 0)
        to.setPenWidth(from.penWidth);
    // Values of -1.0 and below count as unset, so a baseline of 0.0 or -0.5 is still copied.
    if (from.barChartBaseline > -1.0)
        to.setBarChartBaseline(from.barChartBaseline);
    if (from.peakLabelVisible >= 0)
        to.setPeakLabelVisible(from.peakLabelVisible == 1);
    if (from.peakLabelFormat.isValid())
        to.setPeakLabelFormat(from.peakLabelFormat);
    if (from.markerVisible >= 0)
        to.setMarkerVisible(from.markerVisible == 1);
    if (from.markerWidth > 0)
        to.setMarkerWidth(from.markerWidth);
    if (from.markerColor.isValid())
        to.setMarkerColor(from.markerColor);
    if (from.markerLabelVisible >= 0)
        to.setMarkerLabelVisible(from.markerLabelVisible == 1);
    const KvbQtPlot::MarkerLabelFormat &label = from.markerLabelFormat;
    if (label.alignment > 0)
        to.setMarkerLabelAlignment(label.alignment);
    if (label.sortOption >= 0)
        to.setMarkerLabelSortOption(label.sortOption);
    // An empty QwtText serves only as a carrier for font and colour. If the source has no valid
    // colour, the target's present one is put in, so that setting the font doesn't lose it.
    QwtText fontColor;
    fontColor.setFont(label.font);
    fontColor.setColor(label.color.isValid() ? label.color
                                             : to.attributes().markerLabelFormat.color);
    to.setMarkerLabelFontColor(fontColor);
    if (label.bgColor.isValid())
        to.setMarkerLabelBgColor(label.bgColor);
    if (from.timeFormat > 0)
        to.setTimeFormat(from.timeFormat);
    if (from.autoScroll >= 0)
        to.setAutoScroll(from.autoScroll == 1);
}
} // namespace

// Returns the first mass table configuration, or null if the list has none.
MassTableViewCfg *PlotDock::massTableViewCfg() const
{
    for (WidgetViewCfg *cfg : viewCfgs) {
        if (cfg->isMassTableViewCfg())
            return qobject_cast<MassTableViewCfg *>(cfg);
    }
    return nullptr;
}

// The index is the plot's position in viewCfgs. Each call adds a full set of connections, so a
// plot should be passed once. The dock is the context object, so the connections end with either
// the plot or the dock.
void PlotDock::trackPlotSettings(VoidPlot *plot, int index)
{
    // Each handler finds its configuration by position when it runs: the
    // list is rebuilt when the scan mode changes.
    auto cfgAt = [this, index] { return plotCfgAt(viewCfgs, index); };
    connect(plot, &VoidPlot::logScaleToggled, this, [cfgAt](bool on) {
        if (auto *cfg = cfgAt())
            cfg->setLogScale(on);
    });
    connect(plot, &VoidPlot::dragZoomToggled, this, [cfgAt](bool on) {
        if (auto *cfg = cfgAt())
            cfg->setDragZoom(on);
    });
    connect(plot, &VoidPlot::peakLabelVisibilityToggled, this, [cfgAt](bool on) {
        if (auto *cfg = cfgAt())
            cfg->setPeakLabelVisible(on);
    });
    // Invalid formats are dropped here, and invalid colours below, because an invalid value stands
    // for "unset" in a configuration.
    connect(plot, &VoidPlot::peakLabelFormatChanged, this, [cfgAt](const PeakLabelFormat &format) {
        if (auto *cfg = cfgAt(); cfg && format.isValid())
            cfg->setPeakLabelFormat(format);
    });
    connect(plot, &VoidPlot::autoScrollToggled, this, [cfgAt](bool on) {
        if (auto *cfg = cfgAt())
            cfg->setAutoScroll(on);
    });
    connect(plot, &VoidPlot::plotTitleChanged, this, [cfgAt](const QwtText &title) {
        if (auto *cfg = cfgAt())
            cfg->setPlotTitle(title);
    });
    connect(plot, &VoidPlot::axisTitleChanged, this, [cfgAt](int axis, const QwtText &title) {
        if (auto *cfg = cfgAt())
            cfg->setAxisTitle(axis, title);
    });
    connect(plot, &VoidPlot::tickLabelChanged, this,
            [cfgAt](int axis, const TickLabelFormat &format) {
                if (auto *cfg = cfgAt(); cfg && format.isValid())
                    cfg->setTickLabel(axis, format);
            });
    // Makes a slot out of a setter's member pointer, so the colour signals share one null and
    // validity check. Everything is captured by value, since the slots run long after this method
    // has returned.
    auto colorHandler = [cfgAt](void (PlotViewCfg::*setter)(const QColor &)) {
        return [cfgAt, setter](const QColor &color) {
            if (auto *cfg = cfgAt(); cfg && color.isValid())
                (cfg->*setter)(color);
        };
    };
    connect(plot, &VoidPlot::canvasBgColorChanged, this,
            colorHandler(&PlotViewCfg::setCanvasColor));
    connect(plot, &VoidPlot::majorGridColorChanged, this,
            colorHandler(&PlotViewCfg::setMajorGridColor));
    connect(plot, &VoidPlot::minorGridColorChanged, this,
            colorHandler(&PlotViewCfg::setMinorGridColor));
    connect(plot, &VoidPlot::chartColorChanged, this, colorHandler(&PlotViewCfg::setChartColor));
    connect(plot, &VoidPlot::markerVisibleToggled, this, [cfgAt](bool on) {
        if (auto *cfg = cfgAt())
            cfg->setMarkerVisible(on);
    });
    connect(plot, &VoidPlot::markerWidthChanged, this, [cfgAt](int width) {
        if (auto *cfg = cfgAt())
            cfg->setMarkerWidth(width);
    });
    connect(plot, &VoidPlot::markerColorChanged, this, colorHandler(&PlotViewCfg::setMarkerColor));
    connect(plot, &VoidPlot::markerLabelVisibleToggled, this, [cfgAt](bool on) {
        if (auto *cfg = cfgAt())
            cfg->setMarkerLabelVisible(on);
    });
    connect(plot, &VoidPlot::markerLabelAlignmentChanged, this, [cfgAt](int alignment) {
        if (auto *cfg = cfgAt(); cfg && alignment > 0)
            cfg->setMarkerLabelAlignment(alignment);
    });
    connect(plot, &VoidPlot::markerLabelSortOptionChanged, this, [cfgAt](int option) {
        if (auto *cfg = cfgAt(); cfg && option >= 0)
            cfg->setMarkerLabelSortOption(option);
    });
    connect(plot, &VoidPlot::markerLabelFontColorChanged, this, [cfgAt](const QwtText &text) {
        if (auto *cfg = cfgAt())
            cfg->setMarkerLabelFontColor(text);
    });
    connect(plot, &VoidPlot::markerLabelBgColorChanged, this,
            colorHandler(&PlotViewCfg::setMarkerLabelBgColor));
    // The signals from here on exist only in certain plot classes, so each cast decides whether
    // there is something to connect.
    if (auto *curvePlot = qobject_cast<CurvePlot *>(plot)) {
        connect(curvePlot, &CurvePlot::penWidthChanged, this, [cfgAt](int width) {
            if (auto *cfg = cfgAt(); cfg && width > 0)
                cfg->setPenWidth(width);
        });
    }
    if (auto *timePlot = qobject_cast<TimeCurvePlot *>(plot)) {
        connect(timePlot, &TimeCurvePlot::timeFormatChanged, this, [this, cfgAt](int format) {
            if (auto *cfg = cfgAt())
                cfg->setTimeFormat(format);
            // Passed on even when no configuration was found, so listeners hear of each change.
            Q_EMIT timeFormatChanged(format);
        });
    }
    if (auto *barPlot = qobject_cast<BarPlot *>(plot)) {
        connect(barPlot, &BarPlot::barChartBaseLineChanged, this, [cfgAt](double baseline) {
            if (auto *cfg = cfgAt())
                cfg->setBarChartBaseline(baseline);
        });
    }
}

// Walks the configurations and the splitter's widgets together. The position moves on only after a
// match, so a configuration without a widget is passed over: with the widget PvstPlot and the
// configurations DerivedPvstPlot, PvstPlot, the first doesn't match widget 0 and the second is
// then applied to it.
void PlotDock::applyViewCfg()
{
    int position = 0;
    for (WidgetViewCfg *cfg : std::as_const(viewCfgs)) {
        if (cfg->isPlotViewCfg()) {
            if (position < vSplitter->count()) {
                auto *plot = qobject_cast<VoidPlot *>(vSplitter->widget(position));
                if (plot && plot->rtti() == cfg->rtti()) {
                    applyPlotViewCfg(plot, static_cast<PlotViewCfg *>(cfg));
                    plot->replot();
                    ++position;
                }
            }
        } else if (cfg->isMassTableViewCfg()) {
            auto *massCfg = static_cast<MassTableViewCfg *>(cfg);
            // The table's rows come first, then the curves, and the lower pane is refreshed last,
            // when both already have their new settings.
            applyMassTableViewCfg(massCfg);
            applyCurveAttributes(massCfg);
            if (auto *pane = qobject_cast<LeakTestAlarmPane *>(lowerWidget()))
                pane->updateData();
            else if (auto *pane = qobject_cast<AnnunciatorPane *>(lowerWidget()))
                pane->updateData();
        } else if (cfg->isAnnunciatorViewCfg()) {
            applyAnnunciatorViewCfg(static_cast<AnnunciatorViewCfg *>(cfg));
        }
    }
    // The action exists only in the spectrum modes. Averaging needs at least one cycle of data.
    if (averagingActionPtr)
        averagingActionPtr->setEnabled(stepData && stepData->cycleCount() >= 1);
}

// Pushes the set fields of a configuration into a plot of the same type. It doesn't replot;
// applyViewCfg() does that once, after all setters have run.
void PlotDock::applyPlotViewCfg(VoidPlot *plot, PlotViewCfg *cfg)
{
    // Without the blocker each setter's signal would reach the handlers of trackPlotSettings() and
    // write the value straight back into the configuration.
    const QSignalBlocker blocker(plot);
    const KvbQtPlot::PlotAttributes &a = cfg->attributes();
    const int typeId = plot->rtti();
    if (a.logScale >= 0)
        plot->setLogScale(a.logScale == 1);
    if (a.dragZoom >= 0)
        plot->setDragZoom(a.dragZoom == 1);
    if (a.peakLabelVisible >= 0)
        plot->setPeakLabelVisible(a.peakLabelVisible == 1);
    if (a.peakLabelFormat.isValid())
        plot->setPeakLabelFormat(a.peakLabelFormat);
    if (a.autoScroll >= 0)
        plot->setAutoScroll(a.autoScroll == 1);
    if (auto *timePlot = qobject_cast<TimeCurvePlot *>(plot); timePlot && a.timeFormat > 0)
        timePlot->setTimeFormat(a.timeFormat);
    applyPlotTitle(plot, a);
    for (int axis : axes) {
        const QwtText &title = a.axisTitleById(axis);
        // An empty title means that none was stored, so the plot keeps its own.
        if (!title.isEmpty())
            plot->setAxisCustomTitle(axis, title);
    }
    for (int axis : axes) {
        if (a.tickLabelById(axis).isValid())
            plot->setTickLabel(axis, a.tickLabelById(axis));
    }
    if (spectrumGroup.contains(typeId) && a.chartColor.isValid())
        plot->setChartColor(a.chartColor);
    if (auto *curvePlot = qobject_cast<CurvePlot *>(plot);
        curvePlot && penWidthGroup.contains(typeId) && a.penWidth > 0) {
        // The plot's own width is set and then the pen of each existing curve. The pen is copied
        // and only its width changed, so colour and line style stay.
        curvePlot->setPenWidth(a.penWidth);
        for (QwtPlotCurve *curve : curvePlot->curves()) {
            QPen pen = curve->pen();
            pen.setWidth(a.penWidth);
            curve->setPen(pen);
        }
    }
    if (auto *barPlot = qobject_cast<BarPlot *>(plot);
        barPlot && typeId == HistogramPlot::Rtti && a.barChartBaseline > -1.0)
        barPlot->setBarChartBaseLine(a.barChartBaseline);
    if (a.canvasColor.isValid())
        plot->setCanvasBgColor(a.canvasColor);
    if (a.majorGridColor.isValid())
        plot->setMajorGridColor(a.majorGridColor);
    if (a.minorGridColor.isValid())
        plot->setMinorGridColor(a.minorGridColor);
    if (a.markerVisible >= 0)
        plot->setMarkerVisible(a.markerVisible == 1);
    if (a.markerWidth > 0)
        plot->setMarkersWidth(a.markerWidth);
    if (a.markerColor.isValid())
        plot->setMarkersColor(a.markerColor);
    if (a.markerLabelVisible >= 0)
        plot->setMarkerLabelVisible(a.markerLabelVisible == 1);
    const KvbQtPlot::MarkerLabelFormat &label = a.markerLabelFormat;
    if (label.alignment > 0)
        plot->setMarkerLabelAlignment(label.alignment);
    if (label.sortOption >= 0)
        plot->setMarkerLabelSortOption(label.sortOption);
    QwtText fontColor;
    fontColor.setFont(label.font);
    fontColor.setColor(label.color);
    plot->setMarkerLabelFontColor(fontColor);
    if (label.bgColor.isValid())
        plot->setMarkerLabelBgColor(label.bgColor);
    // With its signals blocked the plot can't tell the tool bar about its new state, so the
    // buttons are set by hand. They reflect the main plot only, hence the test.
    if (plot == mainWidget()) {
        toolBar->setLogScaleChecked(plot->isLogScale());
        toolBar->setMarkerLabelChecked(plot->isMarkerLabelVisible());
    }
}

// The stored text goes into the subtitle, and only if it is there and differs. Font and colour go
// to the title as a whole.
void PlotDock::applyPlotTitle(VoidPlot *plot, const KvbQtPlot::PlotAttributes &attributes)
{
    const QString text = attributes.plotTitle.text();
    if (!text.isEmpty() && text != plot->subTitle())
        plot->replaceSubTitle(text);
    // Fetched after the subtitle was replaced, so that setTitle() below doesn't put back a copy
    // taken before the change.
    QwtText title = plot->title();
    if (title.font() != attributes.plotTitle.font())
        title.setFont(attributes.plotTitle.font());
    const QColor color = attributes.plotTitle.color();
    if (color.isValid() && color != title.color())
        title.setColor(color);
    plot->setTitle(title);
}

// The map key is the row's identifier in the mass table. Nothing happens without a table or a
// configuration.
void PlotDock::applyMassTableViewCfg(MassTableViewCfg *cfg)
{
    if (!massTable || !cfg)
        return;
    const QMap<int, MassTableRowCfg> &rows = cfg->massCfgs();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        massTable->applyRowCfg(it.key(), it.value());
    massTable->setTimeFormat(cfg->timeFormat());
}

// Carries the line and symbol styles stored per mass over to the curves of the main plot. The
// casts make it do nothing unless the step holds pressure-time data and the main widget is a
// PvstPlot.
void PlotDock::applyCurveAttributes(MassTableViewCfg *cfg)
{
    auto *data = qobject_cast<PvstStepData *>(stepData);
    auto *plot = qobject_cast<PvstPlot *>(mainWidget());
    if (!cfg || !data || !plot)
        return;
    bool changed = false;
    const QMap<int, MassTableRowCfg> &rows = cfg->massCfgs();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const KvbQtPlot::CurveAttributes &attrs = it.value().curveAttrs;
        if (attrs.isLineEmpty() && attrs.isSymbolEmpty())
            continue;
        // Styles are keyed by mass but curves are addressed by index, so the index of the series
        // with that mass is looked up. With series for masses 18, 28 and 44, key 28 gives position
        // 1. A mass without a series, or a series without a curve yet, is skipped.
        int position = -1;
        for (int i = 0; i < data->massSeriesCount(); ++i) {
            if (data->massSeries(i) && data->massSeries(i)->mass == it.key()) {
                position = i;
                break;
            }
        }
        if (position < 0 || position >= plot->curves().size())
            continue;
        if (!attrs.isLineEmpty())
            plot->setLineAttributes(position, attrs.lineStyle, attrs.lineWidth, attrs.lineColor);
        if (!attrs.isSymbolEmpty())
            plot->setSymbolAttributes(position, attrs.symbolStyle, attrs.symbolWidth,
                                      attrs.symbolColor);
        // Remembered so that the plot is redrawn once after the loop rather than for each curve,
        // and not at all if no style was stored.
        changed = true;
    }
    if (changed)
        plot->replot();
}

// Fills the new viewCfgs from the list it replaced. The old entries are only read, so the caller
// still has to dispose of them, and they must live until this returns.
void PlotDock::carryOverViewCfgs(QList<WidgetViewCfg *> &old)
{
    for (WidgetViewCfg *cfg : std::as_const(viewCfgs)) {
        if (cfg->isPlotViewCfg()) {
            // Settings pass only within a group: a histogram can inherit from an analog plot, but
            // not from a time plot. A type in neither group keeps its defaults.
            const QList<int> *group = spectrumGroup.contains(cfg->rtti()) ? &spectrumGroup
                : timeGroup.contains(cfg->rtti())                         ? &timeGroup
                                                                          : nullptr;
            if (!group)
                continue;
            if (PlotViewCfg *source = groupSource(old, *group))
                copyPlotSettings(source->attributes(), *static_cast<PlotViewCfg *>(cfg));
        } else if (cfg->isMassTableViewCfg()) {
            MassTableViewCfg *source = nullptr;
            for (WidgetViewCfg *o : old) {
                if (o->isMassTableViewCfg()) {
                    source = static_cast<MassTableViewCfg *>(o);
                    break;
                }
            }
            if (!source)
                continue;
            auto *target = static_cast<MassTableViewCfg *>(cfg);
            if (source->timeFormat() > 0)
                target->setTimeFormat(source->timeFormat());
            // The auxiliary rows must be removed after this insertion, since the old table may
            // bring them along from a mode that had them.
            target->insertMassCfgs(source->massCfgs());
            if (stepData && stepData->dataMode() == 4)
                target->removeMassCfgs(auxSignalIds);
        }
    }
}

// Asks three sources: the dock's own flag, the modified flag of each configuration, and the
// analysis dock if there is one. markSaved() clears the same three, so a new source has to be
// added to both.
bool PlotDock::hasUnsavedData()
{
    if (viewChanged)
        return true;
    for (WidgetViewCfg *cfg : std::as_const(viewCfgs)) {
        if (cfg->isModified())
            return true;
    }
    return analysisDock && analysisDock->hasUnsavedData();
}

void PlotDock::markSaved()
{
    viewChanged = false;
    for (WidgetViewCfg *cfg : std::as_const(viewCfgs))
        cfg->setModified(false);
    if (analysisDock)
        analysisDock->markSaved();
}

// Writes the dock's state into the given object. The tool bar and table actions are used without a
// check, so buildMenus() must have run.
void PlotDock::toJson(QJsonObject &dock, int fileUnit)
{
    // Thresholds go in the file's unit, which a reader that knows no unit
    // key takes them in; where that cannot be, in their own, named.
    const int held = thresholdUnit();
    // Unit and factor change together or not at all. If both units are known and a conversion
    // exists, thresholds are multiplied into the file's unit; otherwise they go out unchanged,
    // with factor 1.0, under the unit they are held in.
    int writtenUnit = held;
    double factor = 1.0;
    if (fileUnit >= 0 && held >= 0) {
        if (const std::optional<double> toFile = thresholdFactor(fileUnit, held)) {
            writtenUnit = fileUnit;
            factor = *toFile;
        }
    }
    QJsonArray widgets;
    // The array keeps the order of viewCfgs, and fromJson() pairs entries with configurations by
    // index, so no entry may be left out.
    for (WidgetViewCfg *cfg : std::as_const(viewCfgs)) {
        QJsonObject entry;
        entry.insert(QStringLiteral("rtti"), cfg->rtti());
        if (cfg->isPlotViewCfg()) {
            static_cast<PlotViewCfg *>(cfg)->toJson(entry);
        } else if (cfg->isMassTableViewCfg()) {
            QJsonObject massTableObj;
            static_cast<MassTableViewCfg *>(cfg)->toJson(massTableObj, writtenUnit, factor);
            entry.insert(QStringLiteral("massTable"), massTableObj);
        } else if (cfg->isAnnunciatorViewCfg()) {
            static_cast<AnnunciatorViewCfg *>(cfg)->toJson(entry);
        }
        // Writing an entry counts as saving it. The dock's viewChanged flag is not touched here;
        // markSaved() clears that.
        cfg->setModified(false);
        widgets.append(entry);
    }
    dock.insert(QStringLiteral("plotWidgets"), widgets);
    dock.insert(QStringLiteral("showNavPanel"), showToolBarAction->isChecked());
    dock.insert(QStringLiteral("showMassTable"), showMassTableAction->isChecked());
    dock.insert(QStringLiteral("showSSTable"), showSsTableAction->isChecked());
    // The key is missing from the file when the mode has no analysis action.
    if (showAnalysisAction)
        dock.insert(QStringLiteral("showAnalysis"), showAnalysisAction->isChecked());
    if (analysisDock)
        analysisDock->toJson(dock);
}

// Loads what toJson() wrote into the existing configurations and actions. It changes the
// configurations but not the plots, which get the values through applyViewCfg().
void PlotDock::fromJson(const QJsonObject &dock, int fileUnit, const QString &viewFile)
{
    const int held = thresholdUnit();
    // Gives the factor from the unit of a stored threshold to the one held here. A unit named with
    // the threshold takes precedence; with -1 the file's unit is used. If either side is unknown
    // the numbers are taken as they are, and an empty result means that the units can't be
    // converted.
    const auto toHeldUnit = [this, held, fileUnit](int writtenUnit) -> std::optional<double> {
        const int unit = writtenUnit >= 0 ? writtenUnit : fileUnit;
        if (unit < 0 || held < 0)
            return 1.0;
        return thresholdFactor(held, unit);
    };
    const QString source = viewFile.isEmpty()
        ? QString()
        : QStringLiteral("%1, step %2").arg(viewFile).arg(stepData ? stepData->stepIndex() + 1 : 0);
    const QJsonArray widgets = dock.value(QStringLiteral("plotWidgets")).toArray();
    // Entries are paired by position, so with a different count none of them is loaded. The
    // visibility flags and the analysis part below are still read.
    if (widgets.size() != viewCfgs.size()) {
        qWarning().noquote() << "There's a discrepancy in the UI components and the view "
                                "configuration. View loading is skipped for step"
                             << windowTitle();
    } else {
        for (int i = 0; i < widgets.size(); ++i) {
            const QJsonObject entry = widgets.at(i).toObject();
            if (entry.isEmpty())
                continue;
            // An entry without a type becomes -1, which fits no branch below and is passed over
            // without a message.
            const int rtti = entry.value(QStringLiteral("rtti")).toInt(-1);
            WidgetViewCfg *cfg = viewCfgs.at(i);
            bool matches = true;
            // Identifiers from 0 to 9999 are plots. The configuration takes over the stored
            // identifier, so a step saved with another plot kind in this place is accepted as long
            // as the place holds a plot.
            if (rtti >= 0 && rtti <= 9999) {
                matches = cfg->isPlotViewCfg() && qobject_cast<PlotViewCfg *>(cfg);
                if (matches) {
                    cfg->setRtti(rtti);
                    static_cast<PlotViewCfg *>(cfg)->fromJson(entry);
                }
            } else if (rtti == WidgetViewCfg::MassTableRtti) {
                matches = cfg->isMassTableViewCfg();
                if (matches) {
                    cfg->setRtti(rtti);
                    const QJsonObject massTableObj
                        = entry.value(QStringLiteral("massTable")).toObject();
                    if (!massTableObj.isEmpty())
                        static_cast<MassTableViewCfg *>(cfg)->fromJson(massTableObj, toHeldUnit,
                                                                       source);
                }
            } else if (rtti == WidgetViewCfg::AnnunciatorRtti) {
                matches = cfg->isAnnunciatorViewCfg();
                if (matches) {
                    cfg->setRtti(rtti);
                    static_cast<AnnunciatorViewCfg *>(cfg)->fromJson(entry);
                }
            }
            // A mismatch skips this one entry; the loop goes on with the next.
            if (!matches)
                qDebug()
                    << "The order of viewCfgs might have been changed. Ignoring viewCfgs loading";
        }
    }
    // These are set with signals on, so a change of state runs the connected slots and shows or
    // hides the panels. A missing key counts as hidden.
    showToolBarAction->setChecked(dock.value(QStringLiteral("showNavPanel")).toBool(false));
    showMassTableAction->setChecked(dock.value(QStringLiteral("showMassTable")).toBool(false));
    showSsTableAction->setChecked(dock.value(QStringLiteral("showSSTable")).toBool(false));
    if (showAnalysisAction) {
        const bool showAnalysis = dock.value(QStringLiteral("showAnalysis")).toBool(false);
        // Blocked so that toggleAnalysisDock() doesn't run; the dock is created and hidden
        // explicitly below.
        const QSignalBlocker blocker(showAnalysisAction);
        showAnalysisAction->setChecked(showAnalysis);
        // The analysis dock is also needed when it is to stay hidden but the file has data for it,
        // because fromJson() below must have somewhere to put them.
        if (showAnalysis || !dock.value(QStringLiteral("scanAnalysis")).toObject().isEmpty())
            createAnalysisDock();
        if (analysisDock && !showAnalysis)
            analysisDock->hide();
    }
    if (analysisDock)
        analysisDock->fromJson(dock);
    // Cleared last, so that a flag raised while loading doesn't leave a freshly loaded view marked
    // as changed.
    viewChanged = false;
}
