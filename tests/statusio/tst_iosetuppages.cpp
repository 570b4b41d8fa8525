/*
 * Tests the three pages of the I/O setup dialog one at a time, without the dialog or a main window
 * around them. Cases about widgets alone build a page with null pointers or with a local map of
 * options. Cases about traffic use a scripted instrument: the page loads or applies, settle() lets
 * the exchange finish, and the recorded lines are compared with the expected queries or set
 * commands. The preferences, the default locale and one logged-in instrument are shared between
 * cases, so a case puts back what it changes in the preferences and starts from a cleared
 * transcript.
 */
#include "IoSetupFixture.h"

#include "common/ScanPlotFixtures.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/Preferences.h"
#include "instrument/RgaZ20Params.h"
#include "statusio/AnalogInSetup.h"
#include "statusio/AnalogOutSetup.h"
#include "statusio/SignalReadSetup.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Signal id to option, 1 for enabled and 0 for disabled. Both occur, so a page that ignored the
// map would not match it. It is constant; each case works on a copy, because the page writes into
// the map it is given.
const QMap<int, int> allOptions = {{1000, 1}, {1100, 0}, {1200, 1},
                                   {1300, 0}, {1400, 0}, {1500, 0}};

// Finds each row's frame by its object name, which is the signal's name. The ids come out
// ascending, as the map is ordered by key, so expected lists must be ascending too. A row that
// does not exist is left out just as a disabled one is.
QList<int> enabledRows(const SignalReadSetup &page)
{
    QList<int> ids;
    const QMap<int, QString> &names = page.signalNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QFrame *row = page.findChild<QFrame *>(it.value());
        // A widget inside a disabled parent counts as disabled as well, so a page disabled as a
        // whole would give an empty list.
        if (row && row->isEnabled())
            ids << it.key();
    }
    return ids;
}

// Types the text into the field and leaves it, as the user does.
void enter(QLineEdit *field, const QString &text)
{
    // Setting the text from code does not emit editingFinished, and the corrections happen when
    // the user leaves a field. So the signal is sent by hand.
    field->setText(text);
    emit field->editingFinished();
}

// Turns the name from a data row into the widget. A name that matches none of the three tests
// gives the map-to maximum, so a misspelt row would test that field.
QLineEdit *inputField(AnalogInput &input, const QString &name)
{
    if (name == QLatin1String("inputMin"))
        return input.inputMinEdit();
    if (name == QLatin1String("inputMax"))
        return input.inputMaxEdit();
    if (name == QLatin1String("maptoMin"))
        return input.maptoMinEdit();
    return input.maptoMaxEdit();
}

// As for the inputs, a name that matches none of the three tests falls through to the last field,
// here the monitored maximum.
QLineEdit *outputField(AnalogOutput &output, const QString &name)
{
    if (name == QLatin1String("outputMin"))
        return output.outputMinEdit();
    if (name == QLatin1String("outputMax"))
        return output.outputMaxEdit();
    if (name == QLatin1String("monitoredMin"))
        return output.monitoredMinEdit();
    return output.monitoredMaxEdit();
}

// Null for other text, which the row without a chosen option relies on: outputApply() then checks
// no button. outputLoad() uses the result directly, so its rows must name one of the three.
QRadioButton *optionButton(AnalogOutput &output, const QString &option)
{
    if (option == QLatin1String("disable"))
        return output.disableButton();
    if (option == QLatin1String("manual"))
        return output.manualButton();
    if (option == QLatin1String("map"))
        return output.mapButton();
    return nullptr;
}

} // namespace

// The pages of the I/O setup dialog: the auxiliary-signal rows, the analog
// inputs' corrections, mapped threshold and commands, and the analog outputs'
// loading, queries, conversions and commands.
class TestIOSetupPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs a function ending in _data first and then the test of the same name once for
    // each row it made.
    void signalRows_data();
    void signalRows();
    void signalMissingFromOptions();
    void unknownOptionChecksDisabled();
    void auxiliaryCommandNamesFlangeRow();
    void emptyOptionsDisablePage_data();
    void emptyOptionsDisablePage();

    void inputCorrections_data();
    void inputCorrections();
    void mappedThreshold_data();
    void mappedThreshold();
    void inputLoad_data();
    void inputLoad();
    void inputApply();

    void outputLoad_data();
    void outputLoad();
    void manualValueAskedOnce();
    void fixedMassShowsAndAsksMass();
    void outputApply_data();
    void outputApply();
    void outputCorrections_data();
    void outputCorrections();

