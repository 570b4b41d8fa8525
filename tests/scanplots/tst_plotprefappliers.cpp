/*
 * Checks how plot preferences reach the plots: which calls the appliers make on each plot kind, in
 * which order, and which settings a plot takes over when the preferences change. A Subject holds
 * one plot whose overridden setters and signals write into a single list, so a test can compare
 * the exact sequence. Some tests call the appliers on that plot directly. Those about following
 * changes give a host its Preferences first, then build the plot and emit plotChanged. Another
 * reads the preferences back through the settings dialog.
 */
#include "common/ScanPlotFixtures.h"

#include "foundation/Preferences.h"
#include "scanplots/AnalogPlot.h"
#include "scanplots/HistogramPlot.h"
#include "scanplots/PlotPrefAppliers.h"

#include "BarPlot.h"
#include "CurvePlot.h"
#include "PlotSettingsDialog.h"
#include "VoidPlot.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

// Each plot kind records the virtual operations the appliers reach and the
// signals of the non-virtual setters, in the order they happen.
template<class Base> class Recording : public Base
{
public:
    using Base::Base;
    // Not owned, and used without a null check, so it has to be set before the first overridden
    // call. Calls made while Base is being constructed reach Base's own versions and don't touch
    // it.
    QStringList *calls = nullptr;

    // Like the other overrides, this records first and forwards afterwards. Calls that Base makes
    // from within therefore follow it in the list, and the plot really changes, so its state can
    // be checked too.
    void setPlotTitle(const QwtText &title) override
    {
        *calls << QStringLiteral("title");
        Base::setPlotTitle(title);
    }
    void setChartColor(const QColor &color) override
    {
        *calls << QStringLiteral("chartColor");
        Base::setChartColor(color);
    }
    void setMarkersWidth(int width) override
    {
        *calls << QStringLiteral("markersWidth %1").arg(width);
        Base::setMarkersWidth(width);
    }
    void setMarkersColor(const QColor &color) override
    {
        *calls << QStringLiteral("markersColor");
        Base::setMarkersColor(color);
    }
    void setAxisLogScaleEngine(int axis) override
    {
        *calls << QStringLiteral("logEngine %1").arg(axis);
        Base::setAxisLogScaleEngine(axis);
    }
};

// Fits only a Base that has these two virtual functions, otherwise override doesn't compile. The
// list is reached through this-> because it lives in a base class that depends on the template
// parameter.
template<class Base> class RecordingCurves : public Recording<Base>
{
public:
    using Recording<Base>::Recording;

    void updatePenWidth(int width) override
    {
        *this->calls << QStringLiteral("penWidth %1").arg(width);
        Base::updatePenWidth(width);
    }
    void applyPenWidthToAll() override
    {
        *this->calls << QStringLiteral("applyPenWidth");
        Base::applyPenWidthToAll();
    }
};

// The same for plots drawn as bars, whose chart settings include a baseline where curves have a
// pen width.
template <class Base>
class RecordingBars : public Recording<Base>
{
public:
    using Recording<Base>::Recording;

    void updateBarChartBaseline(double value) override
    {
        *this->calls << QStringLiteral("baseline %1").arg(value);
        Base::updateBarChartBaseline(value);
    }
};

// Picks the plot class that Subject builds. The data table carries it as an int and the test casts
// it back.
enum Kind { Void, Curve, Analog, Bar, Histogram };

class TestPlotPrefAppliers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appliers_data();
    void appliers();
    void moveMarkerModifier_data();
    void moveMarkerModifier();
    void dialogDefaults_data();
    void dialogDefaults();
    void titleLookKeepsTheScanShown();
    void followsOnlyChangedSettings_data();
    void followsOnlyChangedSettings();
    void settingsBesideTheChangedOneStay();
};

