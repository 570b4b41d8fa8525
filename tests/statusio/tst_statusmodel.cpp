/*
 * Qt tests of the status tree and of the pane that shows it. A test fills a StatusState, builds a
 * StatusModel over it and reads the tree back, either as exported lines through branch() or by
 * cell through valueOf() and colorOf(). Later changes reach the model through an emitted state
 * signal, or through a direct call such as setScheduleData() once the state has changed. Steps,
 * schedules and parameter sets belong to the test, not to state or model. Time zone and locale are
 * fixed before the first test because the expected texts depend on them, and the global HYV mode
 * is reset after each.
 */
#include "SuiteConfig.h"
#include "common/HyvMode.h"
#include "foundation/Prompts.h"
#include "hyv/HyvCommandSet.h"
#include "hyv/HyvParams.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "scan/Schedule.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepLimits.h"
#include "statusio/StatusModel.h"
#include "statusio/StatusPane.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>
#include <QTreeView>

#include <ctime>
#include <memory>

class TestStatusModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void scanSettings_data();
    void scanSettings();
    void scriptRowMasksSecrets();
    void schedule_data();
    void schedule();
    void pressureReductionOnOffOn();
    void auxiliarySignals_data();
    void auxiliarySignals();
    void analogInputRowFollowsTheSeries();
    void rgaCategories_data();
    void rgaCategories();
    void statusValueRebuildAndUpdate_data();
    void statusValueRebuildAndUpdate();
    void hyvPlacementByFamily_data();
    void hyvPlacementByFamily();
    void hyvErrorCodeZero();
    void connectionRowsNeverHoldTheLogin();
    void fileRows();
    void textOfAFreshModel();
    void paneCopiesExportsAndOpensRows();
    void paneKeepsItsWidth();
    void deletedStepsLeaveNoRows();
};

