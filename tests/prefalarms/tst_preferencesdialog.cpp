/*
 * Drives the preferences dialog by clicks and keys, then compares three places: the registry's
 * live preferences, the signals they emitted and the keys in the settings store. A typical test
 * calls storeNonDefaults(), which fills the store and then builds the registry from it, puts spies
 * on the live preferences and opens the dialog last. Keys that a test needs loaded must therefore
 * be written before the registry is built. The same program also serves as a helper process,
 * either holding the save lock or acting as a second window, and the main function at the end
 * picks the role from the command line.
 */
#include "PrefTestSupport.h"
#include "common/FakeSecretStores.h"
#include "common/OffscreenScreen.h"
#include "common/SaveLockHolder.h"

#include "foundation/ColorFontButtons.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "foundation/ScreenFit.h"
#include "prefalarms/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// These must match the signal names of Preferences exactly, since the spies are found by comparing
// names at run time.
const char *const kSignals[] = {
    "layoutChanged",          "alertsChanged",           "plotChanged",
    "audibleAlarmChanged",    "alarmAudioFileChanged",   "alarmsChanged",
    "rgaPressureUnitChanged", "libFileChanged",          "rgaDataChanged",
    "hyvDataChanged",         "idleModeScheduleChanged",
};

// One spy per group signal of the live preferences.
class PreferenceSpies
{
public:
    // The signals carry different arguments, so they are looked up through the meta object and
    // spied on as QMetaMethod instead of by typed pointers.
    explicit PreferenceSpies(Preferences *prefs)
    {
        const QMetaObject *meta = prefs->metaObject();
        for (const char *name : kSignals) {
            // Starting at methodOffset() leaves out the methods inherited from the base classes,
            // such as QObject's destroyed().
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() == QMetaMethod::Signal && method.name() == name)
                    m_spies.insert(QLatin1String(name),
                                   std::make_shared<QSignalSpy>(prefs, method));
            }
        }
        // A misspelt or renamed signal finds no method and leaves the map short, which is caught
        // here in builds with asserts on.
        Q_ASSERT(m_spies.size() == int(std::size(kSignals)));
    }

    // The name has to be one of kSignals: for another one value() gives a null pointer, which is
    // dereferenced here.
    QSignalSpy &operator[](const char *name) { return *m_spies.value(QLatin1String(name)); }

    // Every signal emitted this many times; the HYV data signal as told.
    bool counts(int expected, int hyvExpected) const
    {
        for (auto it = m_spies.cbegin(); it != m_spies.cend(); ++it) {
            // With counts(1, 0), ten signals must have come once and the HYV one not at all. The
            // first mismatch is logged by name and ends the check.
            const int want = it.key() == QLatin1String("hyvDataChanged") ? hyvExpected : expected;
            if (it.value()->count() != want) {
                qWarning("%s emitted %d times, expected %d", qPrintable(it.key()),
                         int(it.value()->count()), want);
                return false;
            }
        }
        return true;
    }

private:
    // QSignalSpy cannot be copied, while QMap copies its values, so the map holds shared pointers.
    QMap<QString, std::shared_ptr<QSignalSpy>> m_spies;
};

// Reads through the settings objects of this process, so it also sees values that have not reached
// the file yet; storedInFile() is for what other processes wrote.
QVariant stored(const QString &key)
{
    return QSettings().value(QStringLiteral("Preferences/") + key);
}

// A preference as the store's file holds it, read from a copy: settings
// objects of this process share what they hold of the store's path.
QVariant storedInFile(const QString &key)
{
    // The copy lies under a new path each time, so QSettings has to parse it afresh; the folder is
    // removed when the function returns.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.conf"));
    // A store without a file gives an invalid QVariant, which reads as false or 0 in the callers'
    // conversions.
    if (!QFile::copy(QSettings().fileName(), copy))
        return QVariant();
    // The INI format keeps plain values as text, so a stored true comes back as the string "true"
    // and a 1 as "1".
    return QSettings(copy, QSettings::IniFormat).value(QStringLiteral("Preferences/") + key);
}

