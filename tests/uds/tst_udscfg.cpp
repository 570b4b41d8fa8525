/*
 * Checks how a calculated signal is read from JSON, evaluated and written back, and how its values
 * are kept in data and group objects. The usual path is to set an expression, add its variables,
 * bind values by linked id and evaluate. A failed evaluation returns udsMissingValue and is logged
 * at once, but its error signal comes only from the event loop, so the tests let the loop run
 * before they count reports. The default locale decides how an expression is read and shown, so it
 * is set back to C before each test and changed only within a scope.
 */
#include "uds/UdsCfg.h"
#include "uds/UdsData.h"
#include "uds/UdsExprForm.h"

#include "UdsFixtures.h"
#include "common/MessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Turns a JSON literal into an object. Text that does not parse gives an empty object, so a typing
// error in a literal shows up as missing keys and not as a message.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Signal definitions: their JSON forms, the parser with its locale-dependent
// separators, evaluation failures and their deferred reports, and the data
// and group objects that hold the computed values.
class TestUdsCfg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no case depends on the
    // locale of the desktop or of the case before it.
    void init() { QLocale::setDefault(QLocale::c()); }

    void exprVarJson_data();
    void exprVarJson();
    void exprVarWritesOnlyWhatItHolds();
    void cfgJson_data();
    void cfgJson();
    void cfgRoundTripAndCopy();
    void parserTable_data();
    void parserTable();
    void separatorsFollowTheLocale_data();
    void separatorsFollowTheLocale();
    void exprFormConversion_data();
    void exprFormConversion();
    void storedExpressionForms_data();
    void storedExpressionForms();
    void unreadableStoredExpressionIsKept_data();
    void unreadableStoredExpressionIsKept();
    void overlongExpressionIsKeptAndRefused();
    void titlesAndTexts();
    void failedEvaluationReportsEachCycleFromTheEventLoop();
    void refusedVariableIsReportedNotThrown();
    void missingLinkedValueIsNeverComputedWith();
    void nonFiniteResultIsAFailedEvaluation_data();
    void nonFiniteResultIsAFailedEvaluation();
    void sameExpressionIsNotSetTwice();
    void dataLookups();
    void groupJson_data();
    void groupJson();
    void groupKeepsOneSignalPerId();
};

void TestUdsCfg::exprVarJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("linkedId");
    QTest::addColumn<QString>("linkedName");
    QTest::addColumn<double>("constValue");

    QTest::newRow("empty") << QByteArray("{}") << "" << 0 << 0 << "" << 0.0;
    // constValue is read only for a constant: the 3 in the file is dropped and the variable keeps
    // 0.0.
    QTest::newRow("linked ignores constValue")
        << QByteArray(R"({"varName":"a","varType":0,"linkedId":65564,"linkedName":"L","constValue":3})")
        << "a" << 0 << 65564 << "L" << 0.0;
    QTest::newRow("constant without value")
        << QByteArray(R"({"varName":"c","varType":1})") << "c" << 1 << 0 << "" << 0.0;
    QTest::newRow("constant") << QByteArray(R"({"varName":"c","varType":1,"constValue":2.5})")
                              << "c" << 1 << 0 << "" << 2.5;
    // A value of the wrong JSON type gives the default and is not converted: the name 7 becomes
    // empty, the type "1" becomes 0, and 2.5 is no whole number, so the linked id becomes 0.
    QTest::newRow("mistyped numbers")
        << QByteArray(R"({"varName":7,"varType":"1","linkedId":2.5,"constValue":"x"})") << ""
        << 0 << 0 << "" << 0.0;
    // A type that is neither linked nor constant is kept as read, so that saving the definition
    // does not lose it.
    QTest::newRow("type 2 kept") << QByteArray(R"({"varName":"z","varType":2,"linkedId":3})")
                                 << "z" << 2 << 3 << "" << 0.0;
}

// The texts start as "old" to show that a key missing in the JSON clears a field instead of
// leaving its earlier value.
void TestUdsCfg::exprVarJson()
{
    QFETCH(QByteArray, json);
    UdsExprVar var;
    var.varName = QStringLiteral("old");
    var.linkedName = QStringLiteral("old");
    var.fromJson(object(json.constData()));
    QTEST(var.varName, "name");
    QTEST(var.varType, "type");
    QTEST(var.linkedId, "linkedId");
    QTEST(var.linkedName, "linkedName");
    QTEST(var.constValue, "constValue");
}

// An empty linkedName is left out, and constValue is written only for a constant. linkedId is
// written in both cases, as 0 for the constant.
void TestUdsCfg::exprVarWritesOnlyWhatItHolds()
{
    std::unique_ptr<UdsExprVar> a(linkedVar("a", 28));
    QJsonObject json;
    a->toJson(json);
    QCOMPARE(json, object(R"({"varName":"a","varType":0,"linkedId":28})"));
    std::unique_ptr<UdsExprVar> c(constantVar("c", 2.5));
    c->linkedName = QStringLiteral("<Constant>");
    json = {};
    c->toJson(json);
    QCOMPARE(json, object(R"({"varName":"c","varType":1,"linkedId":0,"linkedName":"<Constant>","constValue":2.5})"));
}

