// The HYV bake and heater settings and the bake count-down window: against
// the simulator's analyzer in this process (what is read, what is sent) and
// against the facade without a wire (model families, values not yet read).
#include "common/HyvFacade.h"
#include "common/QuietMessages.h"
#include "common/WiredHyv.h"
#include "hyvpanels/HyvBakeCountDownDialog.h"
#include "hyvpanels/HyvBakeSettingsDialog.h"
#include "hyvpanels/HyvHeaterSettingsDialog.h"
#include "scan/DeviceProxy.h"
#include "servicetools/ServiceShots.h"
#include "simulator/RgaSimulator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// The facade tests pass the same identification for families 10, 60 and 80; the family comes from
// the number given to connectHyv.
const QByteArray familyId = "KVB_HYV,S/N:12345,V.1.00";

// The dialog must contain a button box with this standard button, since the result of findChild is
// used unchecked.
QPushButton *button(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

// Finds the box by its object name, so renaming a spin box in a dialog means changing the tests
// too.
QSpinBox *box(QDialog &dialog, const char *name)
{
    return dialog.findChild<QSpinBox *>(QLatin1String(name));
}

QString message(QDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
}

// The dialogs enable OK and Restore Defaults only when their values have been read, so the two
// buttons together serve as the sign that reading is done.
bool isRead(QDialog &dialog)
{
    return button(dialog, QDialogButtonBox::Ok)->isEnabled()
        && button(dialog, QDialogButtonBox::RestoreDefaults)->isEnabled();
}

} // namespace

class TestHyvBakeHeater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bakeSendsOnlyChanges_data();
    void bakeSendsOnlyChanges();
    void heaterSendsOnlyChanges_data();
    void heaterSendsOnlyChanges();
    void waitsForEveryValue();
    void heaterFamilyLimits_data();
    void heaterFamilyLimits();
    void closesWhenAnalyzerGoes();
    void remainingTimeText_data();
    void remainingTimeText();
    void countDownPollsAndCloses();
};

void TestHyvBakeHeater::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
}

// The analyzer starts at 8 hours, 105 and 105 (heaters: 0, 105, 80, 80);
// the preset first puts the bake time at 3 hours.
void TestHyvBakeHeater::bakeSendsOnlyChanges_data()
{
    QTest::addColumn<bool>("bakeTimePreset");
    // Made of a verb and an ending: "edit" or "defaults" selects what is done in the dialog, and
    // the ending "cancel" selects the button that closes it. A plain "ok" changes nothing.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("untouched") << false << "ok" << QByteArrayList {};
    QTest::newRow("cancel") << false << "edit-cancel" << QByteArrayList {};
    // The time goes from 8 to 3 and the chamber, index 1, from 105 to 90. The elbow keeps its 105,
    // so no line for index 0 is expected.
    QTest::newRow("edited") << false << "edit-ok"
                            << QByteArrayList {"ZPBT 3", "ZPTB 1, 90"};
    QTest::newRow("defaults equal") << false << "defaults-ok" << QByteArrayList {};
    // With the time preset to 3 and both temperatures already at 105, restoring 8, 105 and 105
    // changes only the time.
    QTest::newRow("defaults differ") << true << "defaults-ok" << QByteArrayList {"ZPBT 8"};
}

