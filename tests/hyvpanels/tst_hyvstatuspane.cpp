// The HYV status pane: its display rules, animations, model layouts, full
// refresh, error and warning reports and message board against the facade
// without a wire; the control buttons' request words and interlocks through
// a test's dialog runner; what they send against the simulator's analyzer
// in this process.
#include "HyvPaneAnswers.h"
#include "common/FakeSecretStores.h"
#include "common/HyvFacade.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/WiredHyv.h"
#include "core/LinkCodes.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "hyvpanels/HyvBakeCountDownDialog.h"
#include "hyvpanels/HyvOptInput.h"
#include "hyvpanels/HyvStatusPane.h"
#include "scan/ConfigurationManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "servicetools/ServiceShots.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using PaneDisplay = HyvStatusPane::Display;
using Opt = HyvOptInput;

namespace {

// Maps the short LED names of the data rows to the resource paths that Display::led and the
// buttons' "led" property hold. "on" gives ":images/led-on.png", while "off" gives
// ":images/led-off-2.png". The animated LEDs are gif paths and are compared literally in the tests
// that need them.
QString led(const QString &name)
{
    return QStringLiteral(":images/led-%1.png").arg(name == QLatin1String("off") ? "off-2" : name);
}

// Identification reply for each family number. Families 10 and 99 both take the default branch, so
// in the family 99 layout test the number passed to connectHyv differs from that of family 10 but
// the reply does not.
QByteArray familyId(int family)
{
    switch (family) {
    case 40:
        return "KVB_HYV_LT,S/N:40001,V.1.00";
    case 60:
        return "KVB_HYV_HT,S/N:60001,V.1.00";
    case 80:
        return "KVB_HYV_PM,S/N:80001,V.1.00";
    default:
        return "KVB_HYV,S/N:10001,V.1.00";
    }
}

// "ZMOD=12,ZCRP=1" as cached replies.
void setValues(HyvFacade &proxy, const QString &values)
{
    // Empty parts are skipped, so an empty string caches nothing and the rows that pass one see
    // values as unreported. Each remaining pair needs an "=", because parts.at(1) is out of range
    // without it.
    for (const QString &pair : values.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        proxy.setMeas(parts.at(0).toLatin1(), parts.at(1).toLatin1());
    }
}

// A pane on the facade with an analyzer of the family connected and its
// cached values set, after the full status read.
struct Pane
{
    // The order matters. The pane is built first, so that it is there when the facade connects.
    // The values are cached before finishFullStatus, because the full refresh that follows it
    // reads them; a value set later reaches the buttons through a single report or through another
    // finishFullStatus.
    explicit Pane(int family, const QString &values = QString())
    {
        pane = std::make_unique<HyvStatusPane>(&proxy, nullptr, nullptr);
        proxy.connectHyv(family, familyId(family));
        setValues(proxy, values);
        proxy.finishFullStatus();
    }
    QPushButton *button(const QString &name) const
    {
        // Returns null for an unknown object name. The helpers below dereference the result
        // without a check, so a mistyped row name crashes the test instead of failing it.
        return pane->findChild<QPushButton *>(name);
    }
    QLabel *label(const QString &name) const { return pane->findChild<QLabel *>(name); }
    QString text(const QString &name) const { return button(name)->text(); }
    QString ledOf(const QString &name) const { return button(name)->property("led").toString(); }
    // The pane is not shown in most tests, so isVisible() would be false for all its children.
    // isVisibleTo(pane) tells whether the button would appear if the pane were shown, which is
    // what the layout rules decide.
    bool shown(const QString &name) const { return button(name)->isVisibleTo(pane.get()); }
    // Number of grid columns the state button occupies: 1 when the control button stands beside
    // it, 2 when that button is hidden. The button has to sit directly in a QGridLayout of its
    // parent widget, or the cast gives null.
    int span(const QString &name) const
    {
        QPushButton *state = button(name);
        auto *grid = qobject_cast<QGridLayout *>(state->parentWidget()->layout());
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(state), &row, &column, &rows, &columns);
        return columns;
    }
    // The lines of the message board, oldest first as the tests use it. Blank lines are dropped,
    // so an untouched board gives an empty list and size() counts messages.
    QStringList board() const
    {
        return pane->findChild<QTextEdit *>(QStringLiteral("msgBoard"))
            ->toPlainText()
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared before the pane, so it is destroyed after it: the pane holds a plain pointer to the
    // facade and must not outlive it.
    HyvFacade proxy;
    std::unique_ptr<HyvStatusPane> pane;
};

// Base names of the pane's rows. Appending "State", "Label" or "Ctrl" gives the object names of a
// row's three widgets. modelLayout goes through the complete list for each family, so a row shown
// by mistake fails as surely as a missing one. A row added to the pane has to be added here to be
// covered.
const QStringList allRows {"sampleValve", "bypassValve", "bypassPump",   "roughingPump",
                           "turboPump",   "rga",         "ig",           "sampleHeaterComp",
                           "multiInlet",  "multilineSV", "msvSafety",    "igOpt",
                           "ventValve",   "sampleHeater", "externalCM"};

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". initTestCase runs once at the start; cleanup runs after each test and each data
// row, also when a check has failed and returned early.
class TestHyvStatusPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void pumpRule_data();
    void pumpRule();
    void valveRule_data();
    void valveRule();
    void rgaRule_data();
    void rgaRule();
    void ionGaugeRule_data();
    void ionGaugeRule();
    void heaterRule_data();
    void heaterRule();
    void systemModeRule_data();
    void systemModeRule();
    void optionRules_data();
    void optionRules();
    void animatedSets_data();
    void animatedSets();
    void textWaitsForFrame();
    void leakTestAnimates();
    void modelLayout_data();
    void modelLayout();
    void refreshSpans_data();
    void refreshSpans();
    void reportsBetweenRefreshes();
    void filamentCaption();
    void errorReports_data();
    void errorReports();
    void warningTicks();
    void warningGoesByItself();
    void changeMessages_data();
    void changeMessages();
    void noMessagesWhileStatusPending();
    void oneCountDownForBake();
    void requestWords_data();
    void requestWords();
    void requestsSent_data();
    void requestsSent();
    void rgaRefusedDuringRun();
    void nothingWithoutAnalyzer();
};

void TestHyvStatusPane::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
}

// The answers hold what the test asked; they go with it.
void TestHyvStatusPane::cleanup()
{
    // Both hooks are global to Prompts and the tests install lambdas that refer to their own local
    // variables. A failed QCOMPARE returns from the test at once, so resetting them at the end of
    // a test would not be enough.
    Prompts::setDialogRunner({});
    Prompts::setConfirmationBox({});
}

// ---- display rules: value -> LED, text ----------------------------------

namespace {
// Columns shared by the tests that use CHECK_RULE. The names must match the ones that macro
// fetches.
void ruleColumns()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("led");
    QTest::addColumn<QString>("text");
}
// Adds a row named after the rule and the value, such as "pump 12", so that a failure names the
// state that broke. The LED is given by its short name and stored as the full path.
void addRule(const char *rule, int value, const char *ledName, const char *text)
{
    QTest::addRow("%s %d", rule, value) << value << led(QLatin1String(ledName))
                                        << QString::fromUtf8(text);
}
} // namespace

// Declares value, led and text from the current row before it evaluates the call, so the argument
// can use value directly. The local led hides the helper function of that name, which is fine
// because the column already holds the path. It declares variables in the enclosing scope and can
// therefore stand just once in a test.
#define CHECK_RULE(call)                                                                           \
    QFETCH(int, value);                                                                            \
    QFETCH(QString, led);                                                                          \
    QFETCH(QString, text);                                                                         \
    const PaneDisplay shown = call;                                                                  \
    QCOMPARE(shown.led, led);                                                                      \
    QCOMPARE(shown.text, text)

void TestHyvStatusPane::pumpRule_data()
{
    ruleColumns();
    // Indexed by the state number, so the position of each entry is the test: 0 to 2 are the
    // settled states, 3 to 5 turn on, 6 and 7 turn off, 8 to 10 turn idle and 12 is the error. The
    // gaps at 11 and 13 expect an empty text with the off LED.
    const char *texts[] = {"Off", "On", "Idle", "Turning on", "Turning on", "Turning on",
                           "Turning off", "Turning off", "Turning idle", "Turning idle",
                           "Turning idle", "", "Error", ""};
    const char *leds[] = {"off", "on", "idle", "on", "on", "on", "off",
                          "off", "idle", "idle", "idle", "off", "red", "off"};
    for (int v = 0; v <= 13; ++v)
        addRule("pump", v, leds[v], texts[v]);
    // -1 stands for a state that has not been reported. It is outside the arrays and needs its own
    // row.
    addRule("pump", -1, "off", "");
}

void TestHyvStatusPane::pumpRule()
{
    CHECK_RULE(HyvStatusPane::pumpDisplay(value));
}

