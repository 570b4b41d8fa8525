/*
 * Checks how plot and curve settings are written to JSON and read back, together with the default
 * values, label formats, title texts, lookup maps and font text that go with them. A data-driven
 * test takes its rows from the function of the same name ending in _data and runs once per row. In
 * writtenKeys the row name is also the key into settings(), so the two tables have to agree.
 * Behind many checks stands one convention: a field at its not-set value writes no key, whereas a
 * key missing on reading resets some fields and leaves others alone. Each test builds its own
 * objects, so the order of the tests does not matter.
 */
#include "PlotAttributes.h"
#include "PlotDefaults.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using KvbQtPlot::CurveAttributes;
using KvbQtPlot::MarkerLabelFormat;
using KvbQtPlot::PlotAttributes;

namespace {

// Text that is not valid JSON, or whose top level is not an object, comes back as an empty object
// without an error. A slip in a row's literal therefore behaves like "{}" and shows up, if at all,
// as a failed comparison.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Everything except the size comes from the application's default font, so two calls with the same
// size give equal fonts.
QFont fontOfSize(int pointSize)
{
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

} // namespace

// Qt Test finds the tests through the meta-object, so each one has to be a private slot. A slot
// ending in _data is not run as a test; it fills the table for the slot whose name it extends.
class TestPlotAttributes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsWriteNothing();
    void defaultsAreNotSet();
    void writtenKeys_data();
    void writtenKeys();
    void roundTrip();
    void callerKeysStayAndNotSetLeavesKeys();
    void readValues_data();
    void readValues();
    void titleTextIsAutoText();
    void longTitlesReadAndWrittenWhole();
    void axisPlaceholders();
    void copyAssignmentKeepsReferenceFonts();
    void curveAttributesJson();
    void curveAttributesEmptiness();
    void formatValidity_data();
    void formatValidity();
    void fontTextWithExtraFields();
    void defaultsAndMaps();
};

void TestPlotAttributes::defaultsWriteNothing()
{
    // All five writers share this one object, so a stray key from any of them makes it non-empty,
    // and the failure message prints which key it was.
    QJsonObject json;
    PlotAttributes().toJson(json);
    CurveAttributes().toJson(json);
    // The first argument is the axis id; 2 is the bottom axis, as axisPlaceholders shows.
    TickLabelFormat().toJson(2, json);
    PeakLabelFormat().toJson(json);
    MarkerLabelFormat().toJson(json);
    QVERIFY2(json.isEmpty(), QJsonDocument(json).toJson().constData());
}

// Pins the value that means "not set" for each kind of field. toJson leaves such fields out, so
// changing a default here also changes which keys a view writes.
void TestPlotAttributes::defaultsAreNotSet()
{
    const PlotAttributes attrs;
    // Title fonts start with real sizes and weights, while the title colour starts invalid, which
    // is its not-set state.
    QCOMPARE(attrs.plotTitle.font().pointSize(), 14);
    QCOMPARE(attrs.plotTitle.font().weight(), QFont::Bold);
    QVERIFY(!attrs.plotTitle.color().isValid());
    QCOMPARE(attrs.yRightTitle.font().pointSize(), 12);
    // The reference font is a separate member that starts equal to the font of the axis title.
    QCOMPARE(attrs.defaultAxisTitleFont, attrs.xBottomTitle.font());
    // Pen width uses 0 and the baseline uses -1.0 as not set, so neither value can be told apart
    // from a default once it is written.
    QCOMPARE(attrs.penWidth, 0);
    QCOMPARE(attrs.barChartBaseline, -1.0);
    // These use -1 because 0 is a real choice for them, such as a hidden marker or a linear scale.
    for (int value : {attrs.timeFormat, attrs.markerVisible, attrs.markerWidth,
                      attrs.markerLabelVisible, attrs.peakLabelVisible, attrs.logScale,
                      attrs.dragZoom, attrs.autoScroll, attrs.markerLabelFormat.sortOption})
        QCOMPARE(value, -1);
    QCOMPARE(attrs.markerLabelFormat.alignment, 0);
    // Rotations can be negative, so -1 would be a valid angle; INT_MIN lies far outside the
    // accepted range of -90 to 90.
    QCOMPARE(attrs.xBottomTickLabel.rotation, INT_MIN);
    QCOMPARE(attrs.peakLabelFormat.textRotation(), INT_MIN);
}

