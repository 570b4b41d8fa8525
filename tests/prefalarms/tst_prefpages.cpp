/*
 * Drives the preference pages through their own widgets and checks what ends up in a Preferences
 * object. Most tests take the same path: put values into m_prefs, build a page that reads them on
 * construction, work its controls by object name, call savePreferences() and compare the fields.
 * init() and cleanup() run around each test and replace the real choosers with recording hooks, so
 * that no dialog opens. main() runs the whole class twice with the mode set beforehand, so tests
 * ask ArgvParser::isHyv() which outcome to expect, or return early where a panel does not exist.
 */
#include "PrefTestSupport.h"

#include "foundation/ColorFontButtons.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "prefalarms/PrefAlarmPanel.h"
#include "prefalarms/PrefDataPanel.h"
#include "prefalarms/PrefGeneralPanel.h"
#include "prefalarms/PrefMaintenancePanel.h"
#include "prefalarms/PrefPlotPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Collects the entries in index order, so comparing with a literal list pins the wording, the
// order and the number of entries at once.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The same for tab titles: a missing, extra or moved tab changes the list.
QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// A user's click on a checkable group box's own check box.
void clickGroupCheck(QGroupBox *group)
{
    // Space runs the group box's own click handling, which emits clicked() as well as toggled();
    // setChecked() would emit toggled() alone and miss anything the page does for a user's click.
    QTest::keyClick(group, Qt::Key_Space);
}

// What the last file or folder chooser was asked, and what it answers.
struct ChooserCall
{
    // Counted since the record was last replaced, which tells a chooser that was not opened from
    // one opened with empty arguments.
    int calls = 0;
    QString caption;
    QString start;
    QString filter;
    // Read by the hook while the chooser call runs, so a test sets it before the click. Left
    // empty, it acts as a cancelled chooser.
    QString answer;
};

} // namespace

// The preference pages on a working copy, run once in each mode (main below):
// what they show, the interlocks between their controls, what they save and
// restore, and their choosers.
class TestPrefPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and, for the tests with a
    // _data slot, around every row.
    void init();
    void cleanup();

    void generalKeepsHyvTableFlagOutsideHyvMode();
    void maintenanceLoad_data();
    void maintenanceLoad();
    void maintenanceInterlocks();
    void maintenanceSaveAndDefaults();

    void alarmDefaults();
    void alarmAudibleGroupKeepsWaveFile();
    void alarmWaveChooser_data();
    void alarmWaveChooser();
    void alarmColourAndFontChoosers();

    void dataTabsOnlyInHyvMode();
    void dataTextAutoSaveGroup();
    void dataAutoSaveGroupKeepsValues();
    void dataComboFallbacks_data();
    void dataComboFallbacks();
    void dataHiddenBinaryFlag();
    void dataChoosers();

    void plotTabsAndCombos();
    void plotComboFallbacks_data();
    void plotComboFallbacks();
    void plotSpinLimits_data();
    void plotSpinLimits();
    void plotRoundTripAndDefaults();
    void plotHyvChartGroups();
    void plotNumbersInOneLocale_data();
    void plotNumbersInOneLocale();
    void plotChoosers();

private:
    // Pages work on this object through a raw pointer. They are locals of the tests, so they are
    // gone before cleanup() resets it.
    std::unique_ptr<Preferences> m_prefs;
    // Both records are written by the hooks that init() installs. A test may replace a whole
    // record between clicks, because the hooks look the member up on each call.
    ChooserCall m_file;
    ChooserCall m_folder;
};

void TestPrefPages::init()
{
    // A new object for every test and row, so values stored by one row cannot show up in the next.
    m_prefs = std::make_unique<Preferences>(nullptr);
    m_file = ChooserCall();
    m_folder = ChooserCall();
    Prompts::setOpenFileDialog(
        [this](QWidget *, const QString &caption, const QString &start, const QString &filter) {
            ++m_file.calls;
            m_file.caption = caption;
            m_file.start = start;
            m_file.filter = filter;
            return m_file.answer;
        });
    // A folder chooser has no filter argument, so m_folder.filter stays empty.
    Prompts::setFolderDialog([this](QWidget *, const QString &caption, const QString &start) {
        ++m_folder.calls;
        m_folder.caption = caption;
        m_folder.start = start;
        return m_folder.answer;
    });
}

void TestPrefPages::cleanup()
{
    // These hooks hold this, so they are taken out before the test object can go away.
    Prompts::setOpenFileDialog({});
    Prompts::setFolderDialog({});
    // Tests install colour and font hooks that capture their own locals by reference, and those
    // locals no longer exist here. The replacements answer like a cancelled dialog: an invalid
    // colour, or ok = false with the initial font.
    Prompts::setColorDialog([](const QColor &, QWidget *) { return QColor(); });
    Prompts::setFontDialog([](bool &ok, const QFont &initial, QWidget *) {
        ok = false;
        return initial;
    });
    // plotNumbersInOneLocale() changes the default locale. It is put back here and not in the
    // test, because a failing QCOMPARE leaves the test function at once and would skip a reset at
    // its end.
    QLocale::setDefault(QLocale::c());
    m_prefs.reset();
}

// ---------------------------------------------------------------- General

void TestPrefPages::generalKeepsHyvTableFlagOutsideHyvMode()
{
    const bool hyv = ArgvParser::isHyv();
    // Both flags start as the opposite of their defaults, so the restore at the end has something
    // to change.
    m_prefs->layout.showHyvMeasTable = false;
    m_prefs->alert.warnIfFilamentOffWhenScan = false;
    PrefGeneralPanel page(m_prefs.get());
    auto *hyvBox = control<QCheckBox>(&page, "showHyvMeasTableCheckBox");
    // The page is not shown, so isVisible() would be false in either mode; isVisibleTo() tells
    // whether the box would appear together with the page.
    QCOMPARE(hyvBox->isVisibleTo(&page), hyv);
    QVERIFY(!control<QCheckBox>(&page, "showFilamentWarningCheckBox")->isChecked());

    // The box is checked in both modes, hidden or not. With false stored, a save gives true in HYV
    // mode and must leave false outside it, which is why the expected value is hyv itself.
    hyvBox->setChecked(true);
    control<QCheckBox>(&page, "showAnnunciatorCheckBox")->setChecked(true);
    page.savePreferences();
    QCOMPARE(m_prefs->layout.showHyvMeasTable, hyv);
    QVERIFY(m_prefs->layout.showAnnunciator);

    // Restoring writes to the preferences directly, without a save, and resets the HYV table flag
    // in both modes, although a save outside HYV mode leaves that flag alone.
    page.restoreDefaults();
    QCOMPARE(m_prefs->layout, Pref::Layout());
    QVERIFY(m_prefs->layout.showHyvMeasTable);
    QVERIFY(m_prefs->alert.warnIfFilamentOffWhenScan);
    QVERIFY(!control<QCheckBox>(&page, "showAnnunciatorCheckBox")->isChecked());
    QVERIFY(control<QCheckBox>(&page, "showFilamentWarningCheckBox")->isChecked());
}