void TestHyvBakeHeater::bakeSendsOnlyChanges()
{
    QFETCH(bool, bakeTimePreset);
    QFETCH(QString, action);
    QFETCH(QByteArrayList, expected);
    WiredHyv analyzer;
    QVERIFY(analyzer.ready);
    if (bakeTimePreset) {
        analyzer.proxy.setSystemBakeTime(3);
        // Reads the value back, so that the dialog opened below starts from 3 and not from the
        // analyzer's 8.
        analyzer.proxy.reqHyvBakeParams();
        QTRY_COMPARE_WITH_TIMEOUT(analyzer.proxy.systemBakeTime(), 3, 10000);
    }
    // Drops the preset's own set command, which would otherwise count as one sent by the dialog.
    analyzer.lines.clear();

    HyvBakeSettingsDialog dialog(&analyzer.proxy);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(isRead(dialog), 10000);
    // Asked once at most (the driver's read-back of the preset may follow).
    if (!bakeTimePreset)
        QVERIFY(analyzer.lines.count("ZPBT?") <= 1);
    QCOMPARE(box(dialog, "bakeTimeSpinBox")->value(), bakeTimePreset ? 3 : 8);
    QCOMPARE(box(dialog, "elbowSpinBox")->value(), 105);
    QCOMPARE(message(dialog),
             QStringLiteral("If a temperature is 0, the heater stays off during the bake mode."));

    if (action.startsWith(QLatin1String("edit"))) {
        box(dialog, "bakeTimeSpinBox")->setValue(3);
        box(dialog, "chamberSpinBox")->setValue(90);
        keepShot(&dialog, QStringLiteral("hyv-bake-settings"));
    } else if (action.startsWith(QLatin1String("defaults"))) {
        // Moves the elbow off its default first, so that Restore Defaults has something to undo.
        // Back at 105 it equals the value read, and nothing is sent for it.
        box(dialog, "elbowSpinBox")->setValue(50);
        button(dialog, QDialogButtonBox::RestoreDefaults)->click();
        QCOMPARE(message(dialog), QStringLiteral("Press OK to accept the default settings."));
        QCOMPARE(box(dialog, "bakeTimeSpinBox")->value(), 8);
        QCOMPARE(box(dialog, "elbowSpinBox")->value(), 105);
    }
    const bool cancel = action.endsWith(QLatin1String("cancel"));
    button(dialog, cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
    // The dialog closes at the click, so its result can be checked at once; the lines sent arrive
    // later and are collected by settledSets.
    QCOMPARE(dialog.result(), cancel ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(analyzer.settledSets(expected.size()), expected);
}

void TestHyvBakeHeater::heaterSendsOnlyChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("sample line") << "line" << QByteArrayList {"ZPTH 2, 60"};
    // The defaults of this family are 0, 0, 80 and 80 against 0, 105, 80 and 80 in the analyzer,
    // so only the chamber, index 1, is sent.
    QTest::newRow("defaults") << "defaults" << QByteArrayList {"ZPTH 1, 0"};
    QTest::newRow("cancel") << "cancel" << QByteArrayList {};
}

void TestHyvBakeHeater::heaterSendsOnlyChanges()
{
    QFETCH(QString, action);
    QFETCH(QByteArrayList, expected);
    WiredHyv analyzer;
    QVERIFY(analyzer.ready);
    analyzer.lines.clear();

    HyvHeaterSettingsDialog dialog(&analyzer.proxy);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(isRead(dialog), 10000);
    QCOMPARE(box(dialog, "chamberSpinBox")->value(), 105);
    QCOMPARE(box(dialog, "sampleLineSpinBox")->value(), 80);
    if (action == QLatin1String("line"))
    {
        // Changes index 2 from 80 to 60, the one command the row expects.
        box(dialog, "sampleLineSpinBox")->setValue(60);
        keepShot(&dialog, QStringLiteral("hyv-heater-settings"));
    }
    else if (action == QLatin1String("defaults"))
        button(dialog, QDialogButtonBox::RestoreDefaults)->click();
    else
        box(dialog, "capillarySpinBox")->setValue(50);
    button(dialog, action == QLatin1String("cancel") ? QDialogButtonBox::Cancel
                                                     : QDialogButtonBox::Ok)
        ->click();
    QCOMPARE(analyzer.settledSets(expected.size()), expected);
}

// Until every value is read the dialog says so, and neither OK nor Restore
// Defaults can send start values the user never saw.
void TestHyvBakeHeater::waitsForEveryValue()
{
    // No analyzer answers behind this facade; values exist only when the test sets them, which
    // allows a half-read state to be held.
    HyvFacade proxy;
    proxy.connectHyv(10, familyId);
    HyvBakeSettingsDialog dialog(&proxy);
    dialog.show();
    QCOMPARE(message(dialog), QStringLiteral("Obtaining parameters..."));
    proxy.setMeas("ZPBT", "5");
    proxy.setMeas("ZPTB:0", "100");
    // Two of the three values are there. The pause gives the dialog time to take them over too
    // early, which the checks below would catch.
    QTest::qWait(600);
    QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!button(dialog, QDialogButtonBox::RestoreDefaults)->isEnabled());
    // The box still shows its start value 2 and not the 5 already received: the values are taken
    // over together.
    QCOMPARE(box(dialog, "bakeTimeSpinBox")->value(), 2);
    QCOMPARE(message(dialog), QStringLiteral("Obtaining parameters..."));

    // A temperature of 0 is a proper value, with the heater off, and must complete the set like
    // any other number.
    proxy.setMeas("ZPTB:1", "0");
    QTRY_VERIFY_WITH_TIMEOUT(isRead(dialog), 10000);
    QCOMPARE(box(dialog, "bakeTimeSpinBox")->value(), 5);
    QCOMPARE(box(dialog, "elbowSpinBox")->value(), 100);
    QCOMPARE(box(dialog, "chamberSpinBox")->value(), 0);
    // The values as read, in the order time, elbow, chamber.
    QCOMPARE(dialog.remembered(), QList<int>({5, 100, 0}));
}