void TestUdsCfg::cfgJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QStringList>("vars");

    // The definition read into starts as id 9, "old", selected, alignment 2,
    // expression "x" and one variable.
    QTest::newRow("empty keeps all but the variables")
        << QByteArray("{}") << 9 << "old" << true << 2 << "x" << QStringList();
    // A wrong type is not the same as a missing key: missing keys keep the earlier values,
    // mistyped ones fall back to id 0, not selected and alignment 1. The name and the expression
    // are missing here and stay.
    QTest::newRow("mistyped") << QByteArray(R"({"id":"7","selected":"yes","alignment":"x"})") << 0
                              << "old" << false << 1 << "x" << QStringList();
    QTest::newRow("right axis") << QByteArray(R"({"id":5001,"name":"R","alignment":2})") << 5001
                                << "R" << true << 2 << "x" << QStringList();
    // The empty object has no name and is left out, while "z" with the unknown type 2 stays in the
    // list. The old variable "x" goes, as reading replaces the whole list.
    QTest::newRow("variables, an empty one skipped")
        << QByteArray(R"({"mathExpr":"a*c","exprVars":[{"varName":"a","linkedId":28},{},
                          {"varName":"c","varType":1,"constValue":2},{"varName":"z","varType":2}]})")
        << 9 << "old" << true << 2 << "a*c" << QStringList {"a", "c", "z"};
}

// The values set before fromJson() are the ones the data rows expect to survive; a change here
// needs the same change there.
void TestUdsCfg::cfgJson()
{
    QFETCH(QByteArray, json);
    UdsCfg cfg;
    cfg.id = 9;
    cfg.name = QStringLiteral("old");
    cfg.alignment = 2;
    cfg.setMathExpr(QStringLiteral("x"));
    cfg.addExprVar(linkedVar("x", 1));
    cfg.fromJson(object(json.constData()));
    QTEST(cfg.id, "id");
    QTEST(cfg.name, "name");
    QTEST(cfg.selected, "selected");
    QTEST(cfg.alignment, "alignment");
    QTEST(cfg.mathExpr(), "expr");
    QStringList names;
    for (const UdsExprVar *var : cfg.exprVars())
        names.append(var->varName);
    QTEST(names, "vars");
}

// Writes a definition, reads it, writes it again and compares the two JSON objects, so a field
// lost on either way shows up. The copy constructor is checked separately because it leaves the
// curve attributes out.
void TestUdsCfg::cfgRoundTripAndCopy()
{
    UdsCfg cfg;
    QCOMPARE(cfg.id, 0);
    QVERIFY(cfg.name.isEmpty() && cfg.unit.isEmpty() && cfg.mathExpr().isEmpty());
    QVERIFY(cfg.exprVars().isEmpty());
    QCOMPARE(cfg.selected, true);
    QCOMPARE(cfg.alignment, 1);

    cfg.id = 5002;
    cfg.name = QStringLiteral("Ratio");
    cfg.unit = QStringLiteral("mbar");
    cfg.selected = false;
    cfg.alignment = 2;
    cfg.curveAttrs.lineWidth = 3;
    cfg.curveAttrs.lineColor = Qt::red;
    cfg.setMathExpr(QStringLiteral("a*b+z"));
    cfg.addExprVar(linkedVar("a", 65564, "Step 2-Pressure vs Time-N2"));
    cfg.addExprVar(constantVar("b", 2.5));
    auto *odd = linkedVar("z", 7);
    // Type 2 is neither linked nor constant. It has to survive the file, yet the parser gets no
    // "z" from it, which is what makes the evaluation at the end fail.
    odd->varType = 2;
    cfg.addExprVar(odd);
    QJsonObject json;
    cfg.toJson(json);
    QCOMPARE(json.value("curveAttrs").toObject().value("lineWidth").toInt(), 3);

    UdsCfg read;
    read.fromJson(json);
    QJsonObject again;
    read.toJson(again);
    QCOMPARE(again, json);
    QCOMPARE(read.exprVars().size(), 3);
    QCOMPARE(read.exprVars().at(2)->varType, 2);

    const UdsCfg copy(cfg);
    QJsonObject copied;
    copy.toJson(copied);
    QVERIFY(!copied.contains("curveAttrs"));
    // The missing key is put in by hand so that one comparison can cover all the other fields of
    // the copy.
    copied.insert("curveAttrs", json.value("curveAttrs"));
    QCOMPARE(copied, json);
    QCOMPARE(copy.curveAttrs, KvbQtPlot::CurveAttributes());

    // The variable of type 2 is saved but never defined: the expression fails.
    MessageCapture capture;
    QCOMPARE(read.evaluate(), udsMissingValue);
}

// The expected values follow from the three variables: sqrt(16) + 4 = 8, log10(16 * 6.25) =
// log10(100) = 2, and 16 + 4 + 2.5 = 22.5 for the sum.
void TestUdsCfg::parserTable_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("expected");

    // a = 16 (linked), b = 4 (linked), c = 2.5 (constant)
    QTest::newRow("quotient") << "a/b" << 4.0;
    QTest::newRow("constant") << "c*2" << 5.0;
    QTest::newRow("built-in pi") << "_pi" << M_PI;
    QTest::newRow("built-in e after a clear") << "_e" << M_E;
    QTest::newRow("sqrt") << "sqrt(a)+b" << 8.0;
    QTest::newRow("max of three") << "max(a, b, c)" << 16.0;
    QTest::newRow("min") << "min(a, c)" << 2.5;
    QTest::newRow("power") << "b^2" << 16.0;
    QTest::newRow("log10") << "log10(a*6.25)" << 2.0;
    QTest::newRow("ternary") << "a > b ? 1 : 0" << 1.0;
    QTest::newRow("sum") << "sum(a, b, c)" << 22.5;
}