void TestHyvStatusPane::valveRule_data()
{
    ruleColumns();
    // Valves skip the idle state of the pumps, so 2 and 5 are blank here and 12 means not
    // installed instead of an error. For example, 4 reads "Opening" with the on LED and 7 reads
    // "Closing" with the off LED: a transition takes the LED of the state it leads to.
    const char *texts[] = {"Closed", "Open", "", "Opening", "Opening", "", "Closing",
                           "Closing", "", "", "", "", "Not installed", ""};
    const char *leds[] = {"off", "on", "off", "on", "on", "off", "off",
                          "off", "off", "off", "off", "off", "na", "off"};
    for (int v = 0; v <= 13; ++v)
        addRule("valve", v, leds[v], texts[v]);
    addRule("valve", -1, "off", "");
}

void TestHyvStatusPane::valveRule()
{
    CHECK_RULE(HyvStatusPane::valveDisplay(value));
}

void TestHyvStatusPane::rgaRule_data()
{
    ruleColumns();
    // State 2 and the transitions to it, 8 and 9, show the on LED, since the RGA is running in
    // leak test. State 5 is blank here, although for the pumps and the ion gauge it is a
    // turning-on state.
    const char *texts[] = {"Off", "On", "Leak test", "Turning on", "Turning on", "",
                           "Turning off", "Turning off", "Going into leak test",
                           "Going into leak test", ""};
    const char *leds[] = {"off", "on", "on", "on", "on", "off", "off", "off", "on", "on", "off"};
    for (int v = 0; v <= 10; ++v)
        addRule("rga", v, leds[v], texts[v]);
    addRule("rga", -1, "off", "");
}

void TestHyvStatusPane::rgaRule()
{
    CHECK_RULE(HyvStatusPane::rgaDisplay(value));
}

void TestHyvStatusPane::ionGaugeRule_data()
{
    ruleColumns();
    // The transitions to degas, 8 and 9, already read "Degas", the same as the settled state 2.
    // Unlike the RGA, the gauge has a third turning-on state at 5.
    const char *texts[] = {"Off", "On", "Degas", "Turning on", "Turning on", "Turning on",
                           "Turning off", "Turning off", "Degas", "Degas", ""};
    const char *leds[] = {"off", "on", "on", "on", "on", "on", "off", "off", "on", "on", "off"};
    for (int v = 0; v <= 10; ++v)
        addRule("ig", v, leds[v], texts[v]);
    addRule("ig", -1, "off", "");
}

void TestHyvStatusPane::ionGaugeRule()
{
    CHECK_RULE(HyvStatusPane::ionGaugeDisplay(value));
}

// The temperatures (sample line, capillary) are part of the rule: both at
// 255 mean no heaters, whatever the state.
void TestHyvStatusPane::heaterRule_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("capillary");
    QTest::addColumn<QString>("led");
    QTest::addColumn<QString>("text");
    // Just state 2 lights the LED. State 1 reads "Off" here even though its change message says
    // that the bake heater is on, because the row reports the sample heaters. The error state 12
    // also reads "Off", and the transitions 3 to 11 have no text.
    const char *texts[] = {"Off", "Off", "On", "", "", "", "", "", "", "", "", "", "Off", ""};
    for (int v = 0; v <= 13; ++v)
        QTest::addRow("heater %d", v)
            << v << 80 << 80 << led(v == 2 ? "on" : "off") << QString::fromUtf8(texts[v]);
    QTest::addRow("heater -1") << -1 << 80 << 80 << led("off") << QString();
    // With both temperatures at 255 the result is "Not installed" for an unreported state, off, on
    // and error alike, so the temperatures are judged before the state.
    for (int v : {-1, 0, 2, 12})
        QTest::addRow("no heaters %d", v) << v << 255 << 255 << led("na") << "Not installed";
    // One sensor at 255 is not enough to count the heaters as missing. With 255 and 90 state 2
    // still reads "On", and with 0 and 255 state 0 still reads "Off".
    QTest::addRow("line sensor only missing") << 2 << 255 << 90 << led("on") << "On";
    QTest::addRow("capillary sensor only missing") << 0 << 0 << 255 << led("off") << "Off";
}

void TestHyvStatusPane::heaterRule()
{
    // The temperatures are fetched before the macro, because its argument uses them; value comes
    // from the macro itself.
    QFETCH(int, line);
    QFETCH(int, capillary);
    CHECK_RULE(HyvStatusPane::heaterDisplay(value, line, capillary));
}

void TestHyvStatusPane::systemModeRule_data()
{
    ruleColumns();
    // The mode numbers have gaps at 0, 2, 5, 9 and 14, which expect an empty text. The LED is not
    // derived from the text: both bake modes are orange, both sleep modes use the idle LED, and
    // leak test and manual control use the "na" LED although they are valid modes.
    const char *texts[] = {"", "Off", "", "Starting", "Stopping", "", "Ready",
                           "Preparing to sleep", "Sleep", "", "Leak test",
                           "Preparing system bake", "System bake", "Manual control", ""};
    const char *leds[] = {"off", "off", "off", "on", "off", "off", "on", "idle",
                          "idle", "off", "na", "orange", "orange", "na", "off"};
    for (int v = 0; v <= 14; ++v)
        addRule("mode", v, leds[v], texts[v]);
    addRule("mode", -1, "off", "");
}

void TestHyvStatusPane::systemModeRule()
{
    CHECK_RULE(HyvStatusPane::systemModeDisplay(value));
}

// The inlet channel, MSV open safety and external CM rules.
void TestHyvStatusPane::optionRules_data()
{
    // Added ahead of the shared columns, so each row streams the rule name first and then value,
    // LED and text.
    QTest::addColumn<QString>("rule");
    ruleColumns();
    const auto row = [](const char *rule, int value, const char *ledName, const char *text) {
        QTest::addRow("%s %d", rule, value) << QString::fromLatin1(rule) << value
                                            << led(QLatin1String(ledName)) << QString::fromUtf8(text);
    };
    // The inlet channel is valid from 1 to 16. The rows sit on both sides of each limit: 0 is not
    // installed, 17 is an error and 18 has no text.
    row("inlet", -1, "off", "");
    row("inlet", 0, "na", "Not installed");
    row("inlet", 1, "on", "CH 1");
    row("inlet", 16, "on", "CH 16");
    row("inlet", 17, "off", "Error");
    row("inlet", 18, "off", "");
    row("onoff", -1, "off", "");
    row("onoff", 0, "off", "Off");
    row("onoff", 1, "on", "On");
    row("onoff", 2, "off", "");
    // An external CM range of 0 or an unreported one gives the "na" LED without text. A positive
    // range is printed as it is, so 1000 reads "1000 Torr".
    row("cm", -1, "na", "");
    row("cm", 0, "na", "");
    row("cm", 1, "on", "1 Torr");
    row("cm", 1000, "on", "1000 Torr");
}

void TestHyvStatusPane::optionRules()
{
    QFETCH(QString, rule);
    // Picks the rule by name. Whatever is neither "inlet" nor "onoff" goes to the CM rule, so a
    // new rule needs its own branch here as well as its rows.
    const auto apply = [&rule](int v) {
        return rule == QLatin1String("inlet") ? HyvStatusPane::inletChannelDisplay(v)
             : rule == QLatin1String("onoff") ? HyvStatusPane::onOffDisplay(v)
                                              : HyvStatusPane::extCMDisplay(v);
    };
    CHECK_RULE(apply(value));
}

// ---- reported states and animations -------------------------------------

