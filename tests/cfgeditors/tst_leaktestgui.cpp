/*
 * Puts a LeakTestGui over a MultiMassCfg step and checks both directions between them: controls
 * are operated and the step or its gas is read back, or the step is changed and the controls are
 * read. Editor fills the step completely before it creates the widget, so the tests start from a
 * loaded state, and it finds controls by object name. GasSignals counts what a gas announces,
 * which tells a silent store from an outside change. Hooks set by a test are process-wide and are
 * emptied in cleanup().
 */
#include "cfgeditors/EditorHooks.h"
#include "cfgeditors/LeakTestGui.h"
#include "scan/StepConfig.h"

#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The editor over a leak-test step holding the given number of gases.
struct Editor
{
    // Declared before ui, so the widget is destroyed first and its step outlives it.
    MultiMassCfg step{ScanMode_LeakTest, nullptr};
    // Set only when the step holds exactly one gas; with none or two it stays null.
    SingleMassCfg *gas = nullptr;
    std::unique_ptr<LeakTestGui> ui;

    Editor(int model, int gasCount = 1, int leakUnit = 0)
    {
        step.setRgaModel(model);
        step.setLeakUnit(leakUnit);
        step.setLeakRateFactor(2.5e-3);
        // The first gas is He at mass 4, a further one Ar at mass 40, each with a scan rate of
        // 1.0.
        for (int i = 0; i < gasCount; ++i) {
            auto *entry = new SingleMassCfg(nullptr);
            entry->setName(i == 0 ? QStringLiteral("He") : QStringLiteral("Ar"));
            entry->setMass(i == 0 ? 4 : 40);
            entry->setScanRate(1.0);
            step.addGas(entry);
        }
        if (gasCount == 1)
            gas = step.gases().first();
        ui = std::make_unique<LeakTestGui>(&step, nullptr);
        // Runs the event loop briefly, so that work the editor may have put off while loading is
        // done before a test looks at it.
        QTest::qWait(1);
    }
    // A missing widget ends the run with its name, so callers may use the result without a null
    // check.
    template<typename Widget> Widget *get(const char *name) const
    {
        auto *widget = ui->findChild<Widget *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QLineEdit *nameEdit() const { return get<QLineEdit>("nameEdit"); }
    QSpinBox *massBox() const { return get<QSpinBox>("massBox"); }
    QDoubleSpinBox *rateBox() const { return get<QDoubleSpinBox>("scanRateSpinBox"); }
    QComboBox *rateCombo() const { return get<QComboBox>("scanRateComboBox"); }
    // Open means both that the container is not hidden and that the arrow points down. The editor
    // is not shown in these tests, so isVisible() would be false throughout; isHidden() tells what
    // the editor itself has hidden.
    bool optionsOpen() const
    {
        return !get<QWidget>("advOptionsContainer")->isHidden()
            && get<QToolButton>("advOptionsButton")->arrowType() == Qt::DownArrow;
    }
    bool factorRowShown() const { return !get<QWidget>("leakRateFactorContainer")->isHidden(); }
};

// Every change signal of a gas, counted.
struct GasSignals
{
    QSignalSpy name, mass, rate;
    explicit GasSignals(SingleMassCfg *gas)
        : name(gas, &SingleMassCfg::nameChanged)
        , mass(gas, &SingleMassCfg::massChanged)
        , rate(gas, &SingleMassCfg::scanRateChanged)
    {
    }
    // One sum for all three signals: 0 proves that none of them fired.
    int count() const { return int(name.count() + mass.count() + rate.count()); }
};

} // namespace

// The leak-test editor: the gas's inputs by series, the unit with its
// factor row, the factor shown as the step announces it, the tuning
// button, steps without exactly one gas, and the quiet two-way link to
// the gas.
class TestLeakTestGui : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void scanRateBySeries_data();
    void scanRateBySeries();
    void leakUnit_data();
    void leakUnit();
    void factorShownAndTuning();
    void noSingleGas_data();
    void noSingleGas();
    void editsStayQuietAndOutsideChangesShow();
    void modelLowersMass();
    void completedNameSetsMass();
};

// The tuning hook refers to a counter local to its test, so it must not outlast that test.
void TestLeakTestGui::cleanup()
{
    EditorHooks::setLeakRateTuning({});
    EditorHooks::setGasLibraryPath({});
}