namespace {

// The lines of one top-level row and its descendants, as the text export
// gives them, without the empty line that ends the block.
QStringList branch(const StatusModel &model, const QString &top)
{
    const QStringList lines = model.textLines();
    const qsizetype start = lines.indexOf(top + QStringLiteral(": "));
    // A missing top-level row and one without children both give an empty list, so an empty result
    // doesn't prove that the row exists.
    if (start < 0)
        return {};
    const qsizetype end = lines.indexOf(QString(), start);
    return lines.mid(start + 1, end - start - 1);
}

QStandardItem *valueItem(QStandardItem *label)
{
    // Passing null through lets callers hand over a search result unchecked.
    if (!label)
        return nullptr;
    // Labels stand in column 0 and values in column 1 of the same row. Top-level items have no
    // parent item, so their neighbour has to be fetched from the model.
    return label->parent() ? label->parent()->child(label->row(), 1)
                           : label->model()->item(label->row(), 1);
}

QStandardItem *top(const StatusModel &model, const QString &text)
{
    // Without the recursive flag findItems looks at the top level only, so a nested row with the
    // same text can't be picked up.
    const QList<QStandardItem *> found = model.findItems(text, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

QString valueOf(const StatusModel &model, const QString &topText, const QString &label)
{
    QStandardItem *item = valueItem(StatusModel::findItem(top(model, topText), label));
    // The marker sets a missing row apart from a row whose value is empty, which several tests
    // expect.
    return item ? item->text() : QStringLiteral("<none>");
}

QColor colorOf(const StatusModel &model, const QString &topText, const QString &label)
{
    QStandardItem *item = valueItem(StatusModel::findItem(top(model, topText), label));
    // A missing row gives an invalid colour, which also differs from red. A check for "not red"
    // therefore needs valueOf beside it to show that the row is there.
    return item ? item->foreground().color() : QColor();
}

QString z20Label(const char *cmd)
{
    // Labels are taken from the command table, so a changed description doesn't break the tests
    // that look rows up by it.
    return RgaZ20::commandTableFor(false).value(cmd).description;
}

QString v00Label(const char *cmd)
{
    return RgaV00::commandTableFor(false).value(cmd).description;
}

MassRangeCfg *analog(int mode = 1)
{
    // Mode 1 is shown as "Analog" and mode 2 as "Histogram". The step has no parent, so whoever
    // asks for it must delete it or give it one.
    return new MassRangeCfg(mode, nullptr);
}

SingleMassCfg *gas(const QString &name, int mass, bool disabled = false)
{
    auto *entry = new SingleMassCfg;
    entry->setName(name);
    entry->setMass(mass);
    entry->setDisabled(disabled);
    return entry;
}

// The steps of a named fixture; the caller deletes them.
QList<BaseCfg *> stepsOf(const QString &name)
{
    // Every call builds new objects, so tests never share a step. The names are the ones used in
    // the data tables, and a name without a branch below ends in the empty list.
    if (name == QLatin1String("analog"))
        return {analog()};
    if (name == QLatin1String("histogram")) {
        auto *step = analog(2);
        // The averaging and background setters are what bring the depth, data file and method rows
        // into the expected list; the plain analog step shows none of these.
        step->setEnableAveraging(true);
        step->setAveragingFunction(AvgFunction_Exponential);
        step->setAveragingNScan(4);
        step->setBgModeEnabled(true);
        step->setBgDataPath(QStringLiteral("ref.rgadata"));
        step->setScanRate(2.5);
        return {step};
    }
    if (name == QLatin1String("disabled analog")) {
        auto *step = analog();
        step->setDisabled(true);
        return {step};
    }
    if (name == QLatin1String("pvst three gases")) {
        auto *step = new MultiMassCfg(3, nullptr);
        // The gases are added with masses 28, 18, 40, while the expected rows come as 18, 28, 40.
        // The tree thus follows ascending mass, neither the order of adding nor the alphabet.
        step->addGas(gas(QStringLiteral("N2"), 28));
        step->addGas(gas(QStringLiteral("H2O"), 18, true));
        step->addGas(gas(QStringLiteral("Ar"), 40));
        return {step};
    }
    if (name == QLatin1String("leak test")) {
        auto *step = new MultiMassCfg(4, nullptr);
        step->addGas(gas(QStringLiteral("He"), 4));
        step->setLeakUnit(1);
        // Shown as 1.23e-04: exponent form with two decimals.
        step->setLeakRateFactor(1.234e-4);
        return {step};
    }
    if (name == QLatin1String("control script")) {
        auto *step = new ControlCfg(nullptr);
        step->setScript(QStringLiteral("hv 0"));
        return {step};
    }
    if (name == QLatin1String("older control")) {
        auto *step = new ControlCfg(nullptr);
        // No script is set here, which is what makes the tree show the CEM and idle rows in place
        // of "Commands". The value 0x3 gives both "Toggling CEM: Yes" and "CEM Target State: On".
        step->setCemControl(0x3);
        step->setIdleTime(1500);
        return {step};
    }
    if (name == QLatin1String("two: disabled analog, leak test"))
        return stepsOf(QStringLiteral("disabled analog")) + stepsOf(QStringLiteral("leak test"));
    if (name == QLatin1String("two: pvst, control"))
        return stepsOf(QStringLiteral("pvst three gases")) + stepsOf(QStringLiteral("control script"));
    // Reached by the "none" row on purpose. A misspelt fixture name ends here as well and looks
    // like a configuration without steps.
    return {};
}

// A status state that follows the steps of a named fixture and a schedule,
// both owned by an object the test may delete.
struct FollowedSteps
{
    explicit FollowedSteps(const QString &name)
        : owner(std::make_unique<QObject>())
        , steps(stepsOf(name))
    {
        // With the owner as their parent, the steps are deleted by owner.reset(), which is how a
        // test makes them vanish under a live state.
        for (BaseCfg *step : std::as_const(steps))
            step->setParent(owner.get());
        // The state gets the address of the list, not its contents, so a test can append a step
        // later and announce it with configurationChanged.
        state.followCfgs(&steps, owner.get());
        state.setSchedule(new Schedule(owner.get()));
    }

    // Declared first and therefore destroyed last: the state goes while the steps and the schedule
    // still exist.
    std::unique_ptr<QObject> owner;
    QList<BaseCfg *> steps;
    StatusState state;
};

// The rows of a mode 1 step with nothing set, so these are the defaults of MassRangeCfg. The last
// test also uses the length of this list.
const QStringList analogRows = {"Mode: Analog",          "Start Mass: 1",      "Stop Mass: 65",
                                "Points per AMU: 10",    "Scan Rate: 5.00",    "Detector: Faraday Cup",
                                "Data Averaging: Disabled"};

QStringList indented(const QStringList &rows, int depth)
{
    QStringList out;
    for (const QString &row : rows)
        out << QString(4 * depth, QLatin1Char(' ')) + row;
    return out;
}

} // namespace

void TestStatusModel::initTestCase()
{
    // tzset() reads TZ, so the variable has to be set first. The export's second line names the
    // zone, and textOfAFreshModel expects UTC there.
    qputenv("TZ", "UTC");
    tzset();
    // US English gives the grouped counts such as "1,200 Cycle(s)" and the long date format of the
    // export's header.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    setHyvMode(false);
}

void TestStatusModel::cleanup()
{
    // Runs after every test function and data row, also when a check has failed and returned
    // early, so HYV mode can't leak into the next test.
    setHyvMode(false);
}

void TestStatusModel::scanSettings_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("rows");
    // This row closes every list in the table, even the one without steps, because it belongs to
    // the scan settings as a whole and not to a step.
    const QStringList reduction = {"    Pressure Reduction Scaling: Disabled"};
    QTest::newRow("one analog step, no background rows")
        << "analog" << indented(analogRows, 1) + reduction;
    QTest::newRow("histogram: averaging depth and background")
        << "histogram"
        << indented({"Mode: Histogram", "Start Mass: 1", "Stop Mass: 65", "Points per AMU: 1",
                     "Scan Rate: 2.50", "Detector: Faraday Cup", "Data Averaging: Enabled",
                     "Averaging Function: Exponential", "Averaging Depth: 4",
                     "Background Subtraction: Enabled", "Background Data File: ref.rgadata",
                     "Background Calculation Method: Scan Data - Reference"},
                    1)
               + reduction;
    // A single step is shown without a numbered heading, so its disabled state needs a row of its
    // own. An enabled single step has no "Disabled" row at all.
    QTest::newRow("one disabled step: only the final row")
        << "disabled analog" << indented(analogRows + QStringList {"Disabled: Yes"}, 1) + reduction;
    // With several gases each one gets a branch under "Gases", and its "Disabled" row is there
    // with either value. A disabled gas is marked on its branch as well.
    QTest::newRow("pressure vs time with three gases")
        << "pvst three gases"
        << indented({"Mode: Pressure vs Time", "Detector: Faraday Cup", "Background Subtraction: Disabled",
                     "Gases: "},
                    1)
               + indented({"H2O: (Disabled)"}, 2)
               + indented({"Gas Name: H2O", "Mass: 18", "Scan Rate: 5.00", "Disabled: Yes"}, 3)
               + indented({"N2: "}, 2)
               + indented({"Gas Name: N2", "Mass: 28", "Scan Rate: 5.00", "Disabled: No"}, 3)
               + indented({"Ar: "}, 2)
               + indented({"Gas Name: Ar", "Mass: 40", "Scan Rate: 5.00", "Disabled: No"}, 3)
               + reduction;
    // One gas needs no "Gases" level: its name, mass and rate stand directly among the rows of the
    // step.
    QTest::newRow("leak test with one gas in leak rate")
        << "leak test"
        << indented({"Mode: Leak Test", "Detector: Faraday Cup", "Gas Name: He", "Mass: 4",
                     "Scan Rate: 5.00", "Leak Unit: Leak Rate", "Leak Rate Factor: 1.23e-04"},
                    1)
               + reduction;
    QTest::newRow("hardware control script") << "control script"
                                             << indented({"Commands: hv 0"}, 1) + reduction;
    QTest::newRow("hardware control of the older form")
        << "older control"
        << indented({"Toggling CEM: Yes", "CEM Target State: On", "Idle for: 1,500 Second(s)"}, 1)
               + reduction;
    // From two steps on, each gets a numbered heading such as "2 - Leak Test: " and its rows move
    // one level deeper. A disabled step carries the mark on the heading besides its final row.
    QTest::newRow("two steps, the first disabled")
        << "two: disabled analog, leak test"
        << indented({"1 - Analog: (Disabled)"}, 1)
               + indented(analogRows + QStringList {"Disabled: Yes"}, 2)
               + indented({"2 - Leak Test: "}, 1)
               + indented({"Mode: Leak Test", "Detector: Faraday Cup", "Gas Name: He", "Mass: 4",
                           "Scan Rate: 5.00", "Leak Unit: Leak Rate", "Leak Rate Factor: 1.23e-04"},
                          2)
               + reduction;
    QTest::newRow("two steps, series and control")
        << "two: pvst, control"
        << QStringList {"    1 - Pressure vs Time: ", "        Mode: Pressure vs Time",
                        "        Detector: Faraday Cup", "        Background Subtraction: Disabled",
                        "        Gases: ", "            H2O: (Disabled)",
                        "                Gas Name: H2O", "                Mass: 18",
                        "                Scan Rate: 5.00", "                Disabled: Yes",
                        "            N2: ", "                Gas Name: N2", "                Mass: 28",
                        "                Scan Rate: 5.00", "                Disabled: No",
                        "            Ar: ", "                Gas Name: Ar", "                Mass: 40",
                        "                Scan Rate: 5.00", "                Disabled: No",
                        "    2 - Hardware Control: ", "        Commands: hv 0"}
               + reduction;
    // "none" is no fixture name, so stepsOf returns an empty list and just the pressure reduction
    // row is left.
    QTest::newRow("no steps") << "none" << reduction;
}

void TestStatusModel::scanSettings()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, rows);
    const QList<BaseCfg *> cfgs = stepsOf(steps);
    StatusState state;
    // The state is filled before the model exists and no signal follows, so the rows compared
    // below come from the model's construction.
    state.setCfgs(cfgs);
    StatusModel model(&state, nullptr);
    QCOMPARE(branch(model, "Scan Settings"), rows);
    // This runs before the model and the state go out of scope, so neither destructor may touch
    // the steps.
    qDeleteAll(cfgs);
}