private:
    // The scripted instrument with these I/O settings read in.
    std::unique_ptr<ScriptedRga> z20With(const QMap<QByteArray, QByteArray> &values);
    // One logged-in instrument for the cases that only apply, with an empty
    // transcript.
    ScriptedRga *shared();

    // Made by the first call of shared() and kept, because logging in and reading the settings
    // takes time that the applying cases need not spend again.
    std::unique_ptr<ScriptedRga> m_shared;
    // Hands the preferences to the code under test through a plain pointer. Members are destroyed
    // in reverse order, m_prefs first, so cleanupTestCase() takes the pointer back before that.
    StandInHost m_host;
    Preferences m_prefs{nullptr};
};

void TestIOSetupPages::initTestCase()
{
    // Numbers are read and written in the default locale; the expected
    // texts are the C locale's.
    QLocale::setDefault(QLocale::c());
    // From here on the pages see m_prefs, so a case changes the pressure unit simply by writing to
    // it.
    m_host.prefs = &m_prefs;
}

void TestIOSetupPages::cleanupTestCase()
{
    // The instrument goes first, while the preferences it may look at are still in place.
    m_shared.reset();
    m_host.prefs = nullptr;
}

// The test object keeps ownership. Null means that the instrument could not be logged in or did
// not come to rest, and callers check for it. Commands applied by one case stay in effect for the
// next, so a case should set whatever its expected lines depend on.
ScriptedRga *TestIOSetupPages::shared()
{
    // A failed attempt leaves the member null, so the next case tries again.
    if (!m_shared)
        m_shared = z20With({});
    // Coming to rest before clearing matters: a late line from the case before would otherwise
    // land in the new transcript.
    if (!m_shared || !m_shared->settle())
        return nullptr;
    m_shared->clearTranscript();
    return m_shared.get();
}

// Builds an instrument of its own for a case that needs particular settings, and returns it with
// those settings already read. Null stands for a failed login, missing settings or an instrument
// that did not come to rest.
std::unique_ptr<ScriptedRga> TestIOSetupPages::z20With(const QMap<QByteArray, QByteArray> &values)
{
    QMap<QByteArray, QByteArray> all = factoryIoValues();
    // The given values are laid over the factory ones. For a key in both the given one wins, so a
    // case lists only what it wants different.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        all[it.key()] = it.value();
    auto rga = std::make_unique<ScriptedRga>(z20Id, all);
    if (!rga->login())
        return nullptr;
    // The spy is set up before the request, so that the signal cannot slip by between the two.
    QSignalSpy ready(&rga->proxy, &DeviceManager::ioSettingStatusReady);
    rga->proxy.reqIoSettings();
    if (!ready.wait(20000) || !rga->settle())
        return nullptr;
    // Removes the lines of the login and the settings read; what a case finds later was caused by
    // the page.
    rga->clearTranscript();
    return rga;
}

void TestIOSetupPages::signalRows_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<int>>("enabled");
    // This kind of instrument has five of the six signals and lacks 1000.
    QTest::newRow("CIS series Z20") << "KVBCSQ320VER2.10SN00042"
                                    << QList<int>{1100, 1200, 1300, 1400, 1500};
    QTest::newRow("series Z20") << QString::fromLatin1(z20Id)
                                << QList<int>{1000, 1100, 1200, 1300, 1400, 1500};
    // An instrument of the V00 series offers the same single row as no instrument at all, which is
    // the row below.
    QTest::newRow("series V00") << QString::fromLatin1(v00Id) << QList<int>{1000};
    QTest::newRow("no RGA") << QString() << QList<int>{1000};
}

void TestIOSetupPages::signalRows()
{
    QFETCH(QString, id);
    QFETCH(QList<int>, enabled);
    QMap<int, int> options = allOptions;
    // No device proxy is needed, because the page is told the identification directly in the next
    // step.
    SignalReadSetup page(nullptr, &options);
    page.onRgaConnected(id);
    QCOMPARE(enabledRows(page), enabled);
}

void TestIOSetupPages::signalMissingFromOptions()
{
    QMap<int, int> options = allOptions;
    // The row for 1500 still exists on the page, but the map has no entry for it.
    options.remove(1500);
    SignalReadSetup page(nullptr, &options);
    // Must stand before the call that prints the message. It also makes the message a requirement:
    // the test fails if it does not come.
    QTest::ignoreMessage(QtDebugMsg, "m_ssQueryOpts does not contain ssId 1500");
    page.loadSettings();
    // Neither button of that row is checked, while the rows around it load as usual.
    QCOMPARE(page.checkedOption(1500), -1);
    QCOMPARE(page.checkedOption(1000), 1);
    QCOMPARE(page.checkedOption(1100), 0);
    page.setOption(1100, 1);
    page.applySettings();
    // Applying writes back rows the map knows and must not add one that it does not. The change to
    // 1100 shows that the rest is still stored.
    QVERIFY(!options.contains(1500));
    QCOMPARE(options.value(1100), 1);
}