// Another window of the program, this test program again: it starts, shows
// the mass table and takes drag zoom in its Preferences, OK, and quits.
int acceptPreferencesThere()
{
    // The names decide which store QSettings opens. They must equal those in initTestCase(), which
    // does not run in this role, or the two processes would not share a store.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    setHyvMode(false);
    // The vault belongs to this process and is declared before the registry, so it outlives the
    // secret store that was given its address.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    {
        // The block destroys the dialog before the save, as in a program whose Preferences were
        // closed some time before it quits.
        PreferencesDialog dialog(&registry);
        // A click toggles the box, so it turns the mass table on only because the store starts
        // with it off.
        control<QCheckBox>(&dialog, "showMassTableCheckBox")->click();
        control<QComboBox>(&dialog, "zoomComboBox")->setCurrentIndex(1);
        control<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
    const bool saved = registry.saveAll();
    // The parent test reads this line from the process output and expects exactly "SAVED 1", so
    // nothing else may be printed to stdout here.
    std::printf("SAVED %d\n", int(saved));
    std::fflush(stdout);
    ArgvParser::destroyInstance();
    return 0;
}

// The keys come back relative to the group and include its subgroups, for example
// DataLogging/ReadInterval under Preferences/HyvData.
QStringList storedKeysUnder(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    return settings.allKeys();
}

} // namespace

// The preferences dialog over a real registry and settings store: what OK,
// Apply, Cancel and Restore Defaults do to the live preferences, their
// signals and the store; the HYV data group outside HYV mode; the page list,
// the default button and the stored geometry; the dialog whole on a tall
// screen and within reach on a short one.
class TestPreferencesDialog : public QObject
{
    Q_OBJECT

public:
    // A tall screen, and beside it a netbook's, shorter than the pages.
    static void initMain()
    {
        // Qt Test calls initMain() before it creates the application, which is when the platform's
        // screens can still be chosen. The static keeps the result past this call. The order of
        // the two screens is what the rows of fitsTheScreen() index.
        static const auto screens
            = useOffscreenScreens({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 600)});
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void restoreDefaultsThenCancelChangesNothing();
    void applyThenCancelKeepsApplied();
    void okAppliesOnceAndAccepts();
    void applyTwiceSignalsAndWritesTwice();
    void restoreDefaultsThenApply();
    void hyvDataOnlyInHyvMode_data();
    void hyvDataOnlyInHyvMode();
    void generalKeepsStoredHyvTableFlag();
    void enterActivatesCancel();
    void heldLockCostsOneShortWait();
    void choicesReplaceAnotherWindowsSave_data();
    void choicesReplaceAnotherWindowsSave();

    void pageList();
    void geometry_data();
    void geometry();
    void closeStoresGeometry();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    void storeNonDefaults();
    QPushButton *button(PreferencesDialog &dialog, QDialogButtonBox::StandardButton which);
    std::unique_ptr<RegistryManager> m_registry;
    SecretVault m_vault;
};

void TestPreferencesDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
}

void TestPreferencesDialog::init()
{
    // Empties the whole store, so that no test sees keys left by the one before it or by an
    // earlier run.
    QSettings().clear();
    setHyvMode(false);
    // The colour button would otherwise open a modal dialog and block; now a click on it simply
    // picks dark cyan.
    Prompts::setColorDialog([](const QColor &, QWidget *) { return QColor(Qt::darkCyan); });
}

void TestPreferencesDialog::cleanup()
{
    // Members are destroyed in reverse order, m_vault before m_registry, so the registry is
    // dropped here while the vault whose address its secret store was given still exists.
    m_registry.reset();
    ArgvParser::destroyInstance();
}

// A store whose values differ from every default the tests look at.
void TestPreferencesDialog::storeNonDefaults()
{
    QSettings settings;
    settings.setValue(QStringLiteral("Preferences/Version"), 1);
    settings.setValue(QStringLiteral("Preferences/Plots/ZoomType"), 1);
    settings.setValue(QStringLiteral("Preferences/Alarms/High/Message"), QStringLiteral("Hot"));
    settings.setValue(QStringLiteral("Preferences/Maintenance/IdleModeSchedule/Enabled"), true);
    settings.setValue(QStringLiteral("Preferences/Data/Units/Pressure"), QStringLiteral("mbar"));
    settings.setValue(QStringLiteral("Preferences/General/Layout/ShowMassTable"), true);
    settings.sync();
    // Built last, so that it loads the values above. A test that needs more keys, or HYV mode, has
    // to set them before calling this function.
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
}