void TestLeakTestGui::scanRateBySeries_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("choice");      // -1: type the rate instead
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("shownChoice");
    QTest::addColumn<double>("shownRate");

    // Choice 5 stores 22.22, and the hidden rate box takes the same number.
    QTest::newRow("V00 NF 5") << 100 << 5 << 0.0 << 22.22 << 5 << 22.22;
    QTest::newRow("V00 NF 0") << 300 << 0 << 0.0 << 0.5 << 0 << 0.5;
    // A typed rate is stored unrounded, while the hidden list moves to its nearest entry: 6.0 is
    // closest to 5.0, which is choice 3.
    QTest::newRow("Z20 typed 6.0") << 120 << -1 << 6.0 << 6.0 << 3 << 6.0;
    // A rate far above the listed ones is stored as typed too, and the list stops at choice 7.
    QTest::newRow("Z20 typed 260.4") << 320 << -1 << 260.4 << 260.4 << 7 << 260.4;
}

void TestLeakTestGui::scanRateBySeries()
{
    QFETCH(int, model);
    QFETCH(int, choice);
    QFETCH(double, typed);
    Editor editor(model);
    // The rows that type a rate are those where the free rate box is on offer; the others pick
    // from the list.
    const bool z20 = choice < 0;
    QCOMPARE(editor.rateBox()->isHidden(), !z20);
    QCOMPARE(editor.rateCombo()->isHidden(), z20);
    QCOMPARE(editor.massBox()->maximum(), model);
    if (z20)
        editor.rateBox()->setValue(typed);
    else
        editor.rateCombo()->setCurrentIndex(choice);

    QFETCH(double, stored);
    QCOMPARE(editor.gas->scanRate(), stored);
    QFETCH(int, shownChoice);
    // Both rate controls are compared, the hidden one included, because a later model change can
    // bring it into view.
    QCOMPARE(editor.rateCombo()->currentIndex(), shownChoice);
    QFETCH(double, shownRate);
    QCOMPARE(editor.rateBox()->value(), shownRate);
}

void TestLeakTestGui::leakUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("openAtStart");
    QTest::addColumn<QByteArray>("choose");
    QTest::addColumn<int>("storedUnit");

    // Unit 0 is pressure and 1 is leak rate. Only the latter needs the factor, so only then does
    // the optional part start open.
    QTest::newRow("pressure, choose leak rate") << 0 << false << QByteArray("leakRateUnitRadioButton") << 1;
    QTest::newRow("leak rate, choose pressure") << 1 << true << QByteArray("pressureUnitRadioButton") << 0;
}

void TestLeakTestGui::leakUnit()
{
    QFETCH(int, unit);
    QFETCH(bool, openAtStart);
    QFETCH(QByteArray, choose);
    QFETCH(int, storedUnit);
    Editor editor(100, 1, unit);
    QCOMPARE(editor.optionsOpen(), openAtStart);
    QCOMPARE(editor.factorRowShown(), openAtStart);
    // Loading has to select the radio button without changing the unit in the step.
    QCOMPARE(editor.step.leakUnit(), unit);

    editor.get<QRadioButton>(choose.constData())->click();
    QCOMPARE(editor.step.leakUnit(), storedUnit);
    QCOMPARE(editor.factorRowShown(), storedUnit == 1);
}

void TestLeakTestGui::factorShownAndTuning()
{
    Editor editor(100, 1, 1);
    auto *factor = editor.get<QLineEdit>("leakRateFactorEdit");
    // The field is for display: it follows the step's factor and takes no typing.
    QVERIFY(!factor->isEnabled());
    // The mantissa in the user's locale, always a lower-case exponent letter.
    const QLocale locale;
    // 2.5e-3 has to appear as 2.50 followed by e-03. Only the mantissa goes through the locale, so
    // a decimal comma is right where the locale uses one.
    QCOMPARE(factor->text(), locale.toString(2.5, 'f', 2) + QStringLiteral("e-03"));
    editor.step.setLeakRateFactor(0.01);
    QCOMPARE(factor->text(), locale.toString(1.0, 'f', 2) + QStringLiteral("e-02"));

    int tunings = 0;
    EditorHooks::setLeakRateTuning([&tunings] { ++tunings; });
    auto *tune = editor.get<QPushButton>("LeakRateTuningButton");
    QCOMPARE(tune->text(), QStringLiteral("Tune..."));
    tune->click();
    QCOMPARE(tunings, 1);
    // The hook here merely counts, so the factor stays as it was: the click itself writes nothing
    // to the step.
    QCOMPARE(editor.step.leakRateFactor(), 0.01);
}

void TestLeakTestGui::noSingleGas_data()
{
    QTest::addColumn<int>("gasCount");
    QTest::newRow("no gas") << 0;
    QTest::newRow("two gases") << 2;
}