// A variable is added and cleared before the real ones come in. Clearing must not take the
// built-in constants along, which the "_pi" and "_e" rows would show.
void TestUdsCfg::parserTable()
{
    QFETCH(QString, expr);
    UdsCfg cfg;
    cfg.addExprVar(linkedVar("x", 1));
    cfg.clearExprVars();
    cfg.setMathExpr(expr);
    cfg.addExprVar(linkedVar("a", 28));
    cfg.addExprVar(linkedVar("b", 65576));
    cfg.addExprVar(constantVar("c", 2.5));
    // Values are bound by linked id, not by variable name: 28 feeds "a" and 65576 feeds "b". The
    // constant needs no entry.
    cfg.bindVariables({{28, 16.0}, {65576, 4.0}});
    QSignalSpy errors(&cfg, &UdsCfg::error);
    QTEST(cfg.evaluate(), "expected");
    // Reports are queued, so the loop has to run once before a count of zero says anything.
    QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 0);
}

// The same characters change their role with the locale. In German "1.000,5 + a" is 1000.5 + 1 =
// 1001.5 and ";" parts the arguments; in English "max(2,3)" must stay two arguments giving 3, not
// become the number 23.
void TestUdsCfg::separatorsFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("expected");

    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("decimal comma") << german << "max(a; 2,5)" << 2.5;
    QTest::newRow("decimal comma, thousands point") << german << "1.000,5 + a" << 1001.5;
    QTest::newRow("English") << english << "max(a, 2.5)" << 2.5;
    QTest::newRow("English, no thousands separator") << english << "max(2,3)" << 3.0;
    QTest::newRow("C") << QLocale::c() << "max(2,3) + a/2" << 3.5;
}

void TestUdsCfg::separatorsFollowTheLocale()
{
    QFETCH(QLocale, locale);
    // The locale is set before the definition is created, so both the new parser and setMathExpr()
    // work under it.
    LocaleScope scope(locale);
    UdsCfg cfg;
    QFETCH(QString, expr);
    cfg.setMathExpr(expr);
    cfg.addExprVar(linkedVar("a", 1));
    cfg.bindVariables({{1, 1.0}});
    MessageCapture capture;
    QTEST(cfg.evaluate(), "expected");
    QVERIFY(capture.messages().isEmpty());
}

// The columns hold the same expression with decimal points and with decimal commas. The conversion
// works on the text alone and does not ask whether the expression can be evaluated.
void TestUdsCfg::exprFormConversion_data()
{
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("comma");

    QTest::newRow("arguments and decimals")
        << "max(a, 1.5, .5e+3, 2E-9)" << "max(a; 1,5; ,5e+3; 2E-9)";
    // Digits that belong to a name, as in x1 and e2, are not numbers; only the point in 2.5
    // changes.
    QTest::newRow("names with digits and an e") << "x1*2.5 + e2/1e3" << "x1*2,5 + e2/1e3";
    // Text in quotes stays as it is, also past an escaped quote; the comma and the point outside
    // are converted.
    QTest::newRow("strings kept") << R"(f("1.5,2;3\"x.5", 1.5))" << R"(f("1.5,2;3\"x.5"; 1,5))";
    QTest::newRow("blanks and operators kept")
        << "a > 1.5 ? sum( a ,b ) : -0.25" << "a > 1,5 ? sum( a ;b ) : -0,25";
    // A point next to a digit counts as part of a number even where the number is malformed, and
    // the point in a.b does not. In f(1.,5) the point becomes a decimal comma and the comma
    // becomes the separator, giving f(1,;5).
    QTest::newRow("points and commas around numbers")
        << "1..5 + 1.2.3 + f(1.,5) + a.b" << "1,,5 + 1,2,3 + f(1,;5) + a.b";
}

// The C form written in the decimal-comma form and read back is the same
// text, character for character.
void TestUdsCfg::exprFormConversion()
{
    QFETCH(QString, c);
    QFETCH(QString, comma);
    const UdsExprForm german = UdsExprForm::decimalComma();
    // Decimal comma and ";" as in German, but no thousands mark, so a point does not group digits
    // in this form.
    const UdsExprForm french {',', ';', 0};
    QCOMPARE(udsConvertExpr(c, UdsExprForm::c(), german), comma);
    QCOMPARE(udsConvertExpr(comma, german, UdsExprForm::c()), c);
    const QString frenchText = udsConvertExpr(c, UdsExprForm::c(), french);
    QCOMPARE(udsConvertExpr(frenchText, french, UdsExprForm::c()), c);
    // Thousands separators are dropped.
    QCOMPARE(udsConvertExpr(QStringLiteral("1.234.567,5*a"), german, UdsExprForm::c()),
             QStringLiteral("1234567.5*a"));
    // The form comes from the locale alone, so these three comparisons tie the forms used above to
    // the desktops that produce them.
    QCOMPARE(UdsExprForm::ofLocale(QLocale(QStringLiteral("de_DE"))), german);
    QCOMPARE(UdsExprForm::ofLocale(QLocale(QStringLiteral("fr_FR"))), french);
    QCOMPARE(UdsExprForm::ofLocale(QLocale(QStringLiteral("en_US"))), UdsExprForm::c());
}

