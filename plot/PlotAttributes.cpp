/*
 * Moves plot settings to and from a flat JSON object; only the curve attributes sit in a nested
 * one. PlotAttributes reads and writes its own fields and passes the same object on to the marker,
 * peak, title and tick-label parts, whose keys differ by prefix. Values such as -1, INT_MIN or an
 * invalid colour mean "not set", and the writers leave them out. Reading does not reset everything
 * first: fonts and colours keep their value when the key is missing, while many numbers fall back
 * to "not set".
 */
#include "PlotAttributes.h"

#include "PlotDefaults.h"

#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace Graphora {

// Gives the default QFont when neither the text nor a shortened form parses, so a caller cannot
// tell a failure from a text that names the default font.
QFont fontFromText(const QString &text)
{
    QFont font;
    if (font.fromString(text))
        return font;
    // A newer Qt appends fields (features, variable axes); the leading ones
    // keep their meaning, so retry with the counts this Qt accepts.
    const QStringList fields = text.split(QLatin1Char(','));
    for (int count : {17, 16}) {
        // Cutting a text that has no more than this many fields would only repeat a try that
        // failed. With 20 fields both counts are tried, the longer first; with 17 only 16 is.
        if (fields.size() <= count)
            continue;
        QFont shorter;
        if (shorter.fromString(fields.mid(0, count).join(QLatin1Char(','))))
            return shorter;
    }
    return QFont();
}

// The ids are those of QwtPlot's axes, and the names are the prefixes of JSON keys, so changing
// one would orphan stored settings. An unknown id gives an empty name, on which the callers return
// without reading or writing.
QString axisNameById(int axisId)
{
    switch (axisId) {
    case 2:
        return QStringLiteral("xBottom");
    case 3:
        return QStringLiteral("xTop");
    case 0:
        return QStringLiteral("yLeft");
    case 1:
        return QStringLiteral("yRight");
    default:
        return {};
    }
}

} // namespace Graphora

