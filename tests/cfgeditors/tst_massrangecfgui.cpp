/*
 * Checks MassRangeCfgUi, the editor for a mass range, against the MassRangeCfg it edits. Editor
 * sets the model, lets the test prepare the step and only then builds the widget, which separates
 * loading from later changes. That difference matters throughout: on loading, values that do not
 * fit the model are shown adjusted but left alone in the step, while a model change on a live
 * editor writes the adjusted values back. cleanup() restores the global launch mode and empties
 * the dialog and folder hooks, which would otherwise carry over into the next test.
 */
#include "cfgeditors/EditorHooks.h"
#include "cfgeditors/MassRangeCfgUi.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/Prompts.h"
#include "scan/StepConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The editor over a step of the given mode and RGA model.
struct Editor
{
    // Declared before ui, so the step still exists while the editor is being destroyed.
    MassRangeCfg cfg;
    std::unique_ptr<MassRangeCfgUi> ui;

    // prepare runs after the model is set and before the editor exists, so its values reach the
    // editor by loading and not as changes.
    Editor(int mode, int model, const std::function<void(MassRangeCfg &)> &prepare = {})
        : cfg(mode, nullptr)
    {
        cfg.setRgaModel(model);
        // Calling an empty std::function throws, and most tests with nothing to prepare leave it
        // out.
        if (prepare)
            prepare(cfg);
        ui = std::make_unique<MassRangeCfgUi>(mode, &cfg, nullptr);
    }
    template<typename Widget> Widget *get(const char *name) const
    {
        auto *widget = ui->findChild<Widget *>(QString::fromLatin1(name));
        // Stops the run with the missing name, so that the accessors below can be used without
        // checking for null.
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QSpinBox *box(const char *name) const { return get<QSpinBox>(name); }
    QComboBox *rateCombo() const { return get<QComboBox>("scanRateComboBox"); }
    QDoubleSpinBox *rateBox() const { return get<QDoubleSpinBox>("scanRateSpinBox"); }
    // Both signs of the open state have to agree. isHidden() is asked since the editor is not
    // shown here, which makes isVisible() false for every part of it.
    bool optionsOpen() const
    {
        return !get<QWidget>("advOptionsContainer")->isHidden()
            && get<QToolButton>("advOptionsButton")->arrowType() == Qt::DownArrow;
    }
};

} // namespace

// The Analog and Histogram editor: loading shows the step without writing
// to it, every control writes its value, the instrument's model bounds the
// masses and picks the scan-rate control, the optional part and the
// background file choice.
class TestMassRangeCfgUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void loadingWritesNothing_data();
    void loadingWritesNothing();
    void modelChange_data();
    void modelChange();
    void scanRateControlsFollowEachOther();
    void modeAndLaunchMode_data();
    void modeAndLaunchMode();
    void averagingLabels();
    void optionalPartOpensByItself_data();
    void optionalPartOpensByItself();
    void backgroundFileDialog();
};

// The file dialog hook refers to locals of its test, and launchMode is a global that decides which
// controls later editors offer.
void TestMassRangeCfgUi::cleanup()
{
    launchMode = NormalLaunch;
    Prompts::setOpenFileDialog({});
    EditorHooks::setLastDataFileLocation({});
}

void TestMassRangeCfgUi::loadingWritesNothing_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<double>("rate");
    // What the controls show, as opposed to start and stop, which the step must keep.
    QTest::addColumn<int>("shownStart");
    QTest::addColumn<int>("shownStop");
    QTest::addColumn<bool>("freeRate");
    QTest::addColumn<int>("rateIndex");

    QTest::newRow("new step, model 200") << 200 << 1 << 65 << 5.0 << 1 << 65 << false << 3;
    QTest::newRow("new step, model 120") << 120 << 1 << 65 << 5.0 << 1 << 65 << true << 3;
    // Both masses exceed the limit of 100, so both boxes show 100 while the step keeps 250 and
    // 300. Rate 3.0 is 0.5 away from 2.5 and 2.0 away from 5.0, hence entry 2.
    QTest::newRow("masses above model 100") << 100 << 250 << 300 << 3.0 << 100 << 100 << false << 2;
    // 3.76 lies just above 3.75, the middle between 2.5 and 5.0, so the list shows entry 3
    // although the step keeps 3.76.
    QTest::newRow("free rate on model 100") << 100 << 1 << 65 << 3.76 << 1 << 65 << false << 3;
}