// A script's row shows each line as the log does: a login or password,
// typed in any spelling, is masked in the text, its tool tip and every copy;
// the step keeps what was typed.
void TestStatusModel::scriptRowMasksSecrets()
{
    // The same two secrets appear after differently spelled commands. The last line holds no
    // secret and has to come through unchanged.
    const QString script = QStringLiteral(
        "ETHernet:PASSWORD Wz9\nETHernet:LOGIN userX9\neth:password Wz9\nEHT:LOGIN userX9\n"
        "ETHernet:NAME PASCALBOX");
    auto *step = new ControlCfg(nullptr);
    step->setScript(script);
    StatusState state;
    state.setCfgs({step});
    StatusModel model(&state, nullptr);
    // One star stands for each character: "Wz9" becomes three stars and "userX9" six.
    const QString shown = QStringLiteral(
        "ETHernet:PASSWORD ***\nETHernet:LOGIN ******\neth:password ***\nEHT:LOGIN ******\n"
        "ETHernet:NAME PASCALBOX");
    QStandardItem *commands = valueItem(StatusModel::findItem(top(model, "Scan Settings"), "Commands"));
    QVERIFY(commands);
    QCOMPARE(commands->text(), shown);
    // The tool tip is a separate copy of the text and would show the login if it were set from the
    // raw script.
    QCOMPARE(commands->data(Qt::ToolTipRole).toString(), shown);
    const QString all = model.textLines().join('\n');
    QVERIFY2(all.contains(shown), qPrintable(all));
    QVERIFY2(!all.contains("Wz9") && !all.contains("userX9"), qPrintable(all));
    // Masking is for display only. The step has to keep the typed script.
    QCOMPARE(step->script(), script);
    delete step;
}

void TestStatusModel::schedule_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("cycleLimit");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("time triggered") << 0 << false
                                    << QStringList {"    Mode: Time Triggered",
                                                    "    Triggered every: 90 Minute(s)"};
    QTest::newRow("time triggered, cycle limit")
        << 0 << true
        << QStringList {"    Mode: Time Triggered", "    Triggered every: 90 Minute(s)",
                        "    Stopped after: 1,200 Cycle(s)"};
    // The timeout of 1 hour and the repeat interval of 0 seconds are defaults that the test
    // doesn't set. The interval of 90 and the cycle limit belong to the time trigger and don't
    // appear in this mode.
    QTest::newRow("hardware triggered")
        << 1 << false
        << QStringList {"    Mode: Hardware Triggered", "    Trigger Mode: Rising Edge",
                        "    Timeout: 1 Hour(s)", "    Repeat the Cycle every: 0 Second(s)",
                        "    Re-arm Trigger after: 5 Cycle(s)"};
    // A mode other than 0 and 1 shows as "Unknown", and no settings follow since none can be
    // chosen for it.
    QTest::newRow("unknown mode") << 2 << false << QStringList {"    Mode: Unknown"};
}