// ---------------------------------------------------------------- Maintenance

void TestPrefPages::maintenanceLoad_data()
{
    // The first four columns are the stored flags in the order of the struct; the last three are
    // what the page should make of them.
    QTest::addColumn<bool>("shutFilament");
    QTest::addColumn<bool>("shutCem");
    QTest::addColumn<bool>("remindFilament");
    QTest::addColumn<bool>("remindCem");
    QTest::addColumn<bool>("groupChecked");
    QTest::addColumn<bool>("filamentReminderEnabled");
    QTest::addColumn<bool>("cemReminderEnabled");

    // One stored flag of the four is enough to check the group, and a reminder is enabled as long
    // as its own shut-down flag is off. For example, "filament shut down" checks the group and
    // disables the filament reminder but not the CEM one.
    QTest::newRow("nothing set") << false << false << false << false << false << true << true;
    QTest::newRow("filament shut down") << true << false << false << false << true << false << true;
    QTest::newRow("only CEM reminder") << false << false << false << true << true << true << true;
    QTest::newRow("both shut down") << true << true << false << false << true << false << false;
}

// Loaded twice: once on a fresh page, once over a page whose group was off,
// where checking the group must not re-enable a disabled reminder.
void TestPrefPages::maintenanceLoad()
{
    QFETCH(bool, shutFilament);
    QFETCH(bool, shutCem);
    QFETCH(bool, remindFilament);
    QFETCH(bool, remindCem);
    QFETCH(bool, groupChecked);
    QFETCH(bool, filamentReminderEnabled);
    QFETCH(bool, cemReminderEnabled);

    // Built once, outside the loop, so that the second pass loads over the state left by the
    // first.
    PrefMaintenancePanel page(m_prefs.get());
    for (int pass = 0; pass < 2; ++pass) {
        m_prefs->disconnectHwControl = {shutFilament, shutCem, remindFilament, remindCem};
        page.loadPreferences();
        auto *group = control<QGroupBox>(&page, "rgaDisconnectGroupBox");
        auto *filamentReminder = control<QCheckBox>(&page, "filamentReminderCheckBox");
        auto *cemReminder = control<QCheckBox>(&page, "cemReminderCheckBox");
        QCOMPARE(group->isChecked(), groupChecked);
        QCOMPARE(control<QCheckBox>(&page, "filamentOffCheckBox")->isChecked(), shutFilament);
        QCOMPARE(control<QCheckBox>(&page, "cemOffCheckBox")->isChecked(), shutCem);
        QCOMPARE(filamentReminder->isChecked(), remindFilament);
        QCOMPARE(cemReminder->isChecked(), remindCem);
        // An unchecked QGroupBox disables its children whatever the interlock says, so the two
        // enabled columns count only for rows with the group on. Their values in "nothing set" are
        // therefore not compared.
        if (groupChecked) {
            QCOMPARE(filamentReminder->isEnabled(), filamentReminderEnabled);
            QCOMPARE(cemReminder->isEnabled(), cemReminderEnabled);
        }
        page.savePreferences();
        // The outer parentheses keep the macro from splitting the braced value at its commas.
        QCOMPARE(m_prefs->disconnectHwControl,
                 (Pref::DisconnectHwControl {shutFilament, shutCem, remindFilament, remindCem}));
        // Loading cleared flags turns the group off, which is the starting point the second pass
        // needs: loading then switches the group from off to on while a reminder has to stay
        // disabled.
        m_prefs->disconnectHwControl.reset();
        page.loadPreferences();
        QVERIFY(!group->isChecked());
    }
}

void TestPrefPages::maintenanceInterlocks()
{
    // One stored reminder is enough to open the group, so the boxes can be used from the start.
    m_prefs->disconnectHwControl.remindCemShutdown = true;
    PrefMaintenancePanel page(m_prefs.get());
    auto *group = control<QGroupBox>(&page, "rgaDisconnectGroupBox");
    auto *cemOff = control<QCheckBox>(&page, "cemOffCheckBox");
    auto *cemReminder = control<QCheckBox>(&page, "cemReminderCheckBox");
    const QList<QCheckBox *> four
        = {control<QCheckBox>(&page, "filamentOffCheckBox"),
           control<QCheckBox>(&page, "filamentReminderCheckBox"), cemOff, cemReminder};
    QVERIFY(group->isChecked());
    QVERIFY(cemReminder->isChecked());

    // A shut-down box clears and disables its reminder; unchecked, the
    // reminder comes back enabled, still cleared.
    cemOff->setChecked(true);
    QVERIFY(!cemReminder->isChecked());
    QVERIFY(!cemReminder->isEnabled());
    cemOff->setChecked(false);
    QVERIFY(cemReminder->isEnabled());
    QVERIFY(!cemReminder->isChecked());

    // setChecked() works on disabled boxes too, so the filament reminder ends up checked together
    // with its shut-down box, a pair a user could not click together. Switching the group off must
    // clear even that.
    for (QCheckBox *box : four)
        box->setChecked(box != cemReminder);
    group->setChecked(false);
    for (QCheckBox *box : four)
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    // Switching the group on again brings back no earlier choice. The four boxes are enabled,
    // which also shows that the interlock on the filament reminder was released when its shut-down
    // box was cleared.
    group->setChecked(true);
    for (QCheckBox *box : four) {
        QVERIFY2(box->isEnabled(), qPrintable(box->objectName()));
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    }
}