void TestHyvStatusPane::animatedSets_data()
{
    // Slots are called by name so that one test body serves all the rows. The animation is stored
    // as int and cast back in the test, which avoids registering the enum as a meta type.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("animation");
    QTest::addColumn<QList<int>>("animated");
    // Modes 3, 4, 7 and 11 are transitions, but 10, the leak test, is a lasting mode that animates
    // too. Mode 12 is absent because the test skips it.
    QTest::newRow("system mode") << "onSystemModeAvail" << int(HyvStatusPane::SysModeAnimation)
                                 << QList<int> {3, 4, 7, 10, 11};
    QTest::newRow("bypass pump") << "onBpStateAvail" << int(HyvStatusPane::BpAnimation)
                                 << QList<int> {3, 4, 6, 7};
    QTest::newRow("roughing pump") << "onRpStateAvail" << int(HyvStatusPane::RpAnimation)
                                   << QList<int> {3, 4, 6, 7, 8, 9};
    // The turbo pump animates 5 and 10 as well. The roughing pump does not, although pumpDisplay
    // gives both pumps the same texts for those states.
    QTest::newRow("turbo pump") << "onTpStateAvail" << int(HyvStatusPane::TpAnimation)
                                << QList<int> {3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("sample valve") << "onSvStateAvail" << int(HyvStatusPane::SvAnimation)
                                  << QList<int> {3, 4, 6, 7};
    QTest::newRow("bypass valve") << "onBvStateAvail" << int(HyvStatusPane::BvAnimation)
                                  << QList<int> {3, 4, 6, 7};
    // State 2, the leak test, animates while it lasts; for the ion gauge below, the settled degas
    // state 2 does not.
    QTest::newRow("rga") << "onRgaStateAvail" << int(HyvStatusPane::RgaAnimation)
                         << QList<int> {2, 3, 4, 6, 7, 8, 9};
    QTest::newRow("ion gauge") << "onIgStateAvail" << int(HyvStatusPane::IgAnimation)
                               << QList<int> {3, 4, 5, 6, 7, 8, 9};
    // The set has a hole at 8, and the heaters animate states for which heaterDisplay gives no
    // text.
    QTest::newRow("heaters") << "onHeaterStateAvail" << int(HyvStatusPane::HeaterAnimation)
                             << QList<int> {3, 4, 5, 6, 7, 9};
}

void TestHyvStatusPane::animatedSets()
{
    QFETCH(QString, slot);
    QFETCH(int, animation);
    QFETCH(QList<int>, animated);
    Pane p(10);
    QMovie *movie = p.pane->animation(HyvStatusPane::Animation(animation));
    // One pane takes all the values in turn, so stopping is tested along with starting. For the
    // bypass pump the movie runs at 3 and 4, must have stopped at 5, runs again at 6 and 7 and
    // must have stopped at 8.
    for (int value = -1; value <= 14; ++value) {
        // Not the bake hand-off here.
        if (slot == QLatin1String("onSystemModeAvail") && value == 12)
            continue;
        // invokeMethod returns false when no slot has this name and an int parameter, so a renamed
        // slot fails here and does not pass unnoticed.
        QVERIFY(QMetaObject::invokeMethod(p.pane.get(), slot.toLatin1().constData(),
                                          Q_ARG(int, value)));
        QVERIFY2((movie->state() == QMovie::Running) == animated.contains(value),
                 qPrintable(QString::number(value)));
    }
    // The vent valve never animates; its text follows at once.
    p.proxy.setMeas("ZCVV", "3");
    p.pane->onVvStateAvail(3);
    QCOMPARE(p.text("ventValveState"), QStringLiteral("(Opening)"));
}

// The text on the button comes from the frames, which read the cached state:
// it stays until a frame sees the transition.
void TestHyvStatusPane::textWaitsForFrame()
{
    // Starts settled and open, so the button carries the plain text and the still LED from the
    // full refresh.
    Pane p(10, QStringLiteral("ZCSV=1"));
    QCOMPARE(p.text("sampleValveState"), QStringLiteral("(Open)"));
    QCOMPARE(p.ledOf("sampleValveState"), led("on"));
    QMovie *movie = p.pane->animation(HyvStatusPane::SvAnimation);

    // Reports the transition while the cached reply is still 1. The movie starts at once, but a
    // frame drawn now would read the old state, so the text has to stay "(Open)".
    p.pane->onSvStateAvail(6);
    QCOMPARE(movie->state(), QMovie::Running);
    QCOMPARE(p.text("sampleValveState"), QStringLiteral("(Open)"));

    // The cache now holds the transition, and the next frame writes "(Closing)" and swaps the LED
    // for the animated one. The frames come from the movie's own timer, hence the waiting
    // comparison.
    p.proxy.setMeas("ZCSV", "6");
    QTRY_COMPARE_WITH_TIMEOUT(p.text("sampleValveState"), QStringLiteral("(Closing)"), 10000);
    QCOMPARE(p.ledOf("sampleValveState"), QStringLiteral(":/images/led-green-ani.gif"));
    // Runs just when SERVICE_SHOTS is set and keeps a picture of two rows in transition. The
    // checks after it concern the sample valve alone and hold with or without this block.
    if (!qEnvironmentVariableIsEmpty("SERVICE_SHOTS")) {
        p.proxy.setMeas("ZCBP", "3");
        p.pane->onBpStateAvail(3);
        p.pane->resize(260, 780);
        p.pane->show();
        QTRY_COMPARE_WITH_TIMEOUT(p.text("bypassPumpState"), QStringLiteral("(Turning on)"), 10000);
        keepShot(p.pane.get(), QStringLiteral("hyv-status-transition"));
    }

    // A settled state stops the movie, so no further frame would come to update the button. The
    // report itself has to set the text and the still LED, which is why these checks do not wait.
    p.proxy.setMeas("ZCSV", "0");
    p.pane->onSvStateAvail(0);
    QCOMPARE(movie->state(), QMovie::NotRunning);
    QCOMPARE(p.text("sampleValveState"), QStringLiteral("(Closed)"));
    QCOMPARE(p.ledOf("sampleValveState"), led("off"));
}

void TestHyvStatusPane::leakTestAnimates()
{
    // Both values are cached from the start, so the frames can find the leak test as soon as the
    // reports start the movies.
    Pane p(10, QStringLiteral("ZCRG=2,ZMOD=10"));
    p.pane->onRgaStateAvail(2);
    p.pane->onSystemModeAvail(10);
    QCOMPARE(p.pane->animation(HyvStatusPane::RgaAnimation)->state(), QMovie::Running);
    QCOMPARE(p.pane->animation(HyvStatusPane::SysModeAnimation)->state(), QMovie::Running);
    QTRY_COMPARE_WITH_TIMEOUT(p.text("rgaState"), QStringLiteral("(Leak test)"), 10000);
    // The tooltip holds the bare text, while the button puts it in parentheses. Waiting for the
    // tooltip also means that a frame has been drawn before the button text is compared.
    QTRY_COMPARE_WITH_TIMEOUT(p.button("sysModeState")->toolTip(), QStringLiteral("Leak test"),
                              10000);
    QCOMPARE(p.text("sysModeState"), QStringLiteral("(Leak test)"));

    // Ready again: the still LED, and the plain text as tooltip.
    p.proxy.setMeas("ZMOD", "6");
    p.pane->onSystemModeAvail(6);
    QCOMPARE(p.text("sysModeState"), QStringLiteral("(Ready)"));
    QCOMPARE(p.button("sysModeState")->toolTip(), QStringLiteral("Ready"));
    QCOMPARE(p.ledOf("sysModeState"), led("on"));
}

// ---- model layout and the full refresh -----------------------------------

void TestHyvStatusPane::modelLayout_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("svCaption");
    // Rows that each of the tested families shows. A case adds its own rows to these, and every
    // row it does not name is expected to be hidden.
    const QStringList always {"roughingPump", "turboPump", "rga", "ventValve"};
    QTest::newRow("10") << 10
                        << always + QStringList {"sampleValve", "bypassValve", "bypassPump", "ig",
                                                 "multiInlet", "sampleHeater"}
                        << "Sample Valve";
    // Family 40 shows the ion gauge as igOpt, in another group than the "ig" row of families 10,
    // 60 and 80. The two rows are separate widgets, and no family shows both.
    QTest::newRow("40") << 40 << always + QStringList {"sampleValve", "bypassValve", "igOpt"}
                        << "Sample Valve";
    QTest::newRow("60") << 60 << always + QStringList {"bypassPump", "ig", "sampleHeaterComp"}
                        << "Sample Valve";
    // Family 80 has two sample valves, so the sampleValve row is captioned as the single-line one
    // and a multilineSV row appears. The bypass valve row is hidden here.
    QTest::newRow("80") << 80
                        << always + QStringList {"sampleValve", "ig", "multiInlet", "multilineSV",
                                                 "msvSafety", "sampleHeater", "externalCM"}
                        << "Single-line SV";
    // Another family disables the pane and leaves the rows as they were.
    QTest::newRow("99") << 99
                        << always + QStringList {"sampleValve", "bypassValve", "bypassPump", "ig",
                                                 "multiInlet", "sampleHeater"}
                        << "Sample Valve";
}

void TestHyvStatusPane::modelLayout()
{
    QFETCH(int, family);
    QFETCH(QStringList, shown);
    QFETCH(QString, svCaption);
    Pane p(family);
    QCOMPARE(p.pane->isEnabled(), family != 99);
    for (const QString &row : allRows) {
        // The label, the state and the control button of a row must agree, so each is checked.
        // QVERIFY2 adds the row name to the failure, which would otherwise not tell which pass of
        // the loop failed.
        const bool expected = shown.contains(row);
        QVERIFY2(p.shown(row + QStringLiteral("State")) == expected, qPrintable(row));
        QVERIFY2(p.label(row + QStringLiteral("Label"))->isVisibleTo(p.pane.get()) == expected,
                 qPrintable(row));
        QVERIFY2(p.button(row + QStringLiteral("Ctrl"))->isVisibleTo(p.pane.get()) == expected,
                 qPrintable(row));
    }
    QCOMPARE(p.label("sampleValveLabel")->text(), svCaption);
    QCOMPARE(p.label("sampleValveLabel")->toolTip(),
             family == 80 ? QStringLiteral("Single-line sample valve") : QString());
}

