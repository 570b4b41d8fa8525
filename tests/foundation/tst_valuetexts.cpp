/*
 * Checks the conversions between geometry values and their "@Kind(numbers)" texts, and between
 * integer-keyed maps and QVariantMap. The texts are tested in both directions, with toText() also
 * reading each valid text back. An invalid QVariant stands for a text that is turned down.
 */
#include "foundation/ValueTexts.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtTest>

class TestValueTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromText_data();
    void fromText();
    void toText_data();
    void toText();
    void integerMaps();
};

void TestValueTexts::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("rect") << "@Rect(10 20 300 400)" << QVariant(QRect(10, 20, 300, 400));
    // A number with a comma attached counts as 0 and does not spoil the text: "10,", "20," and
    // "300," give 0, and only 400 is kept.
    QTest::newRow("rect with commas") << "@Rect(10, 20, 300, 400)" << QVariant(QRect(0, 0, 0, 400));
    // Split at every blank, this has five parts, one of them empty, where a rectangle needs four.
    QTest::newRow("two blanks") << "@Rect(10  20 300 400)" << QVariant();
    QTest::newRow("size of three") << "@Size(1 2 3)" << QVariant();
    QTest::newRow("size") << "@Size(640 480)" << QVariant(QSize(640, 480));
    QTest::newRow("point") << "@Point(-5 7)" << QVariant(QPoint(-5, 7));
    QTest::newRow("no @") << "Rect(1 2 3 4)" << QVariant();
    QTest::newRow("no closing parenthesis") << "@Rect(1 2 3 4" << QVariant();
    QTest::newRow("unknown kind") << "@Line(1 2)" << QVariant();
}

void TestValueTexts::fromText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    const QVariant result = variantFromGeometryText(text);
    QCOMPARE(result.isValid(), value.isValid());
    QCOMPARE(result, value);
}

void TestValueTexts::toText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("rect") << QVariant(QRect(10, 20, 300, 400)) << "@Rect(10 20 300 400)";
    QTest::newRow("size") << QVariant(QSize(640, 480)) << "@Size(640 480)";
    QTest::newRow("point") << QVariant(QPoint(3, -4)) << "@Point(3 -4)";
    // The type of the value decides, not its content: a string that reads like a rectangle is
    // still no geometry.
    QTest::newRow("text") << QVariant(QStringLiteral("@Rect(1 2 3 4)")) << "@Invalid()";
}

void TestValueTexts::toText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(geometryTextFromVariant(value), text);
    // "@Invalid()" stands for no value, so there is nothing to read back.
    if (text != QLatin1String("@Invalid()"))
        QCOMPARE(variantFromGeometryText(text), value);
}

void TestValueTexts::integerMaps()
{
    const QVariantMap source{{"1000", 1}, {"x", 1}, {"1100", QStringLiteral("a")}};
    // The target is added to, not cleared: 7 stays, 1000 changes from 3 to 1, "x" is no integer
    // key, and "a" is no integer value, so 1100 is left out.
    QMap<int, int> ints{{7, 7}, {1000, 3}};
    intIntMapFromVariantMap(source, ints);
    QCOMPARE(ints, (QMap<int, int>{{7, 7}, {1000, 1}}));

    QMap<int, bool> bools;
    intBoolMapFromVariantMap(source, bools);
    // As a bool the text "a" counts as true, so here 1100 is taken over.
    QCOMPARE(bools, (QMap<int, bool>{{1000, true}, {1100, true}}));

    const QVariantMap boolsBack = variantMapFromIntBoolMap({{1500, false}});
    // The stored type is checked as well, because toBool() would also convert an integer.
    QCOMPARE(boolsBack.value("1500").typeId(), int(QMetaType::Bool));
    QCOMPARE(boolsBack.value("1500").toBool(), false);
    const QVariantMap intsBack = variantMapFromIntIntMap({{1300, 4}});
    QCOMPARE(intsBack.value("1300").typeId(), int(QMetaType::Int));
    QCOMPARE(intsBack.value("1300").toInt(), 4);
}

QTEST_GUILESS_MAIN(TestValueTexts)
#include "tst_valuetexts.moc"