void TestMassRangeCfgUi::loadingWritesNothing()
{
    QFETCH(int, model);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(double, rate);
    QFETCH(int, shownStart);
    QFETCH(int, shownStop);
    QFETCH(bool, freeRate);
    QFETCH(int, rateIndex);

    // The lambda may capture the fetched values by reference, because the constructor calls it
    // before returning.
    Editor editor(ScanMode_Analog, model, [&](MassRangeCfg &cfg) {
        cfg.setStartMass(start);
        cfg.setStopMass(stop);
        cfg.setScanRate(rate);
    });
    // Gives work put off during loading a chance to run, so that a late write to the step would be
    // caught by the comparisons that follow.
    QTest::qWait(1);
    QCOMPARE(editor.cfg.startMass(), start);
    QCOMPARE(editor.cfg.stopMass(), stop);
    QCOMPARE(editor.cfg.scanRate(), rate);
    QCOMPARE(editor.cfg.pointsPerAmu(), 10);
    QCOMPARE(editor.cfg.detector(), 0);

    // Setting a box to its limit on loading must not count as an edit, or the step's own mass
    // would be lost just by opening the editor.
    QCOMPARE(editor.box("startMassBox")->value(), shownStart);
    QCOMPARE(editor.box("stopMassBox")->value(), shownStop);
    QCOMPARE(editor.box("startMassBox")->maximum(), model);
    QCOMPARE(editor.box("stopMassBox")->maximum(), model);
    QCOMPARE(editor.box("pointPerAmuBox")->value(), 10);
    QCOMPARE(editor.rateCombo()->currentIndex(), rateIndex);
    QCOMPARE(editor.rateCombo()->count(), 8);
    QCOMPARE(editor.rateCombo()->itemText(2), QLocale().toString(2.5, 'f', 2) + QStringLiteral(" (NF 2)"));
    QCOMPARE(editor.rateCombo()->isHidden(), freeRate);
    QCOMPARE(editor.rateBox()->isHidden(), !freeRate);
    // The rate box takes the step's rate as it is, even where it is hidden and the list beside it
    // can show only the nearest entry.
    QCOMPARE(editor.rateBox()->text(), QLocale().toString(rate, 'f', 2));
    QCOMPARE(editor.get<QComboBox>("detectorCbox")->currentText(), QStringLiteral("Faraday Cup"));
    // Neither averaging nor background subtraction is on in a new step, so the optional part stays
    // closed.
    QVERIFY(!editor.optionsOpen());
    QCOMPARE(editor.ui->focusProxy(), editor.box("startMassBox"));
}

void TestMassRangeCfgUi::modelChange_data()
{
    QTest::addColumn<int>("fromModel");
    QTest::addColumn<int>("toModel");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("newStart");
    QTest::addColumn<int>("newStop");
    QTest::addColumn<double>("newRate");
    QTest::addColumn<int>("highest");

    // Each mass is lowered by itself to the new limit, so 150 and 300 both become 100 and the
    // range shrinks to a single mass.
    QTest::newRow("320 to 100: masses lowered")
        << 320 << 100 << 150 << 300 << 5.0 << 100 << 100 << 5.0 << 100;
    QTest::newRow("320 to 100: rate 3.0") << 320 << 100 << 1 << 65 << 3.0 << 1 << 65 << 2.5 << 100;
    // 3.75 is 1.25 away from both 2.5 and 5.0; a tie goes to the lower rate.
    QTest::newRow("320 to 100: midpoint 3.75")
        << 320 << 100 << 1 << 65 << 3.75 << 1 << 65 << 2.5 << 100;
    // 3.76 is 1.26 away from 2.5 but 1.24 away from 5.0, so it goes up.
    QTest::newRow("320 to 100: above midpoint 3.76")
        << 320 << 100 << 1 << 65 << 3.76 << 1 << 65 << 5.0 << 100;
    // Above the highest listed rate there is no upper neighbour, and 200.0 drops to that last
    // entry, 66.67.
    QTest::newRow("320 to 100: above the table")
        << 320 << 100 << 1 << 65 << 200.0 << 1 << 65 << 66.67 << 100;
    // Model 120 takes free rates, so 7.94 needs no rounding; the stop mass alone falls, from 150
    // to 120.
    QTest::newRow("200 to 120: table rate kept")
        << 200 << 120 << 1 << 150 << 7.94 << 1 << 120 << 7.94 << 120;
    // A higher model only widens the limits: values that already fit are not stretched along with
    // it.
    QTest::newRow("100 to 320: masses stay")
        << 100 << 320 << 10 << 90 << 1.0 << 10 << 90 << 1.0 << 320;
    // A model of no known series: masses up to what a data file holds.
    QTest::newRow("320 to 920: at most 320")
        << 320 << 920 << 150 << 300 << 5.0 << 150 << 300 << 5.0 << 320;
}

