#include "NumberScaleDraw.h"
#include "NumberText.h"
#include "TestPlot.h"

#include <QLocale>
#include <QTest>

#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <cmath>

// Numbers in exponent notation read the same in every locale but for the
// locale's own digits and separators: a lower-case "e" before the exponent,
// in texts that read back in the locale they were written in.
class TestNumberText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void texts_data();
    void texts();
    void plotTicks_data();
    void plotTicks();
};

void TestNumberText::texts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("format");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const char *locale, double value, char format,
                        int precision, const char *expected) {
        QTest::newRow(name) << QString::fromLatin1(locale) << value << format << precision
                            << QString::fromLatin1(expected);
    };
    row("en_US e", "en_US", 0.0005, 'e', 2, "5.00e-04");
    row("en_US e, negative", "en_US", -3.0, 'e', 2, "-3.00e+00");
    row("en_US g, small", "en_US", 1e-6, 'g', 6, "1e-06");
    row("en_US g, rounded", "en_US", 0.0000012345678, 'g', 2, "1.2e-06");
    row("en_US g, no exponent", "en_US", 28.0, 'g', 6, "28");
    row("en_US f", "en_US", 0.5, 'f', 2, "0.50");
    row("en_US E asked for", "en_US", 0.0005, 'E', 2, "5.00E-04");
    row("de_DE e", "de_DE", 2.1e-9, 'e', 2, "2,10e-09");
    row("de_DE g", "de_DE", 0.0000012345678, 'g', 6, "1,23457e-06");
    row("de_DE g, no exponent", "de_DE", 0.25, 'g', 6, "0,25");
    row("C e", "C", 0.0005, 'e', 2, "5.00e-04");
    row("C g", "C", 1e-6, 'g', 6, "1e-06");
}

void TestNumberText::texts()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(char, format);
    QFETCH(int, precision);
    QFETCH(QString, expected);

    const QLocale given(locale);
    const QString text = NumberText::format(given, value, format, precision);
    QCOMPARE(text, expected);

    // The default-locale form is the same text.
    QLocale::setDefault(given);
    QCOMPARE(NumberText::format(value, format, precision), expected);

    // An edit box that shows the text reads it back.
    bool ok = false;
    const double read = given.toDouble(text, &ok);
    QVERIFY2(ok, qPrintable(text));
    QVERIFY(std::abs(read - value) <= std::abs(value) * 0.05);
}

void TestNumberText::plotTicks_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en_US") << "en_US" << 1e-6 << "1e-06";
    QTest::newRow("en_US, mantissa") << "en_US" << 2.5e-9 << "2.5e-09";
    QTest::newRow("de_DE, mantissa") << "de_DE" << 2.5e-9 << "2,5e-09";
    QTest::newRow("C") << "C" << 1e-6 << "1e-06";
    QTest::newRow("en_US, plain") << "en_US" << 40.0 << "40";
}

// Every axis of a plot writes its tick labels in that form.
void TestNumberText::plotTicks()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));

    TestPlot plot;
    for (int axis : {QwtAxis::XBottom, QwtAxis::XTop, QwtAxis::YLeft, QwtAxis::YRight}) {
        const QwtScaleDraw *draw = plot.axisScaleDraw(axis);
        QVERIFY(dynamic_cast<const NumberScaleDraw *>(draw));
        QCOMPARE(draw->label(value).text(), expected);
    }
}

QTEST_MAIN(TestNumberText)
#include "tst_numbertext.moc"
