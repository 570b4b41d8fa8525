/*
 * Opens the two ionizer settings dialogs on simulated instruments and checks the values they show
 * and the exact commands that OK sends. Three logged-in simulators are made once and shared by the
 * tests, so a test either puts back what it changed or sets the state it needs first. The usual
 * course is to open a dialog, wait until OK is enabled, start a spy on the sent lines, click, wait
 * for the proxy to become idle and then compare the set commands. One last case uses a scripted
 * instrument instead, with a transcript in place of the spy.
 */
#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/SimulatorLogin.h"
#include "common/ThreadedServer.h"
#include "foundation/ArgvParser.h"
#include "foundation/RegistryManager.h"
#include "instrument/RgaParams.h"
#include "servicetools/CisIonizerSettingsDialog.h"
#include "servicetools/IonizerSettingsDialog.h"
#include "simulator-lite/Msq100Simulator.h"
#include "simulator/RgaSimulator.h"

#include "ServiceShots.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// A facade logged in to a simulator on a thread of its own, with a settings
// registry.
struct SimulatedRga
{
    // The registry is given the address of the vault, so the vault must stay declared before it:
    // members are built in that order and destroyed in reverse. ready becomes true only if the
    // login worked and the traffic after it has settled.
    explicit SimulatedRga(std::function<sim::SimulatorServer *()> factory, const char *loginName)
        : server(std::move(factory))
        , registry(std::make_unique<MemorySecretStore>(&vault))
    {
        ready = logInToSimulatedRga(proxy, loginName, server.port()) && idle();
    }
    // The body runs before any member is destroyed, so the proxy disconnects while the server
    // still exists.
    ~SimulatedRga() { proxy.disconnectDevice(); }

    // Commands are queued, so a test calls this before it reads the recorded lines; otherwise some
    // might still be on their way.
    bool idle() { return rgaIdle(proxy); }

    ThreadedServer server;
    DeviceProxy proxy;
    SecretVault vault;
    RegistryManager registry;
    bool ready = false;
};

// Takes the first argument of each recorded signal. Trimming drops the line ends, so the lines can
// be compared with plain literals.
QByteArrayList linesOf(const QSignalSpy &sent)
{
    QByteArrayList lines;
    for (const QList<QVariant> &line : sent)
        lines << line.at(0).toByteArray().trimmed();
    return lines;
}

// The set commands among the lines (queries and read-backs left out).
QByteArrayList setsOf(const QSignalSpy &sent)
{
    QByteArrayList sets;
    for (const QByteArray &line : linesOf(sent)) {
        // A question mark anywhere marks a query: "IONIZER:ION:VOLT?" is dropped and
        // "IONIZER:ION:VOLT 8" is kept.
        if (!line.contains('?'))
            sets << line;
    }
    return sets;
}

// A missing widget is reported by name before null is returned, so the log shows which lookup
// failed if the caller then stops on it.
template<typename T> T *child(QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qCritical() << "no" << name;
    return widget;
}

QPushButton *button(QWidget &dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// The dialogs keep OK disabled until the present values have arrived, so this must succeed before
// a test reads or changes a box. It gives false after 20 seconds.
bool waitForValues(QWidget &dialog)
{
    return QTest::qWaitFor([&] { return button(dialog, QDialogButtonBox::Ok)->isEnabled(); },
                           20000);
}

} // namespace

// The ionizer settings dialogs on the simulators and a scripted closed-ion-
// source RGA of series V00: present values, limits, what OK sends.
class TestIonizerDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void presentValuesAskedOnce();
    void onlyChangesSent();
    void emissionCurrent_data();
    void emissionCurrent();
    void restoreDefaultsThenCancel();
    void seriesV00IonEnergy();
    void seriesV00StoredEmissionCurrent_data();
    void seriesV00StoredEmissionCurrent();
    void closedSourcePresets();
    void closedSourceRestoreDefaults();
    void closedSourceSeriesV00UserMode();

private:
    // Shared by the tests and kept from one to the next. Those on the first two put the instrument
    // values they change back; those on the closed source choose or read their starting mode
    // themselves.
    std::unique_ptr<SimulatedRga> m_echolab;
    std::unique_ptr<SimulatedRga> m_echolite;
    std::unique_ptr<SimulatedRga> m_cis;
};