void TestIOSetupPages::unknownOptionChecksDisabled()
{
    QMap<int, int> options = allOptions;
    // An option that has no button of its own; the row falls back to disabled, which is 0.
    options[1300] = 7;
    SignalReadSetup page(nullptr, &options);
    page.loadSettings();
    QCOMPARE(page.checkedOption(1300), 0);
    // The buttons' object names are the signal's name with "Disabled" or "Enabled" added, without
    // a space between.
    QVERIFY(page.findChild<QRadioButton *>(QStringLiteral("Analog Input VoltageDisabled"))
                ->isChecked());
    // An id without a row answers the same -1 as a row without a choice.
    QCOMPARE(page.checkedOption(999), -1);
}

void TestIOSetupPages::auxiliaryCommandNamesFlangeRow()
{
    const QString saved = auxCmdText;
    // The text is global and read while the page is built. It is put back right after the
    // constructor, before the first check, because a failed check leaves the function and would
    // pass the changed text on to later cases.
    auxCmdText = QStringLiteral("AUX:READing");
    QMap<int, int> options = allOptions;
    SignalReadSetup page(nullptr, &options);
    auxCmdText = saved;
    page.loadSettings();
    // The row takes the command as its name in place of the usual one, and its buttons are named
    // after it too.
    QVERIFY(!page.findChild<QFrame *>(QStringLiteral("Flange Temperature")));
    QVERIFY(page.findChild<QFrame *>(QStringLiteral("AUX:READing")));
    auto *enabled = page.findChild<QRadioButton *>(QStringLiteral("AUX:READingEnabled"));
    auto *disabled = page.findChild<QRadioButton *>(QStringLiteral("AUX:READingDisabled"));
    QVERIFY(enabled && disabled);
    QVERIFY(enabled->isChecked());
    // Option 1200 starts as 1, so checking the other button and finding 0 in the map after
    // applying shows that the renamed row still belongs to the same id.
    page.setOption(1200, 0);
    QVERIFY(disabled->isChecked());
    page.applySettings();
    QCOMPARE(options.value(1200), 0);
}

void TestIOSetupPages::emptyOptionsDisablePage_data()
{
    QTest::addColumn<bool>("withMap");
    QTest::newRow("empty map") << true;
    QTest::newRow("no map") << false;
}

void TestIOSetupPages::emptyOptionsDisablePage()
{
    QFETCH(bool, withMap);
    QMap<int, int> options;
    // Both rows must give a disabled page. Without a map, loading and applying also have to do
    // without the pointer.
    SignalReadSetup page(nullptr, withMap ? &options : nullptr);
    QVERIFY(!page.isEnabled());
    page.loadSettings();
    QCOMPARE(page.checkedOption(1000), -1);
    page.applySettings();
    // Applying must not fill an empty map with defaults.
    QVERIFY(options.isEmpty());
}

// Type 0 is the voltage input and type 1 the current input, with upper limits of 12 and 24. On a
// logarithmic scale zero is not allowed, so an input is raised to 1e-10 and a map-to value to
// 1e-20.
void TestIOSetupPages::inputCorrections_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("current above its range") << 1 << "inputMax" << false << "30" << "24";
    QTest::newRow("voltage above its range") << 0 << "inputMax" << false << "30" << "12";
    QTest::newRow("negative input") << 1 << "inputMin" << false << "-5" << "0";
    QTest::newRow("zero input, logarithmic") << 0 << "inputMin" << true << "0" << "1e-10";
    QTest::newRow("zero map-to, logarithmic") << 0 << "maptoMin" << true << "0" << "1e-20";
    QTest::newRow("letters, linear") << 0 << "maptoMax" << false << "abc" << "0";
    // Text that is no number counts as 0 and then meets the rule for the scale: 0 stays on the
    // linear one and becomes 1e-20 on the logarithmic one. An emptied field goes the same way.
    QTest::newRow("letters, logarithmic") << 0 << "maptoMax" << true << "abc" << "1e-20";
    QTest::newRow("cleared, linear") << 0 << "inputMax" << false << "" << "0";
    QTest::newRow("cleared, logarithmic") << 1 << "inputMin" << true << "" << "1e-10";
    QTest::newRow("map-to beyond 1e9") << 0 << "maptoMax" << false << "5e9" << "1e+09";
    // A value within its range keeps the text as typed, rather than being written anew as -2500.
    QTest::newRow("valid stays") << 0 << "maptoMin" << false << "-2.5e3" << "-2.5e3";
}

