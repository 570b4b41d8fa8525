/*
 * Gives the library's plot colours, sizes, HTML glyphs, option texts and settings keys their
 * single definition. Both headers must stay included: a const object at namespace scope is private
 * to its source file unless an extern declaration comes first, so without them other files would
 * fail to link. The maps are filled while the library loads, so another file's global initialisers
 * must not count on finding them ready.
 */
#include "PlotDefaults.h"

#include "PlotLibraryInternals.h"

#include <QObject>

namespace PlotDefault {

// Same 8 as SymbolWidth in the header; change the two together.
const QSize SymbolSize(8, 8);

const QColor CanvasBackground(0xfd, 0xfd, 0xfd);
const QColor GridMajorColor(0xc8, 0xc8, 0xc8);
// Lies between the major grid colour and the canvas, so minor lines stay fainter than major ones.
const QColor GridMinorColor(0xeb, 0xeb, 0xeb);
const QColor ChartColor(0x64, 0xa0, 0xeb);
const QColor TitleTextColor(Qt::black);
const QColor AxisLabelColor(Qt::black);
const QColor SymbolColor(Qt::black);
const QColor MarkerColor(Qt::green);
const QColor MarkerLabelColor(0x40, 0x40, 0x40);
const QColor MarkerLabelBgColor(0xfb, 0xff, 0xfa);
const QColor PeakLabelColor(0x40, 0x40, 0x40);
const QColor SelectionMarkerColor(Qt::red);
// Alpha 50 of 255, about 20 percent opaque, so curves show through the label.
const QColor SelectionMarkerLabelBgColor(0xff, 0xcc, 0xcc, 50);
const QColor PickerRubberBandPenColor(Qt::black);
const QColor AltPickerRubberBandPenColor(Qt::red);

namespace DarkMode {
const QColor CanvasBackground(0x30, 0x30, 0x30);
const QColor GridMajorColor(0x67, 0x67, 0x67);
const QColor GridMinorColor(0x44, 0x44, 0x44);
const QColor CurveColor(0x64, 0xa0, 0xeb);
const QColor BarColor(0x64, 0xa0, 0xeb);
// BarColor at alpha 150, about 59 percent opaque; keep the RGB parts equal.
const QColor BarColorTransparent(0x64, 0xa0, 0xeb, 150);
const QColor TitleTextColor(Qt::white);
const QColor AxisLabelColor(Qt::white);
const QColor SymbolColor(Qt::white);
const QColor MarkerColor(Qt::green);
const QColor MarkerLabelColor(0xfa, 0xf9, 0xf6);
const QColor MarkerLabelBgColor(0x34, 0x34, 0x34);
const QColor PeakLabelColor(0xfa, 0xf9, 0xf6);
const QColor SelectionMarkerColor(Qt::red);
const QColor SelectionMarkerLabelBgColor(0x64, 0x50, 0x50, 50);
const QColor PickerRubberBandPenColor(Qt::white);
const QColor AltPickerRubberBandPenColor(Qt::red);
} // namespace DarkMode

namespace Export {
// At the header's 300 DPI this gives about 3543 by 2362 dots.
const QSizeF SizeMM(300.0, 200.0);
} // namespace Export

namespace HTML {
// Character references, which become glyphs only where the text is read as HTML.
const QString SquareChar = QStringLiteral("&#9632;");
const QString RectChar = QStringLiteral("&#9607;");
} // namespace HTML

} // namespace PlotDefault

namespace Graphora {

// Translated at load time, before any translator exists: the English texts.
const QMap<Qt::AlignmentFlag, QString> MarkerLabelAlignments = {
    {Qt::AlignRight, QObject::tr("Trailing")},
    {Qt::AlignTop, QObject::tr("Top")},
    {Qt::AlignBottom, QObject::tr("Bottom")},
    {Qt::AlignVCenter, QObject::tr("Middle")},
};

const QMap<MarkerLabelSortOption, QString> MarkerLabelSortOptions = {
    {SortDefault, QObject::tr("Default")},
    {SortByValue, QObject::tr("By Value")},
};

namespace Internal {

// Changing one of these strings leaves values stored under the old key unread.
const char *const CustomScaleGroup = "Plot/CustomScales";
const char *const CustomScaleNameKey = "ScaleName";
const char *const CustomScaleTypeKey = "ScaleType";
const char *const CustomScaleXLowerKey = "XLower";
const char *const CustomScaleXUpperKey = "XUpper";
const char *const CustomScaleYLowerKey = "YLower";
const char *const CustomScaleYUpperKey = "YUpper";
const char *const CustomScaleYRightLowerKey = "YRightLower";
const char *const CustomScaleYRightUpperKey = "YRightUpper";

} // namespace Internal

} // namespace Graphora