// "shown" is the text mathExpr() gives under the row's locale and "written" the text saved to the
// file, which is in the C form whatever the locale. For the first three rows the value is 2.5 *
// max(16, 1.5e-9) = 40.
void TestUdsCfg::storedExpressionForms_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("marked"); // the file says the text is in the C form
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    QTest::addColumn<double>("expected");

    // a = 16 (linked), b = 4 (linked), c = 2.5 (constant)
    const QLocale german(QStringLiteral("de_DE"));
    const QLocale french(QStringLiteral("fr_FR"));
    const QLocale english(QStringLiteral("en_US"));
    const QString cForm = QStringLiteral("c*max(a, 1.5e-9)");
    const QString commaForm = QStringLiteral("c*max(a; 1,5e-9)");
    QTest::newRow("C form, German desktop") << german << cForm << true << commaForm << cForm << 40.0;
    QTest::newRow("C form, French desktop") << french << cForm << true << commaForm << cForm << 40.0;
    QTest::newRow("C form, English desktop") << english << cForm << true << cForm << cForm << 40.0;
    // Without the mark a German desktop would read "1,5" as one number and get 1.5. The mark
    // settles that there are two arguments, so the result is 5.
    QTest::newRow("C form reads both ways, German desktop")
        << german << "max(1,5)" << true << "max(1;5)" << "max(1,5)" << 5.0;
    // An expression with several results gives its last one, here 16 * 3 = 48. In marked text that
    // is accepted; in unmarked text it speaks against a reading.
    QTest::newRow("C form with two results, German desktop")
        << german << "a*2, a*3" << true << "a*2; a*3" << "a*2, a*3" << 48.0;
    // Read by its mark this is 1 followed by 5 * a, so the last result is 80 and not 1.5 * 16 =
    // 24.
    QTest::newRow("C form, comma first, German desktop")
        << german << "1,5*a" << true << "1;5*a" << "1,5*a" << 80.0;
    // The point is a decimal point by the mark, so the factor is 1 and not 1000, and the trailing
    // zeros are kept in the text shown.
    QTest::newRow("C form with a point, German desktop")
        << german << "a*1.000" << true << "a*1,000" << "a*1.000" << 16.0;

    // Older files say nothing of their form: the desktop's own comes first.
    QTest::newRow("older German text, German desktop")
        << german << "a*1.000 + max(1,5)" << false << "a*1000 + max(1,5)"
        << "a*1000 + max(1.5)" << 16001.5;
    // The ";" between the arguments does not parse in the C form, so the decimal-comma form is
    // tried next and fits.
    QTest::newRow("older German text, English desktop")
        << english << commaForm << false << cForm << cForm << 40.0;
    QTest::newRow("older German text, French desktop")
        << french << commaForm << false << commaForm << cForm << 40.0;
    // The English form is tried first and works, so the text means 16 * 1 + max(1, 5) = 21,
    // although a German desktop reads the same characters as 16001.5.
    QTest::newRow("older text reads both ways, English desktop")
        << english << "a*1.000 + max(1,5)" << false << "a*1.000 + max(1,5)"
        << "a*1.000 + max(1,5)" << 21.0;
    // Read with decimal points this would be two results, a*1 and 5. That rules the reading out
    // for unmarked text, and the decimal comma gives 16 * 1.5 = 24.
    QTest::newRow("older text with two results in this form")
        << english << "a*1,5" << false << "a*1.5" << "a*1.5" << 24.0;
    QTest::newRow("older German thousands")
        << english << "1.000,5 + a" << false << "1000.5 + a" << "1000.5 + a" << 1016.5;
    // As a C expression sqrt would get two arguments and be refused; with a decimal comma it is
    // sqrt(16 * 2.25) = sqrt(36) = 6.
    QTest::newRow("older German number in a one-argument function")
        << english << "sqrt(a*2,25)" << false << "sqrt(a*2.25)" << "sqrt(a*2.25)" << 6.0;
    QTest::newRow("older C text, German desktop")
        << german << cForm << false << commaForm << cForm << 40.0;
    // "0.001" and "0.250" have three digits after the point like German thousands, but the leading
    // zero speaks for a decimal point: 0.016 + 0.25 = 0.266.
    QTest::newRow("older C text with a small factor, German desktop")
        << german << "0.001*a + 0.250" << false << "0,001*a + 0,250"
        << "0.001*a + 0.250" << 0.266;
    QTest::newRow("older C text with a small factor, French desktop")
        << french << "0.001*a" << false << "0,001*a"
        << "0.001*a" << 0.016;
    // Nobody writes a thousands mark in a number with an exponent.
    QTest::newRow("older C text with exponents, German desktop")
        << german << "a*1.234e-9 + 2.500e-3*a" << false << "a*1,234e-9 + 2,500e-3*a"
        << "a*1.234e-9 + 2.500e-3*a" << 0.040000019744;
    QTest::newRow("older C text with exponents, French desktop")
        << french << "a*1.234e-9 + 2.500e-3*a" << false << "a*1,234e-9 + 2,500e-3*a"
        << "a*1.234e-9 + 2.500e-3*a" << 0.040000019744;
    // The decimal comma in "2,5e-3" marks the whole text as German, so "1.000" is a thousand here:
    // 16000 + 0.0025.
    QTest::newRow("older German text with an exponent, German desktop")
        << german << "a*1.000 + 2,5e-3" << false << "a*1000 + 2,5e-3"
        << "a*1000 + 2.5e-3" << 16000.0025;
    // The comma between the arguments does not fit the German form, so the text is taken as C and
    // shown with ";" on this desktop.
    QTest::newRow("no numbers")
        << german << "max(a, b)/b" << false << "max(a; b)/b" << "max(a, b)/b" << 4.0;
    // Where the C form does not parse, a "." before an exponent or after
    // only zeros is still a decimal point.
    QTest::newRow("older German text with a point before an exponent, German desktop")
        << german << "min(1.500e-3;a)" << false << "min(1,500e-3;a)" << "min(1.500e-3,a)"
        << 0.0015;
    QTest::newRow("older German text with a point before an exponent, English desktop")
        << english << "min(1.500e-3;a)" << false << "min(1.500e-3,a)" << "min(1.500e-3,a)"
        << 0.0015;
    QTest::newRow("older German text with a point before an exponent, French desktop")
        << french << "min(1.500e-3;a)" << false << "min(1,500e-3;a)" << "min(1.500e-3,a)"
        << 0.0015;
    // The decimal comma and the decimal point stand side by side here: the smaller of 0.0025 and
    // 1.5e-3 * 16 = 0.024 is 0.0025.
    QTest::newRow("older German text with a short decimal before an exponent")
        << english << "min(2,5e-3;1.5e-3*a)" << false << "min(2.5e-3,1.5e-3*a)"
        << "min(2.5e-3,1.5e-3*a)" << 0.0025;
    QTest::newRow("older German text with a point after zeros, German desktop")
        << german << "min(0.001;a) + min(0.5;a)" << false << "min(0,001;a) + min(0,5;a)"
        << "min(0.001,a) + min(0.5,a)" << 0.501;
    // Thousands marks followed by a decimal comma, or more than one, are
    // German thousands before an exponent too.
    QTest::newRow("older German thousands before an exponent, German desktop")
        << german << "a*1.000,5e-3 + 2.500.000e-9*a" << false << "a*1000,5e-3 + 2500000e-9*a"
        << "a*1000.5e-3 + 2500000e-9*a" << 16.048;
}