void TestIOSetupPages::inputCorrections()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(bool, logarithmic);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // The scale is chosen before the text is entered, because the correction made on leaving the
    // field depends on it.
    AnalogInput input(type, nullptr, nullptr);
    (logarithmic ? input.logarithmicButton() : input.linearButton())->setChecked(true);
    QLineEdit *edit = inputField(input, field);
    enter(edit, typed);
    QCOMPARE(edit->text(), shown);
}

void TestIOSetupPages::mappedThreshold_data()
{
    QTest::addColumn<bool>("overpressure");
    QTest::addColumn<bool>("mapping");
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("label");
    // Input minimum and maximum, then map-to minimum and maximum. The threshold of 5 lies halfway
    // along 0 to 10, so the linear label shows halfway along 0 to 100, which is 50.
    const QStringList decade = {"0", "10", "0", "100"};
    QTest::newRow("linear, unit") << true << true << decade << false << "Torr" << "(50 Torr)";
    QTest::newRow("linear, no unit") << true << true << decade << false << ""
                                     << "(50 in mapping unit)";
    // Halfway is taken between the exponents here: from -9 to -3 that is -6, hence 1e-06 rather
    // than about 0.0005.
    QTest::newRow("logarithmic") << true << true << QStringList{"0", "10", "1e-9", "1e-3"} << true
                                 << "mbar" << "(1e-06 mbar)";
    // The label needs the trigger, the mapping and all four limits; each of these last rows takes
    // one of them away.
    QTest::newRow("trigger off") << false << true << decade << false << "Torr" << "";
    QTest::newRow("mapping off") << true << false << decade << false << "Torr" << "";
    QTest::newRow("a limit empty") << true << true << QStringList{"0", "10", "", "100"} << false
                                   << "Torr" << "";
}

void TestIOSetupPages::mappedThreshold()
{
    QFETCH(bool, overpressure);
    QFETCH(bool, mapping);
    QFETCH(QStringList, limits);
    QFETCH(bool, logarithmic);
    QFETCH(QString, unit);
    QFETCH(QString, label);
    // Without a mapping the fields start empty and the label with them.
    AnalogInput input(0, nullptr, nullptr);
    QVERIFY(input.inputMinEdit()->text().isEmpty());
    // Trigger and mapping are both on, so the empty limits are the one reason left for the empty
    // label.
    input.overpressureGroup()->setChecked(true);
    input.mappingGroup()->setChecked(true);
    input.thresholdSpinBox()->setValue(5.0);
    QCOMPARE(input.mappedThresholdLabel()->text(), QString());

    input.inputMinEdit()->setText(limits.at(0));
    input.inputMaxEdit()->setText(limits.at(1));
    input.maptoMinEdit()->setText(limits.at(2));
    input.maptoMaxEdit()->setText(limits.at(3));
    input.unitEdit()->setText(unit);
    // The fields were filled from code, which does not emit editingFinished, so it is sent once
    // after the last of them.
    emit input.unitEdit()->editingFinished();
    (logarithmic ? input.logarithmicButton() : input.linearButton())->setChecked(true);
    // Set last, after both groups were on with complete limits, so the rows with one of them off
    // also show that switching off clears the label.
    input.overpressureGroup()->setChecked(overpressure);
    input.mappingGroup()->setChecked(mapping);
    QCOMPARE(input.mappedThresholdLabel()->text(), label);
}

void TestIOSetupPages::inputLoad_data()
{
    QTest::addColumn<QByteArray>("enable");
    QTest::addColumn<QByteArray>("threshold");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<double>("shown");
    QTest::newRow("trigger on at 5") << QByteArray("1") << QByteArray("5") << true << 5.0;
    // The value stays unset in the parameters, as opposed to being reported as 0.
    QTest::newRow("threshold never reported") << QByteArray("0") << QByteArray() << false << 0.0;
}