void TestIonizerDialogs::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    // The pointer leads into the buffer of program, which must therefore outlive the parse() call.
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    m_echolab = std::make_unique<SimulatedRga>(
        [] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); },
        sim::echolab::rgaLoginName);
    QVERIFY(m_echolab->ready);
    m_echolite = std::make_unique<SimulatedRga>([] { return new sim::Msq100Simulator(0); },
                                                sim::echolite::rgaLoginName);
    QVERIFY(m_echolite->ready);
    m_cis = std::make_unique<SimulatedRga>(
        [] {
            // This variant is the closed-ion-source instrument: isCis() is true for it, which
            // closedSourcePresets() verifies first.
            return new sim::RgaSimulator(0, sim::EcholabVariant {false, true});
        },
        sim::echolab::rgaLoginName);
    QVERIFY(m_cis->ready);
}

void TestIonizerDialogs::cleanupTestCase()
{
    m_echolab.reset();
    m_echolite.reset();
    m_cis.reset();
}

void TestIonizerDialogs::presentValuesAskedOnce()
{
    DeviceProxy &proxy = m_echolab->proxy;
    // As if the dialog opened before the instrument was read.
    for (const char *mnemonic : {"IONIZER:ELECTRON:VOLT", "IONIZER:FOCUS:VOLT", "IONIZER:ION:VOLT"})
        proxy.rgaParams()->setValue(mnemonic, QByteArray());
    // Created after the cached values were emptied and before the dialog exists, so that every
    // query the dialog causes is counted.
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QElapsedTimer clock;
    clock.start();
    // -1 means that no reply has been seen; the check below rejects it, so a dialog that never
    // asked cannot pass.
    qint64 lastReply = -1;
    // The lambda refers to local variables. Being declared after them, this object is destroyed
    // first and ends the connection while they are still valid.
    QObject context;
    connect(&proxy, &DeviceManager::received, &context,
            [&](const QByteArray &cmd, const QByteArray &) {
                if (cmd.startsWith("IONIZER:"))
                    lastReply = clock.elapsed();
            });

    IonizerSettingsDialog dialog(&proxy, &m_echolab->registry);
    dialog.show();
    // With the values unknown, neither OK nor the defaults may be used, or made-up numbers could
    // be sent.
    QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!button(dialog, QDialogButtonBox::RestoreDefaults)->isEnabled());
    QVERIFY(
        QTest::qWaitFor([&] { return button(dialog, QDialogButtonBox::Ok)->isEnabled(); }, 20000));
    // Taken as soon as OK is enabled, to measure how long the dialog needed to notice the last
    // reply.
    const qint64 shown = clock.elapsed();
    QVERIFY(button(dialog, QDialogButtonBox::RestoreDefaults)->isEnabled());
    // One retry period, with room for a loaded machine.
    QVERIFY2(
        lastReply >= 0 && shown - lastReply <= 250 + 500,
        qPrintable(QStringLiteral("reply at %1 ms, shown at %2 ms").arg(lastReply).arg(shown)));
    QCOMPARE(child<QSpinBox>(dialog, "electronEnergyBox")->value(), 70);
    QCOMPARE(child<QSpinBox>(dialog, "focusVoltageBox")->value(), 90);
    QCOMPARE(child<QSpinBox>(dialog, "ionEnergyBox")->value(), 12);
    // Compared as text in the user's locale, since the decimal separator may be a comma.
    QCOMPARE(child<QDoubleSpinBox>(dialog, "electronEmissionCurrentBox")->text(),
             QLocale().toString(1.0, 'f', 2));
    // isVisibleTo() asks whether the label would show with the dialog, independent of whether the
    // window itself is on screen.
    QVERIFY(!child<QLabel>(dialog, "flWarning")->isVisibleTo(&dialog));
    // Waiting here lets a late, repeated query reach the spy, where it would raise a count above
    // one.
    QVERIFY(m_echolab->idle());
    const QByteArrayList lines = linesOf(sent);
    for (const char *query : {"IONIZER:ELECTRON:VOLT?", "IONIZER:FOCUS:VOLT?", "IONIZER:ION:VOLT?",
                              "IONIZER:EMISsion?"})
        QVERIFY2(lines.count(query) == 1, lines.join(' ').constData());
    keepShot(&dialog, QStringLiteral("ionizer"));
}