void TestPrefPages::maintenanceSaveAndDefaults()
{
    PrefMaintenancePanel page(m_prefs.get());
    auto *filamentMinutes = control<QSpinBox>(&page, "filamentOffSpinBox");
    auto *cemMinutes = control<QSpinBox>(&page, "cemOffSpinBox");
    // Values outside 1 to 9999 are pulled to the nearest limit: 0 becomes 1 and 10000 becomes
    // 9999. Both boxes leave the loop holding 9999.
    for (QSpinBox *spin : {filamentMinutes, cemMinutes}) {
        spin->setValue(0);
        QCOMPARE(spin->value(), 1);
        spin->setValue(10000);
        QCOMPARE(spin->value(), 9999);
    }
    control<QGroupBox>(&page, "idleModeGroupBox")->setChecked(true);
    filamentMinutes->setValue(15);
    control<QGroupBox>(&page, "rgaDisconnectGroupBox")->setChecked(true);
    control<QCheckBox>(&page, "filamentOffCheckBox")->setChecked(true);
    page.savePreferences();
    // The 15 was set above; the 9999 is what the limit loop left in the CEM box.
    QCOMPARE(m_prefs->idleModeSchedule, (Pref::IdleModeSchedule {true, 15, 9999}));
    QVERIFY(m_prefs->disconnectHwControl.shutdownFilament);

    // Both groups are reset in the preferences and in the controls: the filament time goes from 15
    // back to 60, and the disconnect group, having no flag set any more, is unchecked.
    page.restoreDefaults();
    QCOMPARE(m_prefs->idleModeSchedule, Pref::IdleModeSchedule());
    QCOMPARE(m_prefs->disconnectHwControl, Pref::DisconnectHwControl());
    QCOMPARE(filamentMinutes->value(), 60);
    QVERIFY(!control<QGroupBox>(&page, "rgaDisconnectGroupBox")->isChecked());
}

// ---------------------------------------------------------------- Alarms

void TestPrefPages::alarmDefaults()
{
    // Values that differ from the defaults, so that a restore doing nothing would be noticed. The
    // "Hot" check before the restore proves that they reached the page.
    m_prefs->alarms.high = {QStringLiteral("Hot"), Qt::green};
    m_prefs->alarms.enableAudible = false;
    m_prefs->alarms.waveFile = QStringLiteral("/tmp/x.wav");
    PrefAlarmPanel page(m_prefs.get());
    QCOMPARE(control<QLineEdit>(&page, "hMessageLineEdit")->text(), QStringLiteral("Hot"));
    page.restoreDefaults();

    // Line edit, colour button, message and colour for each level. A colour button shows its
    // colour as lower-case hex text, and the messages are compared exactly, capitals included.
    const QList<std::tuple<const char *, const char *, QString, QString>> levels = {
        {"hhMessageLineEdit", "hhColorToolButton", "Extremely high", "#ff0400"},
        {"hMessageLineEdit", "hColorToolButton", "High", "#ff5500"},
        {"lMessageLineEdit", "lColorToolButton", "Low", "#0c84b8"},
        {"llMessageLineEdit", "llColorToolButton", "Extremely Low", "#10b7ff"},
    };
    for (const auto &[edit, button, message, colour] : levels) {
        QCOMPARE(control<QLineEdit>(&page, edit)->text(), message);
        QCOMPARE(control<QToolButton>(&page, button)->text(), colour);
    }
    QVERIFY(control<QGroupBox>(&page, "audibleGroupBox")->isChecked());
    QCOMPARE(control<QLineEdit>(&page, "waveFileLineEdit")->text(),
             QStringLiteral("audio/alarm.wav"));
    // The preferences equal the defaults before any save, so restoreDefaults() wrote them itself.
    // The save that follows checks that the controls agree with them.
    QCOMPARE(m_prefs->alarms, Pref::Alarms());
    // The font button names the family alone.
    QCOMPARE(control<QPushButton>(&page, "fontButton")->text(), m_prefs->alarms.font.family());

    page.savePreferences();
    QCOMPARE(m_prefs->alarms, Pref::Alarms());
}

void TestPrefPages::alarmAudibleGroupKeepsWaveFile()
{
    PrefAlarmPanel page(m_prefs.get());
    auto *group = control<QGroupBox>(&page, "audibleGroupBox");
    auto *wave = control<QLineEdit>(&page, "waveFileLineEdit");
    wave->setText(QStringLiteral("/sounds/siren.wav"));
    // Switching the audible alarm off disables the file controls but keeps their text, and the
    // save stores the path next to the cleared flag, so switching the alarm on again finds the
    // same sound.
    group->setChecked(false);
    QVERIFY(!wave->isEnabled());
    QVERIFY(!control<QToolButton>(&page, "waveSelectToolButton")->isEnabled());
    QCOMPARE(wave->text(), QStringLiteral("/sounds/siren.wav"));
    page.savePreferences();
    QVERIFY(!m_prefs->alarms.enableAudible);
    QCOMPARE(m_prefs->alarms.waveFile, QStringLiteral("/sounds/siren.wav"));
}

void TestPrefPages::alarmWaveChooser_data()
{
    // A relative wave file is looked up from the directory of the program, so the expected chooser
    // start is built from it.
    const QString appDir = QCoreApplication::applicationDirPath();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("saved");

    QTest::newRow("relative default, chosen")
        << "audio/alarm.wav" << appDir + "/audio/alarm.wav" << appDir + "/audio/bell.wav"
        << appDir + "/audio/bell.wav";
    // Cancelling saves "audio/alarm.wav" as it was stored, not the absolute path the chooser was
    // started with. A chosen file, by contrast, is saved as the absolute path the chooser
    // returned.
    QTest::newRow("relative default, cancelled")
        << "audio/alarm.wav" << appDir + "/audio/alarm.wav" << QString() << "audio/alarm.wav";
    QTest::newRow("absolute, chosen") << "/srv/a.wav"
                                      << "/srv/a.wav"
                                      << "/srv/b.wav"
                                      << "/srv/b.wav";
}

