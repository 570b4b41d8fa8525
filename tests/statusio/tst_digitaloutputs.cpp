/*
 * Runs the event table, its limit editor and the pages around it against a ScriptedRga, which
 * answers from a map of values and keeps the lines it receives. The tests share one instrument:
 * initTestCase() logs in and reads its settings, and init() brings back the values of
 * instrumentValues() when a test has changed something. A typical test loads a widget from the
 * settings the proxy has read, acts on it as a user would, and compares cells or sent lines. After
 * changing the script a test calls readIoSettings() before it loads the widget again.
 */
#include "common/DialogAnswerer.h"
#include "common/QuietMessages.h"
#include "common/ScanPlotFixtures.h"
#include "common/ScriptedRga.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "statusio/DigitalConditionalOutput.h"
#include "statusio/DigitalManualOutput.h"
#include "statusio/GPIOSetup.h"
#include "statusio/LimitEditor.h"
#include "statusio/RelaySetup.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Rows of the event table by event bit.
int rowOf(int event)
{
    // The row is the number of the bit: event 64 is 1 << 6 and stands in row 6. The event must
    // have exactly one bit set, as the loop ends only on an exact match.
    int row = 0;
    while ((1 << row) != event)
        ++row;
    return row;
}

QString cellText(DigitalConditionalOutput *box, int event, int column)
{
    return box->table()->item(rowOf(event), column)->text();
}

bool isChecked(DigitalConditionalOutput *box, int event)
{
    return box->table()->item(rowOf(event), DigitalConditionalOutput::Col_Event)->checkState()
        == Qt::Checked;
}

// The instrument's GPIO settings: an output driven by the voltage, mass
// and idle events; the relay forced on, with limits of its own.
QMap<QByteArray, QByteArray> instrumentValues()
{
    // The event masks are sums of event bits: 208 is 128 + 64 + 16, and 33 is 32 + 1. The relay
    // has no entry for its idle time and none for its hysteresis values; the tests rely on that to
    // see what an unreported value shows and sends.
    return {
        {"PRESsure:SENSitivity:PARTIAL", "1.0"},
        {"GPIO:DIRection", "1"},
        {"GPIO:THRESHOLD", "1.5"},
        {"GPIO:FORCE", "-1"},
        {"GPIO:EVENT:ENable", "208"},
        {"GPIO:LIMits:VINput:LO:ENable", "1"},
        {"GPIO:LIMits:VINput:LO:VALue", "0.5"},
        {"GPIO:LIMits:VINput:HI:ENable", "0"},
        {"GPIO:LIMits:VINput:HI:VALue", "9"},
        {"GPIO:LIMits:VINput:HYSTEResis", "0.1"},
        {"GPIO:LIMits:IINput:LO:ENable", "0"},
        {"GPIO:LIMits:IINput:HI:ENable", "1"},
        {"GPIO:LIMits:IINput:HI:VALue", "20"},
        {"GPIO:LIMits:IINput:HYSTEResis", "0.5"},
        // 1e-9 A and 1e-11 A: 1e-6 and 1e-8 Torr at 1 mA/Torr.
        {"GPIO:LIMits:MASSreading:AMU", "28"},
        {"GPIO:LIMits:MASSreading:LO:ENable", "1"},
        {"GPIO:LIMits:MASSreading:LO:VALue", "10000000"},
        {"GPIO:LIMits:MASSreading:HI:ENable", "0"},
        {"GPIO:LIMits:MASSreading:HYSTEResis", "100000"},
        {"GPIO:LIMits:COMM:IDLE", "90"},
        {"RELAY:FORCE", "1"},
        {"RELAY:EVENT:ENable", "33"},
        {"RELAY:LIMits:VINput:LO:ENable", "1"},
        {"RELAY:LIMits:VINput:LO:VALue", "-2"},
        {"RELAY:LIMits:VINput:HI:ENable", "1"},
        {"RELAY:LIMits:VINput:HI:VALue", "7.25"},
        {"RELAY:LIMits:MASSreading:AMU", "44"},
        {"RELAY:LIMits:MASSreading:HI:ENable", "1"},
        {"RELAY:LIMits:MASSreading:HI:VALue", "30000000"},
    };
}