void TestMassRangeCfgUi::modelChange()
{
    QFETCH(int, fromModel);
    QFETCH(int, toModel);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(double, rate);
    QFETCH(int, newStart);
    QFETCH(int, newStop);
    QFETCH(double, newRate);
    QFETCH(int, highest);

    Editor editor(ScanMode_Analog, fromModel, [&](MassRangeCfg &cfg) {
        cfg.setStartMass(start);
        cfg.setStopMass(stop);
        cfg.setScanRate(rate);
    });
    // The editor is already attached, so this call alone has to bring the step's values, the
    // limits and the choice of rate control in line before it returns.
    editor.cfg.setRgaModel(toModel);
    // The step itself is compared here: unlike on loading, the lowered values are stored.
    QCOMPARE(editor.cfg.startMass(), newStart);
    QCOMPARE(editor.cfg.stopMass(), newStop);
    QCOMPARE(editor.cfg.scanRate(), newRate);
    QCOMPARE(editor.box("startMassBox")->maximum(), highest);
    QCOMPARE(editor.box("stopMassBox")->maximum(), highest);
    // The editor's own model test decides which rate control is expected; exactly one of the two
    // may be on offer.
    const bool free = MassRangeCfgUi::isZ20Model(toModel);
    QCOMPARE(editor.rateBox()->isHidden(), !free);
    QCOMPARE(editor.rateCombo()->isHidden(), free);
}

void TestMassRangeCfgUi::scanRateControlsFollowEachOther()
{
    Editor editor(ScanMode_Analog, 320);
    // The list follows to entry 3, which stands for 5.0. If that move were written as well, the
    // step would hold 5.0 and not the typed 3.76.
    editor.rateBox()->setValue(3.76);
    QCOMPARE(editor.cfg.scanRate(), 3.76);
    QCOMPARE(editor.rateCombo()->currentIndex(), 3);
    // The other direction: the entry's rate of 33.33 goes to the step and into the rate box.
    editor.rateCombo()->setCurrentIndex(6);
    QCOMPARE(editor.cfg.scanRate(), 33.33);
    QCOMPARE(editor.rateBox()->value(), 33.33);
    // Each control writes once: the other follows silently.
    editor.rateBox()->setValue(0.01);
    // A spin box bounds what it is given, so 0.01 becomes its minimum of 0.08, and that is what
    // gets stored. The list then shows its first entry without writing that entry's rate.
    QCOMPARE(editor.cfg.scanRate(), 0.08);
    QCOMPARE(editor.rateCombo()->currentIndex(), 0);
}

// Mode 1 is Analog and 2 is Histogram. Points per AMU depend on the mode alone, while background
// subtraction also depends on how the program was launched.
void TestMassRangeCfgUi::modeAndLaunchMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("launch");
    QTest::addColumn<bool>("pointsOffered");
    QTest::addColumn<bool>("backgroundOffered");

    QTest::newRow("Analog, normal") << 1 << int(NormalLaunch) << true << false;
    QTest::newRow("Analog, advanced") << 1 << int(AdvancedLaunch) << true << false;
    // Of the three launch modes tried, this is the one in which Analog gets background subtraction
    // as well.
    QTest::newRow("Analog, dev") << 1 << int(DevLaunch) << true << true;
    QTest::newRow("Histogram, normal") << 2 << int(NormalLaunch) << false << true;
}