void TestPrefPages::alarmWaveChooser()
{
    QFETCH(QString, stored);
    QFETCH(QString, start);
    QFETCH(QString, answer);
    QFETCH(QString, saved);

    m_prefs->alarms.waveFile = stored;
    // In place before the click, because the hook returns it while mouseClick() is still running.
    m_file.answer = answer;
    PrefAlarmPanel page(m_prefs.get());
    QTest::mouseClick(control<QToolButton>(&page, "waveSelectToolButton"), Qt::LeftButton);
    QCOMPARE(m_file.calls, 1);
    QCOMPARE(m_file.caption, QStringLiteral("Select File"));
    QCOMPARE(m_file.start, start);
    QCOMPARE(m_file.filter, QStringLiteral("Audio (*.wav)"));
    page.savePreferences();
    QCOMPARE(m_prefs->alarms.waveFile, saved);
    // Concerns the row data, not the page: an answer is an absolute path or empty. QDir counts an
    // empty path as relative, hence the second condition for the cancelled row.
    QVERIFY(!QDir::isRelativePath(answer) || answer.isEmpty());
}

void TestPrefPages::alarmColourAndFontChoosers()
{
    PrefAlarmPanel page(m_prefs.get());
    auto *colour = control<QToolButton>(&page, "llColorToolButton");
    QColor offered;
    QColor answer = Qt::darkMagenta;
    // Captures by reference, so assigning to answer further down changes what the next click gets.
    Prompts::setColorDialog([&](const QColor &initial, QWidget *) {
        offered = initial;
        return answer;
    });
    QTest::mouseClick(colour, Qt::LeftButton);
    // 16, 183, 255 is #10b7ff, the default low-low colour listed in alarmDefaults(): the dialog is
    // offered the colour the button holds.
    QCOMPARE(offered, QColor(16, 183, 255));
    QCOMPARE(colour->text(), QColor(Qt::darkMagenta).name());
    // An invalid colour means the dialog was cancelled; the button must keep dark magenta and not
    // take over the invalid value.
    answer = QColor();
    QTest::mouseClick(colour, Qt::LeftButton);
    QCOMPARE(colour->text(), QColor(Qt::darkMagenta).name());

    QFont chosen(QStringLiteral("Serif"), 31);
    bool accept = false;
    // The first click runs with accept still false and must leave the font as it was; the second
    // one accepts.
    Prompts::setFontDialog([&](bool &ok, const QFont &initial, QWidget *) {
        ok = accept;
        return accept ? chosen : initial;
    });
    auto *font = control<QPushButton>(&page, "fontButton");
    const QString before = font->text();
    QTest::mouseClick(font, Qt::LeftButton);
    QCOMPARE(font->text(), before);
    accept = true;
    QTest::mouseClick(font, Qt::LeftButton);
    QCOMPARE(font->text(), chosen.family());

    page.savePreferences();
    QCOMPARE(m_prefs->alarms.lowLow.color, QColor(Qt::darkMagenta));
    QCOMPARE(m_prefs->alarms.font.family(), chosen.family());
    // The size does not appear on the button, so the saved font is what proves that it was carried
    // along with the family.
    QCOMPARE(m_prefs->alarms.font.pointSize(), 31);
}

// ---------------------------------------------------------------- Data

void TestPrefPages::dataTabsOnlyInHyvMode()
{
    const bool hyv = ArgvParser::isHyv();
    PrefDataPanel page(m_prefs.get());
    auto *tabs = page.findChild<QTabWidget *>();
    QCOMPARE(tabs != nullptr, hyv);
    QCOMPARE(page.hyvPanel() != nullptr, hyv);
    // Without tabs the RGA panel must be visible on the page itself; in HYV mode the check passes
    // whatever the panel's state.
    QVERIFY(page.rgaPanel()->isVisibleTo(&page) || hyv);
    if (hyv)
        QCOMPARE(tabTexts(tabs), QStringList({"RGA", "HYV"}));

    // Saving and restoring touch the HYV group only when its tab exists.
    m_prefs->hyvData.readInterval = 77;
    page.savePreferences();
    // The 77 was stored after the page had loaded, so the page still holds 10. In HYV mode the
    // save writes 10 over it; otherwise there is no HYV panel and the 77 survives. The restore
    // below repeats this with the default, also 10.
    QCOMPARE(m_prefs->hyvData.readInterval, hyv ? 10 : 77);
    m_prefs->hyvData.readInterval = 77;
    m_prefs->rgaData.autoSave.saveEveryNScan = 5;
    page.restoreDefaults();
    QCOMPARE(m_prefs->hyvData.readInterval, hyv ? 10 : 77);
    QCOMPARE(m_prefs->rgaData, Pref::RgaData());
}

void TestPrefPages::dataTextAutoSaveGroup()
{
    // A single text flag is enough for the group to come up checked.
    m_prefs->rgaData.autoSave.leakTestTextEnabled = true;
    PrefDataPanel page(m_prefs.get());
    auto *group = control<QGroupBox>(&page, "autoSaveTextGroupBox");
    const char *const names[]
        = {"analogTextCheckBox",      "histogramTextCheckBox", "pvstTextCheckBox",
           "derivedPvstTextCheckBox", "leakTestTextCheckBox",  "udsTextCheckBox"};
    QVERIFY(group->isChecked());
    QVERIFY(control<QCheckBox>(&page, "leakTestTextCheckBox")->isChecked());

    clickGroupCheck(group);
    QVERIFY(!group->isChecked());
    for (const char *name : names)
        QVERIFY2(!control<QCheckBox>(&page, name)->isChecked(), name);
    page.savePreferences();
    // Switching off cleared the leak test flag as well, and with it the last difference from the
    // default settings.
    QCOMPARE(m_prefs->rgaData.autoSave, Pref::DataAutoSave());

    // Switching on checks all six boxes, not just the leak test box that was checked before: the
    // group acts as a select-all and does not remember a selection. The group on the Maintenance
    // page behaves differently and comes back with nothing checked.
    clickGroupCheck(group);
    for (const char *name : names)
        QVERIFY2(control<QCheckBox>(&page, name)->isChecked(), name);
    page.savePreferences();
    const Pref::DataAutoSave &saved = m_prefs->rgaData.autoSave;
    QVERIFY(saved.analogTextEnabled && saved.histogramTextEnabled && saved.pvstTextEnabled
            && saved.derivedPvstTextEnabled && saved.leakTestTextEnabled && saved.udsTextEnabled);
}

