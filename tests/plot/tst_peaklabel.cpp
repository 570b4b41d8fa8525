/*
 * Checks a plot label's stored state, its change notifications and where its text lands when
 * painted. State is tested through setters and getters alone, with a counting subclass standing in
 * where notifications matter. Placement is tested by painting onto a white image and measuring the
 * pixels that changed, so no plot or window is needed.
 */
#include "PeakLabel.h"
#include "PlotDefaults.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

// Counts Qwt's item-changed notifications.
class CountingLabel : public PeakLabel
{
public:
    using PeakLabel::PeakLabel;
    // The base version is not called, so a change is counted and nothing else happens. Calls made
    // while the PeakLabel constructor runs do not reach this override, so the count starts at 0
    // for a finished label.
    void itemChanged() override { ++changes; }
    int changes = 0;
};

class TestPeakLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void constructors();
    void rotationTruncates_data();
    void rotationTruncates();
    void settersNotifyOnlyOnChange();
    void colourReplacesThePenFormatKeepsItsWidth();
    void copySharesUserData();
    void textIsPlain();
    void drawPlacesTheBox_data();
    void drawPlacesTheBox();
    void nullPainterDrawsNothing();
};

namespace {

// Bounding box of the pixels a label paints on a white canvas.
QRect paintedBox(const PeakLabel &label)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QwtScaleMap xMap;
    // Scale and paint intervals are equal, so a plot value is its own pixel, with y growing
    // downwards as in the image.
    xMap.setScaleInterval(0, 400);
    xMap.setPaintInterval(0, 400);
    QwtScaleMap yMap;
    yMap.setScaleInterval(0, 400);
    yMap.setPaintInterval(0, 400);
    label.draw(&painter, xMap, yMap, QRectF(0, 0, 400, 400));
    // Painting must be finished before the pixels are read.
    painter.end();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Anything but pure white counts, so faint antialiased edges widen the box. If nothing
            // was painted, the box stays null.
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

void TestPeakLabel::defaults()
{
    PeakLabel label(QStringLiteral("N2"));
    QCOMPARE(label.rtti(), 1100);
    QCOMPARE(label.z(), 29.0);
    QCOMPARE(label.textRotation(), -45.0);
    QCOMPARE(label.font().pointSize(), 10);
    QCOMPARE(label.font().family(), QApplication::font().family());
    QCOMPARE(label.color(), PlotDefault::PeakLabelColor);
    QCOMPARE(label.pen().color(), PlotDefault::PeakLabelColor);
    QCOMPARE(label.value(), QPointF(0, 0));
    QVERIFY(!label.userData(0).isValid());
    // An item with an invalid rectangle is left out of Qwt's autoscaling, so labels do not stretch
    // the axes.
    QVERIFY(!label.boundingRect().isValid());
}

void TestPeakLabel::constructors()
{
    QFont font(QStringLiteral("Serif"), 14);
    PeakLabel withInvalid(QStringLiteral("a"), PeakLabelFormat(font, QColor(), 30));
    // The invalid colour is kept as given, while the pen falls back to the default so that it can
    // still draw.
    QVERIFY(!withInvalid.color().isValid());
    QCOMPARE(withInvalid.pen().color(), PlotDefault::PeakLabelColor);
    QCOMPARE(withInvalid.textRotation(), 30.0);

    PeakLabel explicitArgs(QStringLiteral("b"), font, Qt::red, -89.7);
    QCOMPARE(explicitArgs.textRotation(), -89.0);
    QCOMPARE(explicitArgs.pen().color(), QColor(Qt::red));
    QCOMPARE(explicitArgs.font(), font);
}

void TestPeakLabel::rotationTruncates_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("stored");
    QTest::newRow("30.9") << 30.9 << 30.0;
    // The fraction is cut towards zero, not rounded down: -0.5 gives 0 and -45.9 gives -45. Angles
    // past a full turn are kept, as the 400 row shows.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-45.9") << -45.9 << -45.0;
    QTest::newRow("400") << 400.0 << 400.0;
}

void TestPeakLabel::rotationTruncates()
{
    QFETCH(double, set);
    QFETCH(double, stored);
    PeakLabel label;
    label.setTextRotation(set);
    QCOMPARE(label.textRotation(), stored);
    QCOMPARE(label.format().textRotation(), int(stored));
}

void TestPeakLabel::settersNotifyOnlyOnChange()
{
    CountingLabel label(QStringLiteral("N2"));
    const PeakLabelFormat format = label.format();
    label.setText(QStringLiteral("N2"));
    label.setValue(0, 0);
    label.setValue(QPointF(0, 0));
    label.setFont(label.font());
    label.setPen(label.pen());
    label.setFormat(format);
    label.setColor(label.color());
    label.setTextRotation(-45.0);
    // User data does change here, yet it must not notify.
    label.setUserData(0, 28);
    QCOMPARE(label.changes, 0);

    label.setText(QStringLiteral("CO"));
    label.setValue(28, 1e-9);
    label.setTextRotation(30.9);
    label.setTextRotation(30.0); // stored as 30 already
    QFont font = label.font();
    font.setPointSize(12);
    label.setFont(font);
    // The four are the text, the value, the first rotation and the font. The second rotation
    // matches the stored 30 and adds nothing.
    QCOMPARE(label.changes, 4);
}