void TestMassRangeCfgUi::modeAndLaunchMode()
{
    QFETCH(int, mode);
    QFETCH(int, launch);
    QFETCH(bool, pointsOffered);
    QFETCH(bool, backgroundOffered);

    // Set before the editor is built, so that it already applies when the editor decides what to
    // offer.
    launchMode = launch;
    Editor editor(mode, 300);
    QCOMPARE(editor.ui->scanMode(), mode);
    QCOMPARE(editor.box("pointPerAmuBox")->isHidden(), !pointsOffered);
    QCOMPARE(editor.get<QLabel>("pointPerAmuLabel")->isHidden(), !pointsOffered);
    // Where points per AMU are not offered the range shrinks to 1 to 1, so the hidden box can hold
    // no other value; otherwise it runs from 10 to 25.
    QCOMPARE(editor.box("pointPerAmuBox")->minimum(), pointsOffered ? 10 : 1);
    QCOMPARE(editor.box("pointPerAmuBox")->maximum(), pointsOffered ? 25 : 1);
    QCOMPARE(editor.cfg.pointsPerAmu(), pointsOffered ? 10 : 1);
    QCOMPARE(editor.get<QCheckBox>("enableBgMode")->isHidden(), !backgroundOffered);
    QCOMPARE(editor.get<QLabel>("bgModeDescription")->isHidden(), !backgroundOffered);

    // Switching background subtraction on shows its setup and the long description.
    auto *description = editor.get<QLabel>("bgModeDescription");
    const QString shortText
        = QStringLiteral("Using background subtraction yields a cleaner baseline.");
    QCOMPARE(description->text(), shortText);
    QVERIFY(editor.get<QGroupBox>("bgSetupGBox")->isHidden());
    // setChecked() works on a hidden box too, so the rows in which the option is not offered go
    // through the same steps.
    editor.get<QCheckBox>("enableBgMode")->setChecked(true);
    QVERIFY(editor.cfg.isBgModeEnabled());
    QVERIFY(!editor.get<QGroupBox>("bgSetupGBox")->isHidden());
    QVERIFY(
        description->text().startsWith(shortText + QStringLiteral(" Background subtraction uses")));
    // Method 1 is chosen first and 0 after it, so each button has to cause a visible change in the
    // step.
    editor.get<QRadioButton>("bgMinusDataRadButton")->setChecked(true);
    QCOMPARE(editor.cfg.bgCalcMethod(), 1);
    editor.get<QRadioButton>("dataMinusBgRadButton")->setChecked(true);
    QCOMPARE(editor.cfg.bgCalcMethod(), 0);
    // Switching off has to undo both effects, the setup group and the longer description.
    editor.get<QCheckBox>("enableBgMode")->setChecked(false);
    QCOMPARE(description->text(), shortText);
    QVERIFY(editor.get<QGroupBox>("bgSetupGBox")->isHidden());
}

void TestMassRangeCfgUi::averagingLabels()
{
    Editor editor(ScanMode_Analog, 100);
    auto *group = editor.get<QGroupBox>("avgFunctionGBox");
    auto *label = editor.get<QLabel>("averageLabel");
    auto *unit = editor.get<QLabel>("averageNScanLabel");
    QVERIFY(group->isHidden());
    // Opening the optional part is separate from enabling averaging: the function group stays
    // hidden until the check box is set.
    editor.get<QToolButton>("advOptionsButton")->click();
    QVERIFY(editor.optionsOpen());
    editor.get<QCheckBox>("enableAveraging")->setChecked(true);
    QVERIFY(editor.cfg.isAveragingEnabled());
    QVERIFY(!group->isHidden());
    QCOMPARE(label->text(), QStringLiteral("Average over"));
    QCOMPARE(unit->text(), QStringLiteral("scans"));

    // An exponential average is set by a depth and not by a number of scans, so the label changes
    // and the unit text goes away.
    editor.get<QRadioButton>("avgExponentialRadButton")->setChecked(true);
    QCOMPARE(editor.cfg.averagingFunction(), AvgFunction_Exponential);
    QCOMPARE(label->text(), QStringLiteral("Depth"));
    QCOMPARE(unit->text(), QString());
    // The range starts at 2, since averaging over a single scan would change nothing.
    QCOMPARE(editor.box("avgNScan")->minimum(), 2);
    QCOMPARE(editor.box("avgNScan")->maximum(), 999);
    editor.box("avgNScan")->setValue(12);
    QCOMPARE(editor.cfg.averagingNScan(), 12);

    // Going back has to restore both texts, not only the stored function.
    editor.get<QRadioButton>("avgLinearRadButton")->setChecked(true);
    QCOMPARE(editor.cfg.averagingFunction(), AvgFunction_Linear);
    QCOMPARE(label->text(), QStringLiteral("Average over"));
    QCOMPARE(unit->text(), QStringLiteral("scans"));
    // The same button closes the part again, and the arrow has to turn with it.
    editor.get<QToolButton>("advOptionsButton")->click();
    QVERIFY(editor.get<QWidget>("advOptionsContainer")->isHidden());
    QCOMPARE(editor.get<QToolButton>("advOptionsButton")->arrowType(), Qt::RightArrow);
}