namespace {

// Preferences that differ from every plot default.
Pref::Plot changedPrefs()
{
    Pref::Plot p;
    // reset() comes first so that the fields not named below have defined values as well.
    p.reset();
    p.title.font = QFont(QStringLiteral("Serif"), 17);
    p.title.color = QColor(10, 20, 30);
    p.canvas.background = QColor(1, 2, 3);
    p.canvas.majorGrid = QColor(4, 5, 6);
    p.canvas.minorGrid = QColor(7, 8, 9);
    p.charts.chartColor = QColor(11, 12, 13);
    p.charts.lineWidth = 3;
    p.charts.barChartBaseline = 5e-06;
    // 1 asks for drag zoom; the rows below check that 0 and 2 both mean that it is off.
    p.zoomType = 1;
    p.axes.title.font = QFont(QStringLiteral("Serif"), 15);
    p.axes.title.color = QColor(14, 15, 16);
    // 1 is the log scale and 0 the linear one.
    p.yLeft.scale = 1;
    p.marker.show = false;
    p.marker.width = 3;
    p.marker.color = QColor(17, 18, 19);
    p.markerLabel.show = false;
    p.markerLabel.background = QColor(20, 21, 22);
    p.peakLabel.show = true;
    return p;
}

// One plot of the chosen kind together with what it needs and the list of its calls. The plot
// holds a pointer to that list and the lambdas capture this, so a Subject has to stay where it was
// built.
struct Subject
{
    explicit Subject(Kind kind)
        : cfg(analogCfg(1, 50, 10))
        , step(0, cfg.get(), nullptr)
    {
        switch (kind) {
        case Void: {
            auto *p = new Recording<VoidPlot>;
            p->calls = &calls;
            plot.reset(p);
            break;
        }
        case Curve: {
            auto *p = new RecordingCurves<CurvePlot>;
            p->calls = &calls;
            plot.reset(p);
            break;
        }
        case Analog: {
            // The analog and histogram plots are built on the step; the other kinds don't use it.
            auto *p = new RecordingCurves<AnalogPlot>(&step);
            p->calls = &calls;
            plot.reset(p);
            break;
        }
        case Bar: {
            auto *p = new RecordingBars<BarPlot>;
            p->calls = &calls;
            plot.reset(p);
            break;
        }
        case Histogram: {
            auto *p = new RecordingBars<HistogramPlot>(&step);
            p->calls = &calls;
            plot.reset(p);
            break;
        }
        }
        // Connected after construction, so signals sent while the plot is being built are not in
        // the list. There is no receiver object: the connections end with the plot.
        VoidPlot *v = plot.get();
        // An override records each call, even one with the same value, while these entries appear
        // only when the setter sends its signal. A repeated setting can therefore leave an
        // override's entry and no signal entry.
        QObject::connect(v, &VoidPlot::canvasBgColorChanged, [this] { calls << "canvas"; });
        QObject::connect(v, &VoidPlot::majorGridColorChanged, [this] { calls << "majorGrid"; });
        QObject::connect(v, &VoidPlot::minorGridColorChanged, [this] { calls << "minorGrid"; });
        QObject::connect(v, &VoidPlot::dragZoomToggled,
                         [this](bool on) { calls << QStringLiteral("dragZoom %1").arg(on); });
        QObject::connect(v, &VoidPlot::logScaleToggled,
                         [this](bool on) { calls << QStringLiteral("logScale %1").arg(on); });
        QObject::connect(v, &VoidPlot::axisTitleChanged,
                         [this](int axis) { calls << QStringLiteral("axisTitle %1").arg(axis); });
        QObject::connect(v, &VoidPlot::tickLabelChanged,
                         [this](int axis) { calls << QStringLiteral("tick %1").arg(axis); });
        QObject::connect(v, &VoidPlot::markerVisibleToggled,
                         [this](bool on) { calls << QStringLiteral("markerShown %1").arg(on); });
        QObject::connect(v, &VoidPlot::markerLabelVisibleToggled,
                         [this](bool on) { calls << QStringLiteral("labelShown %1").arg(on); });
        QObject::connect(v, &VoidPlot::markerLabelBgColorChanged, [this] { calls << "labelBg"; });
        QObject::connect(v, &VoidPlot::peakLabelVisibilityToggled,
                         [this](bool on) { calls << QStringLiteral("peakShown %1").arg(on); });
    }