void TestIOSetupPages::inputLoad()
{
    QFETCH(QByteArray, enable);
    QFETCH(QByteArray, threshold);
    QFETCH(bool, checked);
    QFETCH(double, shown);
    // The parameters are written straight into the installed instrument, so this case needs no
    // exchange of commands.
    OpenProxy proxy;
    RgaZ20 *rga = proxy.installZ20(z20Id);
    rga->params()->setValue("IINput:OVERPRESSURE:ENable", enable);
    if (!threshold.isEmpty())
        rga->params()->setValue("IINput:OVERPRESSURE:THRESHOLD", threshold);
    rga->params()->setValue("IINput:LOOP", "12.5");
    AnalogInMap map(SW::Analog_I);
    map.inputMax = 20.0;
    // The voltage input gets no mapping and the current input gets one, so both ways of starting
    // are seen on one page.
    AnalogInSetup page(&proxy, nullptr, &map);
    // A value that neither row expects. If loading skipped the box when no threshold was reported,
    // the 7 would remain instead of 0.
    page.currentInput()->thresholdSpinBox()->setValue(7.0);
    page.loadSettings();
    QCOMPARE(page.loopVoltageSpinBox()->value(), 12.5);
    QCOMPARE(page.currentInput()->overpressureGroup()->isChecked(), checked);
    QCOMPARE(page.currentInput()->thresholdSpinBox()->value(), shown);
    // The mapping widgets keep what the mapping said.
    QCOMPARE(page.currentInput()->inputMaxEdit()->text(), QStringLiteral("20"));
    // Without a mapping object the fields stay empty and do not take on numbers of their own.
    QVERIFY(page.voltageInput()->inputMaxEdit()->text().isEmpty());
}

void TestIOSetupPages::inputApply()
{
    ScriptedRga *rga = shared();
    QVERIFY(rga);
    // The page keeps pointers to the two mappings and writes into them on applying; the checks at
    // the end read these objects.
    AnalogInMap voltage(SW::Analog_V);
    AnalogInMap current(SW::Analog_I);
    AnalogInSetup page(&rga->proxy, &voltage, &current);
    // Loading first fills in what the case does not set, such as the current input's threshold of
    // 4, which applying then sends back.
    page.loadSettings();
    page.loopVoltageSpinBox()->setValue(12.5);
    AnalogInput *vin = page.voltageInput();
    vin->overpressureGroup()->setChecked(true);
    vin->thresholdSpinBox()->setValue(5.0);
    vin->mappingGroup()->setChecked(true);
    // The texts are set without editingFinished, so no correction steps in and applySettings() has
    // to cope with them as they are.
    vin->inputMinEdit()->setText(QStringLiteral("10"));
    vin->inputMaxEdit()->setText(QStringLiteral(" 0 "));
    vin->maptoMinEdit()->setText(QStringLiteral("1e-9"));
    vin->maptoMaxEdit()->setText(QStringLiteral("junk"));
    vin->logarithmicButton()->setChecked(true);
    vin->nameEdit()->setText(QStringLiteral(" Chamber "));
    vin->unitEdit()->setText(QStringLiteral("Torr"));
    // Even with its mapping off, the name and the unit of this input are stored, as the last
    // checks show.
    page.currentInput()->mappingGroup()->setChecked(false);
    // Name and unit no longer than a data file's header holds them.
    const int longest = AnalogInMap::maxTextLength;
    // Eight characters too many; the rest is cut off, and exactly the first maxTextLength
    // characters remain.
    page.currentInput()->nameEdit()->setText(QString(longest + 8, QLatin1Char('N')));
    page.currentInput()->unitEdit()->setText(QString(longest + 8, QLatin1Char('U')));

    page.applySettings();
    QVERIFY(rga->settle());
    // The mapping does not appear among the commands, since it is kept in the program. A threshold
    // is sent even when its trigger is off.
    const QByteArrayList expected = {"IINput:LOOP 12.5", "VINput:OVERPRESSURE:ENable 1",
                                     "VINput:OVERPRESSURE:THRESHOLD 5",
                                     "IINput:OVERPRESSURE:ENable 0",
                                     "IINput:OVERPRESSURE:THRESHOLD 4"};
    QCOMPARE(setLines(rga->lines), expected);
    // A minimum above its maximum is kept as entered; a field that is no
    // number is stored as 0.
    QVERIFY(voltage.enabled);
    QCOMPARE(voltage.inputMin, 10.0);
    QCOMPARE(voltage.inputMax, 0.0);
    QCOMPARE(voltage.maptoMin, 1e-9);
    QCOMPARE(voltage.maptoMax, 0.0);
    // One stands for the logarithmic scale.
    QCOMPARE(voltage.scalingMethod, 1);
    // The blanks around the typed name are gone.
    QCOMPARE(voltage.measName, QStringLiteral("Chamber"));
    QCOMPARE(voltage.unit, QStringLiteral("Torr"));
    QVERIFY(!current.enabled);
    // Compared with a fresh object, so the default need not be repeated here. It shows that the
    // untouched limits came through loading and applying unchanged.
    QCOMPARE(current.inputMax, AnalogInMap(SW::Analog_I).inputMax);
    QCOMPARE(current.measName, QString(longest, QLatin1Char('N')));
    QCOMPARE(current.unit, QString(longest, QLatin1Char('U')));
}