void TestMassRangeCfgUi::optionalPartOpensByItself_data()
{
    QTest::addColumn<bool>("averaging");
    QTest::addColumn<bool>("background");
    // The averaging function as stored in the step: 0 is linear and 1 is exponential.
    QTest::addColumn<int>("function");

    QTest::newRow("neither") << false << false << 0;
    QTest::newRow("averaging, exponential") << true << false << 1;
    QTest::newRow("background") << false << true << 0;
}

void TestMassRangeCfgUi::optionalPartOpensByItself()
{
    QFETCH(bool, averaging);
    QFETCH(bool, background);
    QFETCH(int, function);

    // Histogram is used because it offers background subtraction in a normal launch, as cleanup()
    // leaves it.
    Editor editor(ScanMode_Histogram, 100, [&](MassRangeCfg &cfg) {
        cfg.setEnableAveraging(averaging);
        cfg.setAveragingFunction(AvgFunctionType(function));
        cfg.setBgModeEnabled(background);
        cfg.setBgCalcMethod(1);
    });
    // Polled, so the part may also open a little after the constructor has returned. One active
    // feature is enough to open it.
    QTRY_COMPARE(editor.optionsOpen(), averaging || background);
    QCOMPARE(editor.get<QGroupBox>("avgFunctionGBox")->isHidden(), !averaging);
    QCOMPARE(editor.get<QGroupBox>("bgSetupGBox")->isHidden(), !background);
    // The label follows the stored function, whether or not averaging is switched on.
    QCOMPARE(editor.get<QLabel>("averageLabel")->text(),
             function == 1 ? QStringLiteral("Depth") : QStringLiteral("Average over"));
    QCOMPARE(editor.get<QRadioButton>("avgExponentialRadButton")->isChecked(), function == 1);
    QVERIFY(editor.get<QRadioButton>("bgMinusDataRadButton")->isChecked());
    // Selecting the radio buttons while loading must leave the step's method and function as
    // prepared.
    QCOMPARE(editor.cfg.bgCalcMethod(), 1);
    QCOMPARE(int(editor.cfg.averagingFunction()), function);
}

void TestMassRangeCfgUi::backgroundFileDialog()
{
    // Both are captured by reference: asked records what the dialog was given, and answer is read
    // at the moment of each call, so it can change between clicks.
    QStringList asked;
    QString answer;
    EditorHooks::setLastDataFileLocation([] { return QStringLiteral("/data/last"); });
    Prompts::setOpenFileDialog(
        [&](QWidget *, const QString &caption, const QString &dir, const QString &filter) {
            // Three entries per call, so the start folder of a single call is at index 1.
            asked << caption << dir << filter;
            return answer;
        });
    Editor editor(ScanMode_Histogram, 100);
    auto *edit = editor.get<QLineEdit>("bgDataFileEdit");
    auto *choose = editor.get<QToolButton>("selectBgFileButton");

    // The step has no background file yet, so the dialog is expected to start in the folder from
    // the hook.
    answer = QStringLiteral("/data/last/bg.rgadata");
    choose->click();
    QCOMPARE(asked, QStringList({"Select Data File", "/data/last", "RGA Data Files (*.rgadata)"}));
    QCOMPARE(edit->text(), answer);
    QCOMPARE(editor.cfg.bgDataPath(), answer);

    // Cancelled: nothing changes; the dialog starts at the present file.
    asked.clear();
    // An empty path is what a cancelled file dialog returns, and it must not wipe the file chosen
    // before.
    answer.clear();
    choose->click();
    QCOMPARE(asked.value(1), QStringLiteral("/data/last/bg.rgadata"));
    QCOMPARE(editor.cfg.bgDataPath(), QStringLiteral("/data/last/bg.rgadata"));

    // Typing stores every intermediate text.
    edit->clear();
    // The keys go straight to the field and nothing confirms the entry, so the path is stored
    // without Return or a loss of focus.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QCOMPARE(editor.cfg.bgDataPath(), QStringLiteral("ab"));
    // The start mass may pass the stop mass here; the run's check refuses it.
    editor.box("stopMassBox")->setValue(20);
    // 30 is within the model's limit of 100, and that is the only bound applied: the box does not
    // look at the stop mass of 20, and neither value is moved to fit the other.
    editor.box("startMassBox")->setValue(30);
    QCOMPARE(editor.cfg.startMass(), 30);
    QCOMPARE(editor.cfg.stopMass(), 20);
}

QTEST_MAIN(TestMassRangeCfgUi)
#include "tst_massrangecfgui.moc"