void TestHyvBakeHeater::heaterFamilyLimits_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("lineDefault");
    // What the sample line box shows when the analyzer reports 150: cut to 100 where that is the
    // limit, and unchanged for family 60, whose limit is 220.
    QTest::addColumn<int>("shownFor150");
    QTest::newRow("10") << 10 << 100 << 80 << 100;
    QTest::newRow("60") << 60 << 220 << 220 << 150;
    QTest::newRow("80") << 80 << 100 << 80 << 100;
}

void TestHyvBakeHeater::heaterFamilyLimits()
{
    QFETCH(int, family);
    QFETCH(int, limit);
    QFETCH(int, lineDefault);
    QFETCH(int, shownFor150);
    HyvFacade proxy;
    proxy.connectHyv(family, familyId);
    HyvHeaterSettingsDialog dialog(&proxy);
    for (const char *name : {"sampleLineSpinBox", "capillarySpinBox"}) {
        QCOMPARE(box(dialog, name)->maximum(), limit);
        // Nothing has been read yet, so the boxes start at the family's default: 80, or 220 for
        // family 60.
        QCOMPARE(box(dialog, name)->value(), lineDefault);
    }
    QCOMPARE(box(dialog, "elbowSpinBox")->maximum(), 120);
    for (const char *key : {"ZPTH:0", "ZPTH:1", "ZPTH:3"})
        proxy.setMeas(key, "10");
    // Set last, so the dialog cannot count as read before the value under test has arrived.
    proxy.setMeas("ZPTH:2", "150");
    QTRY_VERIFY_WITH_TIMEOUT(isRead(dialog), 10000);
    QCOMPARE(box(dialog, "sampleLineSpinBox")->value(), shownFor150);
    // The box may cut the value, but the dialog remembers what the analyzer really has. For family
    // 10 that is 100 shown and 150 remembered.
    QCOMPARE(dialog.remembered().at(2), 150);

    button(dialog, QDialogButtonBox::RestoreDefaults)->click();
    // The elbow and chamber defaults are 0 in each family; only those of the sample line and the
    // capillary depend on it.
    QCOMPARE(box(dialog, "elbowSpinBox")->value(), 0);
    QCOMPARE(box(dialog, "chamberSpinBox")->value(), 0);
    QCOMPARE(box(dialog, "sampleLineSpinBox")->value(), lineDefault);
    QCOMPARE(box(dialog, "capillarySpinBox")->value(), lineDefault);
}