// Without exactly one gas the editor has nothing to bind its gas inputs to: it shows fixed values,
// and edits to them go nowhere.
void TestLeakTestGui::noSingleGas()
{
    QFETCH(int, gasCount);
    Editor editor(100, gasCount);
    // A snapshot of the whole step, so that a write to either gas or to any other saved value
    // shows up in the comparison.
    QJsonObject before;
    editor.step.toJson(before);
    // In the row with two gases the first is named He and has rate 1.0, so Helium and 0.08 cannot
    // come from the step.
    QCOMPARE(editor.nameEdit()->text(), QStringLiteral("Helium"));
    QCOMPARE(editor.massBox()->value(), 4);
    QCOMPARE(editor.rateBox()->value(), 0.08);
    QCOMPARE(editor.rateCombo()->currentIndex(), 0);

    editor.nameEdit()->setText(QStringLiteral("Neon"));
    editor.massBox()->setValue(20);
    editor.rateCombo()->setCurrentIndex(6);
    QJsonObject after;
    editor.step.toJson(after);
    QCOMPARE(after, before);

    // Detector and unit still reach the step.
    editor.get<QComboBox>("detectorBox")->setCurrentIndex(1);
    QCOMPARE(editor.step.detector(), 1);
    editor.get<QRadioButton>("leakRateUnitRadioButton")->click();
    QCOMPARE(editor.step.leakUnit(), 1);
}

void TestLeakTestGui::editsStayQuietAndOutsideChangesShow()
{
    Editor editor(120);
    QCOMPARE(editor.nameEdit()->text(), QStringLiteral("He"));
    // The spies are attached after the editor was built, so signals from filling and loading the
    // step are not counted.
    GasSignals spies(editor.gas);
    editor.nameEdit()->setText(QStringLiteral("Neon"));
    editor.massBox()->setValue(20);
    editor.rateBox()->setValue(7.5);
    QCOMPARE(editor.gas->name(), QStringLiteral("Neon"));
    QCOMPARE(editor.gas->mass(), 20);
    QCOMPARE(editor.gas->scanRate(), 7.5);
    // The gas has the new values but announced none of them; a signal would come straight back to
    // the editor in the middle of typing.
    QCOMPARE(spies.count(), 0);

    // Changes made elsewhere show without being written back.
    QSignalSpy nameSpy(editor.gas, &SingleMassCfg::nameChanged);
    editor.gas->setName(QStringLiteral("Argon"));
    editor.gas->setMass(40);
    editor.gas->setScanRate(33.33);
    QCOMPARE(editor.nameEdit()->text(), QStringLiteral("Argon"));
    QCOMPARE(editor.massBox()->value(), 40);
    QCOMPARE(editor.rateBox()->value(), 33.33);
    QCOMPARE(editor.rateCombo()->currentIndex(), 6);
    QCOMPARE(nameSpy.count(), 1);
    // Still counted from the start of the test: 0 for the three edits and one for each of the
    // three setters.
    QCOMPARE(spies.count(), 3);
}

void TestLeakTestGui::modelLowersMass()
{
    Editor editor(320);
    editor.massBox()->setValue(132);
    editor.rateBox()->setValue(6.0);
    // Lowering the model to 100 cuts the mass of 132 to 100 and swaps the free rate for the list,
    // and both results are written to the gas.
    editor.step.setRgaModel(100);
    QCOMPARE(editor.gas->mass(), 100);
    QCOMPARE(editor.massBox()->maximum(), 100);
    // The discrete choice now applies: 6.0 was nearest to 5 AMU/s.
    QVERIFY(!editor.rateCombo()->isHidden());
    QCOMPARE(editor.gas->scanRate(), 5.0);
    // A model of no known series: masses up to what a data file holds.
    editor.step.setRgaModel(920);
    QCOMPARE(editor.massBox()->maximum(), 320);
}

void TestLeakTestGui::completedNameSetsMass()
{
    // Set before the editor is built, so that the library can be found when the name completion is
    // prepared.
    EditorHooks::setGasLibraryPath([] { return QStringLiteral(GASLIB_PATH); });
    Editor editor(100);
    // The gas starts at mass 4, the very value expected below; moving it away first makes the
    // completion responsible for the 4.
    editor.massBox()->setValue(40);
    QCompleter *completer = editor.nameEdit()->completer();
    QVERIFY(completer);
    // Emitting the signal by hand stands for moving to an entry in the completion list, without
    // opening a popup.
    Q_EMIT completer->highlighted(QStringLiteral("He"));
    QCOMPARE(editor.massBox()->value(), 4);
    QCOMPARE(editor.gas->mass(), 4);
}

QTEST_MAIN(TestLeakTestGui)
#include "tst_leaktestgui.moc"