QByteArrayList setLines(const QByteArrayList &lines)
{
    // Keeps the order of sending, because tests check which command comes first and which last.
    QByteArrayList sets;
    for (const QByteArray &line : lines) {
        if (!line.contains('?'))
            sets << line;
    }
    return sets;
}

// Types into the in-place editor that a double click on the cell opens and
// commits it with Enter; returns the text the editor opened with.
QString editInPlace(QTableWidget *table, int row, int column, const QString &text)
{
    // The rectangle is in the coordinates of the viewport, so the mouse events below go to the
    // viewport and not to the table.
    const QRect rect = table->visualItemRect(table->item(row, column));
    // The view opens its editor on a double click that follows a press.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QLineEdit *editor = nullptr;
    // The view makes the editor a child of its viewport. Hidden line edits are passed over, so
    // that one left from an earlier edit is not taken for the new one.
    QTest::qWaitFor(
        [&editor, table] {
            for (QLineEdit *edit : table->viewport()->findChildren<QLineEdit *>()) {
                if (edit->isVisible())
                    editor = edit;
            }
            return editor != nullptr;
        },
        5000);
    // This text equals none of the expected ones, so the caller's comparison fails and names the
    // reason.
    if (!editor)
        return QStringLiteral("<no editor>");
    // Copied before the commit, because the view closes the editor afterwards.
    const QString opened = editor->text();
    // With everything selected, the first key typed replaces the old text instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    return opened;
}

} // namespace

// The conditional output, the limit editor and the GPIO and relay pages on
// a scripted series Z20 instrument that records what it is sent.
class TestDigitalOutputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void loadingFillsTheEvents_data();
    void loadingFillsTheEvents();
    void limitEditor_data();
    void limitEditor();
    void editingInPlace_data();
    void editingInPlace();
    void massLimitRoundTrip();
    void allUncheckedClearsTheMask();
    void pagesSendTheActiveChoice_data();
    void pagesSendTheActiveChoice();
    void conditionalForceKeepsManualButtons();
    void notSeriesZ20LoadsAndSendsNothing();

private:
    bool readIoSettings();
    std::unique_ptr<ScriptedRga> m_z20;
    // m_host holds a pointer to these preferences, so they are declared before it and outlive it.
    Preferences m_preferences {nullptr};
    StandInHost m_host;
};

void TestDigitalOutputs::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    // The expected texts have a decimal point, which another locale could show as a comma.
    QLocale::setDefault(QLocale::c());
    m_host.prefs = &m_preferences;
    m_z20 = std::make_unique<ScriptedRga>(z20Id, instrumentValues());
    QVERIFY(m_z20->login());
    QVERIFY(readIoSettings());
    // Drops the lines of the login and of the first read, so that a test finds only what it caused
    // itself.
    m_z20->clearTranscript();
}

void TestDigitalOutputs::init()
{
    // Put back each time, because massLimitRoundTrip() switches to mbar and the expected pressures
    // of the other tests are in Torr.
    m_preferences.rgaData.pressureUnit = PressureUnit_Torr;
    // The instrument and the parameter set go back to the seed only after a
    // test changed them: reading all I/O settings takes a while.
    bool changed = !setLines(m_z20->lines).isEmpty();
    const auto values = instrumentValues();
    // A set command in the transcript already counts as a change; this loop also finds values a
    // test wrote straight into the script. Only the keys of the seed are compared and put back.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (m_z20->script.values.value(it.key()) != it.value()) {
            m_z20->script.values[it.key()] = it.value();
            changed = true;
        }
    }
    if (changed)
        QVERIFY(readIoSettings());
    // Must come last, since reading the settings fills the transcript again.
    m_z20->clearTranscript();
}

