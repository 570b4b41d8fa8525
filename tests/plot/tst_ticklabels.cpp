/*
 * Paints the axes of a test plot off screen and checks which tick labels are written, that they
 * keep apart, that they are not cut off and that their texts tell the ticks apart. A test sets
 * locale, engine, draw, font and size, then the scale, and calls replot so that the draw holds the
 * new division. labelledTicks lists the ticks that could carry a label, Recording notes those Qwt
 * goes on to draw, and comparing the two lists shows the thinning. The default locale is shared
 * state and is reset after each row.
 */
#include "NumberScaleDraw.h"
#include "NumberText.h"
#include "ScaleEngines.h"
#include "TestPlot.h"
#include "TimeScaleDraw.h"
#include "TimeScaleEngines.h"
#include "TimeUtility.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QTest>

#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>
#include <qwt_text_engine.h>

#include <algorithm>

namespace {

// Picks engine and draw in labelsKeptApart: Log brings a BoundLogScaleEngine, the two time kinds a
// TimeScaleDraw with an engine of their own, and Linear keeps the engine the plot comes with.
enum ScaleKind { Linear, Log, ElapsedTime, LocalTime };
enum Expected { AllKept, Thinned };

// Notes the labels an axis writes, as Qwt hands them to the drawer.
template <class Draw>
class Recording : public Draw
{
public:
    // Values in drawing order, piling up over repaints until a test clears them. It is mutable
    // because Qwt declares drawLabel const.
    mutable QList<double> drawn;

protected:
    // A value counts as drawn once this is called, whatever the base class then does with it.
    // Thinning therefore shows up in the list only if it happens before this call.
    void drawLabel(QPainter *painter, double value) const override
    {
        drawn.append(value);
        Draw::drawLabel(painter, value);
    }
};

// The axis as Qwt alone would draw it, with the same label texts.
class QwtNumberDraw : public QwtScaleDraw
{
public:
    QwtText label(double value) const override { return QwtText(NumberText::format(value)); }
};

// Seven minutes past the hour, so that round clock times fall on uneven offsets: 12:00 is 6780
// seconds after it. The tests pass its address on, and as a constant at namespace scope it
// outlives their plots.
const QDateTime reference(QDate(2024, 5, 1), QTime(10, 7, 0));

// Where two label boxes lie apart along the axis (negative when they overlap).
double distanceAlong(int axis, const QRect &a, const QRect &b)
{
    // Taking the larger of both differences makes the order of the boxes irrelevant. Boxes at 0
    // and 40, the first 30 wide, lie 10 apart; with the second at 20 the result is -10. The right
    // edge is left plus width because QRect::right() is one pixel less.
    if (QwtAxis::isXAxis(axis))
        return std::max(b.left() - (a.left() + a.width()), a.left() - (b.left() + b.width()));
    // On a vertical axis larger values sit higher up, so for ascending ticks it is the second
    // difference that gives the gap.
    return std::max(b.top() - (a.top() + a.height()), a.top() - (b.top() + b.height()));
}

// Major ticks inside the division that have a text, in the order of the division. This is the list
// before thinning, against which the drawn labels are counted and indexed.
QList<double> labelledTicks(const QwtScaleDraw *draw)
{
    QList<double> ticks;
    const QwtScaleDiv &division = draw->scaleDiv();
    for (double value : division.ticks(QwtScaleDiv::MajorTick)) {
        if (division.contains(value) && !draw->label(value).isEmpty())
            ticks.append(value);
    }
    return ticks;
}

// The length is that of the whole plot; the axis itself gets less of it, since the plot also has
// to place its other parts.
void sizeAlong(TestPlot &plot, int axis, int length)
{
    if (QwtAxis::isXAxis(axis))
        plot.resize(length, 300);
    else
        plot.resize(500, length);
}

// A size in pixels keeps label widths independent of the screen's resolution, on which the choice
// between AllKept and Thinned would otherwise depend.
void pinAxisFont(TestPlot &plot, int axis, int pixelSize)
{
    QFont font = plot.axisFont(axis);
    font.setPixelSize(pixelSize);
    plot.setAxisFont(axis, font);
}

} // namespace