void TestPrefPages::dataAutoSaveGroupKeepsValues()
{
    m_prefs->rgaData.autoSave.saveEveryNScan = 3;
    m_prefs->rgaData.autoSave.userDefinedText = QStringLiteral("Leak");
    m_prefs->rgaData.autoSave.pvstTextEnabled = true;
    PrefDataPanel page(m_prefs.get());
    // The HYV panel has an "Auto Save" group of its own.
    auto *group = control<QGroupBox>(page.rgaPanel(), "autoSaveGroupBox");
    // Unlike the text group, which clears its boxes, this group only disables its contents when
    // switched off. The interval, the user text and the PvsT flag are saved as loaded, so
    // switching auto save on again finds them.
    group->setChecked(false);
    QVERIFY(!control<QSpinBox>(&page, "saveEverySpinBox")->isEnabled());
    page.savePreferences();
    const Pref::DataAutoSave &saved = m_prefs->rgaData.autoSave;
    QVERIFY(!saved.enabled);
    QCOMPARE(saved.saveEveryNScan, 3);
    QCOMPARE(saved.userDefinedText, QStringLiteral("Leak"));
    QVERIFY(saved.pvstTextEnabled);
}

void TestPrefPages::dataComboFallbacks_data()
{
    // The stored number goes into the preferences, shown is the entry the combo must select for
    // it, and saved is the number written back by an unchanged save.
    QTest::addColumn<QString>("combo");
    QTest::addColumn<bool>("hyvPanel");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");

    QTest::newRow("file name user text")
        << "fileNameOptionComboBox" << false << 2 << "UserDefined+Timestamp" << 2;
    // No entry stands for 5, so the combo falls back to its first entry, and saving turns the 5
    // into 0 even though nobody touched the page.
    QTest::newRow("file name 5") << "fileNameOptionComboBox" << false << 5 << "ScanMode+Timestamp"
                                 << 0;
    QTest::newRow("RGA mbar") << "pressureUnitComboBox" << false << 3 << "mbar" << 3;
    QTest::newRow("RGA unit 9") << "pressureUnitComboBox" << false << 9 << "Torr" << 0;
    // The combo saves the number of the unit, not its row: atm is the fifth entry of the HYV list,
    // index 4, yet is stored as 6.
    QTest::newRow("HYV atm") << "pressureUnitComboBox" << true << 6 << "atm" << 6;
    // The HYV list leaves out mTorr, so a stored 1, valid for RGA, falls back to Torr and is saved
    // as 0.
    QTest::newRow("HYV mTorr") << "pressureUnitComboBox" << true << 1 << "Torr" << 0;
}

void TestPrefPages::dataComboFallbacks()
{
    QFETCH(QString, combo);
    QFETCH(bool, hyvPanel);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    if (hyvPanel && !ArgvParser::isHyv())
        return; // no HYV panel outside HYV mode (dataTabsOnlyInHyvMode)

    // Stored before the page is built, because the page reads its values on construction.
    if (combo == QLatin1String("fileNameOptionComboBox"))
        m_prefs->rgaData.autoSave.fileNameOption = stored;
    else if (hyvPanel)
        m_prefs->hyvData.pressureUnit = stored;
    else
        m_prefs->rgaData.pressureUnit = static_cast<PressureUnit>(stored);

    PrefDataPanel page(m_prefs.get());
    // Both panels have a pressureUnitComboBox, so the search has to start from the right panel and
    // not from the page. The cast gives the two branches of the conditional a common pointer type.
    QWidget *panel = hyvPanel ? static_cast<QWidget *>(page.hyvPanel()) : page.rgaPanel();
    auto *box = control<QComboBox>(panel, qPrintable(combo));
    QCOMPARE(box->currentText(), shown);
    page.savePreferences();
    if (combo == QLatin1String("fileNameOptionComboBox"))
        QCOMPARE(m_prefs->rgaData.autoSave.fileNameOption, saved);
    else if (hyvPanel)
        QCOMPARE(m_prefs->hyvData.pressureUnit, saved);
    else
        QCOMPARE(int(m_prefs->rgaData.pressureUnit), saved);

    // The RGA and HYV lists differ: HYV has no mTorr and no Amp but adds atm, so an index in one
    // list says nothing about the other.
    if (!hyvPanel && combo == QLatin1String("pressureUnitComboBox"))
        QCOMPARE(comboTexts(box), QStringList({"Torr", "mTorr", "bar", "mbar", "Amp", "Pascal"}));
    if (hyvPanel)
        QCOMPARE(comboTexts(box), QStringList({"Torr", "bar", "mbar", "Pascal", "atm"}));
}

void TestPrefPages::dataHiddenBinaryFlag()
{
    if (!ArgvParser::isHyv())
        return; // the HYV panel exists only in HYV mode
    m_prefs->hyvData.binaryDataAutoSave = true;
    PrefDataPanel page(m_prefs.get());
    auto *binary = control<QCheckBox>(page.hyvPanel(), "binaryAutoSaveCheckBox");
    // The box is hidden but still carries the flag through load and save; without it, saving the
    // page could lose a setting the user cannot see.
    QVERIFY(!binary->isVisibleTo(&page));
    QVERIFY(binary->isChecked());
    page.savePreferences();
    QVERIFY(m_prefs->hyvData.binaryDataAutoSave);
    page.restoreDefaults();
    QVERIFY(!m_prefs->hyvData.binaryDataAutoSave);
    QVERIFY(!binary->isChecked());
}

