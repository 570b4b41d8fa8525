#pragma once

#include "core/SwEnums.h"

#include "PlotAttributes.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QMetaType>
#include <QString>

// One curve of the HYV trend plots: whether it is shown and how it looks.
struct HyvCurvePrefs
{
    bool shown = true;
    KvbQtPlot::CurveAttributes attributes;
};

// The user preferences, one plain record per preference page. A freshly built
// record holds its defaults; reset() returns to them.
namespace Pref {

struct Layout
{
    bool showMassTable = false;
    bool showSsTable = false;
    bool showAnnunciator = false;
    bool showHyvMeasTable = true;

    void reset() { *this = Layout(); }
    bool operator==(const Layout &) const = default;
};

struct Alert
{
    bool warnIfFilamentOffWhenScan = true;

    void reset() { *this = Alert(); }
    bool operator==(const Alert &) const = default;
};

struct TextFormat
{
    QFont font;
    QColor color = Qt::black;

    bool operator==(const TextFormat &) const = default;
};

struct Canvas
{
    QColor background;
    QColor majorGrid;
    QColor minorGrid;

    bool operator==(const Canvas &) const = default;
};

struct Charts
{
    QColor chartColor;
    int lineWidth = 0;
    double barChartBaseline = 0.0;

    bool operator==(const Charts &) const = default;
};

// Title and tick labels of the bottom, left and right axes.
struct Axes
{
    TextFormat title;
    TickLabelFormat tickLabel;

    bool operator==(const Axes &) const = default;
};

struct YScale
{
    int scale = SW::Log;
    double lowerYFc = 1e-11;
    double lowerYCem = 1e-13;

    bool operator==(const YScale &) const = default;
};

struct Marker
{
    bool show = true;
    int width = 0;
    QColor color;
    int moveMarkerOpt = SW::ViaMouseMove;

    bool operator==(const Marker &) const = default;
};

struct MarkerLabel
{
    bool show = true;
    TextFormat text;
    QColor background;
    int alignment = Qt::AlignTop;
    int sortOption = 0;

    bool operator==(const MarkerLabel &) const = default;
};

struct PeakLabel
{
    bool show = true;
    PeakLabelFormat format;

    bool operator==(const PeakLabel &) const = default;
};

// The measurement ids of the HYV trend curves, ascending.
extern const QList<int> hyvCurveIds;

// Owns its curve entries: a copy gets entries of its own.
struct Plot
{
    Plot();
    Plot(const Plot &other);
    Plot &operator=(const Plot &other);
    ~Plot();

    // Also gives the curves the preset colours, which a fresh record does not have.
    void reset();
    // Curve maps compare by ids and shown flags.
    bool operator==(const Plot &other) const;

    TextFormat title;
    Canvas canvas;
    Charts charts;
    bool showToolBar = true;
    int zoomType = SW::BoxZoom;
    int timeFormat = SW::TimeFormat_Elapsed;
    Axes axes;
    YScale yLeft;
    Marker marker;
    MarkerLabel markerLabel;
    PeakLabel peakLabel;
    QMap<int, HyvCurvePrefs *> hyvCharts;

private:
    void setDefaults();
    void copyCurves(const Plot &other);
    void deleteCurves();
};

struct AlarmLevel
{
    QString message;
    QColor color;

    bool operator==(const AlarmLevel &) const = default;
};

struct Alarms
{
    Alarms();
    void reset() { *this = Alarms(); }
    bool operator==(const Alarms &) const = default;

    AlarmLevel highHigh;
    AlarmLevel high;
    AlarmLevel low;
    AlarmLevel lowLow;
    QFont font;
    bool enableAudible = true;
    QString waveFile;
};

struct DataAutoSave
{
    bool enabled = true;
    int saveEveryNScan = 1; // never below 1
    int fileNameOption = SW::ScanMode;
    QString userDefinedText = QStringLiteral("RGAScan");
    bool analogTextEnabled = false;
    bool histogramTextEnabled = false;
    bool derivedPvstTextEnabled = false;
    bool pvstTextEnabled = false;
    bool leakTestTextEnabled = false;
    bool udsTextEnabled = false;

    bool operator==(const DataAutoSave &) const = default;
};

struct RgaData
{
    RgaData();
    void reset() { *this = RgaData(); }
    bool operator==(const RgaData &) const = default;

    QString fileLocation;
    DataAutoSave autoSave;
    QString gasLibFile;
    PressureUnit pressureUnit = PressureUnit_Torr;
};

struct HyvData
{
    HyvData();
    void reset() { *this = HyvData(); }
    bool operator==(const HyvData &) const = default;

    QString fileLocation;
    bool readEnabled = true;
    int readInterval = 10; // seconds, never below 1
    bool textDataAutoSave = false;
    bool binaryDataAutoSave = false;
    int pressureUnit = 0; // a code of hyvPressureUnitNames
};

struct IdleModeSchedule
{
    bool enabled = false;
    int filamentOffAfterMinutes = 60;
    int cemOffAfterMinutes = 60;

    void reset() { *this = IdleModeSchedule(); }
    bool operator==(const IdleModeSchedule &) const = default;
};

struct DisconnectHwControl
{
    bool shutdownFilament = false;
    bool shutdownCem = false;
    bool remindFilamentShutdown = false;
    bool remindCemShutdown = false;

    void reset() { *this = DisconnectHwControl(); }
    bool operator==(const DisconnectHwControl &) const = default;
};

// Values of the older key layout, used only as fallbacks while loading.
// "Set" means a double above noDouble or an int other than -1.
struct Legacy
{
    static constexpr double noDouble = -2147483648.0;

    QColor titleColor;
    QColor xAxisColor;
    QColor yAxisColor;
    double barChartBaseline = noDouble;
    double lowerYFc = noDouble;
    double lowerYCem = noDouble;
    int moveMarkerOpt = -1;
    int scaleType = -1;
    int zoomType = -1;
    bool showPeakLabels = true;
    bool warnIfFilamentOffWhenScan = true;
    bool showScanNav = true;
    bool showMassTable = false;
    QString dataFileLocation;
    int fileNameOption = -1;
    int timeFormat = -1;
    int filamentOffAfterMinutes = -1;
    int cemOffAfterMinutes = -1;
};

// The names of the pressure units as the store keeps them (RGA and HYV).
extern const QMap<int, QString> rgaPressureUnitNames;
extern const QMap<int, QString> hyvPressureUnitNames;

} // namespace Pref

Q_DECLARE_METATYPE(Pref::Layout)
Q_DECLARE_METATYPE(Pref::Alert)
Q_DECLARE_METATYPE(Pref::Plot)
Q_DECLARE_METATYPE(Pref::Alarms)
Q_DECLARE_METATYPE(Pref::RgaData)
Q_DECLARE_METATYPE(Pref::HyvData)
Q_DECLARE_METATYPE(Pref::IdleModeSchedule)
