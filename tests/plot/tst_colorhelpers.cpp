/*
 * Checks colour arithmetic, number correction and the font and colour buttons against exact
 * results. The buttons carry their own value, a colour as the text and a font as a property, which
 * the choose functions read as the dialog's starting point and rewrite after a choice. Hooks
 * replace the two dialogs with lambdas that record the offered value and return a prepared answer,
 * and cleanup() takes them out after each test.
 */
#include "ColorTextEdit.h"
#include "ColorUtility.h"
#include "DialogHooks.h"
#include "DoubleValidator.h"
#include "GuiHelper.h"
#include "PlotDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

QFont fontOf(const QString &family, int pointSize)
{
    QFont font(family);
    font.setPointSize(pointSize);
    return font;
}

} // namespace

class TestColorHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void complement_data();
    void complement();
    void complementText();
    void lighterAndWashedOut();
    void presetPalette();
    void colorButton();
    void fixup_data();
    void fixup();
    void validatorWithoutRange();
    void fontButton();
    void chooseFont();
    void colorButtonValue();
    void chooseColor();
    void colorTextEdit();
};

void TestColorHelpers::cleanup()
{
    // Runs after a failed test too. The lambdas refer to locals of the test that set them, so they
    // must not outlive it.
    Graphora::setColorDialog({});
    Graphora::setFontDialog({});
}

void TestColorHelpers::complement_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("lightness");
    // The hue moves on by 37 and wraps at 255, not 359: 218 + 37 = 255 stays, while 219 + 37 = 256
    // becomes 1 and 300 + 37 = 337 becomes 82. The lightness of 120 is replaced by 100, or by 80
    // for the resulting hues 67 and 82.
    QTest::newRow("hue 300 wraps at 255") << QColor::fromHsl(300, 200, 120) << 82 << 80;
    QTest::newRow("hue 0") << QColor::fromHsl(0, 200, 120) << 37 << 100;
    QTest::newRow("hue 30 turns yellow") << QColor::fromHsl(30, 200, 120) << 67 << 80;
    QTest::newRow("hue 218 below the wrap") << QColor::fromHsl(218, 200, 120) << 255 << 100;
    QTest::newRow("hue 219 wraps") << QColor::fromHsl(219, 200, 120) << 1 << 100;
}

void TestColorHelpers::complement()
{
    QFETCH(QColor, color);
    QFETCH(int, hue);
    QFETCH(int, lightness);
    // An alpha other than the default 255 shows that it is carried over, as is the saturation of
    // 200.
    color.setAlpha(90);
    const QColor result = ColorUtility::getComplementColor(color);
    QCOMPARE(result.hslHue(), hue);
    QCOMPARE(result.lightness(), lightness);
    QCOMPARE(result.hslSaturation(), 200);
    QCOMPARE(result.alpha(), 90);
}

void TestColorHelpers::complementText()
{
    // A grey has no hue and stays grey, at lightness 100.
    const QColor grey = ColorUtility::getComplementColor(QColor(200, 200, 200));
    // QColor's comparison also looks at the colour model, so the result is converted to RGB first.
    QCOMPARE(grey.toRgb(), QColor(100, 100, 100));
    QCOMPARE(ColorUtility::getComplementColor(QStringLiteral("#c8c8c8")),
             QStringLiteral("#646464"));
    // Capital digits go in, lower-case ones come out, as from QColor::name().
    const QString red = ColorUtility::getComplementColor(QStringLiteral("#FF0000"));
    QCOMPARE(red, ColorUtility::getComplementColor(QColor(Qt::red)).name());
    QCOMPARE(red, red.toLower());
}

void TestColorHelpers::lighterAndWashedOut()
{
    QColor color = QColor::fromHsl(120, 200, 100);
    color.setAlpha(70);
    const QColor lighter = ColorUtility::getLighterColor(color);
    // Lightness 100 rises to 177 and saturation 200 drops to 150; washing out goes further, to 247
    // and 50. The hue stays 120 in both.
    QCOMPARE(lighter.lightness(), 177);
    QCOMPARE(lighter.hslSaturation(), 150);
    QCOMPARE(lighter.hslHue(), 120);
    QCOMPARE(lighter.alpha(), 70);
    const QColor washed = ColorUtility::getWashedOutColor(color);
    QCOMPARE(washed.lightness(), 247);
    QCOMPARE(washed.hslSaturation(), 50);
    QCOMPARE(washed.hslHue(), 120);
}