    // The order of these members matters. The step is given the configuration's pointer, so that
    // comes first. The plot comes last and is destroyed first, while the step and the list it
    // refers to still exist.
    std::unique_ptr<MassRangeCfg> cfg;
    SpectrumStepData step;
    QStringList calls;
    std::unique_ptr<VoidPlot> plot;
};

using Applier = std::function<void(VoidPlot &, const Pref::Plot &)>;
using PrefChange = std::function<void(Pref::Plot &)>;
// The time format is kept out of the combined rows and has a row of its own below.
const int analogGroups = PlotPrefAll & ~PlotPrefTimeFormat;

} // namespace

void TestPlotPrefAppliers::appliers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Applier>("before"); // brings the plot into the case's state
    QTest::addColumn<Applier>("apply");
    QTest::addColumn<QStringList>("calls");

    // For rows that start from a freshly built plot.
    const Applier nothing = [](VoidPlot &, const Pref::Plot &) {};
    const Applier all
        = [](VoidPlot &p, const Pref::Plot &prefs) { applyPlotPrefGroups(p, prefs, analogGroups); };
    // Qwt numbers the axes yLeft 0, yRight 1 and xBottom 2, so the x axis is expected first and
    // the top axis, 3, not at all. Each axis gets its title before its tick labels.
    const QStringList axes
        = {"axisTitle 2", "tick 2", "axisTitle 0", "tick 0", "axisTitle 1", "tick 1"};
    const QStringList head = {"title", "canvas", "majorGrid", "minorGrid", "chartColor"};
    // Switching the scale installs the engine once, the applier once more.
    const QStringList logOn = {"logEngine 0", "logScale 1", "logEngine 0", "markerShown 0"};
    // The marker group begins with the markerShown 0 that closes the list above; these are its
    // remaining steps and the marker label's.
    const QStringList markers = {"markersWidth 3", "markersColor", "labelShown 0", "labelBg"};

    QTest::newRow("void: all groups") << int(Void) << nothing << all
                                      << head + QStringList {"dragZoom 1"} + axes + logOn + markers;
    // The same as for the plain plot, with the two pen width calls between the chart colour and
    // the zoom.
    QTest::newRow("curve: line width after the colour") << int(Curve) << nothing << all
                                                        << head
            + QStringList {"penWidth 3", "applyPenWidth", "dragZoom 1"} + axes + logOn + markers;
    // applyPenWidth is expected twice, once more than on the plain curve plot. The lists are
    // compared entry by entry, so a change that saves or adds one call fails here.
    QTest::newRow("analog: its own pen width, then all the base applies")
        << int(Analog) << nothing << all
        << head + QStringList {"penWidth 3", "applyPenWidth", "applyPenWidth", "dragZoom 1"} + axes
            + logOn + markers;
    // Applied a second time, only the virtual setters and the log engine run.
    QTest::newRow("void: unchanged calls nothing new")
        << int(Void) << all << all
        << QStringList {"chartColor", "logEngine 0", "markersWidth 3", "markersColor"};
    // The pen width calls are virtual setters too, so they come back on a second pass while title,
    // canvas, grid, zoom and axes stay silent.
    QTest::newRow("analog: unchanged")
        << int(Analog) << all << all
        << QStringList {"chartColor",  "penWidth 3",     "applyPenWidth", "applyPenWidth",
                        "logEngine 0", "markersWidth 3", "markersColor"};
    // The look is taken from the plot's own title, so nothing differs and the applier must not set
    // the title again.
    QTest::newRow("same title calls nothing")
        << int(Void) << nothing << Applier([](VoidPlot &p, const Pref::Plot &) {
               Pref::TextFormat same {p.title().font(), p.title().color()};
               applyPlotTitlePrefs(p, same);
           })
        << QStringList {};
    QTest::newRow("zoom 0 on a box-zoom plot calls nothing")
        << int(Curve) << nothing
        << Applier([](VoidPlot &p, const Pref::Plot &) { applyPlotZoomTypePref(p, 0); })
        << QStringList {};
    // The plot is put into drag zoom first, and the calls this causes are cleared before the
    // applier runs; an empty list means that the applier itself did nothing.
    QTest::newRow("zoom 1 on a drag-zoom plot calls nothing")
        << int(Curve) << Applier([](VoidPlot &p, const Pref::Plot &) { p.setDragZoom(true); })
        << Applier([](VoidPlot &p, const Pref::Plot &) { applyPlotZoomTypePref(p, 1); })
        << QStringList {};
    QTest::newRow("zoom 2 switches drag zoom off")
        << int(Curve) << Applier([](VoidPlot &p, const Pref::Plot &) { p.setDragZoom(true); })
        << Applier([](VoidPlot &p, const Pref::Plot &) { applyPlotZoomTypePref(p, 2); })
        << QStringList {"dragZoom 0"};
    // A linear scale on a plot that is already linear must not install an engine or send the
    // toggle signal.
    QTest::newRow("linear on a linear plot calls nothing")
        << int(Analog) << nothing << Applier([](VoidPlot &p, const Pref::Plot &) {
               Pref::YScale linear;
               linear.scale = 0;
               applyPlotScalePref(p, linear);
           })
        << QStringList {};
    QTest::newRow("time format leaves other plots alone")
        << int(Analog) << nothing
        << Applier([](VoidPlot &p, const Pref::Plot &) { applyPlotTimeFormatPref(p, 2); })
        << QStringList {};
    // A plain plot has neither a pen width nor a baseline, so of the chart settings only the
    // colour reaches it, although the preferences carry all three.
    QTest::newRow("charts on a plain plot: colour only")
        << int(Void) << nothing << Applier([](VoidPlot &p, const Pref::Plot &prefs) {
               applyPlotChartsPrefs(p, prefs.charts);
           })
        << QStringList {"chartColor"};
    const Applier charts = [](VoidPlot &p, const Pref::Plot &prefs) {
        applyPlotChartsPrefs(p, prefs.charts);
    };
    // The number is written by QString::arg() in its short form, hence 5e-06. The line width of 3
    // is in the same preferences but leaves no entry on a bar plot.
    QTest::newRow("charts on a bar plot: colour and baseline")
        << int(Bar) << nothing << charts << QStringList {"chartColor", "baseline 5e-06"};
    QTest::newRow("charts on a histogram: colour and baseline")
        << int(Histogram) << nothing << charts << QStringList {"chartColor", "baseline 5e-06"};
}