void TestPeakLabel::colourReplacesThePenFormatKeepsItsWidth()
{
    PeakLabel label;
    // A width of 2 makes the difference visible: setColor puts a new pen of width 1 in place,
    // while setFormat further down only recolours the present one and keeps its 2.
    label.setPen(QPen(Qt::blue, 2));
    label.setColor(Qt::green);
    QCOMPARE(label.pen().color(), QColor(Qt::green));
    QCOMPARE(label.pen().width(), 1);

    label.setPen(QPen(Qt::blue, 2));
    PeakLabelFormat format = label.format();
    format.setColor(Qt::red);
    label.setFormat(format);
    QCOMPARE(label.pen().color(), QColor(Qt::red));
    QCOMPARE(label.pen().width(), 2);
}

void TestPeakLabel::copySharesUserData()
{
    PeakLabel label(QStringLiteral("Ar"));
    label.setUserData(0, 40);
    label.setValue(40, 1e-9);
    PeakLabel copy(label);
    QCOMPARE(copy.text(), QStringLiteral("Ar"));
    QCOMPARE(copy.userData(0).toInt(), 40);
    QCOMPARE(copy.value(), QPointF(40, 1e-9));
    // Writing to the copy's slot must leave the original's 40 alone.
    copy.setUserData(0, 41);
    QCOMPARE(label.userData(0).toInt(), 40);
    QVERIFY(copy.plot() == nullptr);
}

void TestPeakLabel::textIsPlain()
{
    // A gas name the user typed is shown as typed, never as markup.
    PeakLabel label(QStringLiteral("<b>CO2</b>"));
    QCOMPARE(label.text(), QStringLiteral("<b>CO2</b>"));
    label.setValue(100, 300);
    const QRect plain = paintedBox(label);
    PeakLabel shorter(QStringLiteral("CO2"));
    shorter.setValue(100, 300);
    // Read as markup, the first text would draw just CO2 and come out about as wide as the second.
    // Drawn as typed it has ten characters against three, and as both labels share the default
    // rotation the wider box can only come from the longer text.
    QVERIFY(plain.width() > 2 * paintedBox(shorter).width());
}

void TestPeakLabel::drawPlacesTheBox_data()
{
    QTest::addColumn<int>("rotation");
    QTest::newRow("0") << 0;
    QTest::newRow("45") << 45;
    QTest::newRow("-90") << -90;
    QTest::newRow("90") << 90;
}

void TestPeakLabel::drawPlacesTheBox()
{
    QFETCH(int, rotation);
    // Scale maps of the test put plot value (x, y) at pixel (x, 400 - y)...
    // here both maps are identity, so the point is pixel (200, 200).
    PeakLabel label(QStringLiteral("WWWWWW"));
    label.setValue(200, 200);
    label.setTextRotation(rotation);
    const QRect box = paintedBox(label);
    // Needed before the position checks: a null box has its right and bottom at -1, which would
    // pass both tests of the 45 degree case with nothing drawn.
    QVERIFY(!box.isEmpty());
    // Room for glyphs that do not fill their text box exactly and for soft edges.
    const int slack = 3;
    // A row added to the data needs its own case here, or only the check for an empty box applies
    // to it.
    switch (rotation) {
    case 0: // lower-left corner on the point
        QVERIFY(qAbs(box.left() - 200) <= slack);
        QVERIFY(box.bottom() <= 200 + slack);
        break;
    case 45: // ends one text height above the point, left of it
        QVERIFY(box.right() <= 200 + slack);
        QVERIFY(box.bottom() < 200);
        break;
    case -90:
    case 90: // centred across the point, all above it
        QVERIFY(box.left() < 200 && box.right() > 200);
        QVERIFY(box.bottom() <= 200);
        // Six wide letters in a row are wider than tall, so a box taller than wide proves the text
        // was turned.
        QVERIFY(box.height() > box.width());
        break;
    }
}

void TestPeakLabel::nullPainterDrawsNothing()
{
    PeakLabel label(QStringLiteral("N2"));
    // Must come before the draw call. It also makes the message a requirement, since Qt Test fails
    // a test whose expected message never arrives.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Invalid painter or paintEngine"));
    label.draw(nullptr, QwtScaleMap(), QwtScaleMap(), QRectF());
}

// Creates the QApplication that the fonts and the painting of text depend on.
QTEST_MAIN(TestPeakLabel)
#include "tst_peaklabel.moc"