void TestStatusModel::schedule()
{
    QFETCH(int, mode);
    QFETCH(bool, cycleLimit);
    QFETCH(QStringList, rows);
    Schedule schedule(nullptr);
    schedule.setMode(mode);
    // Both groups of settings are filled for every row of the table, so a row also proves that the
    // mode picks the right group. Here 90 with unit 1 reads "90 Minute(s)".
    schedule.t_setInterval(90);
    schedule.t_setIntervalUnit(1);
    schedule.t_setEnableNCycles(cycleLimit);
    schedule.t_setNCycles(1200);
    // Trigger mode 2 is shown as "Rising Edge", and the 5 cycles below as the re-arm count.
    schedule.hw_setMode(2);
    schedule.hw_setNCycles(5);
    StatusState state;
    state.setSchedule(&schedule);
    StatusModel model(&state, nullptr);
    QCOMPARE(branch(model, "Trigger Setup"), rows);
    state.setSchedule(nullptr);
    // The test calls the rebuild itself after clearing the schedule. The rows must go, while the
    // heading may stay, as in a fresh model.
    model.setScheduleData();
    QCOMPARE(branch(model, "Trigger Setup"), QStringList());
}

void TestStatusModel::pressureReductionOnOffOn()
{
    // Two steps, so that the settings end in nested rows and the place of the factor row after
    // them can be seen.
    const QList<BaseCfg *> cfgs = stepsOf("analog") + stepsOf("control script");
    StatusState state;
    state.setCfgs(cfgs);
    state.setPressureReduction(true, 0.25);
    StatusModel model(&state, nullptr);
    QStringList rows = branch(model, "Scan Settings");
    QCOMPARE(rows.mid(rows.size() - 2),
             QStringList({"    Pressure Reduction Scaling: Enabled", "    P.R. Scaling Factor: 0.25"}));

    // The signal is emitted by hand and the state still holds "on" with 0.25. The model must
    // therefore take the values from the signal's arguments.
    emit state.pressureReductionUpdated(false, 0.25);
    rows = branch(model, "Scan Settings");
    QCOMPARE(rows.last(), QStringLiteral("    Pressure Reduction Scaling: Disabled"));
    QVERIFY(!rows.join('\n').contains("P.R. Scaling Factor"));

    // Back on: the factor row goes to the end of "Scan Settings", after the steps.
    emit state.pressureReductionUpdated(true, 12345.678);
    rows = branch(model, "Scan Settings");
    QCOMPARE(rows.mid(rows.size() - 3),
             QStringList({"        Commands: hv 0", "    Pressure Reduction Scaling: Enabled",
                          "    P.R. Scaling Factor: 12345.7"}));
    qDeleteAll(cfgs);
}

void TestStatusModel::auxiliarySignals_data()
{
    QTest::addColumn<int>("rtti");
    QTest::addColumn<QStringList>("rows");
    // The state holds six query options and both mappings in this row too. The series alone
    // decides that the total pressure is all that's shown.
    QTest::newRow("series V00: total pressure only, no analog inputs")
        << 101 << QStringList {"    Signal Query: ", "        Total Pressure: Enabled"};
    // The query rows follow the option keys upwards: 1000 is 1, so total pressure is enabled, 1100
    // is 0, so RTD is disabled, 1200 is 1, so flange temperature is enabled, and the remaining
    // three are 0. A mapping that is off shows a single row, as under "Analog I-in".
    QTest::newRow("series Z20")
        << 102
        << QStringList {"    Signal Query: ",
                        "        Total Pressure: Enabled",
                        "        RTD Temperature: Disabled",
                        "        Flange Temperature: Enabled",
                        "        Analog Input Voltage: Disabled",
                        "        Analog Input Current: Disabled",
                        "        GPIO Input: Disabled",
                        "    Analog V-in: ",
                        "        Enable Mapping: Yes",
                        "        Minimum Input (V): 0",
                        "        Maximum Input (V): 10",
                        "        Mininum Mapping Value: 1e-09",
                        "        Maxinum Mapping Value: 0.001",
                        "        Mapping Scaling Method: Logarithmic",
                        "        Mapping Measurement Name: Pirani",
                        "        Mapping Unit: Torr",
                        "    Analog I-in: ",
                        "        Enable Mapping: No"};
    // A null parameter set is treated like series 101, although options and mappings are present.
    QTest::newRow("no parameter set: total pressure only")
        << 0 << QStringList {"    Signal Query: ", "        Total Pressure: Enabled"};
}

void TestStatusModel::auxiliarySignals()
{
    QFETCH(int, rtti);
    QFETCH(QStringList, rows);
    RgaV00Params v00;
    RgaZ20Params z20;
    // Index 0 is the voltage input and 1 the current input. Just the voltage mapping is switched
    // on below, so the two branches cover both forms.
    AnalogInMap vin(0), iin(1);
    vin.enabled = true;
    vin.scalingMethod = 1;
    vin.inputMax = 10;
    // The limits are shown in the shortest form, 1e-9 as "1e-09" and 1e-3 as "0.001".
    vin.maptoMin = 1e-9;
    vin.maptoMax = 1e-3;
    vin.measName = QStringLiteral("Pirani");
    vin.unit = QStringLiteral("Torr");
    StatusState state;
    // The casts give both pointers the common base type, without which the conditional expression
    // wouldn't compile.
    state.setRgaParams(rtti == 101 ? static_cast<RgaParams *>(&v00)
                                   : rtti == 102 ? static_cast<RgaParams *>(&z20) : nullptr);
    // The keys are given out of order on purpose or not, but QMap sorts them, so the order written
    // here has no effect on the rows.
    state.setSsQueryOpts(SSQueryMapSharedPointer::create(
        QMap<int, int> {{1500, 0}, {1000, 1}, {1100, 0}, {1200, 1}, {1300, 0}, {1400, 0}}));
    state.setAnalogInMaps(&vin, &iin);
    StatusModel model(&state, nullptr);
    QCOMPARE(branch(model, "Auxiliary Signals"), rows);
}