// Expressions are stored in the C form whatever the desktop, and the file
// says so; an expression an earlier version stored in a desktop's own form
// still reads.
void TestUdsCfg::storedExpressionForms()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, stored);
    QFETCH(bool, marked);
    // Reading the file already depends on the locale, so the scope has to begin before fromJson().
    LocaleScope scope(locale);
    QJsonObject json {
        {"id", 5001},
        {"name", "S"},
        {"mathExpr", stored},
        {"exprVars",
         QJsonArray {object(R"({"varName":"a","varType":0,"linkedId":28})"),
                     object(R"({"varName":"b","varType":0,"linkedId":65576})"),
                     object(R"({"varName":"c","varType":1,"constValue":2.5})")}}};
    // This one key tells the two kinds of file apart. Without it fromJson() has to find the form
    // out from the text.
    if (marked)
        json.insert("mathExprForm", "C");
    UdsCfg cfg;
    cfg.fromJson(json);
    QTEST(cfg.mathExpr(), "shown");
    cfg.bindVariables({{28, 16.0}, {65576, 4.0}});
    MessageCapture capture;
    QTEST(cfg.evaluate(), "expected");
    QVERIFY(capture.messages().isEmpty());
    QJsonObject written;
    cfg.toJson(written);
    // Saving writes the C form with its mark whatever the file had, so an unmarked expression that
    // could be read is marked from its next save on.
    QTEST(written.value("mathExpr").toString(), "written");
    QCOMPARE(written.value("mathExprForm").toString(), QStringLiteral("C"));
}

// For each of these rows no reading gives exactly one value. The only variable in the file is "a",
// which matters for the last row.
void TestUdsCfg::unreadableStoredExpressionIsKept_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("stored");

    const QLocale german(QStringLiteral("de_DE"));
    const QLocale french(QStringLiteral("fr_FR"));
    const QLocale english(QStringLiteral("en_US"));
    // Two results in the C form; in the German one, 1.234e-9 has a decimal
    // point, and the text gives none.
    QTest::newRow("older C text with two results, German desktop") << german << "a*1.234e-9, a*2";
    // Neither the French form nor the C one reads German thousands.
    QTest::newRow("older German thousands and a decimal comma, French desktop")
        << french << "a*1.000,5e-3";
    QTest::newRow("older German thousands before an exponent, French desktop")
        << french << "2.500.000e-9*a";
    // The ";" does not parse in the C form, and in the decimal-comma form it parts two results, so
    // neither reading gives one value.
    QTest::newRow("older text with two results in either form, English desktop")
        << english << "a*2; a*3";
    // The names take part in the decision: "x" is not among the file's variables, so the
    // expression fails in either form although its number could be read.
    QTest::newRow("older text with an unknown name") << german << "a*1,5 + x";
}

// An older expression that gives one value in neither number format is
// kept as the file has it: not evaluated, written back unmarked and
// unchanged, and noted, until the user edits it.
void TestUdsCfg::unreadableStoredExpressionIsKept()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, stored);
    LocaleScope scope(locale);
    const QJsonObject json {
        {"id", 5001},
        {"name", "S"},
        {"mathExpr", stored},
        {"exprVars", QJsonArray {object(R"({"varName":"a","varType":0,"linkedId":28})")}}};
    UdsCfg cfg;
    {
        // This capture ends with its block, so the message about reading is kept apart from the
        // one the evaluation causes below.
        MessageCapture capture;
        cfg.fromJson(json);
        QCOMPARE(cfg.mathExpr(), stored);
        QJsonObject written;
        cfg.toJson(written);
        QCOMPARE(written.value("mathExpr").toString(), stored);
        // A mark would claim the C form for a text nobody could read, and the next load would then
        // take it at its word.
        QVERIFY(!written.contains("mathExprForm"));
        QVERIFY(capture.contains(QtCriticalMsg, "Expression of the file kept unread"));
    }
    const QString note = cfg.exprNote();
    QVERIFY(note.contains("kept as the file has it"));

    // A value for "a" is bound, so the missing result below comes from the expression that was not
    // read and not from a missing input.
    cfg.bindVariables({{28, 16.0}});
    QSignalSpy errors(&cfg, &UdsCfg::error);
    {
        MessageCapture capture;
        QCOMPARE(cfg.evaluate(), udsMissingValue);
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
    // The report carries the same text as exprNote(), so the user is told the reason at evaluation
    // and not just that it failed.
    QCOMPARE(errors.first().at(1).toString(), note);

    // The copy must know that its text is unread. Without the note and the unmarked state, saving
    // a copied definition would write the text as if it were in the C form.
    const UdsCfg copy(cfg);
    QCOMPARE(copy.exprNote(), note);
    QJsonObject copied;
    copy.toJson(copied);
    QCOMPARE(copied.value("mathExpr").toString(), stored);
    QVERIFY(!copied.contains("mathExprForm"));

    // Edited, even to the same text, it is the user's expression in the
    // desktop's form.
    cfg.setMathExpr(stored);
    // Setting the same text again is not a change of text, but here it must still count as an
    // edit: the note goes and the expression is saved with the mark.
    QVERIFY(cfg.exprNote().isEmpty());
    QJsonObject edited;
    cfg.toJson(edited);
    QCOMPARE(edited.value("mathExprForm").toString(), QStringLiteral("C"));
    cfg.setMathExpr(QStringLiteral("a/2"));
    cfg.bindVariables({{28, 16.0}});
    // After the edit the definition works again like any other: 16 / 2 = 8.
    QCOMPARE(cfg.evaluate(), 8.0);
}

