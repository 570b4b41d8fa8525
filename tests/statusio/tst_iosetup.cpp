/*
 * Tests a dialog with several settings pages against a scripted instrument, from loading to the
 * commands that OK sends. A Host owns the dialog and the maps it writes into, while z20() supplies
 * a logged-in instrument and openLoaded() brings the two to the state in which editing makes
 * sense. Tests of the loading phase withhold the reply to one query instead, which keeps the wait
 * window up for as long as they need. Results are read in two places: the caller's maps in Host
 * and the set commands in the instrument's transcript.
 */
#include "IoSetupFixture.h"

#include "core/LinkCodes.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/WaitDialog.h"
#include "statusio/AnalogInSetup.h"
#include "statusio/IOSetup.h"
#include "statusio/SignalReadSetup.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The starting point of each Host. Comparing host.options with this map shows that a cancelled or
// refused dialog has stored nothing.
const QMap<int, int> storedOptions = {{1000, 1}, {1100, 0}, {1200, 1},
                                      {1300, 0}, {1400, 0}, {1500, 0}};

// The dialog on a facade, with the caller's copies of the options and
// mappings.
struct Host
{
    // The dialog receives the addresses of the maps, so what it stores on OK can be read straight
    // from the Host.
    explicit Host(DeviceProxy *proxy)
        : dialog(proxy, &options, &voltage, &current)
    {
    }
    QPushButton *button(QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
    }

    QMap<int, int> options = storedOptions;
    AnalogInMap voltage{SW::Analog_V};
    AnalogInMap current{SW::Analog_I};
    // Declared last, because members are built in order and destroyed in reverse: the maps must
    // exist for as long as the dialog holds pointers to them.
    IOSetup dialog;
};

} // namespace

// The I/O setup dialog as a host of its pages: which tabs a series allows,
// the wait for the instrument's settings, the order in which OK writes the
// pages, and what it refuses to write.
class TestIOSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void withoutZ20_data();
    void withoutZ20();
    void waitWindow_data();
    void waitWindow();
    void refreshKeepsOneWaitWindow();
    void enterCancels();
    void okWritesPagesInOrder();
    void disconnectRejects();
    void okBeforeSettingsStoresOptionsOnly();
    void equalInputLimitsRefused_data();
    void equalInputLimitsRefused();

private:
    // A series Z20 instrument with its factory I/O settings, logged in.
    std::unique_ptr<ScriptedRga> z20();
    // Opens the dialog and waits until its settings have arrived and the
    // analog-output page's own queries are answered.
    bool openLoaded(Host &host, ScriptedRga &rga);

    // The global communication time-out as it was before the test, since waitWindow() changes it.
    int m_commTimeout = 0;
};

void TestIOSetup::init()
{
    m_commTimeout = ethernetCommTimeout;
}

// Qt Test runs this after failed tests too, so a changed time-out cannot leak into the next test.
void TestIOSetup::cleanup()
{
    ethernetCommTimeout = m_commTimeout;
    closeBoxes();
}

std::unique_ptr<ScriptedRga> TestIOSetup::z20()
{
    auto rga = std::make_unique<ScriptedRga>(z20Id, factoryIoValues());
    // A failed login gives a null pointer, which the callers check before they use the instrument.
    if (!rga->login())
        return nullptr;
    return rga;
}

// True only when the settings are in, the wait window is gone and the traffic has settled, tested
// in that order. Callers empty the transcript afterwards, so that just their own commands remain.
bool TestIOSetup::openLoaded(Host &host, ScriptedRga &rga)
{
    host.dialog.show();
    return QTest::qWaitFor([&] { return host.dialog.isInstrumentSettingsLoaded(); }, 20000)
        && !host.dialog.waitDialog() && rga.settle();
}

void TestIOSetup::withoutZ20_data()
{
    QTest::addColumn<bool>("v00");
    QTest::newRow("no RGA") << false;
    QTest::newRow("series V00") << true;
}