void TestHyvStatusPane::refreshSpans_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("controlShown");
    // Each case looks at one row after a full refresh. A missing device loses its control button,
    // and its state button then takes both columns; the test derives the span from controlShown.
    QTest::newRow("heaters missing") << 60 << "ZQTC=255,ZQTD=255,ZCHT=0" << "sampleHeaterComp"
                                     << "(Not installed)" << false;
    QTest::newRow("heaters in components") << 60 << "ZQTC=255,ZQTD=40,ZCHT=2"
                                           << "sampleHeaterComp" << "(On)" << true;
    // The heater state is 2, on, but both temperatures are 255, so the row must still read "(Not
    // installed)". The two cases above do the same for the row of family 60, which is another
    // widget.
    QTest::newRow("heaters missing in options") << 10 << "ZQTC=255,ZQTD=255,ZCHT=2"
                                                << "sampleHeater" << "(Not installed)" << false;
    QTest::newRow("heaters in options") << 10 << "ZQTC=20,ZQTD=20,ZCHT=0" << "sampleHeater"
                                        << "(Off)" << true;
    QTest::newRow("vent valve missing") << 10 << "ZCVV=12" << "ventValve" << "(Not installed)"
                                        << false;
    QTest::newRow("vent valve") << 10 << "ZCVV=1" << "ventValve" << "(Open)" << true;
    // The same cached values serve two rows of family 80: with inlet 0 the multiInlet row loses
    // its control button, while the multilineSV row further down keeps it.
    QTest::newRow("no multiple inlet") << 80 << "ZCMI=0,ZCBV=1" << "multiInlet"
                                       << "(Not installed)" << false;
    QTest::newRow("inlet channel") << 80 << "ZCMI=4" << "multiInlet" << "(CH 4)" << true;
    // Without parentheses, so that bypass valve reports leave it alone.
    QTest::newRow("no multi-line SV") << 80 << "ZCMI=0,ZCBV=1" << "multilineSV"
                                      << "Not installed" << true;
    // The valve state comes from ZCBV. It shows as "Open" once an inlet channel is reported, also
    // without parentheses.
    QTest::newRow("multi-line SV") << 80 << "ZCMI=2,ZCBV=1" << "multilineSV" << "Open" << true;
}

void TestHyvStatusPane::refreshSpans()
{
    QFETCH(int, family);
    QFETCH(QString, values);
    QFETCH(QString, row);
    QFETCH(QString, text);
    QFETCH(bool, controlShown);
    Pane p(family, values);
    QCOMPARE(p.text(row + QStringLiteral("State")), text);
    QCOMPARE(p.button(row + QStringLiteral("Ctrl"))->isVisibleTo(p.pane.get()), controlShown);
    // Ties the width to the control button: 1 column if it is shown, 2 if it is hidden. A refresh
    // that hides the button without widening the state fails here.
    QCOMPARE(p.span(row + QStringLiteral("State")), controlShown ? 1 : 2);
}

// Reports between full refreshes change the state buttons only.
void TestHyvStatusPane::reportsBetweenRefreshes()
{
    // Starts with the heaters missing and the vent valve present, so that the reports below
    // contradict the layout in both directions.
    Pane p(80, QStringLiteral("ZQTC=255,ZQTD=255,ZCHT=0,ZCVV=0,ZCMI=0,ZCBV=0"));
    QVERIFY(!p.button("sampleHeaterCtrl")->isVisibleTo(p.pane.get()));
    p.proxy.setMeas("ZCHT", "2");
    p.pane->onHeaterStateAvail(2);
    // The state alone says on, but both cached temperatures are still 255, so the text stays.
    QCOMPARE(p.text("sampleHeaterState"), QStringLiteral("(Not installed)"));
    // With one temperature at 30 the heaters count as present, and the same report now gives
    // "(On)". The control button stays hidden all the same, because showing it is left to the full
    // refresh.
    p.proxy.setMeas("ZQTC", "30");
    p.pane->onHeaterStateAvail(2);
    QCOMPARE(p.text("sampleHeaterState"), QStringLiteral("(On)"));
    QVERIFY(!p.button("sampleHeaterCtrl")->isVisibleTo(p.pane.get()));

    // The opposite case: the vent valve is reported missing, its text follows, and its control
    // button stays until the next full refresh.
    p.pane->onVvStateAvail(12);
    QCOMPARE(p.text("ventValveState"), QStringLiteral("(Not installed)"));
    QVERIFY(p.button("ventValveCtrl")->isVisibleTo(p.pane.get()));

    // The multi-line SV shares the bypass valve's reports. Its text was written without
    // parentheses because there is no inlet, and a report of an open valve must not overwrite it.
    p.pane->onBvStateAvail(1);
    QCOMPARE(p.text("multilineSVState"), QStringLiteral("Not installed"));

    // The full refresh applies what has built up: ZQTC is now 30, so the heater control button
    // returns and the state button shrinks to one column.
    p.proxy.finishFullStatus();
    QVERIFY(p.button("sampleHeaterCtrl")->isVisibleTo(p.pane.get()));
    QCOMPARE(p.span("sampleHeaterState"), 1);
}

// The ion gauge caption follows the filament, in whichever group the
// family shows it, but not during the status read.
void TestHyvStatusPane::filamentCaption()
{
    // The reported index is 0-based and the caption counts from 1, so ZPFL=0 reads "Fil 1".
    Pane p(40, QStringLiteral("ZPFL=0"));
    QCOMPARE(p.label("igOptLabel")->text(), QStringLiteral("Ion Gauge - Fil 1"));
    p.pane->onIgFilamentChanged(1);
    QCOMPARE(p.label("igOptLabel")->text(), QStringLiteral("Ion Gauge - Fil 2"));
    // Family 40 hides igLabel, yet its caption is updated together with the visible one.
    QCOMPARE(p.label("igLabel")->text(), QStringLiteral("Ion Gauge - Fil 2"));
    // Updating the captions must not bring back rows that family 40 hides.
    QVERIFY(!p.label("bypassPumpLabel")->isVisibleTo(p.pane.get()));
    QVERIFY(!p.label("multiInletLabel")->isVisibleTo(p.pane.get()));
    // A filament that is not known drops the suffix and leaves the plain caption.
    p.pane->onIgFilamentChanged(-1);
    QCOMPARE(p.label("igOptLabel")->text(), QStringLiteral("Ion Gauge"));
}

// ---- error and warning reports ------------------------------------------

void TestHyvStatusPane::errorReports_data()
{
    // Codes reported beforehand, separated by commas, so that a case can start with an error or a
    // warning already lit. "30,61" lights both.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("warningText");
    // The class in errorClass(): 0 for nothing, 1 for a communication report, 2 for a warning and
    // 3 for an error. The test derives from it which of the two LEDs must be lit.
    QTest::addColumn<int>("errorClass");
    QTest::addColumn<QString>("message");
    const int hyv = LinkError::HyvError;
    // The codes fall into ranges, and the rows sit on their limits: 1 and 8 are silent, 9 to 29
    // are communication reports, 30 to 60 warnings and 61 to 126 errors. From 111 on, the message
    // also asks for a power cycle.
    QTest::newRow("0 clears an error") << "115" << hyv << "0" << "" << "" << 0 << "";
    QTest::newRow("1 shows nothing") << "" << hyv << "1" << "" << "" << 0 << "";
    QTest::newRow("8 shows nothing") << "" << hyv << "8" << "" << "" << 0 << "";
    QTest::newRow("9 communication") << "" << hyv << "9" << "" << "(Invalid Command)" << 1
                                     << "Communication: 9 (Invalid Command).";
    QTest::newRow("29 communication") << "" << hyv << "29" << "" << "(Leak Test ON)" << 1
                                      << "Communication: 29 (Leak Test ON).";
    QTest::newRow("30 warning") << "" << hyv << "30" << "" << "(Bypass pump OFF)" << 2
                                << "Warning: 30 (Bypass pump OFF).";
    // A code without a text of its own still lights the LED and writes a message with empty
    // parentheses, while the button stays empty.
    QTest::newRow("60 warning without text") << "" << hyv << "60" << "" << "" << 2
                                             << "Warning: 60 ().";
    QTest::newRow("61 error") << "" << hyv << "61" << "(Heater initialize)" << "" << 3
                              << "Error: 61 (Heater initialize).";
    QTest::newRow("110 error") << "" << hyv << "110" << "(TP stop failed)" << "" << 3
                               << "Error: 110 (TP stop failed).";
    QTest::newRow("111 power cycle") << "" << hyv << "111" << "(TP current)" << "" << 3
                                     << "Error: 111 (TP current - HYV must be power cycled to "
                                        "clear the error).";
    QTest::newRow("115 power cycle") << "" << hyv << "115" << "(TP hot or Low V)" << "" << 3
                                     << "Error: 115 (TP hot or Low V - HYV must be power cycled "
                                        "to clear the error).";
    QTest::newRow("120") << "" << hyv << "120" << "(TP soft start)" << "" << 3
                         << "Error: 120 (TP soft start - HYV must be power cycled to clear the "
                            "error).";
    QTest::newRow("121 error without text") << "" << hyv << "121" << "" << "" << 3
                                            << "Error: 121 ( - HYV must be power cycled to "
                                               "clear the error).";
    QTest::newRow("126 too many errors") << "" << hyv << "126" << "(Too many Errors)" << "" << 3
                                         << "Error: 126 (Too many Errors - HYV must be power "
                                            "cycled to clear the error).";
    QTest::newRow("127 clears") << "61" << hyv << "127" << "" << "" << 0 << "";
    // Not an analyzer code but a query that timed out. It clears both buttons and the class, and
    // still writes a line to the board.
    QTest::newRow("1000 clears both") << "30,61" << hyv << "1000" << "" << "" << 0
                                      << "Error: RGA query 'ID?' timed out.";
    // Code 0 would clear the error if it came as a HyvError. With another kind it must change
    // nothing, so the earlier 61 stays lit and no line is added.
    QTest::newRow("other kind ignored") << "61" << int(LinkError::ConnectionRefused) << "0"
                                        << "(Heater initialize)" << "" << 3 << "";
}