QPushButton *TestPreferencesDialog::button(PreferencesDialog &dialog,
                                           QDialogButtonBox::StandardButton which)
{
    return control<QDialogButtonBox>(&dialog, "buttonBox")->button(which);
}

void TestPreferencesDialog::restoreDefaultsThenCancelChangesNothing()
{
    storeNonDefaults();
    Preferences *live = m_registry->preferences();
    // Makes sure the stored value was loaded; otherwise the same check after Cancel would prove
    // nothing.
    QCOMPARE(live->plot.zoomType, 1);
    // The spies go in before the dialog is built, so a signal caused by merely opening it would be
    // counted too.
    PreferenceSpies spies(live);
    PreferencesDialog dialog(m_registry.get());
    QTest::mouseClick(button(dialog, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
    // The page already shows the default while the live value is still 1: Restore Defaults changes
    // the controls and leaves the rest to Apply or OK.
    QCOMPARE(control<QComboBox>(&dialog, "zoomComboBox")->currentText(),
             QStringLiteral("Box Zoom"));
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(spies.counts(0, 0));
    QCOMPARE(live->plot.zoomType, 1);
    QCOMPARE(live->alarms.high.message, QStringLiteral("Hot"));
    QVERIFY(live->idleModeSchedule.enabled);
    QCOMPARE(live->rgaData.pressureUnit, PressureUnit_mbar);
    QCOMPARE(stored("Plots/ZoomType").toInt(), 1);
    QCOMPARE(stored("Alarms/High/Message").toString(), QStringLiteral("Hot"));
    // storeNonDefaults() does not write this key, so finding it would mean that the dialog had
    // written the plot group.
    QVERIFY(!QSettings().contains(QStringLiteral("Preferences/Plots/Canvas/Background")));
}

void TestPreferencesDialog::applyThenCancelKeepsApplied()
{
    storeNonDefaults();
    Preferences *live = m_registry->preferences();
    PreferenceSpies spies(live);
    PreferencesDialog dialog(m_registry.get());
    control<QComboBox>(&dialog, "zoomComboBox")->setCurrentIndex(0);
    QTest::mouseClick(control<QToolButton>(&dialog, "canvasColorToolButton"), Qt::LeftButton);
    // On a combo box that cannot be edited, setCurrentText() does nothing when no entry matches,
    // so the text has to be the unit's exact label.
    control<QComboBox>(&dialog, "pressureUnitComboBox")->setCurrentText(QStringLiteral("Pascal"));

    QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    // Apply signals every group once, even those left alone here such as layout and alarms. The
    // HYV group stays silent outside HYV mode.
    QVERIFY(spies.counts(1, 0));
    QCOMPARE(live->plot.zoomType, 0);
    QCOMPARE(live->plot.canvas.background, QColor(Qt::darkCyan));
    QCOMPARE(spies["plotChanged"].at(0).at(0).value<Pref::Plot>().canvas.background,
             QColor(Qt::darkCyan));
    // The unit signal carries the old unit first and the new one second, here mbar and then Pa.
    QCOMPARE(spies["rgaPressureUnitChanged"].at(0).at(0).value<PressureUnit>(), PressureUnit_mbar);
    QCOMPARE(spies["rgaPressureUnitChanged"].at(0).at(1).value<PressureUnit>(), PressureUnit_Pa);
    QCOMPARE(stored("Plots/ZoomType").toInt(), 0);
    QCOMPARE(stored("Plots/Canvas/Background").value<QColor>(), QColor(Qt::darkCyan));
    QCOMPARE(stored("Data/Units/Pressure").toString(), QStringLiteral("Pascal"));

    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The counts are still one each, so Cancel neither applies again nor signals a return to the
    // old values.
    QVERIFY(spies.counts(1, 0));
    QCOMPARE(live->plot.zoomType, 0);
    QCOMPARE(stored("Plots/Canvas/Background").value<QColor>(), QColor(Qt::darkCyan));
}

void TestPreferencesDialog::okAppliesOnceAndAccepts()
{
    storeNonDefaults();
    Preferences *live = m_registry->preferences();
    PreferenceSpies spies(live);
    PreferencesDialog dialog(m_registry.get());
    control<QLineEdit>(&dialog, "hMessageLineEdit")->setText(QStringLiteral("Warm"));
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK both applies and closes; a count of two would show that the groups were applied twice on
    // the way.
    QVERIFY(spies.counts(1, 0));
    QCOMPARE(live->alarms.high.message, QStringLiteral("Warm"));
    QCOMPARE(spies["alarmsChanged"].at(0).at(0).value<Pref::Alarms>().high.message,
             QStringLiteral("Warm"));
    QCOMPARE(stored("Alarms/High/Message").toString(), QStringLiteral("Warm"));
}

void TestPreferencesDialog::applyTwiceSignalsAndWritesTwice()
{
    storeNonDefaults();
    PreferenceSpies spies(m_registry->preferences());
    PreferencesDialog dialog(m_registry.get());
    QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    // A key removed behind the dialog's back shows the second write.
    QSettings().remove(QStringLiteral("Preferences/Maintenance"));
    QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    // Nothing was edited between the two clicks, so Apply does not skip groups that have not
    // changed.
    QVERIFY(spies.counts(2, 0));
    // The key was removed from the store, so true can only have been written back by the second
    // Apply.
    QVERIFY(stored("Maintenance/IdleModeSchedule/Enabled").toBool());
    QCOMPARE(stored("Plots/ZoomType").toInt(), 1);
}

void TestPreferencesDialog::restoreDefaultsThenApply()
{
    storeNonDefaults();
    Preferences *live = m_registry->preferences();
    PreferenceSpies spies(live);
    PreferencesDialog dialog(m_registry.get());
    QTest::mouseClick(button(dialog, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
    QVERIFY(spies.counts(1, 0));
    // The plot defaults are taken from reset(), while the other groups below are compared with a
    // freshly constructed value.
    Pref::Plot defaultPlot;
    defaultPlot.reset();
    QVERIFY(live->plot == defaultPlot);
    QCOMPARE(live->alarms, Pref::Alarms());
    QCOMPARE(live->layout, Pref::Layout());
    QCOMPARE(live->idleModeSchedule, Pref::IdleModeSchedule());
    QCOMPARE(live->rgaData, Pref::RgaData());
    QCOMPARE(stored("Plots/ZoomType").toInt(), 0);
    QCOMPARE(stored("Alarms/High/Message").toString(), QStringLiteral("High"));
    QCOMPARE(stored("Data/Units/Pressure").toString(), QStringLiteral("Torr"));
    QVERIFY(!stored("Maintenance/IdleModeSchedule/Enabled").toBool());
    // The box for this flag is hidden outside HYV mode, yet its default of true is still written
    // with the rest of the layout group.
    QVERIFY(stored("General/Layout/ShowHyvMeasTable").toBool());
}

void TestPreferencesDialog::hyvDataOnlyInHyvMode_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::newRow("RGA mode") << false;
    QTest::newRow("HYV mode") << true;
}

void TestPreferencesDialog::hyvDataOnlyInHyvMode()
{
    QFETCH(bool, hyv);
    // The mode is set before the registry is built, because it decides whether the HYV group is
    // loaded at all.
    setHyvMode(hyv);
    QSettings().setValue(QStringLiteral("Preferences/HyvData/DataLogging/ReadInterval"), 33);
    storeNonDefaults();
    Preferences *live = m_registry->preferences();
    // Outside HYV mode the stored 33 is ignored and the live value stays at the default of 10.
    QCOMPARE(live->hyvData.readInterval, hyv ? 33 : 10);
    PreferenceSpies spies(live);
    PreferencesDialog dialog(m_registry.get());
    if (hyv)
        control<QSpinBox>(&dialog, "intervalSpinBox")->setValue(44);
    QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);

    QVERIFY(spies.counts(1, hyv ? 1 : 0));
    const QStringList hyvKeys = storedKeysUnder(QStringLiteral("Preferences/HyvData"));
    if (hyv) {
        QCOMPARE(live->hyvData.readInterval, 44);
        QCOMPARE(stored("HyvData/DataLogging/ReadInterval").toInt(), 44);
        // The store held a single HYV key before, so six keys show that Apply wrote the whole
        // group and not just the edited interval.
        QCOMPARE(hyvKeys.size(), 6);
    } else {
        QCOMPARE(live->hyvData.readInterval, 10);
        // Just the key seeded above is left, still with its 33: the default of 10 held in memory
        // must not overwrite it.
        QCOMPARE(hyvKeys, QStringList({"DataLogging/ReadInterval"}));
        QCOMPARE(stored("HyvData/DataLogging/ReadInterval").toInt(), 33);
    }
}

// Outside HYV mode the General page hides the HYV table box; what the store
// held passes through apply unchanged.
void TestPreferencesDialog::generalKeepsStoredHyvTableFlag()
{
    // False is the opposite of the default, so a hidden box that fell back to its default would
    // show up in the checks below.
    QSettings().setValue(QStringLiteral("Preferences/General/Layout/ShowHyvMeasTable"), false);
    storeNonDefaults();
    Preferences *live = m_registry->preferences();
    QVERIFY(!live->layout.showHyvMeasTable);
    PreferenceSpies spies(live);
    PreferencesDialog dialog(m_registry.get());
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!live->layout.showHyvMeasTable);
    // The store holds true here, against a default of false, so the visible part of the same group
    // is kept as well.
    QVERIFY(live->layout.showMassTable);
    QVERIFY(!spies["layoutChanged"].at(0).at(0).value<Pref::Layout>().showHyvMeasTable);
    QCOMPARE(stored("General/Layout/ShowHyvMeasTable").toBool(), false);
}

void TestPreferencesDialog::enterActivatesCancel()
{
    storeNonDefaults();
    PreferenceSpies spies(m_registry->preferences());
    PreferencesDialog dialog(m_registry.get());
    QVERIFY(button(dialog, QDialogButtonBox::Cancel)->isDefault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Checked again after showing, because Qt may pick a default button by itself when a dialog
    // with a button box appears, and that would favour OK.
    QVERIFY(button(dialog, QDialogButtonBox::Cancel)->isDefault());
    QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isDefault());

    // Row 2 is the Alarms page. The line edit has to be on the visible page to take the focus.
    control<QListWidget>(&dialog, "pageList")->setCurrentRow(2);
    auto *message = control<QLineEdit>(&dialog, "hMessageLineEdit");
    message->setText(QStringLiteral("Typed"));
    message->setFocus();
    // The line edit passes Return on to the dialog, which clicks its default button. With Cancel
    // there, the typed text is dropped.
    QTest::keyClick(message, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(spies.counts(0, 0));
    QCOMPARE(m_registry->preferences()->alarms.high.message, QStringLiteral("Hot"));
}

// Another window holds the store's save lock (stopped in its save): OK waits
// for it once, a few seconds in all, with the window painting meanwhile, then
// applies the preferences and says once that they were not saved and why.
// The quit's save writes them once the lock is free.
void TestPreferencesDialog::heldLockCostsOneShortWait()
{
    storeNonDefaults();
    // The path has to be the one the program locks when it saves: the settings file's name with
    // this ending.
    SaveLockHolder holder(QSettings().fileName() + QStringLiteral(".saving.lock"));
    QVERIFY(holder.holds());

    QStringList messages;
    Prompts::setCriticalMessage(
        [&messages](QWidget *, const QString &, const QString &text) { messages.append(text); });
    // The handler refers to the local list. The guard also removes it when a failed check returns
    // early, and it runs before the list is destroyed because it was declared later.
    const auto restoreMessages = qScopeGuard([] { Prompts::setCriticalMessage({}); });
    PreferencesDialog dialog(m_registry.get());
    control<QLineEdit>(&dialog, "hMessageLineEdit")->setText(QStringLiteral("Warm"));
    int ticks = 0;
    QTimer painting;
    connect(&painting, &QTimer::timeout, [&ticks] { ++ticks; });
    // The timer fires only while events are processed. A wait of five seconds leaves room for
    // about 50 ticks, and a blocked window would give none.
    painting.start(100);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // Five separate waits of five seconds would come to about 25 seconds, far over the limit of
    // ten checked below.
    const qint64 took = clock.elapsed();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_registry->preferences()->alarms.high.message, QStringLiteral("Warm"));
    // One wait of five seconds for five groups, not one for each.
    QVERIFY2(took >= 4500 && took < 10000, qPrintable(QString::number(took)));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    // The message may appear after the click has returned, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
    QVERIFY2(messages.first().contains(QStringLiteral("not saved")), qPrintable(messages.first()));
    QVERIFY2(messages.first().contains(QStringLiteral("pid %1").arg(holder.processId())),
             qPrintable(messages.first()));
    // The live value is already Warm while the store still holds Hot: a save that fails does not
    // undo what was applied.
    QCOMPARE(stored("Alarms/High/Message").toString(), QStringLiteral("Hot"));

    QVERIFY(holder.release());
    QVERIFY(m_registry->saveAll());
    QCOMPARE(stored("Alarms/High/Message").toString(), QStringLiteral("Warm"));
}

void TestPreferencesDialog::choicesReplaceAnotherWindowsSave_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("massTable");
    QTest::addColumn<int>("zoomType");
    // Here the user ends with false and 0, just what this window loaded. A save that skipped
    // unchanged values would leave the other window's true and 1 in place.
    QTest::newRow("Restore Defaults, OK") << "restore, OK" << false << 0;
    QTest::newRow("Restore Defaults, Apply") << "restore, Apply" << false << 0;
    // The box ends unchecked but was touched, so its false wins; the zoom type was not touched and
    // keeps the other window's 1.
    QTest::newRow("box checked and unchecked, OK") << "box twice, OK" << false << 1;
    // Only the canvas colour is chosen here, so both values of the other window survive, even the
    // zoom type in the same plot group.
    QTest::newRow("another page's value, OK") << "colour, OK" << true << 1;
}

