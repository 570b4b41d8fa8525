#include "foundation/ColorFontButtons.h"
#include "foundation/Prompts.h"

#include <QPushButton>
#include <QtTest>

class TestColorFontButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colors();
    void chooseColor();
    void fonts();
    void topLevelWidget();
};

void TestColorFontButtons::colors()
{
    QPushButton button;
    button.resize(80, 24);
    QCOMPARE(buttonColor(&button), QColor());
    QCOMPARE(buttonColor(nullptr), QColor());

    setButtonColor(&button, QColor(0x12, 0xab, 0xef));
    QCOMPARE(button.text(), QStringLiteral("#12abef"));
    QVERIFY(!button.icon().isNull());
    QCOMPARE(buttonColor(&button), QColor(0x12, 0xab, 0xef));

    // An invalid colour is ignored, so the label from the previous call stays.
    setButtonColor(&button, QColor());
    QCOMPARE(button.text(), QStringLiteral("#12abef"));
    setButtonColor(nullptr, Qt::red);

    // Only the label changes here, yet the colour is lost: it is read back from the text.
    button.setText(QStringLiteral("no colour"));
    QVERIFY(!buttonColor(&button).isValid());
}

void TestColorFontButtons::chooseColor()
{
    QPushButton button(QStringLiteral("not a colour"));
    QColor offered;
    Prompts::setColorDialog([&offered](const QColor &initial, QWidget *) {
        offered = initial;
        return QColor(Qt::blue);
    });
    chooseButtonColor(&button);
    // A label that is no colour makes the dialog start from white.
    QCOMPARE(offered, QColor(Qt::white));
    QCOMPARE(button.text(), QStringLiteral("#0000ff"));

    Prompts::setColorDialog([&offered](const QColor &initial, QWidget *) {
        offered = initial;
        return QColor(); // cancelled
    });
    chooseButtonColor(&button);
    QCOMPARE(offered, QColor(Qt::blue));
    QCOMPARE(button.text(), QStringLiteral("#0000ff"));
}

void TestColorFontButtons::fonts()
{
    QPushButton button;
    const int buttonPointSize = button.font().pointSize();
    QFont font(QStringLiteral("Sans"), 17);
    setButtonFont(&button, font, true);
    QCOMPARE(button.text(), QStringLiteral("%1 (size 17)").arg(font.family()));
    // The chosen size appears in the label and in buttonFont(), but the button itself is not drawn
    // at 17 points.
    QCOMPARE(button.font().pointSize(), buttonPointSize);
    QCOMPARE(buttonFont(&button).pointSize(), 17);
    QCOMPARE(buttonFont(&button).family(), font.family());
    setButtonFont(&button, font, false);
    QCOMPARE(button.text(), font.family());

    QPushButton plain;
    QCOMPARE(buttonFont(&plain), QFont());
    QCOMPARE(buttonFont(nullptr), QFont());

    Prompts::setFontDialog([](bool &ok, const QFont &initial, QWidget *) {
        ok = true;
        QFont bigger = initial;
        bigger.setPointSize(initial.pointSize() + 1);
        return bigger;
    });
    chooseButtonFont(&button, true);
    QCOMPARE(buttonFont(&button).pointSize(), 18);
    Prompts::setFontDialog([](bool &ok, const QFont &, QWidget *) {
        ok = false;
        return QFont();
    });
    chooseButtonFont(&button, true);
    QCOMPARE(buttonFont(&button).pointSize(), 18);
}

void TestColorFontButtons::topLevelWidget()
{
    QPushButton top;
    // The match covers base classes: the only top-level widget made here is a QPushButton, and it
    // need not be shown.
    QVERIFY(findTopLevelWidget("QAbstractButton") != nullptr);
    QCOMPARE(findTopLevelWidget("QDialog"), nullptr);
}

QTEST_MAIN(TestColorFontButtons)
#include "tst_colorfontbuttons.moc"