bool TestDigitalOutputs::readIoSettings()
{
    // The spy has to exist before the request, or a quick answer would go unnoticed.
    QSignalSpy ready(&m_z20->proxy, &DeviceManager::ioSettingStatusReady);
    m_z20->proxy.reqIoSettings();
    // Gives false when the signal does not come within 15 seconds; settle() is then not called.
    return ready.wait(15000) && m_z20->settle();
}

void TestDigitalOutputs::loadingFillsTheEvents_data()
{
    // Kind 0 is the GPIO output and kind 1 the relay, as in the constructor of the box.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("hysteresis");

    // The tick comes from the event mask alone: 208 contains 16 but not 32. Limits are shown for
    // events that are not ticked as well, and a limit that is off reads N/A even if the instrument
    // reports a value for it, such as the 9 here.
    QTest::newRow("GPIO voltage, high limit off") << 0 << 16 << true << "[0.5, N/A] Volt"
                                                  << "0.1";
    QTest::newRow("GPIO current, low limit off") << 0 << 32 << false << "[N/A, 20] mA"
                                                 << "0.5";
    QTest::newRow("GPIO mass reading in Torr") << 0 << 64 << true << "Mass 28, [1e-06, N/A] Torr"
                                               << "1e-08";
    // The idle event has no hysteresis, so its cell is empty and not "0".
    QTest::newRow("GPIO idle time") << 0 << 128 << true << "90 Seconds"
                                    << "";
    QTest::newRow("GPIO event without limits") << 0 << 1 << false << ""
                                               << "";
    QTest::newRow("relay voltage") << 1 << 16 << false << "[-2, 7.25] Volt"
                                   << "0";
    // 10000000 stands for 1e-9 A, so 30000000 is 3e-9 A. At 1 mA/Torr that makes 3e-06 Torr.
    QTest::newRow("relay mass reading") << 1 << 64 << false << "Mass 44, [N/A, 3e-06] Torr"
                                        << "0";
    // The table shows 0 for an idle time that was not reported, although 60 is the least that is
    // sent; see allUncheckedClearsTheMask().
    QTest::newRow("relay idle time not reported") << 1 << 128 << false << "0 Seconds"
                                                  << "";
    QTest::newRow("relay service LED") << 1 << 1 << true << ""
                                       << "";
}

void TestDigitalOutputs::loadingFillsTheEvents()
{
    QFETCH(int, kind);
    QFETCH(int, event);
    QFETCH(bool, checked);
    QFETCH(QString, limits);
    QFETCH(QString, hysteresis);

    DigitalConditionalOutput box(kind, &m_z20->proxy);
    box.loadSettings();
    QCOMPARE(isChecked(&box, event), checked);
    QCOMPARE(cellText(&box, event, DigitalConditionalOutput::Col_Limits), limits);
    QCOMPARE(cellText(&box, event, DigitalConditionalOutput::Col_Hysteresis), hysteresis);
    // Loading works from what the proxy has already read, so not even a query may go out.
    QVERIFY(m_z20->lines.isEmpty());
}

void TestDigitalOutputs::limitEditor_data()
{
    // When false, the box stays as it was constructed, and the mass row has no mass to offer the
    // editor.
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("shownBefore"); // minimum|maximum as the editor opened
    QTest::addColumn<QString>("cell");

    // The columns are the texts typed as minimum and maximum, the two fields as they opened, and
    // the cell after OK. A limit that was off opens as an empty field, hence "0.5|" for a voltage
    // with only its low limit on.
    QTest::newRow("swapped limits are stored in order") << true << 16 << "5"
                                                        << "1"
                                                        << "0.5|"
                                                        << "[1, 5] Volt";
    QTest::newRow("an empty field turns its limit off") << true << 32 << ""
                                                        << "3"
                                                        << "|20"
                                                        << "[N/A, 3] mA";
    QTest::newRow("both empty") << true << 16 << ""
                                << ""
                                << "0.5|"
                                << "[N/A, N/A] Volt";
    QTest::newRow("mass row with its mass") << true << 64 << "2e-07"
                                            << ""
                                            << "1e-06|"
                                            << "Mass 28, [2e-07, N/A] Torr";
    QTest::newRow("mass row without a mass presets 28") << false << 64 << ""
                                                        << "0.001"
                                                        << "|"
                                                        << "Mass 28, [N/A, 0.001] Torr";
}