// Lets the enums travel through the test data columns, which store their values as variants. The
// macro has to stand at global scope, hence after the namespace.
Q_DECLARE_METATYPE(ScaleKind)
Q_DECLARE_METATYPE(Expected)

class TestTickLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void labelsKeptApart_data();
    void labelsKeptApart();
    void fittingLabelsDrawnAsBefore_data();
    void fittingLabelsDrawnAsBefore();
    void endLabelsWrittenWhole_data();
    void endLabelsWrittenWhole();
    void labelsTellTicksApart_data();
    void labelsTellTicksApart();
};

// QTest calls this after each data row. Without it fittingLabelsDrawnAsBefore, which sets no
// locale, would run with the one left by an earlier test.
void TestTickLabels::cleanup()
{
    QLocale::setDefault(QLocale::system());
}

void TestTickLabels::labelsKeptApart_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<ScaleKind>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<Expected>("expected");

    // Held as int to match the type of the axis column.
    const int x = QwtAxis::XBottom;
    const int y = QwtAxis::YLeft;
    QTest::newRow("masses 0 to 1000, wide") << x << Linear << 1200 << 0.0 << 1000.0 << "en_US"
                                            << 12 << AllKept;
    QTest::newRow("masses 0 to 1000, narrow") << x << Linear << 200 << 0.0 << 1000.0 << "en_US"
                                              << 12 << Thinned;
    QTest::newRow("masses 0 to 1000, narrow, German")
        << x << Linear << 200 << 0.0 << 1000.0 << "de_DE" << 12 << Thinned;
    // This row and the next differ in nothing but the font: at the same length, 28 pixels need
    // thinning and 12 do not.
    QTest::newRow("masses 0 to 1000, large font") << x << Linear << 600 << 0.0 << 1000.0 << "en_US"
                                                  << 28 << Thinned;
    QTest::newRow("masses 0 to 1000, small font") << x << Linear << 600 << 0.0 << 1000.0 << "en_US"
                                                  << 12 << AllKept;
    QTest::newRow("masses 0 to 300, narrow") << x << Linear << 160 << 0.0 << 300.0 << "C" << 12
                                             << Thinned;
    // The scale starts at 1, off the round steps, so keeping labels by counting from the first
    // tick need not give round values.
    QTest::newRow("custom scale 1 to 100, narrow") << x << Linear << 150 << 1.0 << 100.0 << "C"
                                                   << 12 << Thinned;
    QTest::newRow("fractions, German") << x << Linear << 180 << 0.0 << 1.5 << "de_DE" << 12
                                       << Thinned;
    QTest::newRow("pressures, log, short") << y << Log << 100 << 1e-20 << 1e-6 << "en_US" << 12
                                           << Thinned;
    QTest::newRow("pressures, log, tall") << y << Log << 700 << 1e-20 << 1e-6 << "de_DE" << 12
                                          << AllKept;
    QTest::newRow("pressures, linear, short") << y << Linear << 90 << 0.0 << 1e-6 << "en_US" << 12
                                              << Thinned;
    QTest::newRow("one hour elapsed, narrow") << x << ElapsedTime << 150 << 0.0 << 3600.0 << "C"
                                              << 12 << Thinned;
    QTest::newRow("one hour elapsed, wide") << x << ElapsedTime << 1000 << 0.0 << 3600.0 << "C"
                                            << 12 << AllKept;
    QTest::newRow("a day of clock time, narrow")
        << x << LocalTime << 300 << 0.0 << 86400.0 << "de_DE" << 12 << Thinned;
}