void TestIOSetup::withoutZ20()
{
    QFETCH(bool, v00);
    std::unique_ptr<ScriptedRga> rga;
    // A facade that is never connected covers the case without an instrument; the other row
    // replaces it with a logged-in V00.
    DeviceProxy idle;
    DeviceProxy *proxy = &idle;
    if (v00) {
        rga = std::make_unique<ScriptedRga>(v00Id);
        QVERIFY(rga->login());
        rga->clearTranscript();
        proxy = &rga->proxy;
    }
    Host host(proxy);
    host.dialog.setCurrentTab(IOSetup::SignalsTab);
    host.dialog.show();
    // The first refresh has loaded the options.
    QTRY_COMPARE_WITH_TIMEOUT(host.dialog.signalReadSetup()->checkedOption(1000), 1, 5000);
    QVERIFY(host.dialog.tabWidget()->isTabEnabled(IOSetup::SignalsTab));
    // The loop relies on the tab numbers from GpioTab to AnalogOutTab following one another; all
    // the pages that need a Z20 must be disabled.
    for (int tab = IOSetup::GpioTab; tab <= IOSetup::AnalogOutTab; ++tab)
        QVERIFY2(!host.dialog.tabWidget()->isTabEnabled(tab), qPrintable(QString::number(tab)));
    QVERIFY(!host.dialog.waitDialog());
    // waitDialog() alone could be null while a window still exists, so the dialog's children are
    // searched as well.
    QVERIFY(host.dialog.findChildren<WaitDialog *>().isEmpty());

    host.dialog.signalReadSetup()->setOption(1000, 0);
    host.button(QDialogButtonBox::Ok)->click();
    QCOMPARE(host.dialog.result(), int(QDialog::Accepted));
    // The signal options belong to the program rather than the instrument, so OK stores them in
    // the caller's map even without a Z20.
    QCOMPARE(host.options.value(1000), 0);
    QCOMPARE(proxy->pendingRgaCommandCount(), 0);
    if (rga) {
        QVERIFY(rga->settle());
        QCOMPARE(rga->lines, QByteArrayList());
    }
    // The notice is for settings that were expected but did not arrive; here none were asked for.
    QVERIFY(!shownBox(QStringLiteral("settingsNotRead")));
}

void TestIOSetup::waitWindow_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("settings arrive") << "answer" << true << true;
    // A time-out closes the wait window although nothing was loaded, while an unrelated error
    // leaves it up.
    QTest::newRow("communication time-out") << "timeout" << true << false;
    QTest::newRow("another error") << "login refused" << false << false;
}

void TestIOSetup::waitWindow()
{
    QFETCH(QString, end);
    QFETCH(bool, dismissed);
    QFETCH(bool, loaded);
    // The time-out row waits for this limit to run out; cleanup() puts the old value back.
    ethernetCommTimeout = 1500;
    auto rga = z20();
    QVERIFY(rga);
    // The first I/O query waits for the test.
    rga->silent << "VOUTput:ENable?";
    Host host(&rga->proxy);
    host.dialog.show();
    // Once the query is in the transcript the instrument has received it, and the dialog is now
    // waiting for a reply.
    QTRY_VERIFY_WITH_TIMEOUT(rga->lines.contains("VOUTput:ENable?"), 10000);
    QVERIFY(host.dialog.waitDialog());
    QVERIFY(host.dialog.waitDialog()->isVisible());
    QCOMPARE(host.dialog.waitDialog()->messageLabel()->text(),
             QStringLiteral("Querying current settings from RGA..."));

    if (end == QLatin1String("answer")) {
        // The script has already passed over the query, so lifting the silence is not enough and
        // the missing reply is sent by hand.
        rga->silent.clear();
        rga->peer.send("1\n\r");
    } else if (end == QLatin1String("login refused")) {
        // Emitted on the facade itself, so the dialog sees the error while the connection stays as
        // it is.
        emit rga->proxy.error(LinkError::LoginRefused, QString());
    }
    if (dismissed)
        QTRY_VERIFY_WITH_TIMEOUT(!host.dialog.waitDialog(), 30000);
    else
        QVERIFY(host.dialog.waitDialog());
    QCOMPARE(host.dialog.isInstrumentSettingsLoaded(), loaded);
    QVERIFY(host.dialog.isVisible());
}