void TestIonizerDialogs::onlyChangesSent()
{
    DeviceProxy &proxy = m_echolab->proxy;
    IonizerSettingsDialog dialog(&proxy, &m_echolab->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    // Started only after loading, so the queries made while opening are not recorded.
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    child<QSpinBox>(dialog, "focusVoltageBox")->setValue(85);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(m_echolab->idle());
    // The whole list is compared: one changed box gives one command, and the three untouched
    // values are not sent again.
    QCOMPARE(setsOf(sent), QByteArrayList {"IONIZER:FOCUS:VOLT 85"});
    // The proxy's value follows the instrument with a delay, so it is polled.
    QTRY_COMPARE_WITH_TIMEOUT(proxy.focusPlateVoltage(), 85, 10000);

    // Back as it was, for the tests that follow.
    proxy.setFocusPlateVoltage(90);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.focusPlateVoltage(), 90, 10000);
}

void TestIonizerDialogs::emissionCurrent_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("sent");
    QTest::newRow("1.5 kept by the instrument") << 1.5 << false << true;
    // Zero shows the warning but is not passed on when OK is clicked.
    QTest::newRow("0 only warned of") << 0.0 << true << false;
    // 1.0 is the value already in force, so OK has nothing to send.
    QTest::newRow("unchanged") << 1.0 << false << false;
}

void TestIonizerDialogs::emissionCurrent()
{
    QFETCH(double, typed);
    QFETCH(bool, warning);
    QFETCH(bool, sent);
    DeviceProxy &proxy = m_echolab->proxy;
    IonizerSettingsDialog dialog(&proxy, &m_echolab->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    QSignalSpy lines(&proxy, &DeviceManager::sent);
    child<QDoubleSpinBox>(dialog, "electronEmissionCurrentBox")->setValue(typed);
    // The warning must follow the box at once, before OK is clicked.
    QCOMPARE(child<QLabel>(dialog, "flWarning")->isVisibleTo(&dialog), warning);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(m_echolab->idle());
    const QByteArrayList sets = setsOf(lines);
    if (!sent) {
        QVERIFY2(sets.isEmpty(), sets.join(' ').constData());
        // Nothing reached the instrument in these rows, so there is nothing to put back.
        return;
    }
    // Looks for one command among several, since a new current may bring other set commands with
    // it.
    QVERIFY2(sets.contains("IONIZER:EMISsion:STORED 1.5"), sets.join(' ').constData());
    QTRY_COMPARE_WITH_TIMEOUT(proxy.storedEmissionCurrent(), 1.5, 10000);

    // Both the stored and the filament-on current go back to 1.0, the value that the "unchanged"
    // row and presentValuesAskedOnce() rely on.
    proxy.setStoredEmissionCurrent(1.0);
    proxy.setFilamentOnEmissionCurrent(1.0);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.storedEmissionCurrent(), 1.0, 10000);
    QVERIFY(m_echolab->idle());
}