void TestHyvStatusPane::errorReports()
{
    QFETCH(QString, before);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, errorText);
    QFETCH(QString, warningText);
    QFETCH(int, errorClass);
    QFETCH(QString, message);
    Pane p(10);
    // Stretches the warning timer so far that it cannot tick during the test and switch off a
    // warning before it is checked.
    p.pane->setTimeScale(1000);
    for (const QString &earlier : before.split(QLatin1Char(','), Qt::SkipEmptyParts))
        p.pane->onHyvError(LinkError::HyvError, earlier);
    // The earlier codes may have written lines of their own. Counting from here leaves just the
    // line of the report under test.
    const int linesBefore = int(p.board().size());
    // Sent as the facade's signal and not by calling the slot, so the connection between the
    // facade and the pane is tested as well.
    Q_EMIT p.proxy.error(kind, code);

    QCOMPARE(p.text("sysErrorState"), errorText);
    QCOMPARE(p.text("sysWarningState"), warningText);
    // Tooltips hold the analyzer's text alone.
    QCOMPARE(p.button("sysErrorState")->toolTip(),
             errorText.mid(1, errorText.size() - 2));
    QCOMPARE(p.button("sysWarningState")->toolTip(),
             warningText.mid(1, warningText.size() - 2));
    QCOMPARE(p.pane->errorClass(), errorClass);
    // Classes 1 and 2 share the warning LED and class 3 has the error LED, so at most one of the
    // two is expected to be lit by a report.
    const bool errorLit = errorClass == 3;
    const bool warningLit = errorClass == 1 || errorClass == 2;
    QCOMPARE(p.pane->animation(HyvStatusPane::ErrorAnimation)->state() == QMovie::Running,
             errorLit);
    QCOMPARE(p.pane->animation(HyvStatusPane::WarningAnimation)->state() == QMovie::Running,
             warningLit);
    if (warningLit)
        QVERIFY(p.pane->warningDisplayTimer()->isActive());
    if (!errorLit)
        QCOMPARE(p.ledOf("sysErrorState"), led("off"));
    if (!warningLit)
        QCOMPARE(p.ledOf("sysWarningState"), led("off"));
    const QStringList lines = p.board();
    QCOMPARE(lines.size(), linesBefore + (message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
        QCOMPARE(messageOf(lines.last()), message);
        // A line starts with the date in the locale's short format and a space. The expected start
        // is built with the same default locale, so the test does not depend on the machine's
        // settings.
        const QLocale locale;
        QVERIFY2(lines.last().startsWith(locale.toString(QDate::currentDate(), QLocale::ShortFormat)
                                         + QLatin1Char(' ')),
                 qPrintable(lines.last()));
    }
}

// A communication report shows for 3 ticks, a warning for 6; a new report
// restarts the timer but keeps the count.
void TestHyvStatusPane::warningTicks()
{
    Pane p(10);
    p.pane->setTimeScale(1000);
    // Ticks by hand until the timer stops and returns how many ticks that took. The limit of 20
    // keeps a timer that does not stop from hanging the test; the result is then 20 and the
    // comparison fails.
    const auto ticksUntilOff = [&p] {
        int ticks = 0;
        while (p.pane->warningDisplayTimer()->isActive() && ticks < 20) {
            p.pane->onWarningDisplayTimerTimeout();
            ++ticks;
        }
        return ticks;
    };
    // Code 20 is a communication report and goes after 3 ticks, leaving an empty text and the off
    // LED. The warning 30 below then takes the full 6, so the count starts again once the LED has
    // gone out.
    p.pane->onHyvError(LinkError::HyvError, QStringLiteral("20"));
    QCOMPARE(ticksUntilOff(), 3);
    QCOMPARE(p.text("sysWarningState"), QString());
    QCOMPARE(p.ledOf("sysWarningState"), led("off"));

    p.pane->onHyvError(LinkError::HyvError, QStringLiteral("30"));
    QCOMPARE(ticksUntilOff(), 6);

    // Two ticks pass before the warning is repeated. Since the count is kept, 4 more ticks end it,
    // which makes 6 in all; a count that started over would need 6 more.
    p.pane->onHyvError(LinkError::HyvError, QStringLiteral("30"));
    p.pane->onWarningDisplayTimerTimeout();
    p.pane->onWarningDisplayTimerTimeout();
    p.pane->onHyvError(LinkError::HyvError, QStringLiteral("30"));
    QVERIFY(p.pane->warningDisplayTimer()->isActive());
    QCOMPARE(ticksUntilOff(), 4);
}

void TestHyvStatusPane::warningGoesByItself()
{
    Pane p(10);
    // Shortens the timer so that it can really run out in the test. The interval of 10 ms at a
    // scale of 0.01 means a tick of one second in normal use.
    p.pane->setTimeScale(0.01);
    QCOMPARE(p.pane->warningDisplayTimer()->interval(), 10);
    p.pane->onHyvError(LinkError::HyvError, QStringLiteral("30"));
    QCOMPARE(p.text("sysWarningState"), QStringLiteral("(Bypass pump OFF)"));
    QTRY_COMPARE_WITH_TIMEOUT(p.text("sysWarningState"), QString(), 10000);
    QVERIFY(!p.pane->warningDisplayTimer()->isActive());
    // The error LED is not timed.
    p.pane->onHyvError(LinkError::HyvError, QStringLiteral("126"));
    // Six ticks of 10 ms would end a warning after about 60 ms. An error that is still there after
    // 100 ms is therefore not on that timer.
    QTest::qWait(100);
    QCOMPARE(p.text("sysErrorState"), QStringLiteral("(Too many Errors)"));
    // Disconnecting clears the error, which no timer does, and disables the pane.
    p.proxy.disconnectHyv();
    QCOMPARE(p.text("sysErrorState"), QString());
    QVERIFY(!p.pane->isEnabled());
}

// ---- change messages -----------------------------------------------------

