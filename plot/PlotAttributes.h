#pragma once

#include "GraphoraGlobal.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>

#include <qwt_text.h>

#include <climits>
#include <memory>

namespace Graphora {
// Reads a font description text; a text written by a newer Qt with more fields
// than this one knows is read by its leading fields. Unreadable: the default font.
GRAPHORA_EXPORT QFont fontFromText(const QString &text);
// "xBottom", "xTop", "yLeft", "yRight" for the axis ids 2, 3, 0, 1; else empty.
GRAPHORA_EXPORT QString axisNameById(int axisId);
} // namespace Graphora

// Font, colour and rotation of the tick labels of one axis. An invalid colour
// and INT_MIN as rotation mean "not set".
class GRAPHORA_EXPORT TickLabelFormat
{
public:
    TickLabelFormat();

    bool operator==(const TickLabelFormat &other) const;
    bool operator!=(const TickLabelFormat &other) const { return !(*this == other); }

    bool isRotationValid() const;
    bool isValid() const;

    void fromJson(int axisId, const QJsonObject &json);
    void toJson(int axisId, QJsonObject &json) const;

    QFont font;
    QColor color;
    int rotation = INT_MIN;
};

// Font, colour and text rotation of peak labels.
class GRAPHORA_EXPORT PeakLabelFormat
{
public:
    PeakLabelFormat();
    PeakLabelFormat(const QFont &font, const QColor &color, int textRotation);
    PeakLabelFormat(const PeakLabelFormat &other);
    PeakLabelFormat &operator=(const PeakLabelFormat &other);
    ~PeakLabelFormat();

    const QFont &font() const;
    const QColor &color() const;
    int textRotation() const;
    void setFont(const QFont &font);
    void setColor(const QColor &color);
    void setTextRotation(int rotation);

    bool operator==(const PeakLabelFormat &other) const;
    bool operator!=(const PeakLabelFormat &other) const { return !(*this == other); }

    bool isValid() const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

private:
    struct Record;
    std::unique_ptr<Record> d;
};

namespace KvbQtPlot {

// Look of the marker labels. Not set: invalid colours, alignment 0, sort option -1.
class GRAPHORA_EXPORT MarkerLabelFormat
{
public:
    MarkerLabelFormat();

    bool operator==(const MarkerLabelFormat &other) const;
    bool operator!=(const MarkerLabelFormat &other) const { return !(*this == other); }

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

    QFont font;
    QColor color;
    QColor bgColor;
    int alignment = 0;
    int sortOption = -1;
};

// Line and symbol of one curve; INT_MIN and invalid colours mean "not set".
class GRAPHORA_EXPORT CurveAttributes
{
public:
    CurveAttributes() = default;

    bool operator==(const CurveAttributes &other) const;
    bool operator!=(const CurveAttributes &other) const { return !(*this == other); }

    void setDefaults();
    bool isLineEmpty() const;
    bool isSymbolEmpty() const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

    int lineStyle = INT_MIN;
    int lineWidth = INT_MIN;
    QColor lineColor;
    int symbolStyle = INT_MIN; // -1 is a real value: no symbol
    int symbolWidth = INT_MIN;
    QColor symbolColor;
};

// Everything of one plot's look that its settings can change. Every field has
// a "not set" value that toJson leaves out; tri-states are -1 not set, 0 off, 1 on.
class GRAPHORA_EXPORT PlotAttributes
{
public:
    PlotAttributes();
    PlotAttributes(const PlotAttributes &other) = default;
    // Copies every field but the two reference fonts.
    PlotAttributes &operator=(const PlotAttributes &other);

    QwtText &axisTitleById(int axisId);
    const QwtText &axisTitleById(int axisId) const;
    TickLabelFormat &tickLabelById(int axisId);
    const TickLabelFormat &tickLabelById(int axisId) const;

    void fromJson(const QJsonObject &json);
    void toJson(QJsonObject &json) const;

    QwtText plotTitle;
    QColor canvasColor;
    QColor majorGridColor;
    QColor minorGridColor;
    QColor chartColor;
    int penWidth = 0;
    double barChartBaseline = -1.0;
    int timeFormat = -1;
    int markerVisible = -1;
    int markerWidth = -1;
    QColor markerColor;
    int markerLabelVisible = -1;
    MarkerLabelFormat markerLabelFormat;
    int peakLabelVisible = -1;
    PeakLabelFormat peakLabelFormat;
    QwtText xBottomTitle;
    QwtText yLeftTitle;
    QwtText yRightTitle;
    TickLabelFormat xBottomTickLabel;
    TickLabelFormat yLeftTickLabel;
    TickLabelFormat yRightTickLabel;
    int logScale = -1;
    int dragZoom = -1;
    int autoScroll = -1;
    QFont defaultTitleFont;
    QFont defaultAxisTitleFont;

private:
    void axisTitleFromJson(int axisId, const QJsonObject &json);
    void axisTitleToJson(int axisId, QJsonObject &json) const;
};

} // namespace KvbQtPlot

Q_DECLARE_METATYPE(TickLabelFormat)
Q_DECLARE_METATYPE(PeakLabelFormat)
Q_DECLARE_METATYPE(KvbQtPlot::CurveAttributes)
