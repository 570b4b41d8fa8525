/*
 * Carries saved attributes and plot preferences over to a plot, and reads a curve's look back into
 * attributes. The saved settings are applied piece by piece, and most fields have a value that
 * means not set, such as an invalid colour or a negative number, which leaves the plot as it is.
 */
#include "AnalysisViewSupport.h"

#include "scanplots/PlotPrefAppliers.h"

#include "VoidPlot.h"

#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

namespace AnalysisViewSupport {

void applySavedTitle(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs)
{
    const QString saved = attrs.plotTitle.text();
    if (!saved.isEmpty() && saved != plot.subTitle())
        plot.replaceSubTitle(saved);
    // Read only after the sub-title was replaced, because this copy is written back whole below;
    // an earlier copy would bring the old text back.
    QwtText shown = plot.title();
    if (shown.font() != attrs.plotTitle.font())
        shown.setFont(attrs.plotTitle.font());
    if (attrs.plotTitle.color().isValid() && shown.color() != attrs.plotTitle.color())
        shown.setColor(attrs.plotTitle.color());
    plot.setTitle(shown);
}

void applySavedAxes(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs)
{
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        plot.setAxisCustomTitle(axis, attrs.axisTitleById(axis));
        plot.setTickLabel(axis, attrs.tickLabelById(axis));
    }
}

void applySavedCanvas(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs)
{
    if (attrs.canvasColor.isValid())
        plot.setCanvasBgColor(attrs.canvasColor);
    if (attrs.majorGridColor.isValid())
        plot.setMajorGridColor(attrs.majorGridColor);
    if (attrs.minorGridColor.isValid())
        plot.setMinorGridColor(attrs.minorGridColor);
}

void applySavedMarkers(VoidPlot &plot, const KvbQtPlot::PlotAttributes &attrs)
{
    // Three states: negative leaves the plot alone, 0 hides the markers, and a positive value
    // shows them.
    if (attrs.markerVisible >= 0)
        plot.setMarkerVisible(attrs.markerVisible != 0);
    if (attrs.markerWidth > 0)
        plot.setMarkersWidth(attrs.markerWidth);
    if (attrs.markerColor.isValid())
        plot.setMarkersColor(attrs.markerColor);

    const KvbQtPlot::MarkerLabelFormat &format = attrs.markerLabelFormat;
    if (attrs.markerLabelVisible >= 0)
        plot.setMarkerLabelVisible(attrs.markerLabelVisible != 0);
    if (format.alignment > 0)
        plot.setMarkerLabelAlignment(format.alignment);
    if (format.sortOption >= 0)
        plot.setMarkerLabelSortOption(format.sortOption);
    // Serves only to carry font and colour in one object; unlike the background colour, both are
    // passed on without a check.
    QwtText fontColor;
    fontColor.setFont(format.font);
    fontColor.setColor(format.color);
    plot.setMarkerLabelFontColor(fontColor);
    if (format.bgColor.isValid())
        plot.setMarkerLabelBgColor(format.bgColor);
}

void applyTimePlotPrefs(VoidPlot &plot, FollowedPreference<Pref::Plot> &followed,
                        const Pref::Plot &prefs)
{
    // The mask takes the peak label part out of the full set, so these plots do not follow it.
    followPlotPrefs(plot, followed, prefs, PlotPrefAll & ~PlotPrefPeakLabel);
}

KvbQtPlot::CurveAttributes curveAttributesOf(const QwtPlotCurve &curve)
{
    KvbQtPlot::CurveAttributes attrs;
    attrs.lineStyle = int(curve.pen().style());
    attrs.lineWidth = curve.pen().width();
    attrs.lineColor = curve.pen().color();
    // A curve without a symbol leaves the symbol fields at their defaults.
    if (const QwtSymbol *symbol = curve.symbol()) {
        attrs.symbolStyle = int(symbol->style());
        attrs.symbolWidth = symbol->size().width();
        // The fill colour counts here, not the outline, which the symbol keeps in its pen.
        attrs.symbolColor = symbol->brush().color();
    }
    return attrs;
}

} // namespace AnalysisViewSupport