void TestStatusModel::analogInputRowFollowsTheSeries()
{
    RgaZ20Params z20;
    RgaV00Params v00;
    AnalogInMap vin(0), iin(1);
    StatusState state;
    state.setRgaParams(&z20);
    state.setSsQueryOpts(SSQueryMapSharedPointer::create(QMap<int, int> {{1000, 1}}));
    state.setAnalogInMaps(&vin, &iin);
    StatusModel model(&state, nullptr);
    QCOMPARE(valueOf(model, "Auxiliary Signals", "Enable Mapping"), QStringLiteral("No"));

    // The mapping is changed in place, and the tree is expected to follow once the signal names
    // the input.
    vin.enabled = true;
    vin.unit = QStringLiteral("mbar");
    emit state.analogInMapUpdated(SW::Analog_V, &vin);
    // The current input is still off and has no "Mapping Unit" row, so this lookup can only hit
    // the voltage branch.
    QCOMPARE(valueOf(model, "Auxiliary Signals", "Mapping Unit"), QStringLiteral("mbar"));
    QCOMPARE(valueOf(model, "Auxiliary Signals", "Mapping Scaling Method"), QStringLiteral("Linear"));

    // A series V00 instrument removes the row that a new announcement names.
    state.setRgaParams(&v00);
    emit state.analogInMapUpdated(SW::Analog_V, &vin);
    // "Analog I-in" stays although series V00 has no analog inputs: an announcement affects the
    // input it names and no other.
    QCOMPARE(branch(model, "Auxiliary Signals"),
             QStringList({"    Signal Query: ", "        Total Pressure: Enabled", "    Analog I-in: ",
                          "        Enable Mapping: No"}));

    // Back on series Z20, a missing row is appended again.
    state.setRgaParams(&z20);
    emit state.analogInMapUpdated(SW::Analog_V, &vin);
    // Presence is what's checked. The restored branch need not return to its old place before
    // "Analog I-in".
    QVERIFY(StatusModel::findItem(top(model, "Auxiliary Signals"), "Analog V-in"));
}

void TestStatusModel::rgaCategories_data()
{
    QTest::addColumn<int>("rtti");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    const QStringList allZ20 = {"General",           "Scan Parameters", "Ionizer Parameters",
                                "CEM Parameters",    "Tuning Parameters", "I/O Parameters",
                                "Status/Errors"};
    QTest::newRow("V00 has no I/O parameters")
        << 101
        << QStringList {"General", "Scan Parameters", "Ionizer Parameters", "CEM Parameters",
                        "Tuning Parameters", "Status/Errors"}
        << v00Label("mf")
        << "100";
    QTest::newRow("Z20 baud rate index 3") << 102
                                           << allZ20
                                           << z20Label("BAUD:SERIAL") << "115200";
    QTest::newRow("Z20 baud rate index out of range")
        << 102 << allZ20
        << z20Label("BAUD:USB") << "";
    QTest::newRow("Z20 RTD state decoded")
        << 102 << allZ20
        << z20Label("RTD:STATUS") << "3 wire connected with sense -";
    // 1234.5678 is cut to six significant digits, and the thousands separator of the US locale
    // must not appear.
    QTest::newRow("Z20 scan rate without grouping, 6 digits")
        << 102 << allZ20
        << z20Label("SCAN:RATE") << "1234.57";
}

void TestStatusModel::rgaCategories()
{
    QFETCH(int, rtti);
    QFETCH(QStringList, categories);
    QFETCH(QString, label);
    QFETCH(QString, value);
    RgaV00Params v00;
    v00.insertValue("mf", "100");
    v00.insertValue("er", "0");
    RgaZ20Params z20;
    // The set holds the values for all Z20 rows of the table at once, so each row can check
    // another label on the same tree.
    z20.insertValue("SCAN:MASS:FINAL", "100");
    z20.insertValue("SCAN:RATE", "1234.5678");
    z20.insertValue("BAUD:SERIAL", "3");
    z20.insertValue("BAUD:USB", "7");
    z20.insertValue("RTD:STATUS", "3");
    z20.insertValue("STATus:GLOBal", "0");
    StatusState state;
    state.setRgaParams(rtti == 101 ? static_cast<RgaParams *>(&v00) : &z20);
    StatusModel model(&state, nullptr);
    QStringList shown;
    QStandardItem *rga = top(model, "RGA");
    // The loop keeps the order of the tree, so the comparison covers the order of the categories
    // besides their presence.
    for (int row = 0; row < rga->rowCount(); ++row)
        shown << rga->child(row, 0)->text();
    QCOMPARE(shown, categories);
    QCOMPARE(valueOf(model, "RGA", label), value);

    // The parameter set gone, the branch empties.
    state.setRgaParams(nullptr);
    // The state has lost its set, and the model re-reads it on this call. The "RGA" row itself
    // must remain, since the next line still uses it.
    model.setRgaParams();
    QCOMPARE(top(model, "RGA")->rowCount(), 0);
}