void TestIOSetupPages::outputLoad_data()
{
    QTest::addColumn<QByteArray>("enable");
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("manualShown");
    QTest::addColumn<bool>("measurementShown");
    QTest::newRow("manual") << QByteArray("1") << QByteArray("-1") << "manual" << true << false;
    // The output being off wins over its selection: 3 would name a measurement, but the page shows
    // disabled. With the output on, -1 means a manual value and 5 the total pressure.
    QTest::newRow("disabled") << QByteArray("0") << QByteArray("3") << "disable" << false << false;
    QTest::newRow("total pressure") << QByteArray("1") << QByteArray("5") << "map" << false
                                    << true;
}

void TestIOSetupPages::outputLoad()
{
    QFETCH(QByteArray, enable);
    QFETCH(QByteArray, selection);
    QFETCH(QString, option);
    QFETCH(bool, manualShown);
    QFETCH(bool, measurementShown);
    m_prefs.rgaData.pressureUnit = PressureUnit_mbar;
    auto rga = z20With({{"VOUTput:ENable", enable},
                        {"VOUTput:SELection", selection},
                        {"VOUTput:SELection:MIN:5", "1000000"},
                        {"VOUTput:SELection:MAX:5", "100000000"},
                        {"VOUTput:SELection:LOG:5", "1"}});
    // Set back before the check that may leave the function, because other cases share the
    // preferences and count on Torr.
    m_prefs.rgaData.pressureUnit = PressureUnit_Torr;
    QVERIFY(rga);
    m_prefs.rgaData.pressureUnit = PressureUnit_mbar;
    // Built between the two changes of unit. The page takes its unit here, and although the
    // preference is Torr while it loads, the caption and the limits below stay in mbar.
    AnalogOutput output(0, &rga->proxy);
    m_prefs.rgaData.pressureUnit = PressureUnit_Torr;
    // Before the settings are in, nothing is chosen and both groups show.
    QVERIFY(!output.disableButton()->isChecked() && !output.manualButton()->isChecked()
            && !output.mapButton()->isChecked());
    // The widgets are never shown, so isVisible() would be false for both groups. isHidden() tells
    // whether the page itself has hidden them.
    QVERIFY(!output.manualGroup()->isHidden() && !output.measurementGroup()->isHidden());
    QCOMPARE(output.measurementCombo()->currentText(),
             QStringLiteral("Fixed Mass Partial Pressure"));
    QCOMPARE(output.limitsCaption()->text(), QStringLiteral("Monitored Measurement Limits (mbar)"));

    output.loadSettings();
    QVERIFY(optionButton(output, option)->isChecked());
    QCOMPARE(!output.manualGroup()->isHidden(), manualShown);
    QCOMPARE(!output.measurementGroup()->isHidden(), measurementShown);
    QVERIFY(rga->settle());
    const QByteArrayList asked = queryLines(rga->lines);
    if (option == QLatin1String("disable")) {
        // An output that is off asks nothing, as there is no value to show.
        QCOMPARE(asked, QByteArrayList());
    } else if (option == QLatin1String("manual")) {
        // A manual output asks for its value alone, not for the limits.
        QCOMPARE(asked, QByteArrayList{"VOUTput:MANual?"});
        QCOMPARE(output.manualSpinBox()->value(), 5.0);
    } else {
        QCOMPARE(output.measurementCombo()->currentText(), QStringLiteral("Total Pressure"));
        QCOMPARE(output.limitsCaption()->text(),
                 QStringLiteral("Monitored Measurement Limits (mbar)"));
        // The total pressure has no mass to choose.
        QVERIFY(output.massBox()->isHidden());
        for (const char *query : {"VOUTput:MINout?", "VOUTput:MAXout?", "VOUTput:SELection:MIN? 5",
                                  "VOUTput:SELection:MAX? 5", "VOUTput:SELection:LOG? 5"})
            QVERIFY2(asked.contains(query), query);
        // 1e6 and 1e8 x 1e-16 A at 0.1 mA/Torr: 1e-6 and 1e-4 Torr, in mbar.
        QCOMPARE(output.monitoredMinEdit()->text(), QStringLiteral("1.33322e-06"));
        // In full: 1e8 x 1e-16 A is 1e-8 A, divided by 1e-4 A/Torr is 1e-4 Torr, and times 1.33322
        // is 0.000133322 mbar, shown with six digits.
        QCOMPARE(output.monitoredMaxEdit()->text(), QStringLiteral("0.000133322"));
        QCOMPARE(output.outputMaxEdit()->text(), QStringLiteral("10"));
        QVERIFY(output.logarithmicButton()->isChecked());
    }
}