void TestColorHelpers::presetPalette()
{
    QCOMPARE(ColorUtility::getPresetComplementColor(0), PlotDefault::ChartColor);
    QCOMPARE(ColorUtility::getPresetComplementColor(1), QColor(235, 152, 100));
    QCOMPARE(ColorUtility::getPresetComplementColor(11), QColor(214, 210, 86));
    // Twelve colours repeat: 13 gives the same as 1, and 24 the same as 0. A negative index gives
    // an invalid colour instead of wrapping.
    QCOMPARE(ColorUtility::getPresetComplementColor(13), QColor(235, 152, 100));
    QCOMPARE(ColorUtility::getPresetComplementColor(24), PlotDefault::ChartColor);
    QVERIFY(!ColorUtility::getPresetComplementColor(-1).isValid());
    for (int i = 0; i < 12; ++i)
        QCOMPARE(ColorUtility::getPresetComplementColor(i).alpha(), 255);
}

void TestColorHelpers::colorButton()
{
    // The button comes without a parent, so the caller owns it; the pointer deletes it here.
    std::unique_ptr<QToolButton> button(ColorUtility::createColorButton(16, QColor(1, 2, 3)));
    QVERIFY(!button->parent());
    QCOMPARE(button->text(), QStringLiteral("#010203"));
    QVERIFY(button->autoRaise());
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The middle pixel is read, so a border around the icon would not matter.
    QCOMPARE(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(1, 2, 3));
}

void TestColorHelpers::fixup_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The range is -1 to 1e7. Text that is no number becomes the top, as does a value above it; a
    // value below becomes the bottom.
    QTest::newRow("no number") << "C" << "abc"
                               << "1e+07";
    QTest::newRow("above the top") << "C" << "2e7"
                                   << "1e+07";
    QTest::newRow("below the bottom") << "C" << "-5"
                                      << "-1";
    // Within the range, but rewritten with six significant digits.
    QTest::newRow("large") << "C" << "1234567.8"
                           << "1.23457e+06";
    QTest::newRow("in range") << "C" << "0.25"
                              << "0.25";
    // The edit's own locale: its decimal comma is read and written back.
    QTest::newRow("de_DE large") << "de_DE" << "1234567,8"
                                 << "1,23457e+06";
    QTest::newRow("de_DE in range") << "de_DE" << "0,25"
                                    << "0,25";
    // A group separator makes no number, yet the text stays as typed:
    // replacing it would turn what was typed into another number.
    QTest::newRow("de_DE point is no decimal") << "de_DE" << "0.25"
                                               << "0.25";
    QTest::newRow("en_US comma is no decimal") << "en_US" << "1,000"
                                               << "1,000";
}

void TestColorHelpers::fixup()
{
    QFETCH(QString, locale);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    DoubleValidator validator(-1.0, 1e7, 3, nullptr);
    QLocale numbers(locale);
    // Group separators are neither written nor read, so 1,000 in en_US is no number rather than
    // 1000.
    numbers.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    validator.setLocale(numbers);
    validator.fixup(input);
    QCOMPARE(input, expected);
}

void TestColorHelpers::validatorWithoutRange()
{
    DoubleValidator validator;
    validator.setLocale(QLocale::c());
    QCOMPARE(validator.decimals(), 20);
    QString input = QStringLiteral("abc");
    // With no range given the top is infinite, so replacing text that is no number yields inf.
    validator.fixup(input);
    QCOMPARE(input, QStringLiteral("inf"));
}

void TestColorHelpers::fontButton()
{
    QPushButton button;
    button.setFont(fontOf(QStringLiteral("Sans"), 9));
    const QFont chosen = fontOf(QStringLiteral("Serif"), 24);
    // The button takes on the family but keeps its own 9 points, so a large choice does not
    // enlarge it; the full font, with its 24 points, goes into the property.
    GuiHelper::setButtonFont(&button, chosen);
    QCOMPARE(button.text(), QStringLiteral("Serif (size 24)"));
    QCOMPARE(button.font().pointSize(), 9);
    QCOMPARE(button.font().family(), QStringLiteral("Serif"));
    QFont stored;
    QVERIFY(stored.fromString(button.property("fontString").toString()));
    QCOMPARE(stored, chosen);
    // A null button has to be tolerated.
    GuiHelper::setButtonFont(nullptr, chosen);
}