void TestDigitalOutputs::limitEditor()
{
    QFETCH(bool, loaded);
    QFETCH(int, event);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, shownBefore);
    QFETCH(QString, cell);

    DigitalConditionalOutput box(0, &m_z20->proxy);
    if (loaded)
        box.loadSettings();
    QString opened;
    // Stays -1 when the editor hides its mass field, which is checked below for events other than
    // the mass reading.
    int massShown = -1;
    int massMinimum = -1;
    int massMaximum = -1;
    QPair<double, double> range;
    QString minimumCaption;
    {
        // The answerer has to be in place before editCell() opens the dialog. Its callback copies
        // what the dialog shows into the variables outside, so the checks can run once the dialog
        // is closed. The block ends its life before the second answerer for the same dialog name
        // is made.
        DialogAnswerer answerer(QStringLiteral("LimitEditor"), [&](QWidget *dialog) {
            auto *low = dialog->findChild<QLineEdit *>(QStringLiteral("minimumLineEdit"));
            auto *high = dialog->findChild<QLineEdit *>(QStringLiteral("maximumLineEdit"));
            auto *mass = dialog->findChild<QSpinBox *>(QStringLiteral("massSpinBox"));
            opened = low->text() + QLatin1Char('|') + high->text();
            if (!mass->isHidden()) {
                massShown = mass->value();
                massMinimum = mass->minimum();
                massMaximum = mass->maximum();
            }
            // The range is read from the validator, as setText() below does not pass through it.
            const auto *validator = qobject_cast<const QDoubleValidator *>(low->validator());
            range = {validator->bottom(), validator->top()};
            // The second label in the order of the children carries the minimum's caption with its
            // unit.
            minimumCaption = dialog->findChildren<QLabel *>().at(1)->text();
            low->setText(minimum);
            high->setText(maximum);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        box.editCell(rowOf(event), DigitalConditionalOutput::Col_Limits);
        QCOMPARE(answerer.answered(), 1);
    }
    QCOMPARE(opened, shownBefore);
    QCOMPARE(cellText(&box, event, DigitalConditionalOutput::Col_Limits), cell);
    if (event == 64) {
        QCOMPARE(massShown, 28);
        // Only masses the instrument takes.
        QCOMPARE(massMinimum, 1);
        QCOMPARE(massMaximum, 320);
        // Pressures are limited to 1 either way, voltages and currents to 100000.
        QCOMPARE(range, qMakePair(-1.0, 1.0));
        QCOMPARE(minimumCaption, QStringLiteral("Minimum (Torr)"));
    } else {
        QCOMPARE(massShown, -1);
        QCOMPARE(range, qMakePair(-100000.0, 100000.0));
    }

    // Cancel leaves the cell as it was.
    DialogAnswerer canceller(QStringLiteral("LimitEditor"), [](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("minimumLineEdit"))->setText("0.25");
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    box.editCell(rowOf(event), DigitalConditionalOutput::Col_Limits);
    QCOMPARE(canceller.answered(), 1);
    // The text to keep is the one stored by OK above, not the one first loaded.
    QCOMPARE(cellText(&box, event, DigitalConditionalOutput::Col_Limits), cell);
}

void TestDigitalOutputs::editingInPlace_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("shown");

    const int limits = DigitalConditionalOutput::Col_Limits;
    const int hysteresis = DigitalConditionalOutput::Col_Hysteresis;
    // The two ends of the idle time differ: a number below 60 is raised to 60, while one above
    // 999999, or a text that is no number, brings back the old value. The editor opens with the
    // bare number, so the unit has to be added again even when nothing was changed.
    QTest::newRow("idle 30 is raised to 60") << 128 << limits << "30"
                                             << "90"
                                             << "60 Seconds";
    QTest::newRow("idle 999999 is taken") << 128 << limits << "999999"
                                          << "90"
                                          << "999999 Seconds";
    QTest::newRow("idle 120.7 keeps its whole seconds") << 128 << limits << "120.7"
                                                        << "90"
                                                        << "120 Seconds";
    QTest::newRow("idle left as it was keeps its unit") << 128 << limits << "90"
                                                        << "90"
                                                        << "90 Seconds";
    QTest::newRow("idle no number is restored") << 128 << limits << "soon"
                                                << "90"
                                                << "90 Seconds";
    QTest::newRow("idle above 999999 is restored") << 128 << limits << "1000000"
                                                   << "90"
                                                   << "90 Seconds";
    // The highest hysteresis is still taken, 100 for the voltage and 0.1 for the mass reading. A
    // number above it or below 0 leaves the old one in the cell.
    QTest::newRow("voltage hysteresis 100") << 16 << hysteresis << "100"
                                            << "0.1"
                                            << "100";
    QTest::newRow("voltage hysteresis above 100") << 16 << hysteresis << "100.5"
                                                  << "0.1"
                                                  << "0.1";
    QTest::newRow("current hysteresis below 0") << 32 << hysteresis << "-1"
                                                << "0.5"
                                                << "0.5";
    QTest::newRow("mass hysteresis 0.1") << 64 << hysteresis << "0.1"
                                         << "1e-08"
                                         << "0.1";
    QTest::newRow("mass hysteresis above 0.1") << 64 << hysteresis << "0.2"
                                               << "1e-08"
                                               << "1e-08";
}

void TestDigitalOutputs::editingInPlace()
{
    QFETCH(int, event);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QString, shown);

    DigitalConditionalOutput box(0, &m_z20->proxy);
    box.resize(700, 500);
    // The box must be on screen, because the helper clicks at the place of a cell and looks for a
    // visible editor.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.loadSettings();
    QCOMPARE(editInPlace(box.table(), rowOf(event), column, typed), opened);
    // The delegate commits only after the editor has handled the Enter key, so the cell is polled
    // instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(cellText(&box, event, column), shown, 10000);
}