void TestIOSetup::refreshKeepsOneWaitWindow()
{
    auto rga = z20();
    QVERIFY(rga);
    // The withheld reply keeps the settings from arriving, so the window cannot close by itself
    // during the test.
    rga->silent << "VOUTput:ENable?";
    Host host(&rga->proxy);
    host.dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(host.dialog.waitDialog(), 10000);
    // A QPointer turns null when its object is destroyed, so the check after refresh() proves that
    // the first window was deleted and not merely hidden.
    const QPointer<WaitDialog> first = host.dialog.waitDialog();
    host.dialog.refresh();
    QVERIFY(!first);
    QVERIFY(host.dialog.waitDialog());
    QCOMPARE(host.dialog.findChildren<WaitDialog *>().size(), 1);
    host.dialog.refresh();
    QCOMPARE(host.dialog.findChildren<WaitDialog *>().size(), 1);
}

void TestIOSetup::enterCancels()
{
    auto rga = z20();
    QVERIFY(rga);
    Host host(&rga->proxy);
    QVERIFY(openLoaded(host, *rga));
    rga->clearTranscript();
    // Two edits of different kinds: the voltage would show up as a command to the instrument, the
    // option as a change in host.options.
    host.dialog.analogInSetup()->loopVoltageSpinBox()->setValue(12.5);
    host.dialog.signalReadSetup()->setOption(1100, 1);
    QTest::keyClick(&host.dialog, Qt::Key_Return);
    QCOMPARE(host.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!host.dialog.isVisible());
    QCOMPARE(host.options, storedOptions);
    QVERIFY(rga->settle());
    QCOMPARE(setLines(rga->lines), QByteArrayList());
}

void TestIOSetup::okWritesPagesInOrder()
{
    auto rga = z20();
    QVERIFY(rga);
    Host host(&rga->proxy);
    QVERIFY(openLoaded(host, *rga));
    rga->clearTranscript();
    QList<int> cursors;
    connect(&rga->proxy, &DeviceManager::sent, this, [&cursors] {
        // Records the override cursor at the moment each line is sent, with -1 for none, because
        // after the click the cursor has already been restored.
        const QCursor *cursor = QGuiApplication::overrideCursor();
        cursors << (cursor ? int(cursor->shape()) : -1);
    });
    host.dialog.analogInSetup()->loopVoltageSpinBox()->setValue(12.5);
    host.dialog.signalReadSetup()->setOption(1100, 1);

    host.button(QDialogButtonBox::Ok)->click();
    QCOMPARE(host.dialog.result(), int(QDialog::Accepted));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(host.options.value(1100), 1);
    QVERIFY(rga->settle());
    // The GPIO line as the instrument reported it (an input at 0 V), the
    // relay forced off, then the analog pages.
    const QByteArrayList expected = {"GPIO:DIRection 0",
                                     "GPIO:THRESHOLD 0",
                                     "RELAY:FORCE 0",
                                     "IINput:LOOP 12.5",
                                     "VINput:OVERPRESSURE:ENable 0",
                                     "VINput:OVERPRESSURE:THRESHOLD 3",
                                     "IINput:OVERPRESSURE:ENable 0",
                                     "IINput:OVERPRESSURE:THRESHOLD 4",
                                     "VOUTput:ENable 1",
                                     "VOUTput:SELection -1",
                                     "VOUTput:MANual 5",
                                     "IOUTput:ENable 0"};
    // Compares content and order at once. Only the loop voltage was edited, yet each page writes
    // its full settings, so the other lines carry the factory values.
    QCOMPARE(setLines(rga->lines), expected);
    // The first command left at once, while the cursor waited.
    QVERIFY(!cursors.isEmpty());
    QCOMPARE(cursors.first(), int(Qt::WaitCursor));
}

void TestIOSetup::disconnectRejects()
{
    auto rga = z20();
    QVERIFY(rga);
    Host host(&rga->proxy);
    QVERIFY(openLoaded(host, *rga));
    // An edit that must be lost: losing the connection has to act like Cancel, not like OK.
    host.dialog.signalReadSetup()->setOption(1100, 1);
    rga->proxy.disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!host.dialog.isVisible(), 10000);
    QCOMPARE(host.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(host.options, storedOptions);
}

