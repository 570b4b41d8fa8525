/*
 * Builds the default values of the preference records and gives the plot record its copy,
 * assignment and comparison. Fonts, folders and alarm texts come from the running application
 * while a record is built, so a QGuiApplication has to exist first. The plot record holds its
 * curve entries by raw pointer in a map; its constructors, assignment and destructor work together
 * so that an entry has one owning record. The tables of curve ids and unit names are used when
 * records are built and when they are stored.
 */
#include "PrefRecords.h"

#include "SharedHelpers.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>

namespace {

QFont applicationFont(int pointSize, int weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPointSize(pointSize);
    // Normal leaves the application font's own weight alone, so a bold application font stays
    // bold.
    if (weight != QFont::Normal)
        font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QString documentsFolder(const char *name)
{
    // Only the path is composed; nothing here creates the folder.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
        + QLatin1String(name);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Preferences", text);
}

} // namespace

namespace Pref {

const QList<int> hyvCurveIds = {2000, 2010, 2020, 2030, 2100, 2110, 2120, 2130, 2140};

// The store keeps the texts, and loading turns them back into codes by exact match, so a changed
// text would no longer match values already stored.
const QMap<int, QString> rgaPressureUnitNames = {
    {0, QStringLiteral("Torr")}, {1, QStringLiteral("mTorr")}, {2, QStringLiteral("bar")},
    {3, QStringLiteral("mbar")}, {4, QStringLiteral("Amp")},   {5, QStringLiteral("Pascal")},
};

// The codes shared with the RGA table stand for the same units; 1 and 4 have no entry here.
const QMap<int, QString> hyvPressureUnitNames = {
    {0, QStringLiteral("Torr")},   {2, QStringLiteral("bar")}, {3, QStringLiteral("mbar")},
    {5, QStringLiteral("Pascal")}, {6, QStringLiteral("atm")},
};

Plot::Plot()
{
    setDefaults();
    for (int id : hyvCurveIds) {
        auto *curve = new HyvCurvePrefs;
        curve->attributes.setDefaults();
        hyvCharts.insert(id, curve);
    }
}

Plot::Plot(const Plot &other)
{
    *this = other;
}

Plot &Plot::operator=(const Plot &other)
{
    // A self-assignment would otherwise lose the curves, since copyCurves() empties its own map
    // before it reads the other one.
    if (&other == this)
        return *this;
    title = other.title;
    canvas = other.canvas;
    charts = other.charts;
    showToolBar = other.showToolBar;
    zoomType = other.zoomType;
    timeFormat = other.timeFormat;
    axes = other.axes;
    yLeft = other.yLeft;
    marker = other.marker;
    markerLabel = other.markerLabel;
    peakLabel = other.peakLabel;
    copyCurves(other);
    return *this;
}

Plot::~Plot()
{
    deleteCurves();
}

void Plot::copyCurves(const Plot &other)
{
    deleteCurves();
    for (auto it = other.hyvCharts.cbegin(); it != other.hyvCharts.cend(); ++it)
        hyvCharts.insert(it.key(), new HyvCurvePrefs(*it.value()));
}

void Plot::deleteCurves()
{
    qDeleteAll(hyvCharts);
    // The pointers dangle after qDeleteAll(), and copyCurves() goes on to fill this map.
    hyvCharts.clear();
}

// Leaves hyvCharts alone. A new field needs a line here, in the assignment and in the comparison.
void Plot::setDefaults()
{
    title.font = applicationFont(PlotDefault::PlotTitleFontSize, QFont::Bold);
    title.color = PlotDefault::TitleTextColor;
    canvas.background = PlotDefault::CanvasBackground;
    canvas.majorGrid = PlotDefault::GridMajorColor;
    canvas.minorGrid = PlotDefault::GridMinorColor;
    charts.chartColor = PlotDefault::ChartColor;
    charts.lineWidth = PlotDefault::PenSize;
    charts.barChartBaseline = 1e-18;
    showToolBar = true;
    zoomType = SW::BoxZoom;
    timeFormat = SW::TimeFormat_Elapsed;
    axes.title.font = applicationFont(PlotDefault::AxisTitleFontSize);
    axes.title.color = PlotDefault::TitleTextColor;
    axes.tickLabel.font = applicationFont(PlotDefault::AxisLabelFontSize);
    axes.tickLabel.color = PlotDefault::AxisLabelColor;
    axes.tickLabel.rotation = PlotDefault::AxisLabelRotation;
    yLeft = YScale();
    marker.show = true;
    marker.width = PlotDefault::MarkerWidth;
    marker.color = PlotDefault::MarkerColor;
    marker.moveMarkerOpt = SW::ViaMouseMove;
    markerLabel.show = true;
    markerLabel.text.font = applicationFont(PlotDefault::LabelFontSize);
    markerLabel.text.color = PlotDefault::MarkerLabelColor;
    markerLabel.background = PlotDefault::MarkerLabelBgColor;
    markerLabel.alignment = Qt::AlignTop;
    markerLabel.sortOption = 0;
    peakLabel.show = true;
    peakLabel.format = PeakLabelFormat(applicationFont(PlotDefault::LabelFontSize),
                                       PlotDefault::PeakLabelColor, PlotDefault::PeakLabelRotation);
}

void Plot::reset()
{
    setDefaults();
    int index = 0;
    // The map runs by ascending id, so 2000 takes preset 0, 2010 preset 1 and 2140 preset 8.
    // Entries change in place, so pointers to them stay valid.
    for (HyvCurvePrefs *curve : std::as_const(hyvCharts)) {
        curve->shown = true;
        curve->attributes.setDefaults();
        curve->attributes.lineColor = ColorUtility::getPresetComplementColor(index++);
    }
}

bool Plot::operator==(const Plot &other) const
{
    // Equal key lists ensure that the lookup in the loop finds an entry; for an unknown id value()
    // would return a null pointer.
    if (hyvCharts.keys() != other.hyvCharts.keys())
        return false;
    for (auto it = hyvCharts.cbegin(); it != hyvCharts.cend(); ++it) {
        if (it.value()->shown != other.hyvCharts.value(it.key())->shown)
            return false;
    }
    return title == other.title && canvas == other.canvas && charts == other.charts
        && showToolBar == other.showToolBar && zoomType == other.zoomType
        && timeFormat == other.timeFormat && axes == other.axes && yLeft == other.yLeft
        && marker == other.marker && markerLabel == other.markerLabel
        && peakLabel == other.peakLabel;
}

// The texts are translated once, while the record is built, so a later change of language does not
// reach it.
Alarms::Alarms()
    : highHigh {tr("Extremely high"), QColor(255, 4, 0)}
    , high {tr("High"), QColor(255, 85, 0)}
    , low {tr("Low"), QColor(12, 132, 184)}
    , lowLow {tr("Extremely Low"), QColor(16, 183, 255)}
    , font(QGuiApplication::font())
    , waveFile(QStringLiteral("audio/alarm.wav"))
{
}

RgaData::RgaData()
    : fileLocation(documentsFolder("RGAData"))
    , gasLibFile(defaultGasLibraryPath())
{
}

HyvData::HyvData()
    : fileLocation(documentsFolder("HYVData"))
{
}

} // namespace Pref