// This window starts with the defaults; another window shows the mass table
// and takes drag zoom in its Preferences and quits. Then the user of this
// window makes a choice in its Preferences: what the user chose is written,
// even where it equals what this window loaded, and stays after this
// window's quit; what the user did not touch keeps the other's value.
void TestPreferencesDialog::choicesReplaceAnotherWindowsSave()
{
    QFETCH(QString, choice);
    QFETCH(bool, massTable);
    QFETCH(int, zoomType);
    // The store is empty and the registry is built before the other window runs, so this window
    // holds defaults that are out of date by the time its dialog opens.
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    QVERIFY(!m_registry->preferences()->layout.showMassTable);
    {
        QProcess there;
        // Starts this same executable with the option that leads to acceptPreferencesThere().
        there.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--accept-there")});
        QVERIFY(there.waitForFinished(60000));
        QCOMPARE(there.readAllStandardOutput().trimmed(), QByteArray("SAVED 1"));
    }
    // Read from the file, since this process may still hold what it knew before the other one
    // saved. The values are compared as text, the way the file keeps them.
    QCOMPARE(storedInFile(QStringLiteral("General/Layout/ShowMassTable")),
             QVariant(QStringLiteral("true")));
    QCOMPARE(storedInFile(QStringLiteral("Plots/ZoomType")), QVariant(QStringLiteral("1")));

    PreferencesDialog dialog(m_registry.get());
    if (choice.startsWith(QLatin1String("restore"))) {
        QTest::mouseClick(button(dialog, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
        QVERIFY(!control<QCheckBox>(&dialog, "showMassTableCheckBox")->isChecked());
    } else if (choice.startsWith(QLatin1String("box twice"))) {
        // Two clicks leave the box as it was loaded, so comparing old and new values could not
        // tell that the user had chosen it.
        control<QCheckBox>(&dialog, "showMassTableCheckBox")->click();
        control<QCheckBox>(&dialog, "showMassTableCheckBox")->click();
    } else {
        QTest::mouseClick(control<QToolButton>(&dialog, "canvasColorToolButton"), Qt::LeftButton);
    }
    if (choice.endsWith(QLatin1String("Apply"))) {
        QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
        // Cancel after Apply must not take back what was applied, so this row expects the same
        // values as the one with OK.
        QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    } else {
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Used right after the choice and again after the quit's save, which could otherwise write
    // this window's older values over the other's.
    const auto storeHolds = [&] {
        return storedInFile(QStringLiteral("General/Layout/ShowMassTable")).toBool() == massTable
            && storedInFile(QStringLiteral("Plots/ZoomType")).toInt() == zoomType;
    };
    QVERIFY(storeHolds());

    // The window quits; the next start shows the same.
    QVERIFY(m_registry->saveAll());
    QVERIFY(storeHolds());
    // The first registry goes before the next one is built, as it would at a restart, so the
    // values can only come through the store.
    m_registry.reset();
    RegistryManager next(std::make_unique<MemorySecretStore>(&m_vault));
    QCOMPARE(next.preferences()->layout.showMassTable, massTable);
    QCOMPARE(next.preferences()->plot.zoomType, zoomType);
}

void TestPreferencesDialog::pageList()
{
    storeNonDefaults();
    PreferencesDialog dialog(m_registry.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
    auto *list = control<QListWidget>(&dialog, "pageList");
    auto *stack = control<QStackedWidget>(&dialog, "stackedWidget");
    auto *title = control<QLabel>(&dialog, "pageTitle");
    // Both lists follow the order of the rows, so a new page needs its entry at the same place in
    // each, and the counts below raised.
    const QStringList titles = {"General", "Plots", "Alarms", "Data", "Maintenance"};
    const QStringList pages = {"PrefGeneralPanel", "PrefPlotPanel", "PrefAlarmPanel",
                               "PrefDataPanel", "PrefMaintenancePanel"};
    QCOMPARE(list->count(), 5);
    QCOMPARE(stack->count(), 5);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(title->text(), QStringLiteral("General"));
    QCOMPARE(title->font().weight(), QFont::Bold);
    for (int row = 0; row < 5; ++row) {
        QListWidgetItem *item = list->item(row);
        QCOMPARE(item->text(), titles.at(row));
        QVERIFY2(!item->icon().availableSizes().isEmpty(), qPrintable(titles.at(row)));
        QVERIFY(!(item->flags() & Qt::ItemIsEditable));
        QCOMPARE(stack->widget(row)->metaObject()->className(), pages.at(row).toLatin1());
        list->setCurrentRow(row);
        QCOMPARE(stack->currentIndex(), row);
        QCOMPARE(title->text(), titles.at(row));
    }
    QCOMPARE(list->spacing(), 5);
    // The list must stay at least 20 pixels wider than its widest entry, so that no title is cut
    // off.
    QCOMPARE(list->minimumWidth(), list->sizeHintForColumn(0) + 20);

    // A row without a title (nothing current) changes nothing.
    dialog.onPageChanged(QModelIndex(), list->model()->index(4, 0));
    list->setCurrentRow(-1);
    // The loop ended on row 4, so that page and its title must still be there after the selection
    // is cleared.
    QCOMPARE(stack->currentIndex(), 4);
    QCOMPARE(title->text(), QStringLiteral("Maintenance"));
}

void TestPreferencesDialog::geometry_data()
{
    QTest::addColumn<QVariant>("storedGeometry");
    QTest::addColumn<bool>("restored");

    // The size fits the first test screen of 1280 by 1024, so nothing has to shrink it.
    QTest::newRow("valid") << QVariant(QRect(40, 50, 900, 800)) << true;
    QTest::newRow("invalid rect") << QVariant(QRect()) << false;
    // A string does not convert to a QRect, so a value of the wrong type must be treated like an
    // empty rect.
    QTest::newRow("no rect") << QVariant(QStringLiteral("wide")) << false;
}

void TestPreferencesDialog::geometry()
{
    QFETCH(QVariant, storedGeometry);
    QFETCH(bool, restored);
    storeNonDefaults();
    // The size of a dialog without stored geometry, which the two unusable values must fall back
    // to.
    QSize unrestored;
    {
        PreferencesDialog plain(m_registry.get());
        unrestored = plain.size();
    }
    // The registry read the store when the key was missing, so it is dropped before the key is
    // written and a new one loads it.
    m_registry.reset();
    QSettings().setValue(QStringLiteral("Preferences/Geometry"), storedGeometry);
    m_registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&m_vault));
    PreferencesDialog dialog(m_registry.get());
    QCOMPARE(dialog.size(), restored ? QSize(900, 800) : unrestored);
    // The size alone is taken from the stored rect; its corner at 40, 50 must not place the
    // window.
    QVERIFY(dialog.pos() != QPoint(40, 50));
}

// Only the window's own close stores the geometry; OK, Cancel and Escape
// finish the dialog without a close event.
void TestPreferencesDialog::closeStoresGeometry()
{
    storeNonDefaults();
    const QString key = QStringLiteral("Preferences/Geometry");
    for (int way = 0; way < 3; ++way) {
        PreferencesDialog dialog(m_registry.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (way == 0)
            QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        else if (way == 1)
            QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        // Asks the registry's cache and not the store, as a stored geometry would appear there
        // first.
        QVERIFY2(!m_registry->contains(key), qPrintable(QString::number(way)));
    }
    PreferencesDialog dialog(m_registry.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(820, 700);
    // The window system may deliver the new size a little later, so the test waits before it
    // closes the window.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.size(), QSize(820, 700), 5000);
    QVERIFY(dialog.close());
    // Closing the window counts as Rejected, the same as Cancel, although it stores the geometry.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_registry->value(key).toRect(), dialog.geometry());
    // The cache reaches the store only when the registry writes it back.
    QVERIFY(!QSettings().contains(key));
    m_registry->saveAll();
    QCOMPARE(QSettings().value(key).toRect().size(), QSize(820, 700));
}

void TestPreferencesDialog::fitsTheScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("scrolls");
    // The number is an index into the two screens set up in initMain(): 0 is 1024 pixels high, 1
    // only 600.
    QTest::newRow("tall screen: every page whole") << 0 << false;
    QTest::newRow("short screen: the pages scroll") << 1 << true;
}

// Shown as the program shows it, over its window, the dialog shows every
// page whole where the screen has room. On a screen shorter than its pages
// it stays inside the screen with its buttons in reach, and the pages
// scroll; it stood taller than the screen, its buttons below the edge.
void TestPreferencesDialog::fitsTheScreen()
{
    QFETCH(int, screen);
    QFETCH(bool, scrolls);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Without the second screen the index would run past the list, so the test stops here with a
    // reason.
    QVERIFY2(screens.size() > screen, "the offscreen platform's screens are missing");
    placeWindowsOnScreen();
    storeNonDefaults();
    const QRect area = screens.at(screen)->availableGeometry();
    QWidget owner;
    // The owner lies 40 pixels inside the screen on every side, which puts the dialog on the
    // screen under test and not on the first one.
    owner.setGeometry(area.adjusted(40, 40, -40, -40));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    PreferencesDialog dialog(m_registry.get(), &owner);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Describes the frame and the screen for a failure message; it is a lambda so that it gives
    // the position at the time of the failure.
    const auto where = [&dialog, &area] {
        const QRect frame = dialog.frameGeometry();
        return QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8")
            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    };
    // The frame is compared and not just the contents, so the title bar has to be on the screen
    // too. The position can settle after the window is exposed, hence the wait.
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(dialog.frameGeometry()), qPrintable(where()), 10000);
    auto *buttons = control<QDialogButtonBox>(&dialog, "buttonBox");
    // The button box is mapped to screen coordinates, since its own position is relative to its
    // parent.
    QVERIFY(area.contains(QRect(buttons->mapToGlobal(QPoint(0, 0)), buttons->size())));
    auto *pages = dialog.findChild<QScrollArea *>();
    QVERIFY(pages);
    // A maximum above 0 means that the pages are taller than the view, so something is left to
    // scroll.
    QTRY_COMPARE_WITH_TIMEOUT(pages->verticalScrollBar()->maximum() > 0, scrolls, 10000);
    // The pages keep their height, none of their rows squeezed.
    auto *stack = control<QStackedWidget>(&dialog, "stackedWidget");
    QVERIFY(stack->height() >= stack->minimumSizeHint().height());
}

// The lock holder's option is looked at first: a result of 0 or more is the exit code of that
// helper role, and a negative one means the option was not given. The two early returns keep the
// tests from running inside a helper process.
QTEST_MAIN_WRAPPER(TestPreferencesDialog,
                   if (const int held = SaveLockHolder::holdLockOption(argc, argv); held >= 0)
                       return held;
                   if (argc == 2 && qstrcmp(argv[1], "--accept-there") == 0) {
                       // This role needs its own application object for the dialog's widgets,
                       // because it returns before the test setup makes one.
                       QApplication app(argc, argv);
                       return acceptPreferencesThere();
                   }
                   QTEST_MAIN_SETUP())
#include "tst_preferencesdialog.moc"