void TestColorHelpers::chooseFont()
{
    QPushButton button(QStringLiteral("Time New Roman (9 Pts)"));
    // An unlikely start value, so that finding the default font afterwards proves that the hook
    // was called.
    QFont offered = fontOf(QStringLiteral("Nothing"), 1);
    Graphora::setFontDialog([&offered](bool *ok, const QFont &initial, QWidget *, const QString &) {
        offered = initial;
        *ok = false;
        // A font is returned despite the cancel, to show that ok alone decides.
        return fontOf(QStringLiteral("Serif"), 30);
    });
    // Never given a font: the dialog opens on the default font; cancelled, nothing changes.
    GuiHelper::chooseButtonFont(&button);
    QCOMPARE(offered, QFont());
    QCOMPARE(button.text(), QStringLiteral("Time New Roman (9 Pts)"));
    QVERIFY(!button.property("fontString").isValid());

    GuiHelper::setButtonFont(&button, fontOf(QStringLiteral("Sans"), 14));
    Graphora::setFontDialog([&offered](bool *ok, const QFont &initial, QWidget *, const QString &) {
        offered = initial;
        *ok = true;
        return fontOf(QStringLiteral("Serif"), 30);
    });
    GuiHelper::chooseButtonFont(&button);
    // The stored font is offered, not the button's own, whose size setButtonFont() leaves alone.
    QCOMPARE(offered.pointSize(), 14);
    QCOMPARE(button.text(), QStringLiteral("Serif (size 30)"));
}

void TestColorHelpers::colorButtonValue()
{
    QToolButton button;
    button.setText(QStringLiteral("#ffffff"));
    QCOMPARE(QColor(button.text()), QColor(Qt::white));
    // Alpha is no part of the value.
    GuiHelper::setButtonColor(&button, QColor(255, 0, 0, 128));
    QCOMPARE(button.text(), QStringLiteral("#ff0000"));
    QCOMPARE(QColor(button.text()).alpha(), 255);
    QVERIFY(!button.icon().isNull());
    // An invalid colour is ignored and the old text stays.
    GuiHelper::setButtonColor(&button, QColor());
    QCOMPARE(button.text(), QStringLiteral("#ff0000"));
    GuiHelper::setButtonColor(nullptr, Qt::red);
}

void TestColorHelpers::chooseColor()
{
    QToolButton button;
    QColor offered;
    // Invalid until set, which is how a cancelled colour dialog answers.
    QColor answer;
    Graphora::setColorDialog([&](const QColor &initial, QWidget *, const QString &) {
        offered = initial;
        return answer;
    });
    // A cleared text opens on white; cancelled, the button stays.
    GuiHelper::chooseButtonColor(&button);
    QCOMPARE(offered, QColor(Qt::white));
    QVERIFY(button.text().isEmpty());

    button.setText(QStringLiteral("#102030"));
    // The hook holds a reference to answer, so from here on it returns blue without being set
    // again.
    answer = QColor(Qt::blue);
    GuiHelper::chooseButtonColor(&button);
    QCOMPARE(offered, QColor(0x10, 0x20, 0x30));
    QCOMPARE(button.text(), QStringLiteral("#0000ff"));
}

void TestColorHelpers::colorTextEdit()
{
    ColorTextEdit editor(QStringLiteral("Edit Label"), QStringLiteral("N2"), QStringLiteral("red"));
    QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Label"));
    QCOMPARE(editor.text(), QStringLiteral("N2"));
    // A colour name is handed back as given; a choice in the dialog turns it into hex form,
    // without alpha.
    QCOMPARE(editor.namedColor(), QStringLiteral("red"));
    QStringList labels;
    for (const QLabel *label : editor.findChildren<QLabel *>())
        labels.append(label->text());
    QCOMPARE(labels, QStringList({"Enter new text", "Color"}));

    QColor offered;
    QColor answer;
    Graphora::setColorDialog([&](const QColor &initial, QWidget *, const QString &) {
        offered = initial;
        return answer;
    });
    auto *button = editor.findChild<QToolButton *>(QStringLiteral("colorButton"));
    // click() runs the hook before it returns. answer is still invalid, so this first click is a
    // cancel.
    button->click();
    QCOMPARE(offered, QColor(Qt::red));
    QCOMPARE(editor.namedColor(), QStringLiteral("red"));

    answer = QColor(0, 128, 0, 100);
    button->click();
    QCOMPARE(editor.namedColor(), QStringLiteral("#008000"));
    // text() follows the edit field rather than keeping the text given at construction.
    editor.findChild<QLineEdit *>()->setText(QStringLiteral("Ar"));
    QCOMPARE(editor.text(), QStringLiteral("Ar"));
}

QTEST_MAIN(TestColorHelpers)
#include "tst_colorhelpers.moc"
