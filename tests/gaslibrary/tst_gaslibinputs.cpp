/*
 * Checks two input dialogs, one for a mass with its intensity and one for an attenuation constant,
 * through their child widgets. The dialogs are never executed: a test builds one, sets its fields,
 * clicks a standard button and reads the result from the object. The attenuation dialog carries
 * state from one instance to the next, so that state is reset before each test, and the tests
 * build several dialogs in turn to see what is carried over.
 */
#include "AttenuationInput.h"
#include "MassIntensityInput.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>

namespace {

// Finds a widget by object name and gives null if there is none. The callers use the pointer at
// once, so renaming a widget in a dialog means renaming it here too.
template<typename T> T *child(QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// Clicks the real button, so the dialog's own accept or reject path runs and result() is valid
// without exec().
void press(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox *>()->button(which)->click();
}

} // namespace

class TestGasLibInputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so no test depends on what an earlier one
    // chose.
    void init() { AttenuationInput::resetRememberedChoice(); }

    void addMassDefaults();
    void addMassIntensity_data();
    void addMassIntensity();
    void attenuationFirstDialog();
    void attenuationChoiceRemembered();
    void attenuationMassOnlyOnOk();
};

void TestGasLibInputs::addMassDefaults()
{
    MassIntensityInput input;
    QCOMPARE(input.objectName(), QStringLiteral("massIntensityInput"));
    auto *mass = child<QSpinBox>(input, "massSpinBox");
    QCOMPARE(mass->value(), 1);
    QCOMPARE(mass->minimum(), 1);
    QCOMPARE(mass->maximum(), 1000);
    // A spin box clamps to its range, so 1001 becomes 1000.
    mass->setValue(1001);
    QCOMPARE(input.mass(), 1000);
    QVERIFY(child<QLineEdit>(input, "intensityLineEdit")->text().isEmpty());
    // OK with nothing typed gives 0.
    press(input, QDialogButtonBox::Ok);
    QCOMPARE(input.result(), int(QDialog::Accepted));
    QCOMPARE(input.intensity(), 0.0);
}

void TestGasLibInputs::addMassIntensity_data()
{
    // The typed text uses the separator of the current locale, so a locale with a decimal comma
    // gets 0,25.
    const QString point = QLocale().decimalPoint();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("intensity");
    QTest::newRow("fraction") << QString("0" + point + "25") << 0.25;
    // The minus key is refused and the keys after it are taken, which leaves 0.5.
    QTest::newRow("minus sign kept out") << QString("-0" + point + "5") << 0.5;
    QTest::newRow("above one typed and taken") << QString("2" + point + "5") << 2.5;
    QTest::newRow("exponent") << QStringLiteral("1e-5") << 1e-5;
}

void TestGasLibInputs::addMassIntensity()
{
    QFETCH(QString, typed);
    QFETCH(double, intensity);
    MassIntensityInput input;
    auto *edit = child<QLineEdit>(input, "intensityLineEdit");
    // Key presses pass through the field's input filter, which setText() would bypass.
    QTest::keyClicks(edit, typed);
    press(input, QDialogButtonBox::Ok);
    QCOMPARE(input.intensity(), intensity);
}

void TestGasLibInputs::attenuationFirstDialog()
{
    AttenuationInput input;
    QCOMPARE(input.windowTitle(), QStringLiteral("Intensity Attenuation"));
    QVERIFY(child<QRadioButton>(input, "applyButton")->isChecked());
    auto *mass = child<QSpinBox>(input, "massSpinBox");
    QCOMPARE(mass->value(), 70);
    QCOMPARE(mass->minimum(), 1);
    QCOMPARE(mass->maximum(), 300);
    QCOMPARE(mass->singleStep(), 10);
    QVERIFY(child<QWidget>(input, "constantRow")->isEnabled());
    // The constant is the reciprocal of the mass: 70 gives about 0.0143.
    QCOMPARE(input.attenuationConstant(), 1.0 / 70);

    // With 100 a fragment 100 mass units higher keeps exp(-1) of its intensity.
    mass->setValue(100);
    QCOMPARE(input.attenuationConstant(), 0.01);
    QCOMPARE(std::exp(-100 * input.attenuationConstant()), std::exp(-1.0));
}

void TestGasLibInputs::attenuationChoiceRemembered()
{
    {
        AttenuationInput input;
        child<QRadioButton>(input, "doNotApplyButton")->click();
        QVERIFY(!child<QWidget>(input, "constantRow")->isEnabled());
        // A constant of 0 means a factor of exp(0) = 1, so intensities stay as they are.
        QCOMPARE(input.attenuationConstant(), 0.0);
        press(input, QDialogButtonBox::Cancel);
        QCOMPARE(input.result(), int(QDialog::Rejected));
    }
    {
        // Cancelled, the choice still holds for the next dialog.
        AttenuationInput input;
        QVERIFY(child<QRadioButton>(input, "doNotApplyButton")->isChecked());
        QVERIFY(!child<QRadioButton>(input, "applyButton")->isChecked());
        QVERIFY(!child<QWidget>(input, "constantRow")->isEnabled());
        QCOMPARE(input.attenuationConstant(), 0.0);
        child<QRadioButton>(input, "applyButton")->click();
        QVERIFY(child<QWidget>(input, "constantRow")->isEnabled());
        press(input, QDialogButtonBox::Cancel);
    }
    AttenuationInput input;
    QVERIFY(child<QRadioButton>(input, "applyButton")->isChecked());
    QCOMPARE(input.attenuationConstant(), 1.0 / 70);
}

// Unlike the choice to apply, the mass is carried over only by OK: 120 followed by Cancel leaves
// 70 for the next dialog, 120 followed by OK leaves 120.
void TestGasLibInputs::attenuationMassOnlyOnOk()
{
    {
        AttenuationInput input;
        child<QSpinBox>(input, "massSpinBox")->setValue(120);
        press(input, QDialogButtonBox::Cancel);
    }
    {
        AttenuationInput input;
        QCOMPARE(child<QSpinBox>(input, "massSpinBox")->value(), 70);
        child<QSpinBox>(input, "massSpinBox")->setValue(120);
        press(input, QDialogButtonBox::Ok);
        QCOMPARE(input.result(), int(QDialog::Accepted));
        QCOMPARE(input.attenuationConstant(), 1.0 / 120);
    }
    AttenuationInput input;
    QCOMPARE(child<QSpinBox>(input, "massSpinBox")->value(), 120);
}

QTEST_MAIN(TestGasLibInputs)
#include "tst_gaslibinputs.moc"