void TestIOSetupPages::manualValueAskedOnce()
{
    // The settings read by z20With() do not bring the manual value along, so the page has to ask
    // for it, and does so once.
    auto rga = z20With({{"IOUTput:ENable", "1"}, {"IOUTput:SELection", "-1"},
                        {"IOUTput:MANual", "12"}});
    QVERIFY(rga);
    AnalogOutput output(1, &rga->proxy);
    output.loadSettings();
    QVERIFY(rga->settle());
    QCOMPARE(queryLines(rga->lines), QByteArrayList{"IOUTput:MANual?"});
    QCOMPARE(output.manualSpinBox()->value(), 12.0);
    // A refresh shows the stored value without asking again.
    output.manualSpinBox()->setValue(6.0);
    // The box was moved to 6 before this; the 12 must come from the stored answer, as no second
    // query may go out.
    output.loadSettings();
    QCOMPARE(output.manualSpinBox()->value(), 12.0);
    QVERIFY(rga->settle());
    // The transcript has not been cleared since the first load, so one query in all means that the
    // refresh added none.
    QCOMPARE(queryLines(rga->lines).size(), 1);
}

void TestIOSetupPages::fixedMassShowsAndAsksMass()
{
    // Starts on selection 3, a temperature, while the values prepared for mass and minimum belong
    // to selection 1. They can only show up after the change of measurement.
    auto rga = z20With({{"VOUTput:SELection", "3"}, {"VOUTput:MASSreading:AMU", "28"},
                        {"VOUTput:SELection:MIN:1", "5000"}});
    QVERIFY(rga);
    AnalogOutput output(0, &rga->proxy);
    output.loadSettings();
    QCOMPARE(output.measurementCombo()->currentText(), QStringLiteral("RTD Temperature"));
    QCOMPARE(output.limitsCaption()->text(), QStringLiteral("Monitored Measurement Limits (C)"));
    QVERIFY(output.massBox()->isHidden());
    QVERIFY(rga->settle());
    // Leaves just the queries that the change of measurement brings about.
    rga->clearTranscript();

    output.measurementCombo()->setCurrentText(QStringLiteral("Fixed Mass Partial Pressure"));
    QVERIFY(!output.massBox()->isHidden());
    QCOMPARE(output.limitsCaption()->text(),
             QStringLiteral("Monitored Measurement Limits (Torr)"));
    QVERIFY(rga->settle());
    // The three limits of the new selection and then the mass, in this order. The output's own
    // range is not asked for, since it does not depend on the selection.
    QCOMPARE(queryLines(rga->lines),
             QByteArrayList({"VOUTput:SELection:MIN? 1", "VOUTput:SELection:MAX? 1",
                             "VOUTput:SELection:LOG? 1", "VOUTput:MASSreading:AMU?"}));
    QCOMPARE(output.massSpinBox()->value(), 28);
    // 5000 x 1e-16 A at 0.1 mA/Torr.
    QCOMPARE(output.monitoredMinEdit()->text(), QStringLiteral("5e-09"));
}