void TestHyvStatusPane::changeMessages_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    const auto row = [](const char *name, int family, const char *slot, int value,
                        const char *message) {
        QTest::newRow(name) << family << QString::fromLatin1(slot) << value
                            << QString::fromUtf8(message);
    };
    row("mode ready", 10, "onSystemModeChanged", 6, "System mode: Ready.");
    row("mode manual", 10, "onSystemModeChanged", 13, "System mode: Manual control.");
    // Values without a sentence of their own, such as gaps, transitions and -1, expect an empty
    // message, which means that no line is written at all.
    row("mode outside the table", 10, "onSystemModeChanged", 5, "");
    row("rga leak test", 10, "onRgaStateChanged", 2, "RGA is in leak test.");
    row("rga transition", 10, "onRgaStateChanged", 3, "");
    row("bypass pump idle", 10, "onBpStateChanged", 2, "Bypass pump is idle.");
    row("roughing pump on", 10, "onRpStateChanged", 1, "Roughing pump is on.");
    row("turbo pump off", 10, "onTpStateChanged", 0, "Turbo pump is off.");
    row("turbo pump unknown", 10, "onTpStateChanged", -1, "");
    row("sample valve", 10, "onSvStateChanged", 1, "Sample valve is open.");
    // Family 80 names both valves differently in the messages too. The slots are the same as for
    // family 10; the connected family decides the wording.
    row("single-line SV", 80, "onSvStateChanged", 0, "Single-line SV is closed.");
    row("bypass valve", 10, "onBvStateChanged", 0, "Bypass valve is closed.");
    row("multi-line SV", 80, "onBvStateChanged", 1, "Multi-line SV is open.");
    row("vent valve", 10, "onVvStateChanged", 1, "Vent valve is open.");
    row("auto vent valve", 10, "onAutoVvStateChanged", 0, "Auto vent valve is off.");
    row("auto sample valve", 10, "onAutoSvStateChanged", 1, "Auto sample valve is on.");
    row("ion gauge degas", 10, "onIgStateChanged", 2, "Ion gauge is in degas.");
    // The index is reported from 0 and written from 1, so 0 gives "filament is 1". The inlet
    // channel below is written as reported.
    row("filament", 10, "onIgFilamentChanged", 0, "Ion gauge filament is 1.");
    row("inlet channel", 80, "onInletChannelChanged", 16, "Inlet channel is 16.");
    row("inlet channel 0", 80, "onInletChannelChanged", 0, "");
    row("heaters off", 10, "onHeaterStateChanged", 0, "All heaters are off.");
    // State 1 names the bake heater and state 2 the sample heater, a difference that the heater
    // button itself does not show.
    row("bake heater", 10, "onHeaterStateChanged", 1, "Bake heater is on.");
    row("sample heater", 10, "onHeaterStateChanged", 2, "Sample heater is on.");
    row("heater errors", 10, "onHeaterStateChanged", 12, "Heaters encounter errors.");
    row("heater transition", 10, "onHeaterStateChanged", 3, "");
    row("msv interlock", 80, "onMsvSafetyInterlockStateChanged", 1,
        "MSV safety interlock is on.");
    row("cm range", 80, "onExtCMPressureLimitChanged", 100,
        "External CM gauge maximum pressure limit is 100 torr.");
    row("cm range 0", 80, "onExtCMPressureLimitChanged", 0, "");
}

void TestHyvStatusPane::changeMessages()
{
    QFETCH(int, family);
    QFETCH(QString, slot);
    QFETCH(int, value);
    QFETCH(QString, message);
    Pane p(family);
    QVERIFY(QMetaObject::invokeMethod(p.pane.get(), slot.toLatin1().constData(),
                                      Q_ARG(int, value)));
    // The board is expected to hold just the line of this report. The check therefore also shows
    // that connecting and the full refresh in Pane write nothing.
    const QStringList lines = p.board();
    QCOMPARE(lines.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messageOf(lines.first()), message);
}

// Against the analyzer: the changes of the status read after connecting
// reach the LEDs but not the board; later ones are written.
void TestHyvStatusPane::noMessagesWhileStatusPending()
{
    // The connection is left to connectAnalyzer below, so that the pane and the spy are in place
    // before the status read starts.
    WiredHyv analyzer(QByteArray(), 0.05, false);
    HyvStatusPane pane(&analyzer.proxy, nullptr, nullptr);
    QVERIFY(!pane.isEnabled());
    QSignalSpy changes(&analyzer.proxy, &DeviceManager::hyvRpStateChanged);
    QVERIFY(analyzer.connectAnalyzer());
    QVERIFY(pane.isEnabled());
    // Without this check an empty board would prove little: it shows that change signals did
    // arrive during the status read and that the pane held their messages back.
    QVERIFY(changes.size() > 0);
    auto *board = pane.findChild<QTextEdit *>(QStringLiteral("msgBoard"));
    QCOMPARE(board->toPlainText(), QString());
    // Parentheses around the text show that the same status read did reach the state buttons.
    const QString roughing = pane.findChild<QPushButton *>(QStringLiteral("roughingPumpState"))->text();
    QVERIFY2(roughing.startsWith(QLatin1Char('(')), qPrintable(roughing));

    // Requests the state the pump is not in. Asking for the current one would change nothing, and
    // no message would come.
    analyzer.proxy.setBypassPumpState(analyzer.proxy.hyvParams()->bpState() == 1 ? 0 : 1);
    QTRY_VERIFY_WITH_TIMEOUT(board->toPlainText().contains(QLatin1String("Bypass pump is")),
                             20000);
}

// ---- the bake count-down ---------------------------------------------------