// The parser refuses an expression this long before reading it: reading it
// from a file neither tries nor rewrites it, and every evaluation reports
// the refusal instead of using the expression the parser had before.
void TestUdsCfg::overlongExpressionIsKeptAndRefused()
{
    LocaleScope scope(QLocale(QStringLiteral("de_DE")));
    // Starts with 1 character and adds 6 at a time, and 1 + 6 * 3334 = 20005 is the length the log
    // check at the end expects. Another value of udsMaxExprLength can change that number.
    QString stored = QStringLiteral("a");
    while (stored.size() < udsMaxExprLength)
        stored += QStringLiteral("+a*1.5");
    const QJsonObject json {{"mathExpr", stored},
                            {"exprVars", QJsonArray {object(R"({"varName":"a","linkedId":28})")}}};
    UdsCfg cfg;
    // Gives the parser a valid expression first. If the refusal went unnoticed, the evaluation
    // would use this one and return 16 * 2 = 32.
    cfg.setMathExpr(QStringLiteral("a*2"));
    cfg.fromJson(json);
    QCOMPARE(cfg.mathExpr(), stored);
    cfg.bindVariables({{28, 16.0}});
    QSignalSpy errors(&cfg, &UdsCfg::error);
    MessageCapture capture;
    QCOMPARE(cfg.evaluate(), udsMissingValue);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Expression too long."));
    QJsonObject written;
    cfg.toJson(written);
    QCOMPARE(written.value("mathExpr").toString(), stored);
    // As the text was not read, its form is unknown: it is saved without the mark and without
    // conversion, even though it would fit the C form.
    QVERIFY(!written.contains("mathExprForm"));
    // The log names the text by its start.
    QCOMPARE(capture.messages().size(), 1);
    // One message for the whole sequence, and a short one: the full text of some 20000 characters
    // must not get into the log.
    QVERIFY(capture.messages().first().second.size() < 1000);
    QVERIFY(capture.contains(QtCriticalMsg, "(20005 characters)"));
}

// A unit is added to the title only when there is one, and a linked variable is shown with its
// linked name while a constant shows its value.
void TestUdsCfg::titlesAndTexts()
{
    UdsCfg cfg;
    cfg.name = QStringLiteral("Ratio");
    QCOMPARE(cfg.title(), QStringLiteral("Ratio"));
    cfg.unit = QStringLiteral("mbar");
    QCOMPARE(cfg.title(), QStringLiteral("Ratio (mbar)"));
    cfg.setMathExpr(QStringLiteral("a*b"));
    cfg.addExprVar(linkedVar("a", 28, "L"));
    cfg.addExprVar(constantVar("b", 2.5));
    QCOMPARE(cfg.exprText(), QStringLiteral("Expr: a*b; a = L; b = 2.5; "));
    QList<int> ids {7};
    cfg.addExprVar(linkedVar("d", 28));
    // linkedIds() adds to the list it gets: the 7 stays in front, both variables linked to 28 give
    // an entry each, and the constant gives none.
    cfg.linkedIds(ids);
    QCOMPARE(ids, QList<int>({7, 28, 28}));
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // The constant's text keeps the decimal point under a German locale, unlike the expression
    // text, which follows the locale.
    QCOMPARE(cfg.exprVars().at(1)->text(), QStringLiteral("b = 2.5;"));
}

// Each failed cycle gives a report of its own; repeated failures of one definition are not merged.
// They are queued so that evaluate() can return its value before anyone reacts to the error.
void TestUdsCfg::failedEvaluationReportsEachCycleFromTheEventLoop()
{
    UdsCfg cfg;
    cfg.id = 5001;
    cfg.name = QStringLiteral("Broken");
    cfg.setMathExpr(QStringLiteral("a+"));
    cfg.addExprVar(linkedVar("a", 28));
    QSignalSpy errors(&cfg, &UdsCfg::error);
    MessageCapture capture;
    for (int cycle = 0; cycle < 3; ++cycle) {
        cfg.bindVariables({{28, 1.0}});
        QCOMPARE(cfg.evaluate(), udsMissingValue);
    }
    // Nothing has arrived so far because the loop above does not let events run; the three reports
    // come only when QTRY_COMPARE does.
    QCOMPARE(errors.size(), 0);
    QTRY_COMPARE(errors.size(), 3);
    QCOMPARE(errors.at(0).at(0).toInt(), 5001);
    QVERIFY(errors.at(0).at(1).toString().contains("position"));
    QVERIFY(capture.contains(QtCriticalMsg, QStringLiteral("\"Broken\" . Errors in expression \"a+")));
}