void TestStatusModel::statusValueRebuildAndUpdate_data()
{
    QTest::addColumn<int>("rtti");
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("rebuilt");
    QTest::addColumn<bool>("rebuiltRed");
    QTest::addColumn<QString>("updated");
    QTest::addColumn<bool>("updatedRed");
    // The table runs one value through two paths: building the tree, and an update by
    // rgaParamChanged. They differ by design of the expected values: here 0 shows as "0" after
    // building and as an empty text after the update.
    QTest::newRow("Z20 event register 0: shown, then emptied")
        << 102 << QByteArray("STATus:EVent:0") << QByteArray("0") << "0" << false << "" << false;
    // The text is the same on both paths, but the red colour is expected after building only.
    QTest::newRow("V00 em 128: red when rebuilt, normal when updated")
        << 101 << QByteArray("em") << QByteArray("128") << "128" << true << "128" << false;
    // The global status keeps its text and its red colour on both paths.
    QTest::newRow("Z20 global status: red, names")
        << 102 << QByteArray("STATus:GLOBal") << QByteArray("2") << "2" << true << "2" << true;
    QTest::newRow("Z20 event register 3 with 128 alike")
        << 102 << QByteArray("STATus:EVent:3") << QByteArray("128") << "128" << true << "128" << false;
}

void TestStatusModel::statusValueRebuildAndUpdate()
{
    QFETCH(int, rtti);
    QFETCH(QByteArray, cmd);
    QFETCH(QByteArray, data);
    QFETCH(QString, rebuilt);
    QFETCH(bool, rebuiltRed);
    QFETCH(QString, updated);
    QFETCH(bool, updatedRed);
    RgaV00Params v00;
    RgaZ20Params z20;
    RgaParams *params = rtti == 101 ? static_cast<RgaParams *>(&v00) : &z20;
    params->insertValue(cmd, data);
    StatusState state;
    state.setRgaParams(params);
    StatusModel model(&state, nullptr);
    const QString label = (rtti == 101 ? RgaV00::commandTableFor(false) : RgaZ20::commandTableFor(false))
                              .value(cmd)
                              .description;
    // The names come from the parameter set itself, so the test checks how they are shown and not
    // their wording.
    const QString names = params->statusErrorTexts(cmd, data.toInt());
    // Names follow the value in parentheses, so "2" becomes "2 (names)". An empty value, a "0" or
    // a code without names stays as it is.
    auto withNames = [&names](const QString &v) {
        return v.isEmpty() || v == QLatin1String("0") || names.isEmpty() ? v
                                                                          : v + " (" + names + ")";
    };
    QCOMPARE(valueOf(model, "RGA", label), withNames(rebuilt));
    QCOMPARE(colorOf(model, "RGA", label) == QColor(Qt::red), rebuiltRed);
    // Just for the global status the names are repeated, in red, on the group's own row, where
    // they can be read with the group closed.
    if (cmd == "STATus:GLOBal") {
        QVERIFY(!names.isEmpty());
        QCOMPARE(valueOf(model, "RGA", "Status/Errors"), names);
        QCOMPARE(colorOf(model, "RGA", "Status/Errors"), QColor(Qt::red));
    }
    // The same value is announced again, so a difference from the checks above comes from the
    // update path and not from the data.
    emit state.rgaParamChanged(cmd, data);
    QCOMPARE(valueOf(model, "RGA", label), withNames(updated));
    QCOMPARE(colorOf(model, "RGA", label) == QColor(Qt::red), updatedRed);
}

void TestStatusModel::hyvPlacementByFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("ciqUnder");
    QTest::addColumn<QString>("cbvUnder");
    // The two families swap the places: ZCIG and ZPFL go under the first group named here, ZCBV
    // under the second.
    QTest::newRow("family 40") << 40 << "Options" << "Components";
    QTest::newRow("family 80") << 80 << "Components" << "Options";
}

void TestStatusModel::hyvPlacementByFamily()
{
    QFETCH(int, family);
    QFETCH(QString, ciqUnder);
    QFETCH(QString, cbvUnder);
    // The mode has to be on before the model is built: without it a fresh model has no "HYV" row.
    setHyvMode(true);
    HyvParams params(family);
    // Every status command gets a value, so that no row can be missing for want of data.
    for (const QByteArray &cmd : HyvCommandSet::allStatusSubGroupCmds())
        params.insertValue(cmd, "1");
    StatusState state;
    state.setHyvParams(&params);
    StatusModel model(&state, nullptr);
    const CommandTable &table = HyvCommandSet::cmdTable(family);
    auto groupOf = [&](const char *cmd) {
        const QString label = table.value(cmd).description;
        QStandardItem *row = StatusModel::findItem(top(model, "HYV"), label);
        QStandardItem *group = row ? row->parent() : nullptr;
        // Below one sub-group only.
        QStringList groups;
        QStandardItem *hyv = top(model, "HYV");
        for (int i = 0; i < hyv->rowCount(); ++i) {
            if (StatusModel::findItem(hyv->child(i, 0), label))
                groups << hyv->child(i, 0)->text();
        }
        // Exactly one group gives its name. Otherwise the names of all groups found are joined, so
        // a failed comparison shows where a duplicate row stands, or an empty text if the row is
        // missing.
        return groups.size() == 1 && group ? group->text() : groups.join(',');
    };
    QCOMPARE(groupOf("ZCIG"), ciqUnder);
    QCOMPARE(groupOf("ZPFL"), ciqUnder);
    QCOMPARE(groupOf("ZCBV"), cbvUnder);
    // The sub-groups stay in their order.
    QStandardItem *hyv = top(model, "HYV");
    QStringList order;
    for (int i = 0; i < hyv->rowCount(); ++i)
        order << hyv->child(i, 0)->text();
    QCOMPARE(order, QStringList({"General", "Components", "Options", "Errors/Warnings"}));
}