void TestHyvStatusPane::oneCountDownForBake()
{
    Pane p(10, QStringLiteral("ZMOD=12"));
    p.pane->setTimeScale(0.01);
    p.pane->onSystemModeAvail(12);
    // A QPointer turns null when the dialog is deleted, so the test can watch the window close
    // without touching a deleted object.
    QPointer<HyvBakeCountDownDialog> window = p.pane->bakeCountDown();
    QVERIFY(window && window->isVisible());
    // During the bake the heater button is disabled, and it is enabled again when the mode leaves
    // 12.
    QVERIFY(!p.button("sampleHeaterCtrl")->isEnabled());
    // The mode can be reported repeatedly and the window can also be asked for by hand. Both must
    // find the open window and not create a second one.
    p.pane->onSystemModeAvail(12);
    p.pane->showRemainingBakeTime();
    QCOMPARE(p.pane->findChildren<HyvBakeCountDownDialog *>().size(), 1);
    QCOMPARE(p.pane->bakeCountDown(), window.data());

    // The mode leaves the bake, and the window closes and is deleted by itself. That can take a
    // moment, so the test waits for it; the heater button is enabled at once.
    p.proxy.setMeas("ZMOD", "6");
    p.pane->onSystemModeAvail(6);
    QVERIFY(p.button("sampleHeaterCtrl")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
    QVERIFY(!p.pane->bakeCountDown());
    // The pane must have forgotten the deleted window, so that asking again opens a new one and
    // not a dangling pointer.
    p.pane->showRemainingBakeTime();
    QVERIFY(p.pane->bakeCountDown());
}

// ---- the control buttons ---------------------------------------------------

void TestHyvStatusPane::requestWords_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("number");
    // The word passed to the dialog is a set of flags: Show flags choose which options appear, one
    // Select flag presets an option and Disable flags lock the ones an interlock forbids. These
    // three constants are the Show parts shared by most rows.
    const int oc = Opt::ShowOpenClose;
    const int oo = Opt::ShowOnOff;
    const int ooi = Opt::ShowOnOff | Opt::ShowIdle;
    // number is the preset of dialogs with a number field; the default of -1 is expected where
    // there is none. Leaving a code out of values makes that state unreported, which several rows
    // rely on.
    const auto row = [](const char *name, int family, const char *values, const char *control,
                        const char *title, int word, int number = -1) {
        QTest::newRow(name) << family << QString::fromLatin1(values) << QString::fromLatin1(control)
                            << QString::fromLatin1(title) << word << number;
    };
    // Sample valve.
    row("sv open", 10, "ZCSV=1", "sampleValveCtrl", "Sample Valve", oc | Opt::SelectOpen);
    row("sv closed, rp off", 10, "ZCSV=0,ZCRP=0,ZCBV=0,ZPAS=0", "sampleValveCtrl",
        "Sample Valve", oc | Opt::SelectClose);
    // A bake forbids opening the valve, and the preset moves to Close although the valve is open.
    // The option preset by an interlock is one that is still allowed.
    row("sv in bake", 10, "ZMOD=12,ZCSV=1,ZCRP=0", "sampleValveCtrl", "Sample Valve",
        oc | Opt::SelectClose | Opt::DisableOpen);
    // With the roughing pump on and the bypass valve closed, Open is locked. An unreported pump
    // counts as running in the next row, and the automatic sample valve, ZPAS=1, lifts the lock in
    // the one after.
    row("sv rp on, bv closed", 10, "ZCSV=1,ZCRP=1,ZCBV=0,ZPAS=0", "sampleValveCtrl",
        "Sample Valve", oc | Opt::SelectClose | Opt::DisableOpen);
    row("sv rp unreported", 10, "ZCSV=0,ZCBV=0,ZPAS=0", "sampleValveCtrl", "Sample Valve",
        oc | Opt::SelectClose | Opt::DisableOpen);
    row("sv auto sample valve", 10, "ZCSV=0,ZCRP=1,ZCBV=0,ZPAS=1", "sampleValveCtrl",
        "Sample Valve", oc | Opt::SelectClose);
    // The values that lock Open for family 10 leave the single-line valve of family 80 free, so
    // that interlock depends on the family.
    row("single-line sv", 80, "ZCSV=1,ZCRP=1,ZCBV=0,ZPAS=0", "sampleValveCtrl",
        "Single-line SV", oc | Opt::SelectOpen);
    // Bypass valve and multi-line SV.
    row("bv open", 10, "ZCBV=1,ZCRP=0", "bypassValveCtrl", "Bypass Valve", oc | Opt::SelectOpen);
    row("bv in bake", 10, "ZMOD=12,ZCBV=1,ZCRP=0", "bypassValveCtrl", "Bypass Valve",
        oc | Opt::SelectClose | Opt::DisableOpen);
    row("bv rp on, sv open", 10, "ZCBV=0,ZCRP=1,ZCSV=1", "bypassValveCtrl", "Bypass Valve",
        oc | Opt::SelectOpen | Opt::DisableClose);
    // Two interlocks meet: the bake locks Open, and the running pump with the open sample valve
    // locks Close. Nothing is left to choose, and the preset stays with Open.
    row("bv in bake, rp on, sv open", 10, "ZMOD=12,ZCBV=0,ZCRP=1,ZCSV=1", "bypassValveCtrl",
        "Bypass Valve", oc | Opt::SelectOpen | Opt::DisableOpen | Opt::DisableClose);
    // The multi-line SV uses the bypass valve's request and its title, but without the interlock
    // against the sample valve.
    row("multi-line sv", 80, "ZCBV=0,ZCRP=1,ZCSV=1", "multilineSVCtrl", "Bypass Valve",
        oc | Opt::SelectClose);
    // Bypass pump.
    row("bp on", 10, "ZCBP=1,ZCRP=0", "bypassPumpCtrl", "Bypass Pump", oo | Opt::SelectOn);
    row("bp in bake", 10, "ZMOD=12,ZCBP=1", "bypassPumpCtrl", "Bypass Pump",
        oo | Opt::SelectOff | Opt::DisableOn);
    // The bypass pump is off, yet On is preset and Off locked, because the roughing pump runs with
    // the bypass valve open.
    row("bp rp on, bv open", 10, "ZCBP=0,ZCRP=1,ZCBV=1", "bypassPumpCtrl", "Bypass Pump",
        oo | Opt::SelectOn | Opt::DisableOff);
    // Roughing pump.
    row("rp idle", 10, "ZCRP=2,ZCTP=0", "roughingPumpCtrl", "Roughing Pump",
        ooi | Opt::SelectIdle);
    // The roughing pump may be switched off just when the turbo pump is known to be off. An
    // unreported or idle turbo pump locks Off and presets On, even for a pump that is off or idle
    // now.
    row("rp tp unreported", 10, "ZCRP=0", "roughingPumpCtrl", "Roughing Pump",
        ooi | Opt::SelectOn | Opt::DisableOff);
    row("rp tp idle", 10, "ZCRP=2,ZCTP=2", "roughingPumpCtrl", "Roughing Pump",
        ooi | Opt::SelectOn | Opt::DisableOff);
    // With the bypass valve open and the bypass pump off, On and Idle are both locked, and Off
    // remains. The next row switches the bypass pump on and all three are free.
    row("rp bp off, bv open", 10, "ZCRP=1,ZCTP=0,ZCBP=0,ZCBV=1", "roughingPumpCtrl",
        "Roughing Pump", ooi | Opt::SelectOff | Opt::DisableOn | Opt::DisableIdle);
    row("rp bp on, bv open", 10, "ZCRP=1,ZCTP=0,ZCBP=1,ZCBV=1", "roughingPumpCtrl",
        "Roughing Pump", ooi | Opt::SelectOn);
    // Turbo pump.
    row("tp on", 10, "ZCTP=1,ZCRP=1,ZCIG=0,ZCRG=0", "turboPumpCtrl", "Turbo Pump",
        ooi | Opt::SelectOn);
    row("tp in bake", 10, "ZMOD=12,ZCTP=0,ZCRP=1", "turboPumpCtrl", "Turbo Pump",
        ooi | Opt::SelectOn | Opt::DisableOff | Opt::DisableIdle);
    // A running ion gauge or RGA locks Off. If the pump is off already, the preset moves to Idle,
    // as here; if it is on, it stays On, as in the next row.
    row("tp off, ig on", 10, "ZCTP=0,ZCRP=1,ZCIG=1,ZCRG=0", "turboPumpCtrl", "Turbo Pump",
        ooi | Opt::SelectIdle | Opt::DisableOff);
    row("tp on, rga on", 10, "ZCTP=1,ZCRP=1,ZCIG=0,ZCRG=1", "turboPumpCtrl", "Turbo Pump",
        ooi | Opt::SelectOn | Opt::DisableOff);
    // The turbo pump needs the roughing pump: with that one off, Off is the single choice left.
    row("tp rp off", 10, "ZCTP=1,ZCRP=0,ZCIG=0,ZCRG=0", "turboPumpCtrl", "Turbo Pump",
        ooi | Opt::SelectOff | Opt::DisableOn | Opt::DisableIdle);
    // RGA.
    row("rga on", 10, "ZCRG=1,ZCTP=1,ZMOD=6", "rgaCtrl", "RGA", oo | Opt::SelectOn);
    // On is locked in the bake and also when the turbo pump is off, whatever the mode. In leak
    // test it is the other way round, and Off is locked.
    row("rga in bake", 10, "ZCRG=1,ZCTP=1,ZMOD=12", "rgaCtrl", "RGA",
        oo | Opt::SelectOff | Opt::DisableOn);
    row("rga tp off", 10, "ZCRG=0,ZCTP=0,ZMOD=13", "rgaCtrl", "RGA",
        oo | Opt::SelectOff | Opt::DisableOn);
    row("rga leak test", 10, "ZCRG=2,ZCTP=2,ZMOD=10", "rgaCtrl", "RGA",
        oo | Opt::SelectOn | Opt::DisableOff);
    // Ion gauge: filament number preset to index + 1.
    const int ig = Opt::ShowOnOff | Opt::ShowDegas | Opt::ShowFilament;
    row("ig degas", 10, "ZCIG=2,ZPFL=1", "igCtrl", "Ion Gauge", ig | Opt::SelectDegas, 2);
    row("ig on, filament unreported", 10, "ZCIG=1", "igCtrl", "Ion Gauge", ig | Opt::SelectOn, 1);
    // The bake mode is cached here, yet nothing is locked: the ion gauge request has no interlock
    // with it.
    row("ig in options", 40, "ZCIG=0,ZPFL=0,ZMOD=12", "igOptCtrl", "Ion Gauge",
        ig | Opt::SelectOff, 1);
    // Vent valve.
    row("vv open, rp off", 10, "ZCVV=1,ZCRP=0", "ventValveCtrl", "Vent Valve",
        oc | Opt::SelectOpen);
    row("vv open, rp idle", 10, "ZCVV=1,ZCRP=2", "ventValveCtrl", "Vent Valve",
        oc | Opt::SelectOpen);
    // A roughing pump that is on locks opening the vent valve, while an idle one, as in the row
    // above, does not.
    row("vv rp on", 10, "ZCVV=1,ZCRP=1", "ventValveCtrl", "Vent Valve",
        oc | Opt::SelectClose | Opt::DisableOpen);
    // Sample heaters.
    row("heaters on", 10, "ZCHT=2", "sampleHeaterCtrl", "Sample Heaters", oo | Opt::SelectOn);
    // In the bake both options are locked and neither is preset. The mode is just cached here: a
    // report through onSystemModeAvail(12) would disable the button, and click() on a disabled
    // button does nothing.
    row("heaters in bake", 10, "ZCHT=1,ZMOD=12", "sampleHeaterCtrl", "Sample Heaters",
        oo | Opt::DisableOn | Opt::DisableOff);
    row("heaters in components", 60, "ZCHT=0,ZQTC=20", "sampleHeaterCompCtrl", "Sample Heaters",
        oo | Opt::SelectOff);
    // MSV open safety.
    row("msv on", 80, "ZCMC=1", "msvSafetyCtrl", "MSV Open Safety", oo | Opt::SelectOn);
    row("msv in bake", 80, "ZCMC=0,ZMOD=12", "msvSafetyCtrl", "MSV Open Safety",
        oo | Opt::SelectOn | Opt::DisableOff);
    // The numbers.
    row("inlet channel", 80, "ZCMI=3", "multiInletCtrl", "Multiple Inlet", Opt::ShowInletChannel,
        3);
    // An unreported channel presets 1, the lowest valid one, while an unreported CM range presets
    // 0.
    row("inlet channel unreported", 10, "", "multiInletCtrl", "Multiple Inlet",
        Opt::ShowInletChannel, 1);
    row("cm range", 80, "ZPCR=760", "externalCMCtrl", "External CM", Opt::ShowExtCM, 760);
    row("cm range unreported", 80, "", "externalCMCtrl", "External CM", Opt::ShowExtCM, 0);
}