namespace {

// One setting per row of writtenKeys, by row name.
const QHash<QString, std::function<void(PlotAttributes &)>> &settings()
{
    // Built once, on the first call, and returned by reference. Each entry changes a single field
    // of a fresh PlotAttributes, so whatever is written comes from that field alone. Names have to
    // be unique, since a hash keeps one entry per key. The title colour carries alpha 10 on
    // purpose: its expected text is "#ff0080", which shows that alpha is not written.
    static const QHash<QString, std::function<void(PlotAttributes &)>> table {
        {"title text", [](PlotAttributes &a) { a.plotTitle.setText(QStringLiteral("Leak")); }},
        {"title colour",
         [](PlotAttributes &a) { a.plotTitle.setColor(QColor(0xff, 0, 0x80, 10)); }},
        {"canvas", [](PlotAttributes &a) { a.canvasColor = QColor(0xab, 0xcd, 0xef); }},
        {"major grid", [](PlotAttributes &a) { a.majorGridColor = Qt::black; }},
        {"minor grid", [](PlotAttributes &a) { a.minorGridColor = Qt::white; }},
        {"chart", [](PlotAttributes &a) { a.chartColor = Qt::red; }},
        {"pen width", [](PlotAttributes &a) { a.penWidth = 3; }},
        {"pen width 0", [](PlotAttributes &a) { a.penWidth = 0; }},
        {"baseline", [](PlotAttributes &a) { a.barChartBaseline = -0.5; }},
        {"time format", [](PlotAttributes &a) { a.timeFormat = 2; }},
        {"marker visible", [](PlotAttributes &a) { a.markerVisible = 0; }},
        {"marker width", [](PlotAttributes &a) { a.markerWidth = 0; }},
        {"marker colour", [](PlotAttributes &a) { a.markerColor = Qt::green; }},
        {"marker label visible", [](PlotAttributes &a) { a.markerLabelVisible = 1; }},
        {"marker label colour", [](PlotAttributes &a) { a.markerLabelFormat.color = Qt::blue; }},
        {"marker label bg", [](PlotAttributes &a) { a.markerLabelFormat.bgColor = Qt::yellow; }},
        {"marker label alignment", [](PlotAttributes &a) { a.markerLabelFormat.alignment = 128; }},
        {"marker label sort", [](PlotAttributes &a) { a.markerLabelFormat.sortOption = 0; }},
        {"peak labels", [](PlotAttributes &a) { a.peakLabelVisible = 1; }},
        {"peak colour", [](PlotAttributes &a) { a.peakLabelFormat.setColor(Qt::gray); }},
        {"peak rotation", [](PlotAttributes &a) { a.peakLabelFormat.setTextRotation(0); }},
        {"x title", [](PlotAttributes &a) { a.xBottomTitle.setText(QStringLiteral("Time")); }},
        {"y title colour", [](PlotAttributes &a) { a.yLeftTitle.setColor(Qt::red); }},
        {"y right title", [](PlotAttributes &a) { a.yRightTitle.setText(QStringLiteral("T")); }},
        {"x tick colour", [](PlotAttributes &a) { a.xBottomTickLabel.color = Qt::red; }},
        {"y tick rotation", [](PlotAttributes &a) { a.yLeftTickLabel.rotation = -30; }},
        {"y right tick rotation 0", [](PlotAttributes &a) { a.yRightTickLabel.rotation = 0; }},
        {"log scale", [](PlotAttributes &a) { a.logScale = 1; }},
        {"drag zoom", [](PlotAttributes &a) { a.dragZoom = 0; }},
        {"auto scroll", [](PlotAttributes &a) { a.autoScroll = 1; }},
    };
    return table;
}

} // namespace