void TestStatusModel::hyvErrorCodeZero()
{
    setHyvMode(true);
    HyvParams params(10);
    params.insertValue("ZERR", "0");
    params.insertValue("ZPBA", "1");
    StatusState state;
    state.setHyvParams(&params);
    StatusModel model(&state, nullptr);
    const CommandTable &table = HyvCommandSet::cmdTable(10);
    const QString errLabel = table.value("ZERR").description;
    // Unlike the zero of an RGA status value, error code 0 is shown with its text. The group row
    // stays empty, as there's no error to report.
    QCOMPARE(valueOf(model, "HYV", errLabel),
             QStringLiteral("0 (%1)").arg(HyvParams::errorText(0)));
    QCOMPARE(valueOf(model, "HYV", "Errors/Warnings"), QString());
    // ZPBA holds an index: 1 is shown as 38400.
    QCOMPARE(valueOf(model, "HYV", table.value("ZPBA").description), QStringLiteral("38400"));

    // A hardware error: red, named in the group row too.
    emit state.hyvParamChanged("ZERR", "61");
    const QString text = QStringLiteral("61 (%1)").arg(HyvParams::errorText(61));
    QCOMPARE(valueOf(model, "HYV", errLabel), text);
    QCOMPARE(colorOf(model, "HYV", errLabel), QColor(Qt::red));
    QCOMPARE(valueOf(model, "HYV", "Errors/Warnings"), text);
}

void TestStatusModel::connectionRowsNeverHoldTheLogin()
{
    // The record is of the HYV type in both passes, so the extra "Instrument" row depends on the
    // mode and not on the record.
    for (bool hyv : {false, true}) {
        setHyvMode(hyv);
        ConnectionTarget record(SW::CommDevice_HYV);
        record.target = QStringLiteral("127.0.0.1");
        record.deviceName = QStringLiteral("<b>lab</b>");
        record.serialNumber = 4321;
        record.userName = QStringLiteral("operator");
        record.password = QStringLiteral("hunter2");
        record.status = 0;
        StatusState state;
        state.setConnection(record);
        StatusModel model(&state, nullptr);
        QStringList expected = {"    Status: Connected", "    Target: 127.0.0.1",
                                "    Name: <b>lab</b>", "    S/N: 4321"};
        if (hyv)
            expected << "    Instrument: HYV";
        QCOMPARE(branch(model, "Connection"), expected);
        // The whole export is searched, not just this branch, so the login can't turn up under
        // another heading either.
        const QString all = model.textLines().join('\n');
        QVERIFY(!all.contains("operator") && !all.contains("hunter2"));
    }
}

void TestStatusModel::fileRows()
{
    StatusState state;
    StatusModel model(&state, nullptr);
    emit state.hyvTextDataFileChanged(QStringLiteral("hyv.txt"));
    emit state.rgaDataFileChanged(QStringLiteral("a.rgadata"));
    // The second name replaces the first in its row instead of adding another one.
    emit state.rgaDataFileChanged(QStringLiteral("b.rgadata"));
    QCOMPARE(branch(model, "File Information"),
             QStringList({"    HYV Text File: hyv.txt", "    RGA Data File: b.rgadata"}));
    // An empty name means that no file is open and removes the row, leaving the HYV file's row
    // alone.
    emit state.rgaDataFileChanged(QString());
    QCOMPARE(branch(model, "File Information"), QStringList({"    HYV Text File: hyv.txt"}));
}

void TestStatusModel::textOfAFreshModel()
{
    StatusState state;
    // The header shows the time to the second. If the clock passes into another second between the
    // two readings, the expected text can't be relied on and the attempt is repeated, up to three
    // times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDateTime before = QDateTime::currentDateTime();
        StatusModel model(&state, nullptr);
        const QStringList lines = model.textLines();
        if (QDateTime::currentDateTime().toSecsSinceEpoch() != before.toSecsSinceEpoch())
            continue; // the clock ticked over in between
        // The two header lines are followed by two empty ones. Tests that can't know the time
        // compare from index 2 on. The version macro must be a string literal, since it's joined
        // to its neighbours at compile time.
        QCOMPARE(lines, QStringList({
                            QStringLiteral("KVB Vapomon " VAPOMON_VERSION " - Residual Gas Analyzer Software"),
                            QStringLiteral("System Status (%1, UTC)")
                                .arg(QLocale().toString(before, QLocale::LongFormat)),
                            "", "",
                            "Connection: ", "    Status: Disconnected", "",
                            "Scan Settings: ", "    Pressure Reduction Scaling: Disabled", "",
                            "Trigger Setup: ", "",
                            "RGA: ", "",
                            "Auxiliary Signals: ", "",
                            "File Information: ", "",
                        }));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        // Headers exist for the columns and the display role; other requests must give an invalid
        // value.
        QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        return;
    }
    QFAIL("the clock kept ticking over");
}