void TestPlotPrefAppliers::appliers()
{
    QFETCH(int, kind);
    QFETCH(Applier, before);
    QFETCH(Applier, apply);
    QFETCH(QStringList, calls);
    // The plot is fresh in each row, so no row depends on the ones before it.
    Subject s {Kind(kind)};
    const Pref::Plot prefs = changedPrefs();
    before(*s.plot, prefs);
    // Drops what building the plot and the preparing step recorded, so that only the calls of the
    // tested applier are compared.
    s.calls.clear();
    apply(*s.plot, prefs);
    QCOMPARE(s.calls, calls);
    // No row expects a peakShown entry, so the peak labels are checked by their state. A title
    // entry on an analog plot marks the row in which all groups were applied to a new plot.
    if (kind == Analog && s.calls.contains(QStringLiteral("title")))
        QVERIFY(s.plot->isPeakLabelVisible());
}

void TestPlotPrefAppliers::moveMarkerModifier_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("modifier");
    // Option 0 means no key at all, so the expected modifier is 0.
    QTest::newRow("via mouse") << 0 << 0;
    QTest::newRow("with Ctrl") << 1 << int(Qt::ControlModifier);
}

void TestPlotPrefAppliers::moveMarkerModifier()
{
    QFETCH(int, option);
    QFETCH(int, modifier);
    Subject s(Curve);
    // Shift is neither of the expected results, so both rows show that the applier really writes
    // the modifier, also when it has to clear it.
    s.plot->setMoveMarkerKeyModifier(Qt::ShiftModifier);
    Pref::Marker marker;
    marker.moveMarkerOpt = option;
    applyPlotMarkerPrefs(*s.plot, marker);
    QCOMPARE(s.plot->moveMarkerKeyModifier(), modifier);
}