// Exactly the keys each setting writes.
void TestPlotAttributes::writtenKeys_data()
{
    QTest::addColumn<QByteArray>("expected");
    // Zero is the case to watch. Pen width 0 and tick rotation 0 expect "{}", because they count
    // as defaults. Marker visible 0, marker width 0, sort option 0, drag zoom 0 and peak rotation
    // 0 each expect a key, because their not-set value is -1 or INT_MIN.
    const QList<QPair<const char *, const char *>> rows {
        {"title text", R"({"plotTitleText":"Leak"})"},
        {"title colour", R"({"plotTitleColor":"#ff0080"})"},
        {"canvas", R"({"canvasColor":"#abcdef"})"},
        {"major grid", R"({"majorGridColor":"#000000"})"},
        {"minor grid", R"({"minorGridColor":"#ffffff"})"},
        {"chart", R"({"chartColor":"#ff0000"})"},
        {"pen width", R"({"penWidth":3})"},
        {"pen width 0", "{}"},
        {"baseline", R"({"barChartBaseline":-0.5})"},
        {"time format", R"({"timeFormat":2})"},
        {"marker visible", R"({"markerVisible":0})"},
        {"marker width", R"({"markerWidth":0})"},
        {"marker colour", R"({"markerColor":"#00ff00"})"},
        {"marker label visible", R"({"markerLabelVisible":1})"},
        {"marker label colour", R"({"markerLabelColor":"#0000ff"})"},
        {"marker label bg", R"({"markerLabelBgColor":"#ffff00"})"},
        {"marker label alignment", R"({"markerLabelAlignment":128})"},
        {"marker label sort", R"({"markerLabelSortOption":0})"},
        {"peak labels", R"({"peakLabelOpt":1})"},
        {"peak colour", R"({"peakLabelColor":"#a0a0a4"})"},
        {"peak rotation", R"({"peakLabelTextRotation":0})"},
        {"x title", R"({"xBottomTitleText":"Time"})"},
        {"y title colour", R"({"yLeftTitleColor":"#ff0000"})"},
        {"y right title", R"({"yRightTitleText":"T"})"},
        {"x tick colour", R"({"xBottomTickLabelColor":"#ff0000"})"},
        {"y tick rotation", R"({"yLeftTickLabelRotation":-30})"},
        {"y right tick rotation 0", "{}"},
        {"log scale", R"({"logScale":1})"},
        {"drag zoom", R"({"dragZoom":0})"},
        {"auto scroll", R"({"autoScroll":1})"},
    };
    for (const auto &[name, json] : rows)
        QTest::newRow(name) << QByteArray(json);
}

void TestPlotAttributes::writtenKeys()
{
    QFETCH(QByteArray, expected);
    PlotAttributes attrs;
    // The current row's name selects the setting. A name absent from the table yields an empty
    // std::function, which the next check catches before it is called; calling it would throw.
    const auto setting = settings().value(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(setting);
    setting(attrs);
    QJsonObject json;
    attrs.toJson(json);
    // Both sides pass through the same compact writer, so spacing in the row's literal has no
    // effect. Comparing whole documents also catches extra keys, not just wrong values.
    QCOMPARE(QJsonDocument(json).toJson(QJsonDocument::Compact),
             QJsonDocument(parse(expected.constData())).toJson(QJsonDocument::Compact));
}

// Sets fields to values that differ from their defaults, writes them, and reads the result into a
// fresh object. Two losses are expected on the way: the alpha of a colour and a tick rotation of
// 0.
void TestPlotAttributes::roundTrip()
{
    PlotAttributes out;
    out.plotTitle.setText(QStringLiteral("Spectrum"));
    // Starting from the default title font keeps its size and weight, so italic is the one
    // property that differs from a fresh object.
    QFont titleFont = out.plotTitle.font();
    titleFont.setItalic(true);
    out.plotTitle.setFont(titleFont);
    out.plotTitle.setColor(QColor(10, 20, 30));
    out.canvasColor = QColor(1, 2, 3);
    out.majorGridColor = QColor(4, 5, 6);
    out.minorGridColor = QColor(7, 8, 9);
    out.chartColor = QColor(0x64, 0xa0, 0xeb, 100); // alpha is not kept
    out.penWidth = 3;
    // Zero differs from the not-set value of -1.0, so it has to be written and survive the trip.
    out.barChartBaseline = 0.0;
    out.timeFormat = 2;
    // Zero means hidden here and must not be mistaken for not set, which is -1.
    out.markerVisible = 0;
    out.markerWidth = 4;
    out.markerColor = Qt::red;
    out.markerLabelVisible = 1;
    out.markerLabelFormat.font = fontOfSize(13);
    out.markerLabelFormat.color = Qt::blue;
    out.markerLabelFormat.bgColor = Qt::yellow;
    out.markerLabelFormat.alignment = Qt::AlignBottom;
    out.markerLabelFormat.sortOption = Graphora::SortByValue;
    out.peakLabelVisible = 1;
    out.peakLabelFormat = PeakLabelFormat(fontOfSize(8), Qt::darkGreen, -30);
    out.xBottomTitle.setText(QStringLiteral("Mass (amu)"));
    out.yLeftTitle.setText(QStringLiteral("Pressure"));
    out.yLeftTitle.setColor(Qt::darkRed);
    out.yRightTitle.setFont(fontOfSize(9));
    out.xBottomTickLabel.rotation = 45;
    out.yLeftTickLabel.color = Qt::gray;
    out.yLeftTickLabel.rotation = 0; // the default rotation is not written
    out.yRightTickLabel.font = fontOfSize(7);
    out.logScale = 1;
    out.dragZoom = 0;
    out.autoScroll = 1;

    QJsonObject json;
    out.toJson(json);
    // The alpha of 100 set above has gone: the text holds just the red, green and blue bytes 64,
    // a0 and eb.
    QCOMPARE(json.value("chartColor").toString(), QStringLiteral("#64a0eb"));
    QVERIFY(!json.contains("yLeftTickLabelRotation"));
    // Axis id 3 has no stored title, so no key for a top axis may appear; see axisPlaceholders.
    QVERIFY(!json.contains("xTopTitleText"));

    // A fresh object holds defaults, so a value below that differs from its default can only have
    // come from the JSON.
    PlotAttributes in;
    in.fromJson(json);
    QCOMPARE(in.plotTitle.text(), out.plotTitle.text());
    QCOMPARE(in.plotTitle.font(), out.plotTitle.font());
    QCOMPARE(in.plotTitle.color(), out.plotTitle.color());
    QCOMPARE(in.canvasColor, out.canvasColor);
    QCOMPARE(in.majorGridColor, out.majorGridColor);
    QCOMPARE(in.minorGridColor, out.minorGridColor);
    QCOMPARE(in.chartColor, QColor(0x64, 0xa0, 0xeb));
    QCOMPARE(in.penWidth, 3);
    QCOMPARE(in.barChartBaseline, 0.0);
    QCOMPARE(in.timeFormat, 2);
    QCOMPARE(in.markerVisible, 0);
    QCOMPARE(in.markerWidth, 4);
    QCOMPARE(in.markerColor, QColor(Qt::red));
    QCOMPARE(in.markerLabelVisible, 1);
    QVERIFY(in.markerLabelFormat == out.markerLabelFormat);
    QCOMPARE(in.peakLabelVisible, 1);
    QVERIFY(in.peakLabelFormat == out.peakLabelFormat);
    // The ids follow Qwt's axis numbering: 2 is bottom, 0 is left and 1 is right.
    for (int axis : {2, 0, 1}) {
        QCOMPARE(in.axisTitleById(axis).text(), out.axisTitleById(axis).text());
        QCOMPARE(in.axisTitleById(axis).font(), out.axisTitleById(axis).font());
        QCOMPARE(in.axisTitleById(axis).color(), out.axisTitleById(axis).color());
    }
    QVERIFY(in.xBottomTickLabel == out.xBottomTickLabel);
    // The left tick label is compared field by field, because its rotation went out as 0 and comes
    // back as INT_MIN; comparing the whole format would fail.
    QCOMPARE(in.yLeftTickLabel.color, QColor(Qt::gray));
    QCOMPARE(in.yLeftTickLabel.rotation, INT_MIN); // 0 comes back as not set
    QVERIFY(in.yRightTickLabel == out.yRightTickLabel);
    QCOMPARE(in.logScale, 1);
    QCOMPARE(in.dragZoom, 0);
    QCOMPARE(in.autoScroll, 1);
}

// toJson adds to the object it is given and does not clear it. A field that is not set neither
// overwrites nor removes its key, so the old penWidth of 7 stays although the attributes hold 0.
// Code that reuses an object keeps such old values.
void TestPlotAttributes::callerKeysStayAndNotSetLeavesKeys()
{
    QJsonObject json {{"viewName", "mine"}, {"penWidth", 7}};
    PlotAttributes().toJson(json);
    QCOMPARE(json.value("viewName").toString(), QStringLiteral("mine"));
    QCOMPARE(json.value("penWidth").toInt(), 7);
}

// Each row: a JSON object read into a value whose fields were set beforehand
// (penWidth 5, timeFormat 1, markerVisible 1, canvas/title colours set,
// peak-label rotation 10), then the field checked.
void TestPlotAttributes::readValues_data()
{
    // The field column names an entry of the map built in readValues, and expected holds that
    // entry's value after reading.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // With no plotTitleText present, the older key plotTitle supplies the title.
    QTest::newRow("legacy title") << QByteArray(R"({"plotTitle":"Old"})") << "title"
                                  << QVariant("Old");
    QTest::newRow("new title wins")
        << QByteArray(R"({"plotTitleText":"New","plotTitle":"Old"})") << "title" << QVariant("New");
    // The presence of the new key decides, not its content. The empty text stops the search, so
    // "Old" is not used, and being empty it leaves the earlier "Start" in place.
    QTest::newRow("empty new title still wins")
        << QByteArray(R"({"plotTitleText":"","plotTitle":"Old"})") << "title" << QVariant("Start");
    // The older flag has the opposite sense and is inverted on reading: hidden 1 becomes visible
    // 0, and hidden 0 becomes visible 1.
    QTest::newRow("markerHidden 1")
        << QByteArray(R"({"markerHidden":1})") << "markerVisible" << QVariant(0);
    QTest::newRow("markerHidden 0")
        << QByteArray(R"({"markerHidden":0})") << "markerVisible" << QVariant(1);
    // A JSON true is not a number, so it does not hide the marker.
    QTest::newRow("markerHidden bool")
        << QByteArray(R"({"markerHidden":true})") << "markerVisible" << QVariant(1);
    QTest::newRow("markerVisible wins")
        << QByteArray(R"({"markerVisible":0,"markerHidden":0})") << "markerVisible" << QVariant(0);
    // A missing key keeps the earlier 1. Pen width and time format, further down, are reset
    // instead.
    QTest::newRow("markerVisible missing") << QByteArray("{}") << "markerVisible" << QVariant(1);
    QTest::newRow("markerLabelHidden")
        << QByteArray(R"({"markerLabelHidden":1})") << "markerLabelVisible" << QVariant(0);
    // A fraction is not rounded. The result is 0, the not-set value, and neither 2 nor the earlier
    // 5.
    QTest::newRow("penWidth fraction")
        << QByteArray(R"({"penWidth":2.5})") << "penWidth" << QVariant(0);
    QTest::newRow("penWidth text")
        << QByteArray(R"({"penWidth":"3"})") << "penWidth" << QVariant(0);
    // 3000000000 is beyond the largest int, 2147483647, so it counts as unreadable and must not
    // wrap round to some other width.
    QTest::newRow("penWidth too big")
        << QByteArray(R"({"penWidth":3000000000})") << "penWidth" << QVariant(0);
    QTest::newRow("penWidth missing resets") << QByteArray("{}") << "penWidth" << QVariant(0);
    QTest::newRow("timeFormat") << QByteArray(R"({"timeFormat":2})") << "timeFormat" << QVariant(2);
    // Time format resets to -1, not to 0 as pen width does, because each goes back to its own
    // not-set value.
    QTest::newRow("timeFormat missing resets") << QByteArray("{}") << "timeFormat" << QVariant(-1);
    // Rotations from -90 to 90 are taken, both ends included. Outside that range the value is
    // dropped, not clamped, so the earlier 10 remains.
    QTest::newRow("rotation 120 ignored")
        << QByteArray(R"({"peakLabelTextRotation":120})") << "peakRotation" << QVariant(10);
    QTest::newRow("rotation -91 ignored")
        << QByteArray(R"({"peakLabelTextRotation":-91})") << "peakRotation" << QVariant(10);
    QTest::newRow("rotation 90 taken")
        << QByteArray(R"({"peakLabelTextRotation":90})") << "peakRotation" << QVariant(90);
    QTest::newRow("rotation -90 taken")
        << QByteArray(R"({"peakLabelTextRotation":-90})") << "peakRotation" << QVariant(-90);
    // Text that names no colour makes the canvas colour invalid, whereas the empty text in the
    // next row leaves the earlier white in place.
    QTest::newRow("canvas colour no colour")
        << QByteArray(R"({"canvasColor":"nocolour"})") << "canvasValid" << QVariant(false);
    QTest::newRow("canvas colour empty")
        << QByteArray(R"({"canvasColor":""})") << "canvasValid" << QVariant(true);
    // The title colour treats the same bad text differently from the canvas colour: the earlier
    // blue is kept.
    QTest::newRow("title colour no colour") << QByteArray(R"({"plotTitleColor":"nocolour"})")
                                            << "titleColor" << QVariant(QColor(Qt::blue));
    QTest::newRow("title colour by name")
        << QByteArray(R"({"plotTitleColor":"red"})") << "titleColor" << QVariant(QColor(Qt::red));
    // For axis titles the older key wins over the newer one, the reverse of the order used for the
    // plot title.
    QTest::newRow("legacy x title wins")
        << QByteArray(R"({"xAxisTitle":"Old x","xBottomTitleText":"New x"})") << "xTitle"
        << QVariant("Old x");
    // An axis title without a key is emptied, so the earlier "Start x" does not survive.
    QTest::newRow("x title missing empties") << QByteArray("{}") << "xTitle" << QVariant("");
    // The older key wins for the axis title's colour too: #00ff00 is taken over #0000ff.
    QTest::newRow("legacy y colour")
        << QByteArray(R"({"yAxisTitleColor":"#00ff00","yLeftTitleColor":"#0000ff"})")
        << "yLeftColor" << QVariant(QColor(Qt::green));
    // The older key yAxisTitle must not reach the right axis, whose title stays empty.
    QTest::newRow("y right has no legacy key")
        << QByteArray(R"({"yAxisTitle":"y"})") << "yRightTitle" << QVariant("");
    // Both numbers are valid sort options, so the 1 shows that the older key was chosen over the
    // newer one.
    QTest::newRow("legacy sort option")
        << QByteArray(R"({"markerSortingOption":1,"markerLabelSortOption":0})") << "sortOption"
        << QVariant(1);
    // The earlier 30 is not kept: without a key the rotation returns to not set.
    QTest::newRow("tick rotation missing resets")
        << QByteArray("{}") << "tickRotation" << QVariant(INT_MIN);
}

void TestPlotAttributes::readValues()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // The starting values differ from the defaults so that a row can tell "kept" from "reset". Pen
    // width starts at 5, for example: a result of 5 would mean kept, and 0 means reset.
    PlotAttributes attrs;
    attrs.plotTitle.setText(QStringLiteral("Start"));
    attrs.plotTitle.setColor(Qt::blue);
    attrs.canvasColor = Qt::white;
    attrs.penWidth = 5;
    attrs.timeFormat = 1;
    attrs.markerVisible = 1;
    attrs.peakLabelFormat.setTextRotation(10);
    attrs.xBottomTitle.setText(QStringLiteral("Start x"));
    attrs.xBottomTickLabel.rotation = 30;
    attrs.fromJson(parse(json.constData()));

    // Collecting the fields by name lets one test body serve rows that look at different fields
    // and types.
    const QHash<QString, QVariant> actual {
        {"title", attrs.plotTitle.text()},
        {"markerVisible", attrs.markerVisible},
        {"markerLabelVisible", attrs.markerLabelVisible},
        {"penWidth", attrs.penWidth},
        {"timeFormat", attrs.timeFormat},
        {"peakRotation", attrs.peakLabelFormat.textRotation()},
        {"canvasValid", attrs.canvasColor.isValid()},
        {"titleColor", attrs.plotTitle.color()},
        {"xTitle", attrs.xBottomTitle.text()},
        {"yLeftColor", attrs.yLeftTitle.color()},
        {"yRightTitle", attrs.yRightTitle.text()},
        {"sortOption", attrs.markerLabelFormat.sortOption},
        {"tickRotation", attrs.xBottomTickLabel.rotation},
    };
    // Without this check a misspelt field name would compare against an invalid QVariant and give
    // a puzzling failure; here the message is the name itself.
    QVERIFY2(actual.contains(field), qPrintable(field));
    QCOMPARE(actual.value(field), expected);
}

void TestPlotAttributes::titleTextIsAutoText()
{
    PlotAttributes attrs;
    attrs.fromJson(
        parse(R"({"plotTitleText":"<b>Ar</b> & N<sub>2</sub>","xBottomTitleText":"<i>m/z</i>"})"));
    // Titles read back take Qwt's automatic format, as when the user typed them.
    QwtText expected(QStringLiteral("<b>Ar</b> & N<sub>2</sub>"), QwtText::AutoText);
    // Comparing QwtText objects covers font and colour as well as text and format, so the font is
    // copied over to leave text and format as the point of the check.
    expected.setFont(attrs.plotTitle.font());
    QVERIFY(attrs.plotTitle == expected);
    QwtText axis(QStringLiteral("<i>m/z</i>"), QwtText::AutoText);
    axis.setFont(attrs.xBottomTitle.font());
    QVERIFY(attrs.xBottomTitle == axis);

    // A title that is read back unchanged keeps what it was.
    PlotAttributes same;
    same.plotTitle.setText(QStringLiteral("Ar"), QwtText::PlainText);
    // The copy is taken before reading, so the comparison covers the whole title object and not
    // just its text.
    const QwtText before = same.plotTitle;
    same.fromJson(parse(R"({"plotTitleText":"Ar"})"));
    QVERIFY(same.plotTitle == before);
}

// A plot shows a long title cut short; the view file's own text is read and
// written back whole, so that the file reopens as it was left.
void TestPlotAttributes::longTitlesReadAndWrittenWhole()
{
    // The title has 4 + 32763 = 32767 characters. The axis text repeats 27 characters eight times,
    // 216 in all, and is cut to 200.
    const QString title = QStringLiteral("Huge") + QString(32763, QLatin1Char('X'));
    const QString axis = QStringLiteral("Ion current of the chamber ").repeated(8).left(200);
    QJsonObject json {{QStringLiteral("plotTitleText"), title},
                      {QStringLiteral("yLeftTitleText"), axis}};
    PlotAttributes attrs;
    attrs.fromJson(json);
    QCOMPARE(attrs.plotTitle.text(), title);
    QCOMPARE(attrs.yLeftTitle.text(), axis);
    // A separate object is used for writing, so the texts checked below come from the attributes
    // and not from the JSON they were read from.
    QJsonObject written;
    attrs.toJson(written);
    QCOMPARE(written.value(QStringLiteral("plotTitleText")).toString(), title);
    QCOMPARE(written.value(QStringLiteral("yLeftTitleText")).toString(), axis);
}

// Id 3 has no member behind it, yet the lookups still have to return something that can be written
// to. What is written there must not be seen by the next lookup or reach the JSON.
void TestPlotAttributes::axisPlaceholders()
{
    PlotAttributes attrs;
    attrs.axisTitleById(3).setText(QStringLiteral("top"));
    attrs.tickLabelById(3).rotation = 12;
    QVERIFY(attrs.axisTitleById(3).text().isEmpty());
    QCOMPARE(attrs.tickLabelById(3).rotation, INT_MIN);
    // Comparing addresses proves that the lookup returns the member itself, so a change made
    // through it changes the attributes.
    QVERIFY(&attrs.axisTitleById(2) == &attrs.xBottomTitle);
    QVERIFY(&attrs.tickLabelById(1) == &attrs.yRightTickLabel);
    QJsonObject json;
    attrs.toJson(json);
    QVERIFY(json.isEmpty());
}

// Assignment and copy construction differ on purpose here: assignment takes over the settings but
// leaves the target's reference font alone, while a copy-constructed object takes the source's
// reference font as well.
void TestPlotAttributes::copyAssignmentKeepsReferenceFonts()
{
    PlotAttributes source;
    source.defaultTitleFont = fontOfSize(30);
    source.penWidth = 9;
    PlotAttributes target;
    // Taken before the assignment, because afterwards the target's original font could not be told
    // from an overwritten one.
    const QFont kept = target.defaultTitleFont;
    target = source;
    QCOMPARE(target.penWidth, 9);
    QCOMPARE(target.defaultTitleFont, kept);
    const PlotAttributes copy(source);
    QCOMPARE(copy.defaultTitleFont, source.defaultTitleFont);
}

void TestPlotAttributes::curveAttributesJson()
{
    CurveAttributes lineOnly;
    lineOnly.lineColor = QColor(0x12, 0x34, 0x56);
    QJsonObject json;
    lineOnly.toJson(json);
    // Curve settings sit in a nested object under curveAttrs, and just the field that was set
    // appears in it.
    QCOMPARE(json, parse(R"({"curveAttrs":{"lineColor":"#123456"}})"));

    CurveAttributes full;
    full.setDefaults();
    QJsonObject fullJson;
    full.toJson(fullJson);
    // The default symbol style of -1 is a stored value, not a missing one, so it is written and
    // then read back.
    QCOMPARE(fullJson.value("curveAttrs").toObject().value("symbolStyle").toInt(), -1);
    CurveAttributes back;
    back.fromJson(fullJson);
    QVERIFY(back == full);

    // This object is read into four times, and each check depends on what the earlier reads left
    // behind. An empty curveAttrs object and a missing one both change nothing, so the width of 4
    // survives the first two.
    CurveAttributes kept;
    kept.symbolColor = Qt::red;
    kept.lineWidth = 4;
    kept.fromJson(parse(R"({"curveAttrs":{}})"));
    kept.fromJson(parse(R"({"other":1})"));
    QCOMPARE(kept.lineWidth, 4);
    // Three cases in one read: the line colour is present and valid, the symbol colour is absent
    // and stays red, and the line width is present as text.
    kept.fromJson(parse(R"({"curveAttrs":{"lineColor":"#00ff00","lineWidth":"x"}})"));
    QCOMPARE(kept.lineColor, QColor(Qt::green));
    QCOMPARE(kept.symbolColor, QColor(Qt::red));
    QCOMPARE(kept.lineWidth, INT_MIN); // present but unreadable: not set
    // A colour that is present but unreadable clears the earlier red, in line with the unreadable
    // width above.
    kept.fromJson(parse(R"({"curveAttrs":{"symbolColor":"bogus"}})"));
    QVERIFY(!kept.symbolColor.isValid());
}

void TestPlotAttributes::curveAttributesEmptiness()
{
    CurveAttributes attrs;
    QVERIFY(attrs.isLineEmpty());
    QVERIFY(attrs.isSymbolEmpty());
    // Style -1 counts as no symbol, so the symbol is still empty, yet the value is set and
    // therefore written, as the JSON below shows.
    attrs.symbolStyle = -1;
    QVERIFY(attrs.isSymbolEmpty());
    QJsonObject json;
    attrs.toJson(json);
    QCOMPARE(json, parse(R"({"curveAttrs":{"symbolStyle":-1}})"));
    // Zero is a set width, since not set is INT_MIN; one set field is enough for the line to count
    // as not empty.
    attrs.lineWidth = 0;
    QVERIFY(!attrs.isLineEmpty());
    // setDefaults overwrites fields that are already set: the width goes from 0 to 2.
    attrs.setDefaults();
    QCOMPARE(attrs.lineStyle, 1);
    QCOMPARE(attrs.lineWidth, 2);
    QCOMPARE(attrs.lineColor, PlotDefault::ChartColor);
    QCOMPARE(attrs.symbolWidth, 8);
    QCOMPARE(attrs.symbolColor, QColor(Qt::black));
}

// A format is valid when it has a colour and its rotation lies from -90 to 90. The rows fail one
// condition at a time, except the default, which fails both.
void TestPlotAttributes::formatValidity_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("withColor");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default") << INT_MIN << false << false;
    QTest::newRow("no colour") << 0 << false << false;
    QTest::newRow("-90") << -90 << true << true;
    QTest::newRow("90") << 90 << true << true;
    QTest::newRow("91") << 91 << true << false;
    QTest::newRow("-91") << -91 << true << false;
}

// One row checks both kinds of label format, so the tick and peak rules have to stay the same.
void TestPlotAttributes::formatValidity()
{
    QFETCH(int, rotation);
    QFETCH(bool, withColor);
    QFETCH(bool, valid);
    TickLabelFormat tick;
    tick.rotation = rotation;
    if (withColor)
        tick.color = Qt::black;
    QCOMPARE(tick.isValid(), valid);
    // The constructor neither clamps nor rejects: a rotation of 91 is stored as 91, and isValid()
    // is what reports it.
    const PeakLabelFormat peak(QFont(), withColor ? QColor(Qt::black) : QColor(), rotation);
    QCOMPARE(peak.isValid(), valid);
    QCOMPARE(peak.textRotation(), rotation); // stored unchanged
}

// A font description with extra fields at its end still has to give the right family, size and
// slant.
void TestPlotAttributes::fontTextWithExtraFields()
{
    QFont font;
    font.setFamily(QStringLiteral("DejaVu Serif"));
    font.setPointSize(17);
    font.setItalic(true);
    // A newer Qt appends font features and variable axes to the description.
    const QString newer = font.toString() + QStringLiteral(",2,kern,1,liga,0");
    const QFont read = Graphora::fontFromText(newer);
    QCOMPARE(read.family(), font.family());
    QCOMPARE(read.pointSize(), 17);
    QVERIFY(read.italic());
    // Text that cannot be read as a font gives the default font.
    QCOMPARE(Graphora::fontFromText(QStringLiteral("garbage,,")), QFont());

    PlotAttributes attrs;
    // The same text is read through a settings key, so that fromJson is shown to cope with the
    // extra fields too.
    attrs.fromJson(QJsonObject {{"markerLabelFont", newer}});
    QCOMPARE(attrs.markerLabelFormat.font.pointSize(), 17);
}

void TestPlotAttributes::defaultsAndMaps()
{
    // The flags come in ascending order of value: 2, 32, 64, 128. Keys and values share that
    // order, so each name in the next check belongs to the flag at the same position here.
    QCOMPARE(Graphora::MarkerLabelAlignments.keys(),
             (QList<Qt::AlignmentFlag> {Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom,
                                        Qt::AlignVCenter}));
    QCOMPARE(Graphora::MarkerLabelAlignments.values(),
             (QStringList {"Trailing", "Top", "Bottom", "Middle"}));
    QCOMPARE(Graphora::MarkerLabelSortOptions.values(), (QStringList {"Default", "By Value"}));
    QCOMPARE(PlotDefault::SelectionMarkerLabelBgColor.alpha(), 50);
    QCOMPARE(PlotDefault::DarkMode::BarColorTransparent.alpha(), 150);
    QCOMPARE(PlotDefault::MarkerLabelColor, QColor(0x40, 0x40, 0x40));
    QCOMPARE(PlotDefault::PeakLabelColor, QColor(0x40, 0x40, 0x40));
    QCOMPARE(PlotDefault::CanvasBackground.name(), QStringLiteral("#fdfdfd"));
    QCOMPARE(PlotDefault::Export::SizeMM, QSizeF(300.0, 200.0));
    QCOMPARE(PlotDefault::HTML::SquareChar, QStringLiteral("&#9632;"));
    // An image that is not among the built-in resources, or cannot be decoded, loads as a null
    // QImage; the message then names the path.
    for (const char *path :
         {":/images/full-scale.png", ":/images/edit.png", ":/images/clipboard.png",
          ":/images/file.png", ":/images/categorize-black.png", ":/images/xy-coordinate-black.png",
          ":/images/abc-black.png", ":/images/square-outline.png", ":/images/info-dimgray.png",
          ":images/KVB-logo-black.png"})
        QVERIFY2(!QImage(QString::fromLatin1(path)).isNull(), path);
}

// Provides main() and the application object that fonts depend on. The .moc include after it is
// needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestPlotAttributes)
#include "tst_plotattributes.moc"