void TestUdsCfg::refusedVariableIsReportedNotThrown()
{
    MessageCapture capture;
    // Allocated on the heap because the definition is deleted below while one of its reports is
    // still queued.
    auto *cfg = new UdsCfg;
    cfg->id = 5003;
    QSignalSpy errors(cfg, &UdsCfg::error);
    cfg->addExprVar(constantVar("k", 1.0));
    cfg->addExprVar(linkedVar("k", 28)); // named like a constant
    cfg->addExprVar(linkedVar("my var", 40)); // blank in the name
    // A refused variable stays in the list although the parser does not know it, so all three are
    // there and can still be shown or saved. Only the two refusals give reports.
    QCOMPARE(cfg->exprVars().size(), 3);
    QCOMPARE(errors.size(), 0);
    QTRY_COMPARE(errors.size(), 2);
    QVERIFY(capture.contains(QtCriticalMsg, QStringLiteral("Failed to define variable \"my var\"")));

    // A report still queued when its definition goes is dropped.
    QPointer<UdsCfg> gone(cfg);
    // A name that begins with a digit is refused and queues a report. The delete comes before the
    // event loop runs, so the report has no object left to come from.
    cfg->addExprVar(linkedVar("1st", 1));
    delete cfg;
    QCoreApplication::processEvents();
    QVERIFY(!gone);
}

void TestUdsCfg::missingLinkedValueIsNeverComputedWith()
{
    UdsCfg cfg;
    cfg.name = QStringLiteral("Half");
    cfg.setMathExpr(QStringLiteral("a/2 + c"));
    cfg.addExprVar(linkedVar("a", 65564, "Step 2-Pressure vs Time-N2"));
    cfg.addExprVar(constantVar("c", 1.0));
    MessageCapture capture;
    // A value is there, but under id 28 and not 65564. It must not be taken for "a", nor may a
    // value from an earlier cycle.
    cfg.bindVariables({{28, 4.0}});
    QCOMPARE(cfg.evaluate(), udsMissingValue);
    // The linked id is split for the message: 65564 = 1 * 65536 + 28, written as "1 : 28".
    QVERIFY(capture.contains(QtCriticalMsg,
                             QStringLiteral("\"Half\" Variable \"a\" No linked signal with step:mass/id 1 : 28")));
    // An id that is present but holds the missing value counts as missing too. Calculating with it
    // would give a number that looks like a result.
    cfg.bindVariables({{65564, udsMissingValue}});
    QCOMPARE(cfg.evaluate(), udsMissingValue);
    cfg.bindVariables({{65564, 4.0}});
    // Once the value is there the definition recovers without being set up again: 4 / 2 + 1 = 3.
    QCOMPARE(cfg.evaluate(), 3.0);
}

// Covers both infinities, NaN from 0/0 and from the root of a negative number, and an overflow:
// 10^400 is beyond the largest double, about 1.8e308.
void TestUdsCfg::nonFiniteResultIsAFailedEvaluation_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("a");
    QTest::newRow("1/a, a = 0") << "1/a" << 0.0;
    QTest::newRow("-1/a, a = 0") << "-1/a" << 0.0;
    QTest::newRow("a/a, a = 0") << "a/a" << 0.0;
    QTest::newRow("sqrt of a negative") << "sqrt(a)" << -1.0;
    QTest::newRow("log of 0") << "log10(a)" << 0.0;
    QTest::newRow("overflow") << "10^a" << 400.0;
}

// An infinite or NaN result is no value: the signal's cycle gets the missing
// value, one log line and one report, as for any other failed evaluation.
void TestUdsCfg::nonFiniteResultIsAFailedEvaluation()
{
    QFETCH(QString, expr);
    QFETCH(double, a);
    UdsCfg cfg;
    cfg.id = 5004;
    cfg.name = QStringLiteral("Ratio");
    cfg.setMathExpr(expr);
    cfg.addExprVar(linkedVar("a", 28));
    QSignalSpy errors(&cfg, &UdsCfg::error);
    MessageCapture capture;
    cfg.bindVariables({{28, a}});
    QCOMPARE(cfg.evaluate(), udsMissingValue);
    // One line per failed evaluation; a second message would fill the log twice as fast during a
    // run.
    QCOMPARE(capture.messages().size(), 1);
    QVERIFY(capture.contains(
        QtCriticalMsg,
        QStringLiteral("\"Ratio\" . Expression \"%1\" gives no finite value").arg(expr)));
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toInt(), 5004);
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("The result is not a finite number."));

    // The same signal goes on with finite results.
    cfg.bindVariables({{28, 4.0}});
    // The value 4 gives a finite result for each of the expressions, at most 10^4 = 10000, so one
    // check serves all rows.
    QVERIFY(std::isfinite(cfg.evaluate()));
}

void TestUdsCfg::sameExpressionIsNotSetTwice()
{
    MessageCapture capture;
    UdsCfg cfg;
    // A new definition already has an empty expression, so this is no change and leaves no trace
    // in the log.
    cfg.setMathExpr(QString());
    QVERIFY(capture.messages().isEmpty());
    cfg.setMathExpr(QStringLiteral("1+"));
    cfg.setMathExpr(QStringLiteral("1+"));
    QCOMPARE(cfg.mathExpr(), QStringLiteral("1+"));
    // Syntax errors surface at evaluation, not when the text is set.
    QVERIFY(capture.messages().isEmpty());
}