void TestIOSetupPages::outputApply_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("option");
    QTest::addColumn<double>("manual");
    QTest::addColumn<QString>("measurement");
    QTest::addColumn<int>("mass");
    QTest::addColumn<QStringList>("limits"); // monitored min, max, output min, max
    QTest::addColumn<bool>("logarithmic");
    // The complete list of set commands in the order sent; one too many fails the comparison as
    // well.
    QTest::addColumn<QByteArrayList>("sent");
    QTest::newRow("voltage off") << 0 << "disable" << 0.0 << "" << 0 << QStringList() << false
                                 << QByteArrayList{"VOUTput:ENable 0"};
    QTest::newRow("current off") << 1 << "disable" << 0.0 << "" << 0 << QStringList() << false
                                 << QByteArrayList{"IOUTput:ENable 0"};
    // Manual is sent as an enabled output with the selection -1, followed by the value.
    QTest::newRow("voltage manual 10")
        << 0 << "manual" << 10.0 << "" << 0 << QStringList() << false
        << QByteArrayList{"VOUTput:ENable 1", "VOUTput:SELection -1", "VOUTput:MANual 10"};
    QTest::newRow("current manual 12")
        << 1 << "manual" << 12.0 << "" << 0 << QStringList() << false
        << QByteArrayList{"IOUTput:ENable 1", "IOUTput:SELection -1", "IOUTput:MANual 12"};
    // A temperature goes out as typed, 20 and 300, with the selection number in front of the
    // comma. Pressures are converted, as the fixed-mass row shows.
    QTest::newRow("voltage RTD temperature")
        << 0 << "map" << 0.0 << "RTD Temperature" << 0 << QStringList{"20", "300", "1", "9"}
        << false
        << QByteArrayList{"VOUTput:ENable 1",          "VOUTput:SELection 3",
                          "VOUTput:MINout 1",          "VOUTput:MAXout 9",
                          "VOUTput:SELection:MIN 3,20", "VOUTput:SELection:MAX 3,300",
                          "VOUTput:SELection:LOG 3,0"};
    // The limits go out in units of 1e-16 A: 1e-6 Torr at 1e-4 A/Torr is 1e-10 A, which makes
    // 1e+06, and 1e-4 Torr makes 1e+08. The output range of 4 to 20 is sent unconverted.
    QTest::newRow("current fixed mass in Torr")
        << 1 << "map" << 0.0 << "Fixed Mass Partial Pressure" << 44
        << QStringList{"1e-6", "1e-4", "4", "20"} << true
        << QByteArrayList{"IOUTput:ENable 1",
                          "IOUTput:SELection 1",
                          "IOUTput:MASSreading:AMU 44",
                          "IOUTput:MINout 4",
                          "IOUTput:MAXout 20",
                          "IOUTput:SELection:MIN 1,1e+06",
                          "IOUTput:SELection:MAX 1,1e+08",
                          "IOUTput:SELection:LOG 1,1"};
    // With no button checked, applying must not even send the command that enables or disables the
    // output.
    QTest::newRow("no option chosen") << 0 << "" << 0.0 << "" << 0 << QStringList() << false
                                      << QByteArrayList();
}

void TestIOSetupPages::outputApply()
{
    QFETCH(int, type);
    QFETCH(QString, option);
    QFETCH(double, manual);
    QFETCH(QString, measurement);
    QFETCH(int, mass);
    QFETCH(QStringList, limits);
    QFETCH(bool, logarithmic);
    QFETCH(QByteArrayList, sent);
    ScriptedRga *rga = shared();
    QVERIFY(rga);
    AnalogOutput output(type, &rga->proxy);
    // No button belongs to an empty option, and then none is checked.
    if (QRadioButton *button = optionButton(output, option))
        button->setChecked(true);
    if (!measurement.isEmpty())
        output.measurementCombo()->setCurrentText(measurement);
    // The answers to the option's queries are in before the user types.
    QVERIFY(rga->settle());
    // Set for each row, used or not: the expected lists show that a value which does not belong to
    // the chosen option is not sent.
    output.manualSpinBox()->setValue(manual);
    output.massSpinBox()->setValue(mass);
    if (!limits.isEmpty()) {
        output.monitoredMinEdit()->setText(limits.at(0));
        output.monitoredMaxEdit()->setText(limits.at(1));
        output.outputMinEdit()->setText(limits.at(2));
        output.outputMaxEdit()->setText(limits.at(3));
    }
    (logarithmic ? output.logarithmicButton() : output.linearButton())->setChecked(true);
    // Removes the queries that choosing the option and the measurement caused, so that the
    // transcript starts with applying.
    rga->clearTranscript();
    output.applySettings();
    QVERIFY(rga->settle());
    QCOMPARE(setLines(rga->lines), sent);
}

void TestIOSetupPages::outputCorrections_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The voltage output ends at 10 and the current output starts at 4.
    QTest::newRow("voltage maximum above 10") << 0 << "outputMax" << "12" << "10";
    QTest::newRow("current minimum below 4") << 1 << "outputMin" << "2" << "4";
    // Letters count as 0, which the voltage output accepts, while the current output raises it to
    // its lowest value, 4.
    QTest::newRow("current letters") << 1 << "outputMax" << "x" << "4";
    QTest::newRow("voltage letters") << 0 << "outputMin" << "x" << "0";
    QTest::newRow("monitored beyond 1000") << 0 << "monitoredMax" << "5000" << "1000";
    QTest::newRow("monitored letters") << 0 << "monitoredMin" << "x" << "0";
    // Monitored limits may be negative, and a valid one keeps its text as typed.
    QTest::newRow("monitored valid") << 1 << "monitoredMin" << "-2e-7" << "-2e-7";
}

void TestIOSetupPages::outputCorrections()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Without a proxy there is no instrument to ask, so the text can change only through the
    // correction.
    AnalogOutput output(type, nullptr);
    QLineEdit *edit = outputField(output, field);
    enter(edit, typed);
    QCOMPARE(edit->text(), shown);
}

QTEST_MAIN(TestIOSetupPages)
#include "tst_iosetuppages.moc"