void TestPlotPrefAppliers::dialogDefaults_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("log") << 1;
    QTest::newRow("linear") << 0;
}

void TestPlotPrefAppliers::dialogDefaults()
{
    QFETCH(int, scale);
    Preferences prefs(nullptr);
    prefs.plot = changedPrefs();
    prefs.plot.yLeft.scale = scale;
    PlotSettingsDialog dialog(nullptr);
    // Hands the preferences to the dialog as its defaults; the click on the restore button then
    // brings them into the fields that are read below.
    prefs.setPlotDialogDefaults(dialog);
    auto *box = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    box->button(QDialogButtonBox::RestoreDefaults)->click();

    QCOMPARE(dialog.plotTitle().font(), prefs.plot.title.font);
    QCOMPARE(dialog.plotTitle().color(), prefs.plot.title.color);
    QCOMPARE(dialog.canvasColor(), prefs.plot.canvas.background);
    QCOMPARE(dialog.majorGridColor(), prefs.plot.canvas.majorGrid);
    QCOMPARE(dialog.minorGridColor(), prefs.plot.canvas.minorGrid);
    QCOMPARE(dialog.chartColor(), prefs.plot.charts.chartColor);
    QCOMPARE(dialog.lineChartWidth(), 3);
    QCOMPARE(dialog.axisScale(QwtPlot::yLeft), scale);
    // The scale preference belongs to the y axis, so the x axis has to stay linear in the log row
    // too.
    QCOMPARE(dialog.axisScale(QwtPlot::xBottom), 0);
    QCOMPARE(dialog.axisTitle(QwtPlot::xBottom).color(), prefs.plot.axes.title.color);
    // These visibility values run against intuition: 0 is shown and 1 is hidden. Marker and marker
    // label are off in the preferences and read 1; the peak labels are on and read 0.
    QCOMPARE(dialog.markerVisibility(), 1);
    QCOMPARE(dialog.markerWidth(), 3);
    QCOMPARE(dialog.markerColor(), prefs.plot.marker.color);
    QCOMPARE(dialog.markerLabelVisibility(), 1);
    QCOMPARE(dialog.markerLabelBgColor(), prefs.plot.markerLabel.background);
    QCOMPARE(dialog.peakLabelVisibility(), 0);
}