void TestDigitalOutputs::massLimitRoundTrip()
{
    // Shown in the preferred unit: 1e-9 A is 1e-6 Torr, 1.33322e-6 mbar.
    m_preferences.rgaData.pressureUnit = PressureUnit_mbar;
    DigitalConditionalOutput box(0, &m_z20->proxy);
    box.loadSettings();
    QCOMPARE(cellText(&box, 64, DigitalConditionalOutput::Col_Limits),
             QStringLiteral("Mass 28, [1.33322e-06, N/A] mbar"));
    m_preferences.rgaData.pressureUnit = PressureUnit_Torr;
    // Loading again writes the cells anew in Torr, so the editor below opens with the unit its
    // typed values are meant in.
    box.loadSettings();
    DialogAnswerer answerer(QStringLiteral("LimitEditor"), [](QWidget *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("massSpinBox"))->setValue(44);
        dialog->findChild<QLineEdit *>(QStringLiteral("minimumLineEdit"))->setText("2e-06");
        dialog->findChild<QLineEdit *>(QStringLiteral("maximumLineEdit"))->setText("5e-05");
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    box.editCell(rowOf(64), DigitalConditionalOutput::Col_Limits);
    QCOMPARE(answerer.answered(), 1);
    box.applySettings();
    QVERIFY(m_z20->settle());
    const QByteArrayList sent = setLines(m_z20->lines);
    // Force -1 hands the output to the events and comes before their limits.
    QCOMPARE(sent.first(), QByteArray("GPIO:FORCE -1"));
    QVERIFY2(sent.contains("GPIO:LIMits:MASSreading:AMU 44"), sent.join(", "));
    // 2e-06 Torr at 1 mA/Torr is 2e-9 A, or 20000000 in the instrument's counting, where 10000000
    // is 1e-9 A. In the same way 5e-05 Torr becomes 500000000.
    QVERIFY2(sent.contains("GPIO:LIMits:MASSreading:LO:VALue 20000000"), sent.join(", "));
    QVERIFY2(sent.contains("GPIO:LIMits:MASSreading:HI:VALue 500000000"), sent.join(", "));
    // The high limit was off; a number typed into its empty field switches it on.
    QVERIFY(sent.contains("GPIO:LIMits:MASSreading:HI:ENable 1"));
    // The unchanged hysteresis of the other events is not sent again.
    QVERIFY(!sent.contains("GPIO:LIMits:VINput:HYSTEResis 0.1"));

    // Read back, the values show as typed.
    QVERIFY(readIoSettings());
    box.loadSettings();
    QCOMPARE(cellText(&box, 64, DigitalConditionalOutput::Col_Limits),
             QStringLiteral("Mass 44, [2e-06, 5e-05] Torr"));

    // A limit the instrument switched off shows off, whatever was typed.
    m_z20->script.values["GPIO:LIMits:MASSreading:HI:ENable"] = "0";
    QVERIFY(readIoSettings());
    box.loadSettings();
    QCOMPARE(cellText(&box, 64, DigitalConditionalOutput::Col_Limits),
             QStringLiteral("Mass 44, [2e-06, N/A] Torr"));
}

void TestDigitalOutputs::allUncheckedClearsTheMask()
{
    DigitalConditionalOutput box(1, &m_z20->proxy);
    box.loadSettings();
    for (int row = 0; row < box.table()->rowCount(); ++row)
        box.table()->item(row, DigitalConditionalOutput::Col_Event)->setCheckState(Qt::Unchecked);
    box.applySettings();
    QVERIFY(m_z20->settle());
    const QByteArrayList sent = setLines(m_z20->lines);
    QCOMPARE(sent.first(), QByteArray("RELAY:FORCE -1"));
    // The mask goes out after the limits. With no event ticked it is still sent, as 0, because the
    // instrument would otherwise keep its 33.
    QCOMPARE(sent.last(), QByteArray("RELAY:EVENT:ENable 0"));
    // The relay's idle time was never reported: the least, 60 s, is sent.
    QVERIFY(sent.contains("RELAY:LIMits:COMM:IDLE 60"));
    // The box is of the relay kind, so no command may touch the GPIO settings.
    for (const QByteArray &line : sent)
        QVERIFY2(!line.startsWith("GPIO:"), line);
}

void TestDigitalOutputs::pagesSendTheActiveChoice_data()
{
    // The page name is also the prefix of its commands. An empty direction marks the relay, which
    // has none, and firstSent lists the exact lines the transcript must begin with.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("force");
    QTest::addColumn<QByteArray>("direction");
    QTest::addColumn<QString>("choose"); // a button to click after loading, or none
    QTest::addColumn<QByteArrayList>("firstSent");
    QTest::addColumn<bool>("conditionalSent");

    // An input has no output state to force, so the -1 the instrument reports is not sent back.
    QTest::newRow("GPIO input: direction and level, no force")
        << QByteArray("GPIO") << QByteArray("-1") << QByteArray("0") << QString()
        << QByteArrayList {"GPIO:DIRection 0", "GPIO:THRESHOLD 1.5"} << false;
    QTest::newRow("GPIO manual High: only the force")
        << QByteArray("GPIO") << QByteArray("1") << QByteArray("1") << QString()
        << QByteArrayList {"GPIO:DIRection 1", "GPIO:FORCE 1"} << false;
    QTest::newRow("GPIO manual switched to Low")
        << QByteArray("GPIO") << QByteArray("1") << QByteArray("1")
        << QStringLiteral("firstStateButton") << QByteArrayList {"GPIO:DIRection 1", "GPIO:FORCE 0"}
        << false;
    QTest::newRow("GPIO conditional: force -1, limits and mask")
        << QByteArray("GPIO") << QByteArray("-1") << QByteArray("1") << QString()
        << QByteArrayList {"GPIO:DIRection 1", "GPIO:FORCE -1"} << true;
    QTest::newRow("relay manual Energized (On): only the force")
        << QByteArray("RELAY") << QByteArray("1") << QByteArray() << QString()
        << QByteArrayList {"RELAY:FORCE 1"} << false;
    QTest::newRow("relay switched to conditional")
        << QByteArray("RELAY") << QByteArray("0") << QByteArray()
        << QStringLiteral("conditionalOutputButton") << QByteArrayList {"RELAY:FORCE -1"} << true;
}

void TestDigitalOutputs::pagesSendTheActiveChoice()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, force);
    QFETCH(QByteArray, direction);
    QFETCH(QString, choose);
    QFETCH(QByteArrayList, firstSent);
    QFETCH(bool, conditionalSent);

    m_z20->script.values[page + ":FORCE"] = force;
    // For the relay the direction keeps the value of the seed.
    if (!direction.isEmpty())
        m_z20->script.values["GPIO:DIRection"] = direction;
    QVERIFY(readIoSettings());
    // Drops the lines of the read, so that the transcript holds only what applying the page sends.
    m_z20->clearTranscript();

    std::unique_ptr<QWidget> widget;
    if (page == "GPIO")
        widget = std::make_unique<GPIOSetup>(&m_z20->proxy);
    else
        widget = std::make_unique<RelaySetup>(&m_z20->proxy);
    // One of the two casts gives null, and the rest of the test tells the pages apart by that.
    auto *gpio = qobject_cast<GPIOSetup *>(widget.get());
    auto *relay = qobject_cast<RelaySetup *>(widget.get());
    if (gpio)
        gpio->loadSettings();
    else
        relay->loadSettings();

    if (gpio) {
        // The page is never shown, so isVisible() would be false for every child. isHidden() tells
        // whether a child itself was hidden.
        const bool input = direction == "0";
        QCOMPARE(widget->findChild<QRadioButton *>(QStringLiteral("inputButton"))->isChecked(),
                 input);
        QCOMPARE(widget->findChild<QGroupBox *>(QStringLiteral("gpioOutputGroup"))->isHidden(),
                 input);
        QCOMPARE(widget->findChild<QGroupBox *>(QStringLiteral("gpioInputGroup"))->isHidden(),
                 !input);
        auto *level = widget->findChild<QDoubleSpinBox *>(QStringLiteral("comparatorLevelSpinBox"));
        QCOMPARE(level->value(), 1.5);
        // The level is shown with four decimals and goes up to 3.3.
        QCOMPARE(level->text(), QStringLiteral("1.5000"));
        QCOMPARE(level->maximum(), 3.3);
    }
    DigitalConditionalOutput *conditional
        = gpio ? gpio->conditionalOutput() : relay->conditionalOutput();
    DigitalManualOutput *manual = gpio ? gpio->manualOutput() : relay->manualOutput();
    // Skipped for a GPIO input, whose whole output group is hidden. The relay's empty direction
    // does not start with 0, so the relay is checked.
    if (!direction.startsWith('0')) {
        // Exactly one of the two parts is offered: the conditional one at force -1, the manual one
        // at 0 or 1.
        QCOMPARE(conditional->isHidden(), force != "-1");
        QCOMPARE(manual->isHidden(), force == "-1");
    }
    if (!choose.isEmpty()) {
        // Looked up as a list so that a second button of the same name fails the test instead of
        // being clicked by chance.
        const auto buttons = widget->findChildren<QRadioButton *>(choose);
        QCOMPARE(buttons.size(), 1);
        buttons.first()->click();
    }

    if (gpio)
        gpio->applySettings();
    else
        relay->applySettings();
    QVERIFY(m_z20->settle());
    const QByteArrayList sent = setLines(m_z20->lines);
    QCOMPARE(sent.mid(0, firstSent.size()), firstSent);
    if (conditionalSent) {
        // Without this check the loop below would pass on an empty rest.
        QVERIFY2(sent.size() > firstSent.size(), sent.join(", "));
        for (const QByteArray &line : sent.mid(firstSent.size()))
            QVERIFY2(line.startsWith(page + ":LIMits:") || line.startsWith(page + ":EVENT:ENable"),
                     line);
    } else {
        // For an input or a manual output nothing may follow the first lines: neither limits nor
        // mask.
        QCOMPARE(sent, firstSent);
    }
}