void TestIOSetup::okBeforeSettingsStoresOptionsOnly()
{
    auto rga = z20();
    QVERIFY(rga);
    rga->silent << "VOUTput:ENable?";
    Host host(&rga->proxy);
    host.dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(rga->lines.contains("VOUTput:ENable?"), 10000);
    // Lines before this position belong to the loading phase and are left out of the check below.
    const qsizetype mark = rga->lines.size();
    host.dialog.signalReadSetup()->setOption(1100, 1);
    host.button(QDialogButtonBox::Ok)->click();
    QCOMPARE(host.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(host.options.value(1100), 1);
    // The construction values stay away from the instrument.
    const QByteArrayList pending = rga->proxy.rga()->pendingCommands();
    // The unanswered query can hold back later commands, so the queue is searched as well as the
    // lines already received.
    QVERIFY2(setLines(pending).isEmpty(), pending.join(", ").constData());
    QCOMPARE(setLines(rga->lines, mark), QByteArrayList());
    QVERIFY(host.voltage == AnalogInMap(SW::Analog_V));
    // The dialog has been accepted by now; the message tells the user that the instrument's
    // settings were not written.
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(QStringLiteral("settingsNotRead")), 5000);
}

void TestIOSetup::equalInputLimitsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("named");
    QTest::newRow("voltage input") << 0 << "voltage";
    QTest::newRow("current input") << 1 << "current";
}

void TestIOSetup::equalInputLimitsRefused()
{
    QFETCH(int, type);
    QFETCH(QString, named);
    auto rga = z20();
    QVERIFY(rga);
    Host host(&rga->proxy);
    QVERIFY(openLoaded(host, *rga));
    rga->clearTranscript();
    AnalogInSetup *page = host.dialog.analogInSetup();
    AnalogInput *input = type == 0 ? page->voltageInput() : page->currentInput();
    // The limits matter only with the mapping switched on, and 5 to 5 is an input range without
    // any width.
    input->mappingGroup()->setChecked(true);
    input->inputMinEdit()->setText(QStringLiteral("5"));
    input->inputMaxEdit()->setText(QStringLiteral("5"));
    // Leaves the analog page on purpose, so that the check after OK proves the dialog brought the
    // faulty page back to the front.
    host.dialog.setCurrentTab(IOSetup::SignalsTab);
    host.dialog.signalReadSetup()->setOption(1100, 1);

    host.button(QDialogButtonBox::Ok)->click();
    QVERIFY(host.dialog.isVisible());
    QCOMPARE(host.dialog.tabWidget()->currentIndex(), int(IOSetup::AnalogInTab));
    QCOMPARE(rga->proxy.pendingRgaCommandCount(), 0);
    // The refusal comes before anything is stored, so even the valid option edit has to wait for
    // the next OK.
    QCOMPARE(host.options, storedOptions);
    QMessageBox *box = nullptr;
    // The assignment inside the condition keeps the box that was found, since its text is checked
    // and it is closed later.
    QTRY_VERIFY_WITH_TIMEOUT((box = shownBox(QStringLiteral("mappingRefused"))), 5000);
    QVERIFY2(box->text().contains(named), qPrintable(box->text()));
    QVERIFY(rga->settle());
    QCOMPARE(setLines(rga->lines), QByteArrayList());

    // Corrected, the same OK goes through.
    box->close();
    // With 5 to 10 the range has a width again, and the option edit made earlier is still in the
    // dialog.
    input->inputMaxEdit()->setText(QStringLiteral("10"));
    host.button(QDialogButtonBox::Ok)->click();
    QCOMPARE(host.dialog.result(), int(QDialog::Accepted));
    // The data row picks the map to look at, so a mapping stored under the wrong input would fail
    // here.
    const AnalogInMap &written = type == 0 ? host.voltage : host.current;
    QVERIFY(written.enabled);
    QCOMPARE(written.inputMax, 10.0);
}

QTEST_MAIN(TestIOSetup)
#include "tst_iosetup.moc"
