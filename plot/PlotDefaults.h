/*
 * Holds the starting values and limits of plots in two forms: numbers as compile-time constants,
 * and colours, sizes, strings and maps as extern objects defined once in the library. Users
 * compile the numbers into their own code, so a changed number reaches them only after a rebuild,
 * while a changed colour comes with the library. The limits only name a range; nothing here
 * enforces them.
 */
#pragma once

#include "GraphoraGlobal.h"

#include <QColor>
#include <QMap>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

// Named defaults shared by every plot, settings page and the program's plots.
namespace PlotDefault {

inline constexpr int PlotMinHeight = 1;
inline constexpr int ReplotDelay = 5; // ms
inline constexpr int PlotTitleFontSize = 14;
inline constexpr int LabelFontSize = 10;
inline constexpr int AxisTitleFontSize = 12;
inline constexpr int AxisLabelFontSize = 10;
inline constexpr int AxisLabelRotation = 0;
// Both vertical directions are the ends of the range, with the default 0 in its middle.
inline constexpr int AxisLabelRotationMin = -90;
inline constexpr int AxisLabelRotationMax = 90;
inline constexpr int PenStyle = 1;
inline constexpr int PenSize = 2;
inline constexpr int MinPenSize = 1;
inline constexpr int MaxPenSize = 500;
inline constexpr int BarLineWidth = 1;
// QwtSymbol's "no symbol", a real choice. CurveAttributes marks "not set" with INT_MIN instead, so
// the two must not be mixed up.
inline constexpr int SymbolStyle = -1;
inline constexpr int SymbolWidth = 8;
inline constexpr int MinSymbolWidth = 1;
inline constexpr int MaxSymbolWidth = 50;
GRAPHORA_EXPORT extern const QSize SymbolSize;
inline constexpr int MarkerWidth = 1;
inline constexpr int MinMarkerWidth = 1;
inline constexpr int MaxMarkerWidth = 50;
inline constexpr QwtPlotMarker::LineStyle MarkerLineStyle = QwtPlotMarker::VLine;
inline constexpr QwtSymbol::Style MarkerSymbolStyle = QwtSymbol::Ellipse;
inline constexpr int PeakLabelRotation = -45;
inline constexpr int XAxisLinearScaleMaxMajor = 10;
inline constexpr int XAxisLinearScaleMaxMinor = 5;
inline constexpr int YAxisLinearScaleMaxMajor = 12;
inline constexpr int YAxisLinearScaleMaxMinor = 5;
inline constexpr int YAxisLogScaleMaxMajor = 12;
inline constexpr int YAxisLogScaleMaxMinor = 9;
inline constexpr double XTimeMin = 0.0;
inline constexpr double XTimeUpper = 300.0;
// Above zero, so it can also start a logarithmic scale; up to YUpper it spans 15 decades.
inline constexpr double YLower = 1e-20;
inline constexpr double YUpper = 1e-05;
// Middle of the range below. PlotAttributes uses -1.0 for "not set", which lies outside that range
// and so cannot be mistaken for a baseline chosen within it.
inline constexpr double BarChartBaseline = 0.0;
inline constexpr double BarChartBaselineMin = -1e-05;
inline constexpr double BarChartBaselineMax = 1e-05;
inline constexpr int TimeFormat = 1;

// Not usable in constant expressions, unlike the numbers above.
GRAPHORA_EXPORT extern const QColor CanvasBackground;
GRAPHORA_EXPORT extern const QColor GridMajorColor;
GRAPHORA_EXPORT extern const QColor GridMinorColor;
GRAPHORA_EXPORT extern const QColor ChartColor;
GRAPHORA_EXPORT extern const QColor TitleTextColor;
GRAPHORA_EXPORT extern const QColor AxisLabelColor;
GRAPHORA_EXPORT extern const QColor SymbolColor;
GRAPHORA_EXPORT extern const QColor MarkerColor;
GRAPHORA_EXPORT extern const QColor MarkerLabelColor;
GRAPHORA_EXPORT extern const QColor MarkerLabelBgColor;
GRAPHORA_EXPORT extern const QColor PeakLabelColor;
GRAPHORA_EXPORT extern const QColor SelectionMarkerColor;
GRAPHORA_EXPORT extern const QColor SelectionMarkerLabelBgColor;
GRAPHORA_EXPORT extern const QColor PickerRubberBandPenColor;
GRAPHORA_EXPORT extern const QColor AltPickerRubberBandPenColor;

// Colours of plots in dark mode; the settings pages offer them as defaults.
namespace DarkMode {
// Names shared with the outer namespace hide it inside this one. There is no ChartColor here:
// curves and bars have separate entries, so a generic lookup by the light name does not carry
// over.
GRAPHORA_EXPORT extern const QColor CanvasBackground;
GRAPHORA_EXPORT extern const QColor GridMajorColor;
GRAPHORA_EXPORT extern const QColor GridMinorColor;
GRAPHORA_EXPORT extern const QColor CurveColor;
GRAPHORA_EXPORT extern const QColor BarColor;
GRAPHORA_EXPORT extern const QColor BarColorTransparent;
GRAPHORA_EXPORT extern const QColor TitleTextColor;
GRAPHORA_EXPORT extern const QColor AxisLabelColor;
GRAPHORA_EXPORT extern const QColor SymbolColor;
GRAPHORA_EXPORT extern const QColor MarkerColor;
GRAPHORA_EXPORT extern const QColor MarkerLabelColor;
GRAPHORA_EXPORT extern const QColor MarkerLabelBgColor;
GRAPHORA_EXPORT extern const QColor PeakLabelColor;
GRAPHORA_EXPORT extern const QColor SelectionMarkerColor;
GRAPHORA_EXPORT extern const QColor SelectionMarkerLabelBgColor;
GRAPHORA_EXPORT extern const QColor PickerRubberBandPenColor;
GRAPHORA_EXPORT extern const QColor AltPickerRubberBandPenColor;
} // namespace DarkMode

// Image export.
namespace Export {
GRAPHORA_EXPORT extern const QSizeF SizeMM;
inline constexpr int DPI = 300;
// Height and margin count in dots of the export, not millimetres: 40 dots are about 3.4 mm at 300
// DPI and half that at 600.
inline constexpr int LogoRenderHeight = 40;
inline constexpr int LogoRenderMargin = 10;
} // namespace Export

// Glyphs placed into the HTML of marker labels and legends.
namespace HTML {
GRAPHORA_EXPORT extern const QString SquareChar;
GRAPHORA_EXPORT extern const QString RectChar;
} // namespace HTML

} // namespace PlotDefault

namespace Graphora {

// Both values are non-negative, which leaves -1 free for "not set" in MarkerLabelFormat.
enum MarkerLabelSortOption { SortDefault = 0, SortByValue = 1 };

// The valid marker-label alignments and sort options with their texts, in key order.
GRAPHORA_EXPORT extern const QMap<Qt::AlignmentFlag, QString> MarkerLabelAlignments;
GRAPHORA_EXPORT extern const QMap<MarkerLabelSortOption, QString> MarkerLabelSortOptions;

} // namespace Graphora