// A new title font and colour from the preferences leave the title proper as
// it was: the scan the title counts follows the selection, before and after.
void TestPlotPrefAppliers::titleLookKeepsTheScanShown()
{
    Subject s(Analog);
    // The range 1 to 50 with 10 points per unit gives 49 * 10 + 1 = 491 values per scan. Two scans
    // are run so that the title has a total of 2 to count against.
    runCycle(s.step, rampScan(491, 1.0f), 1000);
    runCycle(s.step, rampScan(491, 2.0f), 2000);
    const QString name = s.plot->subTitle();
    // The selection counts from 0 and the title from 1, so scan 0 reads as (1/2).
    Q_EMIT s.step.scanSelected(0);
    QCOMPARE(s.plot->title().text(), name + QStringLiteral(" (1/2)"));

    const Pref::Plot prefs = changedPrefs();
    applyPlotTitlePrefs(*s.plot, prefs.title);
    QCOMPARE(s.plot->title().font(), prefs.title.font);
    QCOMPARE(s.plot->title().color(), prefs.title.color);
    QCOMPARE(s.plot->title().text(), name + QStringLiteral(" (1/2)"));
    QCOMPARE(s.plot->subTitle(), name);
    // A selection made after the new look has to move the count as well; a title text frozen by
    // the applier would still say (1/2).
    Q_EMIT s.step.scanSelected(1);
    QCOMPARE(s.plot->title().text(), name + QStringLiteral(" (2/2)"));
}

void TestPlotPrefAppliers::followsOnlyChangedSettings_data()
{
    QTest::addColumn<PrefChange>("change");
    QTest::addColumn<QStringList>("calls");

    // Titles and tick labels are listed apart, because a change to one of them must leave the
    // other alone. Within each list the axes keep the order x, left, right.
    const QStringList allAxes = {"axisTitle 2", "axisTitle 0", "axisTitle 1"};
    const QStringList allTicks = {"tick 2", "tick 0", "tick 1"};
    QTest::newRow("nothing") << PrefChange([](Pref::Plot &) {}) << QStringList {};
    QTest::newRow("title colour") << PrefChange([](Pref::Plot &p) { p.title.color = Qt::red; })
                                  << QStringList {"title"};
    QTest::newRow("minor grid") << PrefChange([](Pref::Plot &p) { p.canvas.minorGrid = Qt::red; })
                                << QStringList {"minorGrid"};
    QTest::newRow("chart colour")
        << PrefChange([](Pref::Plot &p) { p.charts.chartColor = Qt::red; })
        << QStringList {"chartColor"};
    // Only the pen width calls are expected: the chart colour sits in the same group of settings
    // but has not changed.
    QTest::newRow("line width") << PrefChange([](Pref::Plot &p) { p.charts.lineWidth = 4; })
                                << QStringList {"penWidth 4", "applyPenWidth", "applyPenWidth"};
    QTest::newRow("zoom type") << PrefChange([](Pref::Plot &p) { p.zoomType = 0; })
                               << QStringList {"dragZoom 0"};
    QTest::newRow("axis title colour")
        << PrefChange([](Pref::Plot &p) { p.axes.title.color = Qt::red; }) << allAxes;
    QTest::newRow("tick label rotation")
        << PrefChange([](Pref::Plot &p) { p.axes.tickLabel.rotation = 30; }) << allTicks;
    // Going back to linear leaves just the signal, since only the installing of a log engine is
    // recorded by an override.
    QTest::newRow("linear") << PrefChange([](Pref::Plot &p) { p.yLeft.scale = 0; })
                            << QStringList {"logScale 0"};
    // The plot is on the log scale already, so a new lower bound installs the engine for the left
    // axis again without toggling the scale.
    QTest::newRow("lower bound with the Faraday cup")
        << PrefChange([](Pref::Plot &p) { p.yLeft.lowerYFc = 1e-10; })
        << QStringList {"logEngine 0"};
    QTest::newRow("marker shown") << PrefChange([](Pref::Plot &p) { p.marker.show = true; })
                                  << QStringList {"markerShown 1"};
    QTest::newRow("marker width") << PrefChange([](Pref::Plot &p) { p.marker.width = 4; })
                                  << QStringList {"markersWidth 4"};
    QTest::newRow("marker label shown")
        << PrefChange([](Pref::Plot &p) { p.markerLabel.show = true; })
        << QStringList {"labelShown 1"};
    QTest::newRow("marker label colour")
        << PrefChange([](Pref::Plot &p) { p.markerLabel.text.color = Qt::red; })
        << QStringList {"labelText"};
    QTest::newRow("peak label rotation")
        << PrefChange([](Pref::Plot &p) { p.peakLabel.format.setTextRotation(30); })
        << QStringList {"peakFormat"};
}