// However long the axis and whatever its labels and font, the labels an axis
// writes keep at least a blank apart; where they all fit, all are written,
// and where they do not, every second, third ... label is kept.
void TestTickLabels::labelsKeptApart()
{
    QFETCH(int, axis);
    QFETCH(ScaleKind, kind);
    QFETCH(int, length);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QString, locale);
    QFETCH(int, fontPixels);
    QFETCH(Expected, expected);
    // Set before the plot exists, so that texts and label widths come from the same locale.
    QLocale::setDefault(QLocale(locale));

    TestPlot plot;
    // Points into the draw, which the plot takes over; it is good as long as the plot lives and
    // keeps that draw.
    QList<double> *drawn = nullptr;
    if (kind == ElapsedTime || kind == LocalTime) {
        auto *draw = new Recording<TimeScaleDraw>;
        drawn = &draw->drawn;
        if (kind == LocalTime) {
            auto *engine = new LocalTimeScaleEngine;
            // Engine and draw need the same reference: the engine places ticks on clock times and
            // the draw writes the clock times of those ticks.
            engine->setReferenceTime(&reference);
            plot.setAxisScaleEngine(axis, engine);
            draw->setTimeFormat(TimeUtility::LocalDateTime, &reference);
        } else {
            plot.setAxisScaleEngine(axis, new ElapsedTimeScaleEngine);
        }
        plot.setAxisScaleDraw(axis, draw);
    } else {
        auto *draw = new Recording<NumberScaleDraw>;
        drawn = &draw->drawn;
        if (kind == Log)
            plot.setAxisScaleEngine(axis, new BoundLogScaleEngine(1e-20));
        plot.setAxisScaleDraw(axis, draw);
    }
    pinAxisFont(plot, axis, fontPixels);
    sizeAlong(plot, axis, length);
    plot.setAxisScale(axis, lower, upper);
    plot.replot();
    // Painting may already have left entries; dropping them makes the list hold the labels of the
    // grab below and nothing else.
    drawn->clear();
    plot.grab();

    const QwtScaleDraw *draw = plot.axisScaleDraw(axis);
    const QFont font = plot.axisWidget(axis)->font();
    // The smallest gap allowed, one space in the axis's own font, so it grows with the font.
    const double blank = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    const QList<double> labelled = labelledTicks(draw);
    QVERIFY(labelled.size() >= 3);

    // Measures with the full list of labels whether they would fit, independently of what was
    // drawn. A row whose texts or font no longer match its expectation fails here instead of
    // testing the wrong case.
    bool allFit = true;
    for (qsizetype i = 1; i < labelled.size(); ++i) {
        allFit = allFit
            && distanceAlong(axis, draw->boundingLabelRect(font, labelled.at(i - 1)),
                             draw->boundingLabelRect(font, labelled.at(i)))
                >= blank;
    }
    QCOMPARE(allFit, expected == AllKept);

    // Comparing neighbours is enough, as the labels were noted in the order of their ticks.
    for (qsizetype i = 1; i < drawn->size(); ++i) {
        const QRect before = draw->boundingLabelRect(font, drawn->at(i - 1));
        const QRect after = draw->boundingLabelRect(font, drawn->at(i));
        QVERIFY2(distanceAlong(axis, before, after) >= blank,
                 qPrintable(QStringLiteral("\"%1\" and \"%2\" run together")
                                .arg(draw->label(drawn->at(i - 1)).text(),
                                     draw->label(drawn->at(i)).text())));
    }

    if (expected == AllKept) {
        // Nothing may be missing, repeated or out of order when the labels fit.
        QCOMPARE(*drawn, labelled);
        return;
    }
    QVERIFY(drawn->size() >= 2);
    QVERIFY(drawn->size() < labelled.size());
    // Every n-th label, so that the gaps between those shown stay equal.
    const qsizetype stride = labelled.indexOf(drawn->at(1)) - labelled.indexOf(drawn->at(0));
    // With 0, 100, 200 ... labelled and 0, 200, 400 drawn, the indexes are 0, 2 and 4 and the
    // stride is 2. The exact lookup of doubles works because both lists come from the same
    // division.
    for (qsizetype i = 1; i < drawn->size(); ++i) {
        QCOMPARE(labelled.indexOf(drawn->at(i)) - labelled.indexOf(drawn->at(i - 1)), stride);
    }
    // On round values of the wider step: 0, 200, 400 rather than 100, 300.
    if (kind == Linear || kind == ElapsedTime) {
        // With ticks 20 to 100 in steps of 20 and a stride of 2, the wide step is 40: 40 and 80
        // pass, while 20 is half a step and fails. Log ticks have no constant step, and clock
        // ticks are shifted by the reference, so both kinds are left out.
        const double wideStep = (labelled.at(1) - labelled.at(0)) * double(stride);
        for (double value : *drawn) {
            const double steps = value / wideStep;
            QVERIFY2(qAbs(steps - qRound(steps)) < 1e-6, qPrintable(draw->label(value).text()));
        }
    }
}