void TestIonizerDialogs::restoreDefaultsThenCancel()
{
    DeviceProxy &proxy = m_echolab->proxy;
    // Moves the value away from the default of 70, so that restoring the defaults visibly changes
    // the box.
    proxy.setElectronEnergy(50);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.electronEnergy(), 50, 10000);
    IonizerSettingsDialog dialog(&proxy, &m_echolab->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    QCOMPARE(child<QSpinBox>(dialog, "electronEnergyBox")->value(), 50);
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QTest::mouseClick(button(dialog, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
    // The defaults only fill the boxes at this point; the label then reminds the user that OK is
    // still needed.
    QCOMPARE(child<QSpinBox>(dialog, "electronEnergyBox")->value(), 70);
    QCOMPARE(child<QSpinBox>(dialog, "ionEnergyBox")->value(), 12);
    QCOMPARE(child<QLabel>(dialog, "saveReminderLabel")->text(),
             QStringLiteral("Press OK to accept the default settings."));
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(m_echolab->idle());
    // Not even a query may go out: the spy is compared unfiltered.
    QVERIFY2(sent.isEmpty(), linesOf(sent).join(' ').constData());

    proxy.setElectronEnergy(70);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.electronEnergy(), 70, 10000);
}

void TestIonizerDialogs::seriesV00IonEnergy()
{
    DeviceProxy &proxy = m_echolite->proxy;
    QCOMPARE(proxy.ionEnergy(), 12);
    IonizerSettingsDialog dialog(&proxy, &m_echolite->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    auto *ionEnergy = child<QSpinBox>(dialog, "ionEnergyBox");
    // 10 lies between the two values seen on this series, 8 and 12. The dialog turns it into 8,
    // shows that in the box and sends "ie0", which reads back as 8.
    ionEnergy->setValue(10);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(ionEnergy->value(), 8);
    QVERIFY(m_echolite->idle());
    QCOMPARE(setsOf(sent), QByteArrayList {"ie0"});
    QTRY_COMPARE_WITH_TIMEOUT(proxy.ionEnergy(), 8, 10000);

    proxy.setIonEnergy(12);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.ionEnergy(), 12, 10000);
}

void TestIonizerDialogs::seriesV00StoredEmissionCurrent_data()
{
    QTest::addColumn<QVariant>("stored");
    // -1: the driver's own filament-on value.
    QTest::addColumn<double>("shown");
    QTest::newRow("a stored value") << QVariant(0.42) << 0.42;
    // The last three rows hold values that cannot be used: too high, not numeric and not a number.
    // Each must fall back instead of reaching the box.
    QTest::newRow("above the table") << QVariant(9.0) << -1.0;
    QTest::newRow("no number") << QVariant(QStringLiteral("much")) << -1.0;
    QTest::newRow("not finite") << QVariant(std::nan("")) << -1.0;
}

void TestIonizerDialogs::seriesV00StoredEmissionCurrent()
{
    QFETCH(QVariant, stored);
    QFETCH(double, shown);
    DeviceProxy &proxy = m_echolite->proxy;
    // With the filament off there is no running current to show, so the box has to be filled from
    // the registry or from the driver's filament-on value.
    if (proxy.electronEmissionCurrent() > 0.0) {
        proxy.setFilamentOn(false);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.electronEmissionCurrent() <= 0.0, 20000);
        QVERIFY(m_echolite->idle());
    }
    // Sets a known fallback, and undoes the 0.42 that the first row leaves in the driver.
    proxy.setFilamentOnEmissionCurrent(1.0);
    m_echolite->registry.setValue(QStringLiteral("SN99999/EmissionCurrent"), stored);
    IonizerSettingsDialog dialog(&proxy, &m_echolite->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    // A stored 0.42 is expected as it is; a stored 9.0 has -1 in its row and so expects the
    // fallback, 1.0.
    const double expected = shown < 0.0 ? 1.0 : shown;
    QCOMPARE(child<QDoubleSpinBox>(dialog, "electronEmissionCurrentBox")->value(), expected);
    // OK has not been clicked: opening the dialog is enough to pass a usable stored value on to
    // the driver.
    QCOMPARE(proxy.filamentOnEmissionCurrent(), expected);
    // An invalid QVariant clears the entry, so that it does not affect a later dialog.
    m_echolite->registry.setValue(QStringLiteral("SN99999/EmissionCurrent"), QVariant());
}

void TestIonizerDialogs::closedSourcePresets()
{
    DeviceProxy &proxy = m_cis->proxy;
    QVERIFY(proxy.isCis());
    // Brings the filament on whatever state it was left in. The set command expected for it
    // further down is a plain "IONIZER:EMISsion", not the stored form.
    if (proxy.electronEmissionCurrent() <= 0.0) {
        proxy.setFilamentOn(true);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.electronEmissionCurrent() > 0.0, 20000);
        QVERIFY(m_cis->idle());
    }
    // The mode is used as an index below, so a negative one counts as 0.
    const int mode = std::max(0, proxy.cisIonizerMode());
    CisIonizerSettingsDialog dialog(&proxy, &m_cis->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    // The order is that of the mode numbers: 0 and 1 are the two cis presets, 2 is rga and 3 is
    // the user's own values.
    const QList<QRadioButton *> buttons {child<QRadioButton>(dialog, "cis70RadioButton"),
                                         child<QRadioButton>(dialog, "cis35RadioButton"),
                                         child<QRadioButton>(dialog, "rgaRadioButton"),
                                         child<QRadioButton>(dialog, "userRadioButton")};
    QVERIFY(buttons.at(mode)->isChecked());
    const char *columns[3] = {"cis70", "cis35", "rga"};
    // Only the labels of the active preset are enabled. In mode 3 no index matches, so all three
    // are disabled and the user boxes are enabled instead.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(child<QLabel>(dialog, (QByteArray(columns[i]) + "EE").constData())->isEnabled(),
                 i == mode);
    QCOMPARE(child<QSpinBox>(dialog, "userEEspinBox")->isEnabled(), mode == 3);
    QCOMPARE(child<QLabel>(dialog, "cis35EE")->text(), QStringLiteral("35"));
    QCOMPARE(child<QLabel>(dialog, "rgaFL")->text(), QLocale().toString(0.5, 'f', 2));
    // The instrument's ion energy 12 lies above the closed source's range.
    QCOMPARE(child<QSpinBox>(dialog, "userIEspinBox")->value(), 8);
    keepShot(&dialog, QStringLiteral("cis-ionizer"));

    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    QVERIFY(child<QLabel>(dialog, "cis35EE")->isEnabled());
    QVERIFY(!child<QLabel>(dialog, "cis70EE")->isEnabled());
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(m_cis->idle());
    // The mode goes first, its number being the second argument, and the four values of the preset
    // follow. The comparison fixes this order.
    QCOMPARE(
        setsOf(sent),
        (QByteArrayList {"CIS:PARAMeter 5,1", "IONIZER:ELECTRON:VOLT 35", "IONIZER:FOCUS:VOLT 50",
                         "IONIZER:ION:VOLT 8", "IONIZER:EMISsion 0.05"}));
    QTRY_COMPARE_WITH_TIMEOUT(proxy.cisIonizerMode(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.electronEnergy(), 35, 10000);

    // Unchanged values go again.
    sent.clear();
    CisIonizerSettingsDialog again(&proxy, &m_cis->registry);
    again.show();
    QVERIFY(waitForValues(again));
    QVERIFY(child<QRadioButton>(again, "cis35RadioButton")->isChecked());
    QTest::mouseClick(button(again, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(m_cis->idle());
    // Five again although nothing was changed: this dialog sends its whole set on every OK, while
    // IonizerSettingsDialog sends only the differences.
    QCOMPARE(setsOf(sent).size(), 5);
}

void TestIonizerDialogs::closedSourceRestoreDefaults()
{
    DeviceProxy &proxy = m_cis->proxy;
    // Starting from the user mode makes the switch to the first preset observable.
    proxy.setCisIonizerMode(3);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.cisIonizerMode(), 3, 10000);
    QVERIFY(m_cis->idle());
    CisIonizerSettingsDialog dialog(&proxy, &m_cis->registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    QVERIFY(child<QRadioButton>(dialog, "userRadioButton")->isChecked());
    QVERIFY(child<QSpinBox>(dialog, "userEEspinBox")->isEnabled());
    QVERIFY(!child<QLabel>(dialog, "cis70EE")->isEnabled());
    QTest::mouseClick(button(dialog, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
    QVERIFY(child<QRadioButton>(dialog, "cis70RadioButton")->isChecked());
    QVERIFY(!child<QSpinBox>(dialog, "userEEspinBox")->isEnabled());
    QCOMPARE(child<QLabel>(dialog, "saveReminderLabel")->text(),
             QStringLiteral("Press OK to accept the default settings."));
    QSignalSpy sent(&proxy, &DeviceManager::sent);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(m_cis->idle());
    // value(0) gives an empty array if nothing was sent, so the comparison fails cleanly instead
    // of reading past the end.
    QCOMPARE(setsOf(sent).value(0), QByteArray("CIS:PARAMeter 5,0"));
    QVERIFY(setsOf(sent).contains("IONIZER:ELECTRON:VOLT 70"));
    QTRY_COMPARE_WITH_TIMEOUT(proxy.cisIonizerMode(), 0, 10000);
}

void TestIonizerDialogs::closedSourceSeriesV00UserMode()
{
    ScriptedRga rga("KVBCSQ100VER0.00SN77777");
    QVERIFY(rga.login());
    QVERIFY(rga.proxy.isCis());
    // Declared before the registry that points to it, so it is destroyed after it.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    CisIonizerSettingsDialog dialog(&rga.proxy, &registry);
    dialog.show();
    QVERIFY(waitForValues(dialog));
    // Drops the lines from the login and from opening the dialog, so that an "ie0" found later can
    // only come from what follows.
    rga.clearTranscript();
    QTest::mouseClick(child<QRadioButton>(dialog, "userRadioButton"), Qt::LeftButton);
    QVERIFY(child<QSpinBox>(dialog, "userIEspinBox")->isEnabled());
    // In this series 6 is sent as "ie0", the same command that a typed 10 leads to in
    // seriesV00IonEnergy().
    child<QSpinBox>(dialog, "userIEspinBox")->setValue(6);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(rga.settle());
    // The other values of the user mode may be sent as well, so only the presence of this line is
    // checked.
    QVERIFY2(rga.lines.contains("ie0"), rga.lines.join(' ').constData());
}

QTEST_MAIN(TestIonizerDialogs)
#include "tst_ionizerdialogs.moc"