// OK signals the plot preferences changed or not: a plot applies only the
// settings that differ from those it followed last.
void TestPlotPrefAppliers::followsOnlyChangedSettings()
{
    QFETCH(PrefChange, change);
    QFETCH(QStringList, calls);
    StandInHost host;
    Preferences prefs(nullptr);
    prefs.plot = changedPrefs();
    // Set before the plot is built, so that it starts from changedPrefs() and later changes are
    // measured against these values. Built the other way round, the plot would have no such
    // starting point.
    host.prefs = &prefs;
    Subject s(Analog);
    // Subject doesn't record these two signals, so the rows of appliers() never list them; the
    // marker label colour and peak label rotation rows need them.
    QObject::connect(s.plot.get(), &VoidPlot::markerLabelFontColorChanged,
                     [&s] { s.calls << "labelText"; });
    QObject::connect(s.plot.get(), &VoidPlot::peakLabelFormatChanged,
                     [&s] { s.calls << "peakFormat"; });
    s.calls.clear();

    // The change is made to a copy. prefs.plot keeps the old values, so the plot learns of the new
    // ones from the signal's argument alone.
    Pref::Plot changed = prefs.plot;
    change(changed);
    Q_EMIT prefs.plotChanged(changed);
    QCOMPARE(s.calls, calls);
}

// Fonts changed in the preferences leave the colours the user gave the
// plot's texts, and the other way round.
void TestPlotPrefAppliers::settingsBesideTheChangedOneStay()
{
    StandInHost host;
    Preferences prefs(nullptr);
    prefs.plot = changedPrefs();
    host.prefs = &prefs;
    Subject s(Analog);
    VoidPlot &plot = *s.plot;
    const QColor userColor(200, 10, 10);
    // These edits go straight to the plot, past the preferences, as a user's own settings would.
    QwtText axisTitle = plot.axisTitle(QwtPlot::yLeft);
    axisTitle.setColor(userColor);
    plot.setAxisCustomTitle(QwtPlot::yLeft, axisTitle);
    PeakLabelFormat peaks = plot.getPeakLabelFormat();
    peaks.setColor(userColor);
    plot.setPeakLabelFormat(peaks);
    const QFont userFont(QStringLiteral("Serif"), 21);
    // The opposite case to the two above: here the font is the user's and the colour will come
    // from the preferences.
    TickLabelFormat ticks = plot.tickLabel(QwtPlot::xBottom);
    ticks.font = userFont;
    plot.setTickLabel(QwtPlot::xBottom, ticks);

    // The signal carries the whole set of settings. The axis title colour in it is still (14, 15,
    // 16), the same as before, so it is no change and must not replace the user's (200, 10, 10).
    Pref::Plot changed = prefs.plot;
    const QFont font(QStringLiteral("Sans"), 13);
    changed.axes.title.font = font;
    changed.peakLabel.format.setFont(font);
    changed.axes.tickLabel.color = Qt::blue;
    Q_EMIT prefs.plotChanged(changed);

    // The new font has to arrive while the colour beside it stays. Copying the complete text
    // format would pass the first check and fail the second.
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).font(), font);
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).color(), userColor);
    QCOMPARE(plot.getPeakLabelFormat().font(), font);
    QCOMPARE(plot.getPeakLabelFormat().color(), userColor);
    // For the tick labels it is the colour that changes to blue, and the user's Serif 21 that has
    // to remain.
    QCOMPARE(plot.tickLabel(QwtPlot::xBottom).color, QColor(Qt::blue));
    QCOMPARE(plot.tickLabel(QwtPlot::xBottom).font, userFont);
}

QTEST_MAIN(TestPlotPrefAppliers)
#include "tst_plotprefappliers.moc"