void TestStatusModel::paneCopiesExportsAndOpensRows()
{
    StatusState state;
    RgaZ20Params z20;
    state.setRgaParams(&z20);
    state.setSsQueryOpts(SSQueryMapSharedPointer::create(QMap<int, int> {{1000, 1}}));
    ConnectionTarget record(SW::CommDevice_RGA);
    record.deviceName = QStringLiteral("<b>lab</b>");
    state.setConnection(record);
    StatusPane pane(&state, nullptr);
    QTreeView *view = pane.treeView();
    for (int row = 0; row < pane.model()->rowCount(); ++row) {
        const QModelIndex index = pane.model()->index(row, 0);
        // The pane opens every top-level row except "Auxiliary Signals".
        QCOMPARE(view->isExpanded(index), index.data().toString() != QLatin1String("Auxiliary Signals"));
    }

    // A name that looks like markup shows as it is in its tool tip.
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QStandardItem *name = StatusModel::findItem(top(*pane.model(), "Connection"), "Name");
    const QModelIndex nameValue = pane.model()->indexFromItem(valueItem(name));
    // The position of the cell is only meaningful once the window is shown and laid out, hence the
    // wait above.
    const QPoint at = view->visualRect(nameValue).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    // Qt tool tips render text that looks like HTML, so the name has to be escaped to appear as
    // typed.
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;lab&lt;/b&gt;")));
    QToolTip::hideText();

    pane.copyToClipboard();
    const QStringList lines = pane.model()->textLines();
    const QString copied = QApplication::clipboard()->text();
    // The header line's time may have ticked on: compare from the blank lines.
    // No line end after the last line, which is the empty one.
    QCOMPARE(copied.split(QStringLiteral("\r\n")).mid(2), lines.mid(2));
    QVERIFY(copied.endsWith(QStringLiteral("File Information: \r\n")));

    QTemporaryDir dir;
    QString answer;
    // Stands in for the file dialog and returns a path only if caption and filter are the expected
    // ones. The answer is captured by reference, so it can be changed between two exports.
    Prompts::setSaveFileDialog([&answer](QWidget *, const QString &caption, const QString &,
                                         const QString &filter, QString *) {
        return caption == QLatin1String("Export Text Data") && filter == QLatin1String("Text Files (*.txt)")
                   ? answer
                   : QString();
    });
    answer = QString(); // Cancel
    pane.exportToFile();
    QVERIFY(QDir(dir.path()).isEmpty());
    answer = dir.filePath("status.txt");
    pane.exportToFile();
    // The replacement refers to a local variable and must be removed before that goes out of
    // scope.
    Prompts::setSaveFileDialog({});
    QFile file(answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so its line ends are compared as written: a plain
    // "\n", where the clipboard has "\r\n".
    const QStringList written = QString::fromUtf8(file.readAll()).split('\n');
    // The file ends its last line with a line end too, so splitting yields one more empty entry
    // than the model has lines.
    QCOMPARE(written.mid(2), (lines + QStringList {QString()}).mid(2));
}

// The pane's least width, which the panel around it takes, stays as rows
// come and go: a run's file with its path, a step's gases with the longest
// names the editor takes, all rows opened. The longer texts are shortened
// in their middle and read whole in their tool tips.
void TestStatusModel::paneKeepsItsWidth()
{
    FollowedSteps run(QStringLiteral("analog"));
    StatusPane pane(&run.state, nullptr);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // Lets pending column fitting finish, so that the width measured next is the settled one.
    QCoreApplication::processEvents();
    const int least = pane.minimumSizeHint().width();

    const QString path = QStringLiteral(
        "/home/someone/Documents/RGAData/Analog/Analog-20261214-205909-574.rgadata");
    emit run.state.rgaDataFileChanged(path);
    // The new step gets the same owner as the others and is deleted with them.
    auto *trend = new MultiMassCfg(3, run.owner.get());
    const QString first = QStringLiteral("Perfluorotributylamine calibration gas mixture A");
    const QString second = QStringLiteral("Second calibration gas with a rather long name X");
    // Makes sure the name is as long as the editor allows; if the limit changes, this test has to
    // follow.
    QCOMPARE(first.size(), StepLimits::maxNameLength);
    trend->addGas(gas(first, 69));
    trend->addGas(gas(second, 28));
    // The state follows this very list, so appending is enough and the signal below makes the
    // model read it again.
    run.steps.append(trend);
    emit run.state.configurationChanged();
    pane.treeView()->expandAll();
    // The columns are fitted a turn of the event loop later.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(pane.minimumSizeHint().width(), least);

    QTreeView *view = pane.treeView();
    QList<QStandardItem *> shown {
        valueItem(StatusModel::findItem(top(*pane.model(), "File Information"), "RGA Data File"))};
    for (const QString &name : {first, second}) {
        // The search stays in the column of its start index, column 0, and so finds the gas's
        // branch and not its "Gas Name" value. Together with the file path in column 1 both
        // columns are checked.
        const QModelIndexList found
            = pane.model()->match(pane.model()->index(0, 0), Qt::DisplayRole, name, 1,
                                  Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        shown << pane.model()->itemFromIndex(found.first());
    }
    for (const QStandardItem *item : std::as_const(shown)) {
        QVERIFY(item);
        QCOMPARE(item->toolTip(), item->text());
        // A text wider than its column is what proves the shortening: the column didn't grow to
        // fit it.
        QVERIFY2(view->columnWidth(item->column())
                     < view->fontMetrics().horizontalAdvance(item->text()),
                 qPrintable(item->text()));
    }
}

void TestStatusModel::deletedStepsLeaveNoRows()
{
    FollowedSteps run(QStringLiteral("analog"));
    StatusModel model(&run.state, nullptr);
    // The additional row is the one for pressure reduction.
    QCOMPARE(branch(model, "Scan Settings").size(), analogRows.size() + 1);
    // Deletes the steps and the schedule, while run.steps keeps its old pointers. The state has to
    // notice the owner's end and not read the list during the rebuilds below.
    run.owner.reset();
    emit run.state.configurationChanged();
    emit run.state.scheduleChanged();
    QCOMPARE(branch(model, "Scan Settings"), QStringList({"    Pressure Reduction Scaling: Disabled"}));
    QCOMPARE(branch(model, "Trigger Setup"), QStringList());
}

// In a build with Qt Widgets this macro creates a QApplication, which the pane and its tool tips
// need. The moc output is included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStatusModel)
#include "tst_statusmodel.moc"