void TestHyvStatusPane::requestWords()
{
    QFETCH(int, family);
    QFETCH(QString, values);
    QFETCH(QString, control);
    QFETCH(QString, title);
    QFETCH(int, word);
    QFETCH(int, number);
    Pane p(family, values);
    // Filled in by the dialog runner instead of a real dialog. It must outlive the click, since
    // the runner writes to it.
    Asked asked;
    Prompts::setDialogRunner(answer(asked));
    QPushButton *button = p.button(control);
    QVERIFY(button);
    button->click();
    // A count of 1 shows that the click reached the dialog. With 0 the pane would have ignored the
    // button, and the fields below would hold their defaults.
    QCOMPARE(asked.count, 1);
    QCOMPARE(asked.title, title);
    // Compared as hexadecimal text, so that a failure shows which flags differ.
    QCOMPARE(QString::number(asked.word, 16), QString::number(word, 16));
    QCOMPARE(asked.number, number);
    // Three cases: the MSV safety dialog has a caption of its own, the other on/off dialogs repeat
    // their title, and the ones for valves and numbers have none.
    QCOMPARE(asked.caption, control == QLatin1String("msvSafetyCtrl")
                                ? QStringLiteral("MSV Safety Interlock")
                                : (word & Opt::ShowOnOff) ? title : QString());
}

// What OK sends to the analyzer: the filament before the state, the numbers
// only when changed, nothing on Cancel. The analyzer starts with filament
// index 1, inlet channel 5 and CM range 10.
void TestHyvStatusPane::requestsSent_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArrayList>("expected");
    // The dialog counts filaments from 1 and the analyzer from 0, so choosing 1 sends "ZPFL 0". In
    // the next row 2 is the index 1 the analyzer already has, and just the state is sent.
    QTest::newRow("filament and on") << 10 << "igCtrl" << "on" << 1
                                     << QByteArrayList {"ZPFL 0", "ZCIG 1"};
    QTest::newRow("same filament, degas") << 10 << "igCtrl" << "degas" << 2
                                          << QByteArrayList {"ZCIG 2"};
    QTest::newRow("inlet unchanged") << 10 << "multiInletCtrl" << "ok" << 5 << QByteArrayList {};
    QTest::newRow("inlet changed") << 10 << "multiInletCtrl" << "ok" << 7
                                   << QByteArrayList {"ZCMI 7"};
    QTest::newRow("cm range unchanged") << 80 << "externalCMCtrl" << "ok" << 10
                                        << QByteArrayList {};
    QTest::newRow("cm range changed") << 80 << "externalCMCtrl" << "ok" << 100
                                      << QByteArrayList {"ZPCR 100"};
    // On is sent as 2 because 2 is the sample heater's state; 1 is the bake heater.
    QTest::newRow("heaters on") << 10 << "sampleHeaterCtrl" << "on" << -1
                                << QByteArrayList {"ZCHT 2"};
    QTest::newRow("heaters cancelled") << 10 << "sampleHeaterCtrl" << "cancel" << -1
                                       << QByteArrayList {};
    QTest::newRow("rga off") << 10 << "rgaCtrl" << "off" << -1 << QByteArrayList {"ZCRG 0"};
    QTest::newRow("turbo idle") << 10 << "turboPumpCtrl" << "idle" << -1
                                << QByteArrayList {"ZCTP 2"};
    QTest::newRow("bypass pump on") << 10 << "bypassPumpCtrl" << "on" << -1
                                    << QByteArrayList {"ZCBP 1"};
}

void TestHyvStatusPane::requestsSent()
{
    QFETCH(int, family);
    QFETCH(QString, control);
    QFETCH(QString, choice);
    QFETCH(int, number);
    QFETCH(QByteArrayList, expected);
    WiredHyv analyzer(familyId(family));
    QVERIFY(analyzer.ready);
    HyvStatusPane pane(&analyzer.proxy, nullptr, nullptr);
    // The pane is built after the analyzer has connected, so it is refreshed by hand to show the
    // values already read.
    pane.refreshAll();
    Asked asked;
    Prompts::setDialogRunner(answer(asked, choice, number));
    // Drops the traffic of the connection, so that just what the click sends is compared.
    analyzer.lines.clear();
    auto *button = pane.findChild<QPushButton *>(control);
    QVERIFY(button);
    button->click();
    QCOMPARE(asked.count, 1);
    // The comparison covers the order as well as the content: the filament has to go out before
    // the state.
    QCOMPARE(analyzer.settledSets(expected.size()), expected);
}

// Switching the RGA off during a run is refused with a warning; On is not.
void TestHyvStatusPane::rgaRefusedDuringRun()
{
    // A second, separate instrument that does the scanning; the analyzer under test is created
    // further down. The map holds the replies it gives to these queries.
    ScriptedRga z20(z20Id, QMap<QByteArray, QByteArray> {{"IONIZER:EMISsion", "1.0"},
                                                         {"CEM:VOLT", "0"},
                                                         {"RTD:STATUS", "2"},
                                                         {"SCAN:ANAlog:POINTS", "4"},
                                                         {"TRIGger:SOFTware:FIRED", "1"}});
    QVERIFY(z20.login());
    QWidget window;
    Prompts::setWindow(&window);
    // Accepts whatever the start of the run asks, so that it does not wait for an answer. It is
    // replaced once the run is in progress.
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });
    // Declared before the registry, whose secret store holds a pointer to it, so it is destroyed
    // later.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    registry.setSsQueryOpts({{1000, 0}, {1100, 0}});
    ConfigurationManager manager(&z20.proxy, &registry);
    auto *step = new MultiMassCfg(ScanMode_PressureVsTime, nullptr);
    auto *gas = new SingleMassCfg(nullptr);
    gas->setMass(28);
    step->addGas(gas);
    manager.setCfgs({step});
    // The test deletes the step itself after handing it over, so the manager cannot depend on this
    // object during the run.
    delete step;
    manager.schedule()->t_setInterval(1);
    // The cycle limit is off, because the run still has to be in progress at both clicks below.
    manager.schedule()->t_setEnableNCycles(false);

    WiredHyv analyzer;
    QVERIFY(analyzer.ready);
    // This pane gets the configuration manager, which the other tests leave null. It is through
    // the manager that the pane knows of a running scan.
    HyvStatusPane pane(&analyzer.proxy, &manager, nullptr);
    Asked asked;
    auto *rgaCtrl = pane.findChild<QPushButton *>(QStringLiteral("rgaCtrl"));

    manager.run();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isRunning(), 20000);
    // From here on the only box is the pane's warning, with OK alone.
    QStringList warnings;
    bool okOnly = true;
    Prompts::setConfirmationBox([&](QWidget *, Prompts::Confirmation &box) {
        // Collects over all the boxes: a single one with another icon or with its own accept text
        // leaves okOnly false for good.
        okOnly = okOnly && box.icon == QMessageBox::Warning && box.acceptText.isEmpty();
        warnings << box.title << box.text;
        return true;
    });
    // Cleared before the first click and not again, so the comparison of sets() further down
    // covers both requests.
    analyzer.lines.clear();
    Prompts::setDialogRunner(answer(asked, QStringLiteral("off")));
    rgaCtrl->click();
    QCOMPARE(warnings, QStringList({"Confirm RGA Shutdown",
                                    "RGA scan is in progress. Please stop the scan and try "
                                    "again."}));
    Prompts::setDialogRunner(answer(asked, QStringLiteral("on")));
    rgaCtrl->click();
    // The list holds the On request alone, which also proves that the refused Off sent nothing.
    QTRY_COMPARE_WITH_TIMEOUT(analyzer.sets(), QByteArrayList({"ZCRG 1"}), 10000);
    // A box adds two entries, its title and its text, so 2 means that no further warning came for
    // On.
    QCOMPARE(warnings.size(), 2);
    QVERIFY(okOnly);

    manager.stop();
    // Waits until the scan has really ended, since the manager, the registry and the scripted
    // instrument are destroyed when the test returns.
    QTRY_VERIFY_WITH_TIMEOUT(!z20.proxy.isStopping() && z20.proxy.rgaMode() == 0, 15000);
    // The box refers to warnings and okOnly, and Prompts still points to the local window, so both
    // are released before these go out of scope.
    Prompts::setConfirmationBox({});
    Prompts::setWindow(nullptr);
}

void TestHyvStatusPane::nothingWithoutAnalyzer()
{
    HyvFacade proxy;
    HyvStatusPane pane(&proxy, nullptr, nullptr);
    QVERIFY(!pane.isEnabled());
    Asked asked;
    Prompts::setDialogRunner(answer(asked));
    // The pane is disabled, so click() would do nothing and prove nothing. Invoking the clicked
    // signal reaches the handlers directly, and they themselves must refuse to open a dialog
    // without an analyzer.
    for (QPushButton *button : pane.findChildren<QPushButton *>())
        if (button->objectName().endsWith(QLatin1String("Ctrl")))
            QMetaObject::invokeMethod(button, "clicked", Q_ARG(bool, false));
    QCOMPARE(asked.count, 0);
    // A refresh without an analyzer must leave the texts empty and not invent a state.
    pane.refreshAll();
    QCOMPARE(pane.findChild<QPushButton *>(QStringLiteral("sysModeState"))->text(), QString());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestHyvStatusPane)
#include "tst_hyvstatuspane.moc"