void TestPrefPages::dataChoosers()
{
    m_prefs->rgaData.fileLocation = QStringLiteral("/data/rga");
    m_prefs->rgaData.gasLibFile = QStringLiteral("/data/gaslib.json");
    m_prefs->hyvData.fileLocation = QStringLiteral("/data/hyv");
    PrefDataPanel page(m_prefs.get());
    // Collected at run time, so the same steps cover one panel in RGA mode and two in HYV mode.
    QList<QWidget *> panels = {page.rgaPanel()};
    if (page.hyvPanel())
        panels << page.hyvPanel();
    for (QWidget *panel : panels) {
        auto *edit = control<QLineEdit>(panel, "fileLocationLineEdit");
        const QString before = edit->text();
        // A fresh record for each panel: the count starts at 0 and the answer is empty, so the
        // first click is a cancel and must leave the edit alone.
        m_folder = ChooserCall();
        QTest::mouseClick(control<QToolButton>(panel, "fileLocationToolButton"), Qt::LeftButton);
        QCOMPARE(m_folder.calls, 1);
        QCOMPARE(m_folder.start, before);
        QCOMPARE(edit->text(), before);
        // The record is kept for the second click and only the answer changes, so this time the
        // chosen folder lands in the edit.
        m_folder.answer = QStringLiteral("/elsewhere");
        QTest::mouseClick(control<QToolButton>(panel, "fileLocationToolButton"), Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("/elsewhere"));
    }

    m_file.answer = QStringLiteral("/libs/mine.json");
    QTest::mouseClick(control<QToolButton>(&page, "gasLibToolButton"), Qt::LeftButton);
    QCOMPARE(m_file.caption, QStringLiteral("Select File"));
    QCOMPARE(m_file.start, QStringLiteral("/data/gaslib.json"));
    QCOMPARE(m_file.filter, QStringLiteral("Gas Library (*.json)"));
    // One save on the page covers both panels as well as the gas library file.
    page.savePreferences();
    QCOMPARE(m_prefs->rgaData.gasLibFile, QStringLiteral("/libs/mine.json"));
    QCOMPARE(m_prefs->rgaData.fileLocation, QStringLiteral("/elsewhere"));
    if (page.hyvPanel())
        QCOMPARE(m_prefs->hyvData.fileLocation, QStringLiteral("/elsewhere"));
}

// ---------------------------------------------------------------- Plots

void TestPrefPages::plotTabsAndCombos()
{
    PrefPlotPanel page(m_prefs.get());
    QStringList tabs = {"General", "Axes", "Data Labels"};
    // The HYV tab comes last, so the positions of the other three are the same in both modes.
    if (ArgvParser::isHyv())
        tabs << "HYV";
    QCOMPARE(tabTexts(control<QTabWidget>(&page, "tabWidget")), tabs);
    QCOMPARE(page.findChild<PrefPlotHyvPanel *>() != nullptr, ArgvParser::isHyv());
    // These lists pin the texts and their order; plotComboFallbacks() checks the numbers stored
    // behind them.
    QCOMPARE(comboTexts(control<QComboBox>(&page, "zoomComboBox")),
             QStringList({"Box Zoom", "Drag Zoom"}));
    QCOMPARE(comboTexts(control<QComboBox>(&page, "markerMoveMethodComboBox")),
             QStringList({"Mouse Move", "Ctrl Key + Mouse Move"}));
    QCOMPARE(comboTexts(control<QComboBox>(&page, "markerLabelAlignmentComboBox")),
             QStringList({"Trailing", "Top", "Bottom", "Middle"}));
    QCOMPARE(comboTexts(control<QComboBox>(&page, "markerLabelSortComboBox")),
             QStringList({"Default", "By Value"}));
}

void TestPrefPages::plotComboFallbacks_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");

    QTest::newRow("drag zoom") << "zoomComboBox" << 1 << "Drag Zoom" << 1;
    // -1 matches no entry, nor do the 7, 4 and 5 in the rows below; each of them selects the first
    // entry of its combo.
    QTest::newRow("zoom -1") << "zoomComboBox" << -1 << "Box Zoom" << 0;
    QTest::newRow("ctrl move") << "markerMoveMethodComboBox" << 1 << "Ctrl Key + Mouse Move" << 1;
    QTest::newRow("move 7") << "markerMoveMethodComboBox" << 7 << "Mouse Move" << 0;
    // Alignments are stored under numbers of their own, not by row: Middle is index 3 but is
    // stored as 128.
    QTest::newRow("middle") << "markerLabelAlignmentComboBox" << 128 << "Middle" << 128;
    // The fallback saves the number of the first entry, which for alignments is 2 and not 0 as in
    // the other combos.
    QTest::newRow("alignment 4") << "markerLabelAlignmentComboBox" << 4 << "Trailing" << 2;
    QTest::newRow("by value") << "markerLabelSortComboBox" << 1 << "By Value" << 1;
    QTest::newRow("sort 5") << "markerLabelSortComboBox" << 5 << "Default" << 0;
}

void TestPrefPages::plotComboFallbacks()
{
    QFETCH(QString, combo);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, saved);

    Pref::Plot &plot = m_prefs->plot;
    // Maps each combo's object name to the field behind it, so one test body serves all rows. The
    // pointers lead into m_prefs and stay valid because savePreferences() writes into that same
    // object.
    const QMap<QString, int *> fields = {
        {"zoomComboBox", &plot.zoomType},
        {"markerMoveMethodComboBox", &plot.marker.moveMarkerOpt},
        {"markerLabelAlignmentComboBox", &plot.markerLabel.alignment},
        {"markerLabelSortComboBox", &plot.markerLabel.sortOption},
    };
    *fields.value(combo) = stored;
    PrefPlotPanel page(m_prefs.get());
    QCOMPARE(control<QComboBox>(&page, qPrintable(combo))->currentText(), shown);
    page.savePreferences();
    QCOMPARE(*fields.value(combo), saved);
}

void TestPrefPages::plotSpinLimits_data()
{
    // The limits are inclusive: the test goes one step past each and expects the limit itself.
    QTest::addColumn<QString>("spin");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("line width") << "chartLineWidthSpinBox" << 1 << 500;
    QTest::newRow("tick rotation") << "tickLabelRotationSpinBox" << -90 << 90;
    QTest::newRow("marker width") << "markerWidthSpinBox" << 1 << 50;
    QTest::newRow("peak rotation") << "commonGasRotationSpinBox" << -90 << 90;
}

void TestPrefPages::plotSpinLimits()
{
    QFETCH(QString, spin);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    PrefPlotPanel page(m_prefs.get());
    auto *box = control<QSpinBox>(&page, qPrintable(spin));
    // QSpinBox pulls a value outside its range to the nearest limit, so for a rotation -91 becomes
    // -90 and, below, 91 becomes 90.
    box->setValue(minimum - 1);
    QCOMPARE(box->value(), minimum);
    box->setValue(maximum + 1);
    QCOMPARE(box->value(), maximum);
}