void TestHyvBakeHeater::closesWhenAnalyzerGoes()
{
    HyvFacade proxy;
    proxy.connectHyv(10, familyId);
    HyvBakeSettingsDialog bake(&proxy);
    HyvHeaterSettingsDialog heater(&proxy);
    // Created with new because this window deletes itself when it closes; on the stack it would be
    // destroyed twice. The two settings dialogs only hide and stay owned by the test.
    auto *countDown = new HyvBakeCountDownDialog(&proxy);
    QPointer<HyvBakeCountDownDialog> guard(countDown);
    bake.show();
    heater.show();
    countDown->show();
    proxy.disconnectHyv();
    // The dialogs are closed within disconnectHyv(), so they are checked without waiting. The
    // count-down window is deleted later, hence the wait on the guard.
    QCOMPARE(bake.result(), int(QDialog::Rejected));
    QVERIFY(!bake.isVisible());
    QVERIFY(!heater.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
}

void TestHyvBakeHeater::remainingTimeText_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << -5 << "N/A";
    QTest::newRow("-1") << -1 << "N/A";
    QTest::newRow("zero") << 0 << "0:00 hours";
    QTest::newRow("59") << 59 << "0:59 hours";
    // Only exactly 60 minutes takes the singular. The minutes have two digits: 61 is 1 hour and 1
    // minute, written 1:01, and 600 gives 10:00.
    QTest::newRow("one hour") << 60 << "1:00 hour";
    QTest::newRow("61") << 61 << "1:01 hours";
    QTest::newRow("two hours") << 120 << "2:00 hours";
    QTest::newRow("600") << 600 << "10:00 hours";
}

void TestHyvBakeHeater::remainingTimeText()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(formatRemainingBakeTime(minutes), text);
}

// On a hundredth of the time: the remaining time is asked for every 20 ms
// while none is known, every 200 ms once one is, a window opened again shows
// it at once, and the window goes within the 20 ms mode check after the
// system mode leaves system bake.
void TestHyvBakeHeater::countDownPollsAndCloses()
{
    WiredHyv analyzer;
    QVERIFY(analyzer.ready);
    analyzer.proxy.setSystemBakeMode(1);
    // Mode 12 is the system bake. It must be reached before the window opens, because the window
    // closes itself in any other mode.
    QTRY_COMPARE_WITH_TIMEOUT(analyzer.proxy.hyvSystemMode(), 12, 20000);
    analyzer.lines.clear();

    QPointer<HyvBakeCountDownDialog> window = new HyvBakeCountDownDialog(&analyzer.proxy);
    // The text before any remaining time is known, checked before the window can have had an
    // answer.
    QCOMPARE(window->timeText(), QStringLiteral("00:00:00"));
    // Shrinks intervals of 2 s and 20 s to the 20 ms and 200 ms named above; it is set before the
    // window is shown so that polling starts at this pace.
    window->setTimeScale(0.01);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QTRY_COMPARE_WITH_TIMEOUT(window->timeText(), QStringLiteral("8:00 hours"), 10000);
    // The time is known by now, so reaching three queries shows that the window goes on asking.
    QTRY_VERIFY_WITH_TIMEOUT(analyzer.lines.count("ZQBR?") >= 3, 10000);
    keepShot(window, QStringLiteral("hyv-bake-count-down"));

    // Dragged by the mouse.
    const QPoint before = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    // A move with the left button held: NoButton says that no button changed, LeftButton that it
    // is still down. From the press at 10, 10 to 40, 30 the window has to shift by 30, 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), window->mapToGlobal(QPointF(40, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Delivered directly and handled before the call returns, so the new position can be compared
    // at once.
    QApplication::sendEvent(window, &move);
    QCOMPARE(window->pos(), before + QPoint(30, 20));

    // Escape closes it during the bake; the window that comes back shows the
    // time already known at once (the analyzer's next answer repeats it, so
    // nothing would tell it).
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
    // A known, positive time is needed here, or the comparison below would not show that the new
    // window takes it over.
    QVERIFY(analyzer.proxy.remainingBakeTime() > 0);
    window = new HyvBakeCountDownDialog(&analyzer.proxy);
    // Compared before show() and before the event loop runs again, so the text can only come from
    // the value the proxy already holds.
    QCOMPARE(window->timeText(), formatRemainingBakeTime(analyzer.proxy.remainingBakeTime()));
    window->setTimeScale(0.01);
    window->show();

    analyzer.proxy.setSystemBakeMode(0);
    // Waits for the mode to change first, so that a slow analyzer is not mistaken for a window
    // that fails to close.
    QTRY_VERIFY_WITH_TIMEOUT(analyzer.proxy.hyvSystemMode() != 12, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
}

QTEST_MAIN(TestHyvBakeHeater)
#include "tst_hyvbakeheater.moc"