namespace {

// Also the yardstick of the writers: a font equal to the one built here is left out of the JSON.
// Family and style come from the application's default font, so what counts as equal follows that
// font.
QFont defaultFontOfSize(int pointSize)
{
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

// A whole number that fits in 32 bits, else the default.
int readInt(const QJsonObject &json, const QString &key, int defaultValue)
{
    // A missing key gives an undefined value, which is no double either, so it takes the same way
    // out as a text or a bool.
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        return defaultValue;
    const double number = value.toDouble();
    // The range is tested on the double, because converting a value that int cannot hold is
    // undefined. 2.0 gives 2, while 2.5 and 3e9 give the default.
    if (!std::isfinite(number) || std::floor(number) != number || number < double(INT_MIN)
        || number > double(INT_MAX))
        return defaultValue;
    return int(number);
}

double readDouble(const QJsonObject &json, const QString &key, double defaultValue)
{
    const QJsonValue value = json.value(key);
    return value.isDouble() ? value.toDouble() : defaultValue;
}

// A missing key and a value that is no text both give an empty string, which the font and colour
// readers below take as "leave the field alone".
QString readText(const QJsonObject &json, const QString &key)
{
    return json.value(key).toString();
}

// The form is #rrggbb, without the alpha channel.
QString colorText(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Replaces the font when the key holds a text that differs from it.
void readFontInto(const QJsonObject &json, const QString &key, QFont &font)
{
    const QString text = readText(json, key);
    if (text.isEmpty())
        return;
    const QFont parsed = Graphora::fontFromText(text);
    if (parsed != font)
        font = parsed;
}

// Stores the colour only when the text parses to a valid colour that differs.
void readValidColorInto(const QJsonObject &json, const QString &key, QColor &color)
{
    const QString text = readText(json, key);
    if (text.isEmpty())
        return;
    const QColor parsed(text);
    if (parsed.isValid() && parsed != color)
        color = parsed;
}

// Stores whatever a non-empty text parses to, an invalid colour included.
void readAnyColorInto(const QJsonObject &json, const QString &key, QColor &color)
{
    const QString text = readText(json, key);
    if (!text.isEmpty())
        color = QColor(text);
}

// An invalid colour stands for "not set" and gets no key, so reading the JSON later leaves the
// target's colour as it was.
void writeColor(QJsonObject &json, const QString &key, const QColor &color)
{
    if (color.isValid())
        json.insert(key, colorText(color));
}

// A tri-state that older files stored inverted under a "...Hidden" key.
void readVisibility(const QJsonObject &json, const QString &key, const QString &legacyHiddenKey,
                    int &visible)
{
    // The current key wins whenever it is there, even with an unreadable value, which gives -1.
    // With neither key the field stays unchanged.
    if (json.contains(key)) {
        visible = readInt(json, key, -1);
    } else if (json.contains(legacyHiddenKey)) {
        // Only a stored 1 means hidden and gives 0. A stored 0 gives 1, and so does an unreadable
        // value.
        visible = readInt(json, legacyHiddenKey, -1) == 1 ? 0 : 1;
    }
}

} // namespace

// TickLabelFormat

TickLabelFormat::TickLabelFormat()
    : font(defaultFontOfSize(PlotDefault::AxisLabelFontSize))
{
}

bool TickLabelFormat::operator==(const TickLabelFormat &other) const
{
    return font == other.font && color == other.color && rotation == other.rotation;
}

bool TickLabelFormat::isRotationValid() const
{
    return rotation >= PlotDefault::AxisLabelRotationMin
        && rotation <= PlotDefault::AxisLabelRotationMax;
}

// The font plays no part in this check.
bool TickLabelFormat::isValid() const
{
    return color.isValid() && isRotationValid();
}

void TickLabelFormat::fromJson(int axisId, const QJsonObject &json)
{
    const QString name = Graphora::axisNameById(axisId);
    if (name.isEmpty())
        return;
    // Keys are the axis name plus a suffix, such as "xBottomTickLabelFont" for axis 2.
    readFontInto(json, name + QLatin1String("TickLabelFont"), font);
    readValidColorInto(json, name + QLatin1String("TickLabelColor"), color);
    // Unlike font and colour, the rotation is overwritten even when its key is missing. The range
    // is not checked here; isRotationValid does that.
    rotation = readInt(json, name + QLatin1String("TickLabelRotation"), INT_MIN);
}

void TickLabelFormat::toJson(int axisId, QJsonObject &json) const
{
    const QString name = Graphora::axisNameById(axisId);
    if (name.isEmpty())
        return;
    if (font != defaultFontOfSize(PlotDefault::LabelFontSize))
        json.insert(name + QLatin1String("TickLabelFont"), font.toString());
    writeColor(json, name + QLatin1String("TickLabelColor"), color);
    // Neither an unset rotation nor the default one is written, so both read back as INT_MIN.
    if (rotation != INT_MIN && rotation != PlotDefault::AxisLabelRotation)
        json.insert(name + QLatin1String("TickLabelRotation"), rotation);
}

// PeakLabelFormat

struct PeakLabelFormat::Record
{
    // The starting record is deliberately incomplete: the colour is invalid and INT_MIN lies
    // outside the allowed angles, so isValid fails until both are set.
    QFont font = defaultFontOfSize(PlotDefault::LabelFontSize);
    QColor color;
    int textRotation = INT_MIN;
};

PeakLabelFormat::PeakLabelFormat()
    : d(std::make_unique<Record>())
{
}

// Takes the values as they are; isValid tells whether colour and angle are usable.
PeakLabelFormat::PeakLabelFormat(const QFont &font, const QColor &color, int textRotation)
    : d(std::make_unique<Record>(Record {font, color, textRotation}))
{
}

// Copies the record itself, so each format owns its own and a change to the copy never reaches the
// original.
PeakLabelFormat::PeakLabelFormat(const PeakLabelFormat &other)
    : d(std::make_unique<Record>(*other.d))
{
}

// Assigns into the existing record instead of replacing it. References handed out by font() and
// color() therefore stay bound, and show the new values, and self-assignment needs no check.
PeakLabelFormat &PeakLabelFormat::operator=(const PeakLabelFormat &other)
{
    *d = *other.d;
    return *this;
}

PeakLabelFormat::~PeakLabelFormat() = default;

const QFont &PeakLabelFormat::font() const
{
    return d->font;
}

const QColor &PeakLabelFormat::color() const
{
    return d->color;
}

int PeakLabelFormat::textRotation() const
{
    return d->textRotation;
}

void PeakLabelFormat::setFont(const QFont &font)
{
    d->font = font;
}

void PeakLabelFormat::setColor(const QColor &color)
{
    d->color = color;
}

void PeakLabelFormat::setTextRotation(int rotation)
{
    d->textRotation = rotation;
}

bool PeakLabelFormat::operator==(const PeakLabelFormat &other) const
{
    return d->font == other.d->font && d->color == other.d->color
        && d->textRotation == other.d->textRotation;
}

bool PeakLabelFormat::isValid() const
{
    // Both ends count as valid, so text may stand upright in either direction.
    return d->color.isValid() && d->textRotation >= -90 && d->textRotation <= 90;
}

void PeakLabelFormat::fromJson(const QJsonObject &json)
{
    readFontInto(json, QStringLiteral("peakLabelFont"), d->font);
    readValidColorInto(json, QStringLiteral("peakLabelColor"), d->color);
    // A missing or unreadable angle becomes INT_MIN, fails the range test and leaves the old angle
    // in place. TickLabelFormat differs here: it stores the INT_MIN.
    const int rotation = readInt(json, QStringLiteral("peakLabelTextRotation"), INT_MIN);
    if (rotation >= -90 && rotation <= 90 && rotation != d->textRotation)
        d->textRotation = rotation;
}

void PeakLabelFormat::toJson(QJsonObject &json) const
{
    if (d->font != defaultFontOfSize(PlotDefault::LabelFontSize))
        json.insert(QStringLiteral("peakLabelFont"), d->font.toString());
    writeColor(json, QStringLiteral("peakLabelColor"), d->color);
    // Only INT_MIN means "not set", so an angle of 0 is written.
    if (d->textRotation != INT_MIN)
        json.insert(QStringLiteral("peakLabelTextRotation"), d->textRotation);
}

namespace KvbQtPlot {

// MarkerLabelFormat

MarkerLabelFormat::MarkerLabelFormat()
    : font(defaultFontOfSize(PlotDefault::LabelFontSize))
{
}

bool MarkerLabelFormat::operator==(const MarkerLabelFormat &other) const
{
    return font == other.font && color == other.color && bgColor == other.bgColor
        && alignment == other.alignment && sortOption == other.sortOption;
}

void MarkerLabelFormat::fromJson(const QJsonObject &json)
{
    readFontInto(json, QStringLiteral("markerLabelFont"), font);
    readValidColorInto(json, QStringLiteral("markerLabelColor"), color);
    readValidColorInto(json, QStringLiteral("markerLabelBgColor"), bgColor);
    // 0 stands for "no alignment given", which matches toJson writing positive values only.
    alignment = readInt(json, QStringLiteral("markerLabelAlignment"), 0);
    // The older key is preferred when both exist, while toJson writes only the newer one. The
    // object given to toJson must not still hold the older key if the new option is to be read
    // back.
    const QString legacySortKey = QStringLiteral("markerSortingOption");
    sortOption = json.contains(legacySortKey)
        ? readInt(json, legacySortKey, -1)
        : readInt(json, QStringLiteral("markerLabelSortOption"), -1);
}

void MarkerLabelFormat::toJson(QJsonObject &json) const
{
    if (font != defaultFontOfSize(PlotDefault::LabelFontSize))
        json.insert(QStringLiteral("markerLabelFont"), font.toString());
    writeColor(json, QStringLiteral("markerLabelColor"), color);
    writeColor(json, QStringLiteral("markerLabelBgColor"), bgColor);
    if (alignment > 0)
        json.insert(QStringLiteral("markerLabelAlignment"), alignment);
    // 0 is a stored option here, unlike the alignment above, where it means "not set".
    if (sortOption > -1)
        json.insert(QStringLiteral("markerLabelSortOption"), sortOption);
}

// CurveAttributes

bool CurveAttributes::operator==(const CurveAttributes &other) const
{
    return lineStyle == other.lineStyle && lineWidth == other.lineWidth
        && lineColor == other.lineColor && symbolStyle == other.symbolStyle
        && symbolWidth == other.symbolWidth && symbolColor == other.symbolColor;
}

void CurveAttributes::setDefaults()
{
    lineStyle = PlotDefault::PenStyle;
    lineWidth = PlotDefault::PenSize;
    lineColor = PlotDefault::ChartColor;
    symbolStyle = PlotDefault::SymbolStyle;
    symbolWidth = PlotDefault::SymbolWidth;
    symbolColor = PlotDefault::SymbolColor;
}

// True only when style, width and colour are all unset; a width of 2 alone already makes the line
// non-empty.
bool CurveAttributes::isLineEmpty() const
{
    return lineStyle < 0 && lineWidth < 0 && !lineColor.isValid();
}

bool CurveAttributes::isSymbolEmpty() const
{
    return symbolStyle < 0 && symbolWidth < 0 && !symbolColor.isValid();
}

void CurveAttributes::fromJson(const QJsonObject &json)
{
    const QString curveKey = QStringLiteral("curveAttrs");
    if (!json.contains(curveKey))
        return;
    // A value that is no object turns into an empty one, so it is treated like a missing key and
    // no field changes.
    const QJsonObject attrs = json.value(curveKey).toObject();
    if (attrs.isEmpty())
        return;
    // An absent key leaves the field alone, so a partial object overlays the current attributes. A
    // key that is present but holds no whole number sets the field to INT_MIN.
    const auto readIntIfPresent = [&attrs](const char *key, int &field) {
        const QString name = QLatin1String(key);
        if (attrs.contains(name))
            field = readInt(attrs, name, INT_MIN);
    };
    readIntIfPresent("lineStyle", lineStyle);
    readIntIfPresent("lineWidth", lineWidth);
    readAnyColorInto(attrs, QStringLiteral("lineColor"), lineColor);
    readIntIfPresent("symbolStyle", symbolStyle);
    readIntIfPresent("symbolWidth", symbolWidth);
    readAnyColorInto(attrs, QStringLiteral("symbolColor"), symbolColor);
}

void CurveAttributes::toJson(QJsonObject &json) const
{
    QJsonObject attrs;
    if (lineStyle >= 0)
        attrs.insert(QStringLiteral("lineStyle"), lineStyle);
    if (lineWidth >= 0)
        attrs.insert(QStringLiteral("lineWidth"), lineWidth);
    writeColor(attrs, QStringLiteral("lineColor"), lineColor);
    // Compared with INT_MIN rather than 0, so a style of -1 is written, whereas the other numbers
    // here are dropped when negative.
    if (symbolStyle != INT_MIN)
        attrs.insert(QStringLiteral("symbolStyle"), symbolStyle);
    if (symbolWidth >= 0)
        attrs.insert(QStringLiteral("symbolWidth"), symbolWidth);
    writeColor(attrs, QStringLiteral("symbolColor"), symbolColor);
    // Without this test a curve with nothing set would still leave an empty object in the JSON.
    if (!attrs.isEmpty())
        json.insert(QStringLiteral("curveAttrs"), attrs);
}

// PlotAttributes

namespace {

// Handed out for axis ids that have no fields here; reset on every hand-out so
// that a write to one never shows up in the next.
QwtText &placeholderTitle()
{
    // Static because the caller gets a reference that must outlive the call. All callers share
    // this one object, so a second call also clears what was written through the first reference.
    static QwtText title;
    title = QwtText();
    return title;
}

TickLabelFormat &placeholderTickLabel()
{
    // Shared in the same way as the title above, and set back to a newly constructed format.
    static TickLabelFormat format;
    format = TickLabelFormat();
    return format;
}

// Titles come back as the user typed them into the settings, where markup
// is allowed.
void setTitleText(QwtText &title, const QString &text)
{
    // AutoText lets Qwt decide from the text itself whether it is rich text; peak labels are fixed
    // to plain text instead.
    title.setText(text, QwtText::AutoText);
}

} // namespace

// Sets the title fonts and remembers them as references. toJson compares against these, so a title
// font goes into the JSON only after it has been changed from what is built here.
PlotAttributes::PlotAttributes()
{
    QFont titleFont = plotTitle.font();
    titleFont.setPointSize(PlotDefault::PlotTitleFontSize);
    titleFont.setWeight(QFont::Bold);
    defaultTitleFont = titleFont;
    plotTitle.setFont(titleFont);
    for (QwtText *title : {&xBottomTitle, &yLeftTitle, &yRightTitle}) {
        QFont font = title->font();
        font.setPointSize(PlotDefault::AxisTitleFontSize);
        title->setFont(font);
    }
    // The three axis titles were just given their fonts in the same way, so the bottom one can
    // stand for all of them.
    defaultAxisTitleFont = xBottomTitle.font();
}

PlotAttributes &PlotAttributes::operator=(const PlotAttributes &other)
{
    if (this == &other)
        return *this;
    // The reference fonts belong to the target and not to the copied settings. Whether a copied
    // title font counts as changed is therefore judged by what this object was constructed with.
    const QFont keptTitleFont = defaultTitleFont;
    const QFont keptAxisTitleFont = defaultAxisTitleFont;
    // Every field by value, then the reference fonts back.
    plotTitle = other.plotTitle;
    // The fields are listed by hand, so a new one has to be added here or assignment will silently
    // keep the target's old value.
    canvasColor = other.canvasColor;
    majorGridColor = other.majorGridColor;
    minorGridColor = other.minorGridColor;
    chartColor = other.chartColor;
    penWidth = other.penWidth;
    barChartBaseline = other.barChartBaseline;
    timeFormat = other.timeFormat;
    markerVisible = other.markerVisible;
    markerWidth = other.markerWidth;
    markerColor = other.markerColor;
    markerLabelVisible = other.markerLabelVisible;
    markerLabelFormat = other.markerLabelFormat;
    peakLabelVisible = other.peakLabelVisible;
    peakLabelFormat = other.peakLabelFormat;
    xBottomTitle = other.xBottomTitle;
    yLeftTitle = other.yLeftTitle;
    yRightTitle = other.yRightTitle;
    xBottomTickLabel = other.xBottomTickLabel;
    yLeftTickLabel = other.yLeftTickLabel;
    yRightTickLabel = other.yRightTickLabel;
    logScale = other.logScale;
    dragZoom = other.dragZoom;
    autoScroll = other.autoScroll;
    defaultTitleFont = keptTitleFont;
    defaultAxisTitleFont = keptAxisTitleFont;
    return *this;
}

// The top x axis has a name but no fields here, so id 3 ends at the placeholder like any unknown
// id, and writes to it are lost.
QwtText &PlotAttributes::axisTitleById(int axisId)
{
    switch (axisId) {
    case 2:
        return xBottomTitle;
    case 0:
        return yLeftTitle;
    case 1:
        return yRightTitle;
    default:
        return placeholderTitle();
    }
}

const QwtText &PlotAttributes::axisTitleById(int axisId) const
{
    // The cast only lets both versions share one switch: the other version picks a reference and
    // changes no member of this object.
    return const_cast<PlotAttributes *>(this)->axisTitleById(axisId);
}

TickLabelFormat &PlotAttributes::tickLabelById(int axisId)
{
    switch (axisId) {
    case 2:
        return xBottomTickLabel;
    case 0:
        return yLeftTickLabel;
    case 1:
        return yRightTickLabel;
    default:
        return placeholderTickLabel();
    }
}

const TickLabelFormat &PlotAttributes::tickLabelById(int axisId) const
{
    return const_cast<PlotAttributes *>(this)->tickLabelById(axisId);
}

void PlotAttributes::fromJson(const QJsonObject &json)
{
    const QString titleKey = QStringLiteral("plotTitleText");
    const QString legacyTitleKey = QStringLiteral("plotTitle");
    QString titleText;
    // The newer key wins even when its text is empty, and an empty text leaves the present title
    // as it is.
    if (json.contains(titleKey))
        titleText = readText(json, titleKey);
    else if (json.contains(legacyTitleKey))
        titleText = readText(json, legacyTitleKey);
    if (!titleText.isEmpty() && titleText != plotTitle.text())
        setTitleText(plotTitle, titleText);

    // Font and colour are read into copies and set only when they differ, because setting them on
    // a QwtText also marks them as the text's own, ahead of what the painter would supply.
    QFont titleFont = plotTitle.font();
    readFontInto(json, QStringLiteral("plotTitleFont"), titleFont);
    if (titleFont != plotTitle.font())
        plotTitle.setFont(titleFont);
    QColor titleColor = plotTitle.color();
    readValidColorInto(json, QStringLiteral("plotTitleColor"), titleColor);
    if (titleColor != plotTitle.color())
        plotTitle.setColor(titleColor);

    readAnyColorInto(json, QStringLiteral("canvasColor"), canvasColor);
    readAnyColorInto(json, QStringLiteral("majorGridColor"), majorGridColor);
    readAnyColorInto(json, QStringLiteral("minorGridColor"), minorGridColor);
    readAnyColorInto(json, QStringLiteral("chartColor"), chartColor);
    // From here on a missing number does not keep its old value but becomes the one that toJson
    // treats as "not set".
    penWidth = readInt(json, QStringLiteral("penWidth"), 0);
    barChartBaseline = readDouble(json, QStringLiteral("barChartBaseline"), -1.0);
    timeFormat = readInt(json, QStringLiteral("timeFormat"), -1);
    // An exception among the numbers: with neither key present the old visibility stays.
    readVisibility(json, QStringLiteral("markerVisible"), QStringLiteral("markerHidden"),
                   markerVisible);
    markerWidth = readInt(json, QStringLiteral("markerWidth"), -1);
    readAnyColorInto(json, QStringLiteral("markerColor"), markerColor);
    readVisibility(json, QStringLiteral("markerLabelVisible"), QStringLiteral("markerLabelHidden"),
                   markerLabelVisible);
    markerLabelFormat.fromJson(json);
    peakLabelVisible = readInt(json, QStringLiteral("peakLabelOpt"), -1);
    peakLabelFormat.fromJson(json);
    // Bottom x, left y and right y; the top x axis is left out because it has no fields to fill.
    for (int axisId : {2, 0, 1})
        axisTitleFromJson(axisId, json);
    for (int axisId : {2, 0, 1})
        tickLabelById(axisId).fromJson(axisId, json);
    logScale = readInt(json, QStringLiteral("logScale"), -1);
    dragZoom = readInt(json, QStringLiteral("dragZoom"), -1);
    autoScroll = readInt(json, QStringLiteral("autoScroll"), -1);
}

// Keys are only added, never removed. An object that already holds settings keeps its old entry
// for any field that is now unset, so start from an empty one to store exactly this state.
void PlotAttributes::toJson(QJsonObject &json) const
{
    if (!plotTitle.text().isEmpty())
        json.insert(QStringLiteral("plotTitleText"), plotTitle.text());
    if (plotTitle.font() != defaultTitleFont)
        json.insert(QStringLiteral("plotTitleFont"), plotTitle.font().toString());
    writeColor(json, QStringLiteral("plotTitleColor"), plotTitle.color());
    writeColor(json, QStringLiteral("canvasColor"), canvasColor);
    writeColor(json, QStringLiteral("majorGridColor"), majorGridColor);
    writeColor(json, QStringLiteral("minorGridColor"), minorGridColor);
    writeColor(json, QStringLiteral("chartColor"), chartColor);
    // A width of 0 counts as unset, whereas 0 is written for the fields below, whose limit is -1.
    if (penWidth > 0)
        json.insert(QStringLiteral("penWidth"), penWidth);
    if (barChartBaseline > -1.0)
        json.insert(QStringLiteral("barChartBaseline"), barChartBaseline);
    if (timeFormat > -1)
        json.insert(QStringLiteral("timeFormat"), timeFormat);
    if (markerVisible > -1)
        json.insert(QStringLiteral("markerVisible"), markerVisible);
    if (markerWidth > -1)
        json.insert(QStringLiteral("markerWidth"), markerWidth);
    writeColor(json, QStringLiteral("markerColor"), markerColor);
    if (markerLabelVisible > -1)
        json.insert(QStringLiteral("markerLabelVisible"), markerLabelVisible);
    markerLabelFormat.toJson(json);
    if (peakLabelVisible > -1)
        json.insert(QStringLiteral("peakLabelOpt"), peakLabelVisible);
    peakLabelFormat.toJson(json);
    for (int axisId : {2, 0, 1})
        axisTitleToJson(axisId, json);
    for (int axisId : {2, 0, 1})
        tickLabelById(axisId).toJson(axisId, json);
    if (logScale > -1)
        json.insert(QStringLiteral("logScale"), logScale);
    if (dragZoom > -1)
        json.insert(QStringLiteral("dragZoom"), dragZoom);
    if (autoScroll > -1)
        json.insert(QStringLiteral("autoScroll"), autoScroll);
}

void PlotAttributes::axisTitleFromJson(int axisId, const QJsonObject &json)
{
    const QString name = Graphora::axisNameById(axisId);
    if (name.isEmpty())
        return;
    QString legacyTextKey;
    QString legacyColorKey;
    // Only the bottom x and left y axes have older keys; for the right y axis both stay empty and
    // the current names are used.
    if (axisId == 2) {
        legacyTextKey = QStringLiteral("xAxisTitle");
        legacyColorKey = QStringLiteral("xAxisTitleColor");
    } else if (axisId == 0) {
        legacyTextKey = QStringLiteral("yAxisTitle");
        legacyColorKey = QStringLiteral("yAxisTitleColor");
    }
    QwtText &title = axisTitleById(axisId);

    // The older key is preferred here, the reverse of the plot title, where the newer one wins.
    const QString textKey = !legacyTextKey.isEmpty() && json.contains(legacyTextKey)
        ? legacyTextKey
        : name + QLatin1String("TitleText");
    // Set without a test, so a missing or empty text clears the axis title, while the plot title
    // would keep its text.
    setTitleText(title, readText(json, textKey));

    QFont font = title.font();
    readFontInto(json, name + QLatin1String("TitleFont"), font);
    if (font != title.font())
        title.setFont(font);

    // Chosen separately from the text key, so a file may mix an older text key with a newer colour
    // key.
    const QString colorKey = !legacyColorKey.isEmpty() && json.contains(legacyColorKey)
        ? legacyColorKey
        : name + QLatin1String("TitleColor");
    QColor color = title.color();
    readValidColorInto(json, colorKey, color);
    if (color != title.color())
        title.setColor(color);
}

void PlotAttributes::axisTitleToJson(int axisId, QJsonObject &json) const
{
    const QString name = Graphora::axisNameById(axisId);
    if (name.isEmpty())
        return;
    const QwtText &title = axisTitleById(axisId);
    if (!title.text().isEmpty())
        json.insert(name + QLatin1String("TitleText"), title.text());
    // Compared with the font remembered by the constructor, so an untouched axis title stores no
    // font.
    if (title.font() != defaultAxisTitleFont)
        json.insert(name + QLatin1String("TitleFont"), title.font().toString());
    writeColor(json, name + QLatin1String("TitleColor"), title.color());
}

} // namespace KvbQtPlot