// Every field saved as loaded, a changed page saved as shown, and Restore
// Defaults resetting the whole plot group.
void TestPrefPages::plotRoundTripAndDefaults()
{
    Pref::Plot &plot = m_prefs->plot;
    // Set away from the defaults, such as line width 7 where the default is 2, so a field that the
    // page drops or resets shows up in the comparison.
    plot.canvas.background = QColor(1, 2, 3);
    plot.charts.lineWidth = 7;
    plot.charts.barChartBaseline = 2.5e-9;
    plot.showToolBar = false;
    plot.timeFormat = SW::TimeFormat_Local;
    plot.axes.tickLabel.rotation = 45;
    plot.yLeft = {SW::Linear, 3e-12, 4e-14};
    plot.marker.show = false;
    plot.markerLabel.text.color = QColor(9, 8, 7);
    plot.peakLabel.format.setTextRotation(30);
    plot.peakLabel.show = false;
    // A copy, since plot is a reference to the object the page saves into; comparing that with
    // itself would prove nothing.
    const Pref::Plot before = plot;

    PrefPlotPanel page(m_prefs.get());
    page.savePreferences();
    QVERIFY(plot == before);
    QCOMPARE(plot.title.font, before.title.font);

    control<QSpinBox>(&page, "tickLabelRotationSpinBox")->setValue(-15);
    // The stored scale was linear and the time format local, so both radio buttons really change
    // the selection.
    control<QRadioButton>(&page, "logRadioButton")->setChecked(true);
    control<QRadioButton>(&page, "elapsedTimeRadioButton")->setChecked(true);
    page.savePreferences();
    QCOMPARE(plot.axes.tickLabel.rotation, -15);
    QCOMPARE(plot.yLeft.scale, int(SW::Log));
    QCOMPARE(plot.timeFormat, int(SW::TimeFormat_Elapsed));

    page.restoreDefaults();
    // The expected state comes from reset() on a separate object, so the page has to match what
    // the plot group itself defines as its defaults.
    Pref::Plot defaults;
    defaults.reset();
    QVERIFY(plot == defaults);
    QCOMPARE(control<QSpinBox>(&page, "chartLineWidthSpinBox")->value(), 2);
    QVERIFY(control<QGroupBox>(&page, "markerGroupBox")->isChecked());
    QCOMPARE(control<QToolButton>(&page, "canvasColorToolButton")->text(),
             QStringLiteral("#fdfdfd"));
    // Saving once more shows that the controls were restored too: one left at its old value would
    // now write that value back.
    page.savePreferences();
    QVERIFY(plot == defaults);
}

void TestPrefPages::plotHyvChartGroups()
{
    if (!ArgvParser::isHyv())
        return; // the HYV tab exists only in HYV mode (plotTabsAndCombos)
    auto &charts = m_prefs->plot.hyvCharts;
    // std::as_const keeps the range loop from detaching the implicitly shared Qt container. The
    // curves can still be changed, since the container holds pointers.
    for (HyvCurvePrefs *curve : std::as_const(charts))
        curve->shown = false;
    // value() returns a copy of the pointer, so this changes the curve held in the container. 2000
    // is the curve behind the bypass line box, as the checks below show.
    charts.value(2000)->shown = true;
    // A curve under an id that neither chart group controls. Both groups are switched on later,
    // yet it must still be hidden after the save.
    auto *foreign = new HyvCurvePrefs;
    foreign->shown = false;
    charts.insert(2200, foreign);

    PrefPlotHyvPanel page(m_prefs.get());
    auto *pressure = control<QGroupBox>(&page, "pressureChartsGroupBox");
    auto *temperature = control<QGroupBox>(&page, "temperatureChartsGroupBox");
    // One shown curve is enough to check the pressure group; the temperature group has none and
    // stays off.
    QVERIFY(pressure->isChecked());
    QVERIFY(!temperature->isChecked());
    QVERIFY(control<QCheckBox>(&page, "bypassLinePressureCheckBox")->isChecked());
    QVERIFY(!control<QCheckBox>(&page, "roughingLinePressureCheckBox")->isChecked());

    // Reloading over a checked group keeps each box as stored.
    page.loadPreferences();
    QVERIFY(!control<QCheckBox>(&page, "roughingLinePressureCheckBox")->isChecked());

    const char *const pressureBoxes[]
        = {"bypassLinePressureCheckBox", "roughingLinePressureCheckBox", "chamberPressureCheckBox",
           "extCmPressureCheckBox"};
    pressure->setChecked(false);
    for (const char *name : pressureBoxes)
        QVERIFY2(!control<QCheckBox>(&page, name)->isChecked(), name);
    // Switching the group on checks all four boxes, although just one of them was shown at the
    // start.
    pressure->setChecked(true);
    for (const char *name : pressureBoxes)
        QVERIFY2(control<QCheckBox>(&page, name)->isChecked(), name);
    // Switching the group on checks its boxes, and then one is taken out by hand, so the save has
    // to follow the single boxes and not the state of the group.
    temperature->setChecked(true);
    control<QCheckBox>(&page, "elbowTempCheckBox")->setChecked(false);

    page.savePreferences();
    // The four ids from 2000 to 2030 belong to the pressure group, the ones from 2100 to the
    // temperature group. 2110, missing from this list, is the elbow curve switched off above.
    for (int id : {2000, 2010, 2020, 2030, 2100, 2120, 2130, 2140})
        QVERIFY2(charts.value(id)->shown, qPrintable(QString::number(id)));
    QVERIFY(!charts.value(2110)->shown);
    QVERIFY(!charts.value(2200)->shown);
}

void TestPrefPages::plotNumbersInOneLocale_data()
{
    // baselineText goes into the bar chart edit, lowerText into both lower-bound edits; the
    // doubles are what a save must make of them.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("baselineText");
    QTest::addColumn<double>("baseline");
    QTest::addColumn<QString>("lowerText");
    QTest::addColumn<double>("lower");

    // German writes a decimal comma, so "1,5e-11" has to be read as 1.5e-11.
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("C") << QLocale::c() << "1.5e-11" << 1.5e-11 << "2.5e-12" << 2.5e-12;
    QTest::newRow("decimal comma") << german << "1,5e-11" << 1.5e-11 << "2,5e-12" << 2.5e-12;
    QTest::newRow("decimal comma, large") << german << "-2e-06" << -2e-6 << "12345,5" << 12345.5;
    QTest::newRow("empty") << german << "" << 0.0 << "" << 0.0;
    // Text that is no number is saved as 0, just like empty text. setText() does not consult the
    // validator, which is how "abc" gets into the edit here.
    QTest::newRow("no number") << QLocale::c() << "abc" << 0.0 << "x" << 0.0;
}