void TestTickLabels::fittingLabelsDrawnAsBefore_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("same");
    QTest::newRow("labels fit") << 1200 << true;
    // The counterpart that must differ, which proves that comparing pictures can notice thinned
    // labels.
    QTest::newRow("labels would run together") << 200 << false;
}

// An axis whose labels all fit looks exactly as Qwt draws it.
void TestTickLabels::fittingLabelsDrawnAsBefore()
{
    QFETCH(int, width);
    QFETCH(bool, same);

    QList<QImage> axes;
    for (bool spaced : {true, false}) {
        TestPlot plot;
        // The first pass keeps the draw the plot comes with, the second swaps in Qwt's own;
        // otherwise both plots are set up alike.
        if (!spaced)
            plot.setAxisScaleDraw(QwtAxis::XBottom, new QwtNumberDraw);
        pinAxisFont(plot, QwtAxis::XBottom, 12);
        plot.resize(width, 300);
        plot.setAxisScale(QwtAxis::XBottom, 0.0, 1000.0);
        plot.replot();
        // Rendering the whole plot first settles its layout, so the axis has its final size when
        // it is grabbed alone.
        plot.grab();
        axes.append(plot.axisWidget(QwtAxis::XBottom)->grab().toImage());
    }
    // Holds for the narrow row too: dropping labels must not change the room the axis takes.
    QCOMPARE(axes.at(0).size(), axes.at(1).size());
    QCOMPARE(axes.at(0) == axes.at(1), same);
}

void TestTickLabels::endLabelsWrittenWhole_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("log");
    QTest::newRow("left, log") << int(QwtAxis::YLeft) << 12 << true;
    QTest::newRow("left, large font") << int(QwtAxis::YLeft) << 24 << false;
    QTest::newRow("right") << int(QwtAxis::YRight) << 12 << false;
}

// The labels at the ends of a vertical axis are written whole: below its
// digits a label's text holds the tail of a decimal comma, which cut off at
// the axis's edge would make 1,5 read 1.5.
void TestTickLabels::endLabelsWrittenWhole()
{
    QFETCH(int, axis);
    QFETCH(int, pixelSize);
    QFETCH(bool, log);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestPlot plot;
    // Qwt leaves the right axis off by default.
    plot.enableAxis(axis);
    pinAxisFont(plot, axis, pixelSize);
    if (log)
        plot.setLogScale(true);
    plot.resize(500, 400);
    plot.setAxisScale(axis, 1.5e-7, 5.5e-7);
    plot.replot();
    plot.grab();

    const QwtScaleWidget *widget = plot.axisWidget(axis);
    const QwtScaleDraw *draw = widget->scaleDraw();
    const QwtTextEngine *engine = QwtText::textEngine(QwtText::PlainText);
    const QList<double> ticks = labelledTicks(draw);
    QVERIFY(ticks.size() > 2);
    for (double value : {ticks.first(), ticks.last()}) {
        const QString text = draw->label(value).text();
        // Without a comma there would be no tail to cut off, and the check below would miss its
        // case.
        QVERIFY(text.contains(','));
        // Qwt centres the box of the digits on the tick and writes the text's
        // descent below it.
        double left = 0, right = 0, top = 0, bottom = 0;
        engine->textMargins(widget->font(), text, left, right, top, bottom);
        // For a text 20 high with margins 4 above and 5 below, the digits take 11. On a tick at
        // 100 the text then ends at 100 + 5.5 + 5 = 110.5.
        const double digits = engine->textSize(widget->font(), 0, text).height() - top - bottom;
        const double textBottom = draw->labelPosition(value).y() + digits / 2 + bottom;
        QVERIFY2(textBottom <= widget->height(),
                 qPrintable(QStringLiteral("%1 ends at %2 in an axis %3 high")
                                .arg(text)
                                .arg(textBottom)
                                .arg(widget->height())));
    }
}

