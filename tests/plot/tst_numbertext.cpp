#include "DoubleValidator.h"
#include "NumberScaleDraw.h"
#include "NumberText.h"
#include "SpinBoxes.h"
#include "TestPlot.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>

namespace {
constexpr double refused = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Numbers in exponent notation read the same in every locale but for the
// locale's own digits and separators: a lower-case "e" before the exponent,
// in texts that read back in the locale they were written in.
// Typed numbers, in fields and spin boxes, take the locale's form without a
// group separator, and one typed with a separator stays as typed.
class TestNumberText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void texts_data();
    void texts();
    void plotTicks_data();
    void plotTicks();
    void typedNumbers_data();
    void typedNumbers();
    void typedFields_data();
    void typedFields();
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

void TestNumberText::typedNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value"); // NaN: no number

    QTest::newRow("de decimal comma") << "de_DE" << "1,5e-9" << 1.5e-9;
    QTest::newRow("de spaces around") << "de_DE" << " 2,5 " << 2.5;
    QTest::newRow("de grouped exponent") << "de_DE" << "1.000e-9" << refused;
    QTest::newRow("de grouped thousand") << "de_DE" << "1.000" << refused;
    QTest::newRow("de grouped with decimals") << "de_DE" << "1.000,5" << refused;
    QTest::newRow("de point") << "de_DE" << "1.5" << refused;
    QTest::newRow("en point") << "en_US" << "1.5e-9" << 1.5e-9;
    QTest::newRow("en grouped thousand") << "en_US" << "1,000" << refused;
    const QString frenchSeparator = QLocale(QLocale::French, QLocale::France).groupSeparator();
    QTest::newRow("fr grouped thousand") << "fr_FR" << "1" + frenchSeparator + "000" << refused;
    QTest::newRow("fr decimal comma") << "fr_FR" << "0,25" << 0.25;
}

// A number field takes the locale's own form and no group separator: one
// could stand for a decimal mark typed in another locale's habit.
void TestNumberText::typedNumbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));

    bool ok = true;
    const double read = NumberText::toDouble(typed, &ok);
    QCOMPARE(ok, !std::isnan(value));
    if (ok)
        QCOMPARE(read, value);

    // Integers likewise, and what a field shows it reads back.
    const bool whole = ok && value == std::trunc(value);
    QCOMPARE(NumberText::toInt(typed, &ok), whole ? int(value) : 0);
    QCOMPARE(ok, whole);
    const QString shown = NumberText::fieldText(1234567.5, 'f', 1);
    QCOMPARE(NumberText::toDouble(shown, &ok), 1234567.5);
    QVERIFY2(ok, qPrintable(shown));
}

void TestNumberText::typedFields_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("kind"); // "real", "whole" spin box or "edit"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value"); // NaN: refused

    const auto row = [](const char *locale, const char *kind, const char *typed, double value) {
        QTest::addRow("%s %s %s", locale, kind, typed)
            << QString::fromLatin1(locale) << QString::fromLatin1(kind)
            << QString::fromLatin1(typed) << value;
    };
    for (const char *kind : {"real", "edit"}) {
        row("de_DE", kind, "1,5", 1.5);
        row("de_DE", kind, "1.5", refused);
        row("de_DE", kind, "1.000", refused);
        row("de_DE", kind, "1.000e-15", refused);
        row("en_US", kind, "1.5", 1.5);
        row("en_US", kind, "1,5", refused);
        row("en_US", kind, "1,000", refused);
    }
    row("de_DE", "whole", "1.000", refused);
    row("de_DE", "whole", "1000", 1000.0);
    row("en_US", "whole", "1,000", refused);
    row("de_DE", "whole", "5 min.", 5.0); // a suffix may hold the separator
}

// Typed key by key, as a user types: Qt's own spin boxes drop a group
// separator and read a German 1.5 as 15, and a validator that refuses the
// key runs the digits together the same way. A number field keeps what was
// typed, through the loss of the focus and Enter, as no number; its value
// stays the last number it took.
void TestNumberText::typedFields()
{
    QFETCH(QString, locale);
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *field = nullptr;
    auto *real = new DoubleSpinBox;
    auto *whole = new SpinBox;
    auto *edit = new QLineEdit;
    real->setRange(-1e6, 1e6);
    real->setValue(7.0);
    whole->setRange(-1000000, 1000000);
    whole->setValue(7);
    if (typed.endsWith(QLatin1String(" min."))) {
        whole->setSuffix(QStringLiteral(" min."));
        typed.chop(5);
    }
    edit->setValidator(new DoubleValidator(-1e6, 1e6, 20, edit));
    field = kind == QLatin1String("real") ? static_cast<QWidget *>(real)
        : kind == QLatin1String("whole")  ? static_cast<QWidget *>(whole)
                                          : edit;
    auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
    layout->addWidget(field);
    layout->addWidget(elsewhere);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
    if (field == edit)
        edit->selectAll();
    else
        static_cast<QAbstractSpinBox *>(field)->selectAll();

    const auto shown = [&] {
        return field == real ? real->cleanText()
            : field == whole ? whole->cleanText()
                             : edit->text();
    };
    const auto acceptable = [&] {
        return field == edit ? edit->hasAcceptableInput()
                             : static_cast<QAbstractSpinBox *>(field)->hasAcceptableInput();
    };
    QTest::keyClicks(field, typed);
    QCOMPARE(shown(), typed);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!field->hasFocus(), 10000);
    if (std::isnan(value)) {
        QCOMPARE(shown(), typed);
        QVERIFY(!acceptable());
        // What a dialog would read meanwhile: the number before the separator.
        if (field == real)
            QCOMPARE(real->value(), 1.0);
        else if (field == whole)
            QCOMPARE(whole->value(), 1);
        return;
    }
    QVERIFY(acceptable());
    if (field == real)
        QCOMPARE(real->value(), value);
    else if (field == whole)
        QCOMPARE(double(whole->value()), value);
    else
        QCOMPARE(NumberText::toDouble(edit->text()), value);
}

QTEST_MAIN(TestNumberText)
#include "tst_numbertext.moc"