// The baseline and lower-bound edits show, accept and read numbers in the
// locale of their validator, so a decimal-comma text is not read as 0.
void TestPrefPages::plotNumbersInOneLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, baselineText);
    QFETCH(double, baseline);
    QFETCH(QString, lowerText);
    QFETCH(double, lower);

    // Set before the page is built, so that the edits and their validators are created under this
    // locale; cleanup() puts the C locale back.
    QLocale::setDefault(locale);
    m_prefs->plot.charts.barChartBaseline = 2.5e-9;
    m_prefs->plot.yLeft.lowerYFc = 1.25e-11;
    // Five digits before the decimal point, where a locale may put a group separator; the value
    // has to survive being shown and read back all the same.
    m_prefs->plot.yLeft.lowerYCem = 12345.5;
    PrefPlotPanel page(m_prefs.get());
    auto *baselineEdit = control<QLineEdit>(&page, "barChartBaselineEdit");
    auto *fcEdit = control<QLineEdit>(&page, "yLeftLowerBoundFCLineEdit");
    auto *cemEdit = control<QLineEdit>(&page, "yLeftLowerBoundCEMLineEdit");

    // What is shown is accepted and read back unchanged.
    for (QLineEdit *edit : {baselineEdit, fcEdit, cemEdit}) {
        // validate() takes the text and the cursor position by non-const reference, so it needs
        // local variables.
        QString text = edit->text();
        int position = 0;
        QCOMPARE(edit->validator()->validate(text, position), QValidator::Acceptable);
    }
    // Saved without an edit: the three values must come back exactly, whatever the locale made of
    // them on screen.
    page.savePreferences();
    QCOMPARE(m_prefs->plot.charts.barChartBaseline, 2.5e-9);
    QCOMPARE(m_prefs->plot.yLeft.lowerYFc, 1.25e-11);
    QCOMPARE(m_prefs->plot.yLeft.lowerYCem, 12345.5);

    baselineEdit->setText(baselineText);
    fcEdit->setText(lowerText);
    cemEdit->setText(lowerText);
    page.savePreferences();
    QCOMPARE(m_prefs->plot.charts.barChartBaseline, baseline);
    QCOMPARE(m_prefs->plot.yLeft.lowerYFc, lower);
    QCOMPARE(m_prefs->plot.yLeft.lowerYCem, lower);
}

void TestPrefPages::plotChoosers()
{
    PrefPlotPanel page(m_prefs.get());
    const char *const colourButtons[]
        = {"titleColorToolButton",     "canvasColorToolButton",      "majorGridColorToolButton",
           "minorGridColorToolButton", "chartColorToolButton",       "tickLabelColorToolButton",
           "markerColorToolButton",    "markerLabelColorToolButton", "markerLabelBgColorToolButton",
           "commonGasColorToolButton"};
    QColor answer(10, 20, 30);
    // Captures answer by reference, so the invalid colour assigned further down works as a cancel
    // without a new hook.
    Prompts::setColorDialog([&](const QColor &, QWidget *) { return answer; });
    // The axis page has a title colour button of the same name: click both.
    for (QToolButton *button : page.findChildren<QToolButton *>()) {
        // The page may hold tool buttons for other purposes; the suffix of the object name picks
        // out the ones that open a colour dialog.
        if (!button->objectName().endsWith(QLatin1String("ColorToolButton")))
            continue;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    for (const char *name : colourButtons) {
        // Looks up all buttons of the name, so both title colour buttons are checked. 10, 20, 30
        // is #0a141e in hex.
        for (QToolButton *button : page.findChildren<QToolButton *>(QLatin1String(name)))
            QCOMPARE(button->text(), QStringLiteral("#0a141e"));
    }

    QFont chosen(QStringLiteral("Monospace"), 17);
    Prompts::setFontDialog([&](bool &ok, const QFont &, QWidget *) {
        ok = true;
        return chosen;
    });
    for (QPushButton *button : page.findChildren<QPushButton *>()) {
        if (button->objectName().endsWith(QLatin1String("FontButton")))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // The plot page shows family and size, whereas the font button of the alarm page shows the
    // family alone.
    QCOMPARE(control<QPushButton>(&page, "markerLabelFontButton")->text(),
             QStringLiteral("%1 (size 17)").arg(chosen.family()));
    // A cancelled dialog after all colours were set: the canvas background must still be 10, 20,
    // 30 in the comparison after the save.
    answer = QColor();
    QTest::mouseClick(control<QToolButton>(&page, "canvasColorToolButton"), Qt::LeftButton);

    page.savePreferences();
    const Pref::Plot &plot = m_prefs->plot;
    // Eleven colours for the ten names above, because the plot title and the axis title have
    // buttons of the same name.
    for (const QColor &colour :
         {plot.title.color, plot.canvas.background, plot.canvas.majorGrid, plot.canvas.minorGrid,
          plot.charts.chartColor, plot.axes.title.color, plot.axes.tickLabel.color,
          plot.marker.color, plot.markerLabel.text.color, plot.markerLabel.background,
          plot.peakLabel.format.color()})
        QCOMPARE(colour, QColor(10, 20, 30));
    for (const QFont &font : {plot.title.font, plot.axes.title.font, plot.axes.tickLabel.font,
                              plot.markerLabel.text.font, plot.peakLabel.format.font()})
        QCOMPARE(font.pointSize(), 17);
}

// Written out instead of QTEST_MAIN, which would run the class just once and so cover a single
// mode.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPrefPages test;
    int failures = 0;
    for (bool hyv : {false, true}) {
        // Set before the run, because the pages choose their tabs and controls while they are
        // being built.
        setHyvMode(hyv);
        qInfo("%s mode", hyv ? "HYV" : "RGA");
        // qExec() returns the number of failed tests, so the sum is zero only if both runs passed.
        // The same test object serves both, as init() renews its members each time.
        failures += QTest::qExec(&test, argc, argv);
    }
    // Left until both runs are over, since the tests ask the parser for the mode throughout.
    ArgvParser::destroyInstance();
    return failures;
}

#include "tst_prefpages.moc"