void TestDigitalOutputs::conditionalForceKeepsManualButtons()
{
    GPIOSetup page(&m_z20->proxy);
    DigitalManualOutput *manual = page.manualOutput();
    // A new page offers the first state; a force of -1 keeps it.
    page.loadSettings();
    // Checked on the hidden part, since the button's state is what the user finds when switching
    // back to manual.
    QVERIFY(manual->isHidden());
    QVERIFY(manual->firstButton()->isChecked());
    QCOMPARE(manual->firstButton()->text(), QStringLiteral("Low"));

    // Force 1 selects the second button. The following -1 names neither state, so that choice must
    // survive it rather than fall back to the first.
    m_z20->script.values["GPIO:FORCE"] = "1";
    QVERIFY(readIoSettings());
    page.loadSettings();
    QVERIFY(manual->secondButton()->isChecked());
    m_z20->script.values["GPIO:FORCE"] = "-1";
    QVERIFY(readIoSettings());
    page.loadSettings();
    QVERIFY(manual->isHidden());
    QVERIFY(manual->secondButton()->isChecked());

    RelaySetup relay(&m_z20->proxy);
    QCOMPARE(relay.manualOutput()->firstButton()->text(), QStringLiteral("De-energized (Off)"));
    QCOMPARE(relay.manualOutput()->secondButton()->text(), QStringLiteral("Energized (On)"));
}

void TestDigitalOutputs::notSeriesZ20LoadsAndSendsNothing()
{
    // An instrument of its own, so the shared one and its transcript stay untouched.
    ScriptedRga v00(v00Id);
    QVERIFY(v00.login());
    // The login has sent lines of its own, which would spoil the empty transcript expected below.
    v00.clearTranscript();
    GPIOSetup gpio(&v00.proxy);
    RelaySetup relay(&v00.proxy);
    gpio.loadSettings();
    relay.loadSettings();
    QVERIFY(gpio.findChild<QRadioButton *>(QStringLiteral("outputButton"))->isChecked());
    // An empty cell shows that loading filled nothing in; a loaded table has "0 Seconds" here even
    // for an idle time that was not reported.
    QCOMPARE(cellText(gpio.conditionalOutput(), 128, DigitalConditionalOutput::Col_Limits),
             QString());
    gpio.applySettings();
    relay.applySettings();
    QVERIFY(v00.settle());
    // Compares the whole transcript and not just the set commands, so a query would fail the test
    // too.
    QCOMPARE(v00.lines, QByteArrayList());
}

// The tests create widgets and dialogs, so they need the full application object.
QTEST_MAIN(TestDigitalOutputs)
#include "tst_digitaloutputs.moc"