void TestTickLabels::labelsTellTicksApart_data()
{
    QTest::addColumn<ScaleKind>("kind");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("locale");
    // Whether the labels are the six-digit forms of their ticks.
    QTest::addColumn<bool>("sixDigits");

    // The range is 1e-14 wide, one unit of the sixth digit. In six digits its ticks could read
    // only as 5,9738 or 5,97381, so neighbours would share a text.
    QTest::newRow("steady signal") << Linear << 5.9738e-9 << 5.97381e-9 << "de_DE" << false;
    QTest::newRow("steady signal, log") << Log << 5.9738e-9 << 5.97381e-9 << "de_DE" << false;
    QTest::newRow("steady signal, English")
        << Linear << 5.9738e-9 << 5.97381e-9 << "en_US" << false;
    QTest::newRow("counts near a million") << Linear << 1e6 << 1e6 + 2 << "C" << false;
    QTest::newRow("pressures") << Linear << 0.0 << 1e-6 << "de_DE" << true;
    QTest::newRow("pressures, log") << Log << 1e-20 << 1e-6 << "de_DE" << true;
    QTest::newRow("fractions") << Linear << 0.0 << 1.5 << "de_DE" << true;
    QTest::newRow("masses") << Linear << 0.0 << 300.0 << "C" << true;
}

// Each label tells its tick from the neighbouring ones: an axis over a nearly
// steady signal writes the digits its ticks differ in, and every label reads
// back as its tick. Axes over wider ranges keep their six-digit labels.
void TestTickLabels::labelsTellTicksApart()
{
    QFETCH(ScaleKind, kind);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QString, locale);
    QFETCH(bool, sixDigits);
    QLocale::setDefault(QLocale(locale));

    TestPlot plot;
    if (kind == Log)
        plot.setAxisScaleEngine(QwtAxis::YLeft, new BoundLogScaleEngine(1e-20));
    plot.resize(500, 700);
    plot.setAxisScale(QwtAxis::YLeft, lower, upper);
    plot.replot();

    const QwtScaleDraw *draw = plot.axisScaleDraw(QwtAxis::YLeft);
    const QList<double> ticks = labelledTicks(draw);
    QVERIFY(ticks.size() >= 3);
    QStringList texts;
    for (double tick : ticks)
        texts << draw->label(tick).text();
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const QString text = texts.at(i);
        if (i > 0)
            QVERIFY2(text != texts.at(i - 1), qPrintable(texts.join(" | ")));
        bool ok = false;
        // A default-constructed QLocale is the one set above, so a label has to be a plain number
        // in the row's own notation.
        const double read = QLocale().toDouble(text, &ok);
        QVERIFY2(ok, qPrintable(text));
        // The first tick has no predecessor and borrows the step to the second.
        const double step = i > 0 ? ticks.at(i) - ticks.at(i - 1) : ticks.at(1) - ticks.at(0);
        // A thousandth of a step is far stricter than telling neighbours apart: near 5.9738e-9 six
        // digits may be off by 5e-15, which fails at a step of 1e-15.
        QVERIFY2(qAbs(read - ticks.at(i)) <= 1e-3 * qAbs(step), qPrintable(texts.join(" | ")));
        if (sixDigits)
            QCOMPARE(text, NumberText::format(ticks.at(i)));
    }
}

QTEST_MAIN(TestTickLabels)
#include "tst_ticklabels.moc"