// Covers the edges of the lookups. Values and times are separate lists: evaluate() adds to the
// values only, and the time is added by its own call.
void TestUdsCfg::dataLookups()
{
    UdsData data;
    QCOMPARE(data.valueAt(0), udsNoValue);
    data.cfg()->setMathExpr(QStringLiteral("a"));
    data.cfg()->addExprVar(linkedVar("a", 1));
    data.evaluate({{1, 1.0}});
    data.evaluate({{1, 2.0}});
    data.appendTime(0.5);
    QCOMPARE(data.valueAt(0), 1.0);
    // An index outside the list, below or above, gives the last value, here 2.0; only an empty
    // list gives udsNoValue. Times differ: index -1 gives -1.0.
    QCOMPARE(data.valueAt(-1), 2.0);
    QCOMPARE(data.valueAt(5), 2.0);
    QCOMPARE(data.timeAt(0), 0.5);
    QCOMPARE(data.timeAt(-1), -1.0);
    data.clear();
    QVERIFY(data.values().isEmpty() && data.times().isEmpty());

    // Data without a definition has id -1, and evaluating it adds no value.
    UdsData bare(nullptr, nullptr);
    QCOMPARE(bare.id(), -1);
    bare.evaluate({});
    QVERIFY(bare.values().isEmpty());

    UdsGroupData group(1000);
    QCOMPARE(group.dataCount(), 0);
    // An id the group does not have gives udsNoValue, the same as a signal without values.
    QCOMPARE(group.value(3, 0), udsNoValue);
    // Two signals, one on each alignment, inserted with the higher id first. They get different
    // numbers of times below, two for signal 3 and one for signal 7.
    for (int id : {7, 3}) {
        auto *d = new UdsData;
        d->cfg()->id = id;
        d->cfg()->alignment = id == 7 ? 2 : 1;
        group.insertSignal(id, d);
    }
    group.data(3)->appendTime(1.0);
    group.data(3)->appendTime(2.0);
    group.data(7)->appendTime(1.0);
    QCOMPARE(group.dataCount(), 2);
    QCOMPARE(group.idsWithAlignment(2), QList<int>({7}));
    QCOMPARE(group.idsWithAlignment(1), QList<int>({3}));
    QVERIFY(!group.isRunning());
}

void TestUdsCfg::groupJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("names");

    // An empty object still makes a signal, with id 0 and no name. The 3 in the next row is no
    // object, is read as an empty one and ends the same way.
    QTest::newRow("one empty object") << QByteArray("[{}]") << QList<int> {0} << QStringList {""};
    QTest::newRow("not an object") << QByteArray("[3]") << QList<int> {0} << QStringList {""};
    // Signals are kept by id, so the later "C" takes the place of "A". The names come out in the
    // order of the ids, hence C before B.
    QTest::newRow("repeated id, last wins")
        << QByteArray(R"([{"id":5001,"name":"A"},{"id":5002,"name":"B"},{"id":5001,"name":"C"}])")
        << QList<int> {5001, 5002} << QStringList {"C", "B"};
    QTest::newRow("empty array") << QByteArray("[]") << QList<int>() << QStringList();
}

void TestUdsCfg::groupJson()
{
    QFETCH(QByteArray, json);
    UdsGroupData group(1000);
    // Put in beforehand to show that reading replaces what the group had: id 1 is in none of the
    // expected lists.
    group.insertSignal(1, new UdsData);
    group.fromJson(QJsonDocument::fromJson(json).array());
    QTEST(group.signalMap().keys(), "ids");
    QStringList names;
    for (const UdsData *data : group.signalMap())
        names.append(data->name());
    QTEST(names, "names");
    for (const UdsData *data : group.signalMap()) {
        // The group is the parent of the signals it reads, so they are deleted together with it.
        QCOMPARE(data->parent(), &group);
        QCOMPARE(data->cfg()->selected, true);
        QCOMPARE(data->cfg()->alignment, 1);
    }
}

void TestUdsCfg::groupKeepsOneSignalPerId()
{
    UdsGroupData group(1000);
    // The QPointer turns null when its object is deleted, which shows that the group frees the
    // signal it replaces. A pointer to a replaced signal must not be used afterwards.
    QPointer<UdsData> first = new UdsData;
    group.insertSignal(5001, first);
    group.insertSignal(5001, new UdsData);
    QVERIFY(!first);
    // Removing an id that is not in the group does nothing.
    group.removeSignal(4);
    group.removeSignal(5001);
    QVERIFY(group.signalMap().isEmpty());

    // The higher id goes in first, so the check of the first array entry shows that the signals
    // are written in the order of their ids and not of insertion.
    for (int id : {5002, 5001}) {
        auto *data = new UdsData;
        data->cfg()->id = id;
        data->cfg()->name = QStringLiteral("S%1").arg(id);
        data->cfg()->setMathExpr(QStringLiteral("a*2"));
        data->cfg()->addExprVar(linkedVar("a", id - 5001));
        group.insertSignal(id, data);
    }
    QJsonArray json;
    group.toJson(json);
    QCOMPARE(json.at(0).toObject().value("id").toInt(), 5001);
    UdsGroupData read(1000);
    read.fromJson(json);
    QJsonArray again;
    read.toJson(again);
    // A read and a second write give the same array, so neither the order nor a field of the
    // definitions is lost on the way.
    QCOMPARE(again, json);
}

QTEST_MAIN(TestUdsCfg)
#include "tst_udscfg.moc"
