// The GPIO line, the relay, the service LED and the event enables end to end
// on Echolab through the main window's menus, with every line the program
// sends recorded. With GPIO_SHOTS naming a folder, pictures of the loaded
// GPIO tab with the "Limits" editor open and of the event enable dialog are
// written there.
#include "common/DialogAnswerer.h"
#include "common/EndToEndFixture.h"
#include "common/MainWindowConnect.h"
#include "common/QuietMessages.h"
#include "docks/TerminalDock.h"
#include "foundation/ProgressDialog.h"
#include "mainwindow/MainWindow.h"
#include "scan/DeviceProxy.h"
#include "statusio/DigitalConditionalOutput.h"
#include "statusio/DigitalManualOutput.h"
#include "statusio/GPIOSetup.h"
#include "statusio/IOSetup.h"
#include "statusio/RelaySetup.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Event bits checked in a conditional output's table.
int checkedEvents(DigitalConditionalOutput *box)
{
    // The row number serves as the bit number here: rows 4 and 7 checked give 16 + 128 = 144.
    int mask = 0;
    QTableWidget *table = box->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, DigitalConditionalOutput::Col_Event)->checkState() == Qt::Checked)
            mask |= 1 << row;
    }
    return mask;
}

// Writes each row, so events missing from the mask are cleared and the earlier state does not
// matter.
void setEvents(DigitalConditionalOutput *box, int mask)
{
    QTableWidget *table = box->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        table->item(row, DigitalConditionalOutput::Col_Event)
            ->setCheckState((mask & (1 << row)) ? Qt::Checked : Qt::Unchecked);
    }
}

QString idleText(DigitalConditionalOutput *box)
{
    // The idle time stands in the limits column of row 7, the row of event 128.
    return box->table()->item(7, DigitalConditionalOutput::Col_Limits)->text();
}

QRadioButton *radio(QWidget *page, const char *name)
{
    // The search starts at the page because the GPIO and relay pages both have a
    // "conditionalOutputButton"; from the whole dialog it could find the wrong one.
    return page->findChild<QRadioButton *>(QLatin1String(name));
}

QPushButton *boxButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}

void keepShot(const QPixmap &picture, const QString &name)
{
    // Without the variable nothing is written, so an ordinary run leaves no files behind.
    const QString folder = qEnvironmentVariable("GPIO_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The tests share one window and one simulator session, and settings made by one stay in force for
// those after it. The list of sent lines grows for the whole run, so a test takes a mark first and
// looks only at the lines behind it.
class TestGpioEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void gpioAndRelayTabs();
    void serviceLed();
    void eventEnables();

private:
    // Opens "I/O Setup" from the menu and hands the loaded dialog to the
    // action, which closes it.
    void runIoSetup(const std::function<void(IOSetup *)> &action);
    // Returns the lines from the mark on that contain no '?', so that the queries a dialog makes
    // while it loads do not get in the way.
    QByteArrayList sentSince(qsizetype mark) const;
    // The mark of the next line sent, once the program has nothing queued.
    qsizetype quietMark();

    MainWindow *window() const { return m_endToEnd.window(); }

    EndToEndFixture m_endToEnd;
    // Lines are stored trimmed, without their terminators, so the tests can compare them as plain
    // text.
    QByteArrayList m_sent;
    // The message handler found at the start, put back by cleanupTestCase().
    QtMessageHandler m_previous = nullptr;
};

void TestGpioEndToEnd::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    START_SIMULATOR_OR_SKIP(m_endToEnd, QStringLiteral(ECHOLAB_PATH));
    openWindowOnEcholab(m_endToEnd);
    // A check that fails inside openWindowOnEcholab() returns only from that function, so the
    // failure has to be looked up here before the window is used.
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!window()->progressDialog()->isRunning(), 30000);
    // The queue has to run empty before recording starts, so that the commands of the connection
    // phase stay out of m_sent.
    QTRY_VERIFY_WITH_TIMEOUT(window()->deviceProxy()->pendingRgaCommandCount() <= 0, 20000);
    connect(window()->deviceProxy(), &DeviceManager::sent, this,
            [this](const QByteArray &line) { m_sent << line.trimmed(); });
}

void TestGpioEndToEnd::cleanupTestCase()
{
    // The window goes first, so that the program is not left running against a stopped simulator.
    m_endToEnd.closeWindow();
    m_endToEnd.stopSimulator();
    qInstallMessageHandler(m_previous);
}

QByteArrayList TestGpioEndToEnd::sentSince(qsizetype mark) const
{
    QByteArrayList sets;
    for (const QByteArray &line : m_sent.mid(mark)) {
        if (!line.contains('?'))
            sets << line;
    }
    return sets;
}

// Waits until the queue has stayed empty for more than 300 ms; each look that finds a pending
// command starts the count again. A short gap between two commands is therefore not taken for the
// end.
qsizetype TestGpioEndToEnd::quietMark()
{
    DeviceProxy *proxy = window()->deviceProxy();
    QElapsedTimer quiet;
    quiet.start();
    const bool settled = QTest::qWaitFor(
        [proxy, &quiet] {
            if (proxy->pendingRgaCommandCount() > 0)
                quiet.restart();
            return quiet.elapsed() > 300;
        },
        30000);
    // Running out of time only warns; the mark is still returned, and lines sent later then fall
    // behind it.
    if (!settled)
        qWarning("The program kept sending for 30 s");
    // The current size is the index of the next line to be recorded, so sentSince() starts exactly
    // there.
    return m_sent.size();
}

void TestGpioEndToEnd::runIoSetup(const std::function<void(IOSetup *)> &action)
{
    QAction *menu = window()->findChild<QAction *>(QStringLiteral("actionSetupIO"));
    QVERIFY(menu);
    QVERIFY(menu->isEnabled());
    bool handled = false;
    // The answerer has to exist before the menu is triggered: its callback runs while the dialog
    // is open, and the check of handled directly after trigger() expects it to have finished.
    DialogAnswerer answerer(QStringLiteral("IOSetup"), [&](QWidget *widget) {
        auto *dialog = static_cast<IOSetup *>(widget);
        QCOMPARE(dialog->tabWidget()->currentIndex(), int(IOSetup::GpioTab));
        QCOMPARE(dialog->tabWidget()->tabText(IOSetup::GpioTab), QStringLiteral("&GPIO"));
        QCOMPARE(dialog->tabWidget()->widget(IOSetup::GpioTab), dialog->gpioSetup());
        QCOMPARE(dialog->tabWidget()->widget(IOSetup::RelayTab), dialog->relaySetup());
        // The action runs only once the instrument's settings have arrived, because before that
        // the pages do not show them.
        if (QTest::qWaitFor([dialog] { return dialog->isInstrumentSettingsLoaded(); }, 30000))
            action(dialog);
        handled = true;
        // An action that left the dialog open, or one that was skipped, must not keep it open.
        if (dialog->isVisible())
            dialog->reject();
    });
    menu->trigger();
    QVERIFY(handled);
}

void TestGpioEndToEnd::gpioAndRelayTabs()
{
    // Echolab's own settings: an output driven by events 16 to 128 with an
    // idle time of 90 s; the relay driven by the first four events.
    qsizetype mark = quietMark();
    // The first visit reads the initial settings, changes both pages and presses OK; the lines are
    // checked once the dialog has closed.
    runIoSetup([&](IOSetup *dialog) {
        GPIOSetup *gpio = dialog->gpioSetup();
        QVERIFY(radio(gpio, "outputButton")->isChecked());
        QVERIFY(radio(gpio, "conditionalOutputButton")->isChecked());
        QCOMPARE(checkedEvents(gpio->conditionalOutput()), 16 | 32 | 64 | 128);
        QCOMPARE(idleText(gpio->conditionalOutput()), QStringLiteral("90 Seconds"));
        RelaySetup *relay = dialog->relaySetup();
        QVERIFY(radio(relay, "conditionalOutputButton")->isChecked());
        QCOMPARE(checkedEvents(relay->conditionalOutput()), 1 | 2 | 4 | 8);
        QCOMPARE(idleText(relay->conditionalOutput()), QStringLiteral("60 Seconds"));

        if (!qEnvironmentVariableIsEmpty("GPIO_SHOTS")) {
            dialog->resize(760, 760);
            // Set up before editCell() opens the editor, since the callback takes the pictures
            // while the editor is open.
            DialogAnswerer limits(QStringLiteral("LimitEditor"), [dialog](QWidget *editor) {
                QTest::qWait(100);
                // grab() does not draw separate windows, so the editor is grabbed on its own and
                // painted onto the dialog's picture.
                QPixmap picture = dialog->grab();
                QPainter painter(&picture);
                // Below the table, so that the limits it edits stay in sight.
                const QPixmap shot = editor->grab();
                // Places the editor 40 pixels from the right edge: in a picture 760 wide, an
                // editor 300 wide starts at x = 420.
                painter.drawPixmap(picture.width() - shot.width() - 40, 480, shot);
                // drawRect() with a one pixel pen covers one pixel more than the size it is given,
                // hence the - 1 for both sides.
                painter.drawRect(picture.width() - shot.width() - 40, 480, shot.width() - 1,
                                 shot.height() - 1);
                // Painting has to end before the pixmap is saved.
                painter.end();
                keepShot(picture, QStringLiteral("gpio-tab-limits"));
                // Cancelling leaves the limits as they were, so taking pictures does not change
                // what is sent on OK.
                boxButton(editor, QDialogButtonBox::Cancel)->click();
            });
            gpio->conditionalOutput()->editCell(6, DigitalConditionalOutput::Col_Limits);
        }

        // Drops events 32 and 64 from the four loaded ones; 16 + 128 gives the 144 expected in the
        // enable line.
        setEvents(gpio->conditionalOutput(), 16 | 128);
        radio(relay, "manualControlButton")->click();
        relay->manualOutput()->secondButton()->click();
        QCOMPARE(relay->manualOutput()->secondButton()->text(), QStringLiteral("Energized (On)"));
        boxButton(dialog, QDialogButtonBox::Ok)->click();
    });
    // The relay's line is the last one awaited, so the GPIO lines are already recorded when it
    // appears.
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(mark).contains("RELAY:FORCE 1"), 20000);
    QByteArrayList sets = sentSince(mark);
    // The conditional output goes with FORCE -1, whereas the relay switched on by hand goes with
    // FORCE 1.
    QVERIFY2(sets.indexOf("GPIO:DIRection 1") < sets.indexOf("GPIO:FORCE -1"), sets.join(", "));
    QVERIFY(sets.contains("GPIO:EVENT:ENable 144"));
    QVERIFY(sets.indexOf("GPIO:EVENT:ENable 144") < sets.indexOf("RELAY:FORCE 1"));
    // A manual relay writes no event settings.
    for (const QByteArray &line : sets)
        QVERIFY2(!line.startsWith("RELAY:LIMits") && !line.startsWith("RELAY:EVENT"), line);

    // Reopened, both tabs read back what was set; then the GPIO becomes an
    // input at 1.5 V.
    mark = quietMark();
    runIoSetup([&](IOSetup *dialog) {
        GPIOSetup *gpio = dialog->gpioSetup();
        QVERIFY(radio(gpio, "conditionalOutputButton")->isChecked());
        QCOMPARE(checkedEvents(gpio->conditionalOutput()), 16 | 128);
        RelaySetup *relay = dialog->relaySetup();
        QVERIFY(radio(relay, "manualControlButton")->isChecked());
        QVERIFY(relay->manualOutput()->secondButton()->isChecked());

        // Switching to input is the only change besides the level; the relay page is left alone,
        // yet OK writes its state again.
        radio(gpio, "inputButton")->click();
        gpio->findChild<QDoubleSpinBox *>(QStringLiteral("comparatorLevelSpinBox"))->setValue(1.5);
        boxButton(dialog, QDialogButtonBox::Ok)->click();
    });
    // The relay's setting goes out last.
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(mark).contains("RELAY:FORCE 1"), 20000);
    sets = sentSince(mark);
    // An input sends just its direction and its threshold, so the relay's line follows as the
    // third.
    QCOMPARE(sets.mid(0, 3),
             (QByteArrayList {"GPIO:DIRection 0", "GPIO:THRESHOLD 1.5", "RELAY:FORCE 1"}));
    for (const QByteArray &line : sets)
        QVERIFY2(!line.startsWith("GPIO:FORCE") && !line.startsWith("GPIO:LIMits"), line);

    // The third visit only reads back what the second one set, and it cancels so that nothing is
    // written.
    runIoSetup([](IOSetup *dialog) {
        GPIOSetup *gpio = dialog->gpioSetup();
        QVERIFY(radio(gpio, "inputButton")->isChecked());
        QCOMPARE(
            gpio->findChild<QDoubleSpinBox *>(QStringLiteral("comparatorLevelSpinBox"))->value(),
            1.5);
        // isHidden() tells whether the group itself was hidden; isVisible() would also depend on
        // the tab and the dialog around it.
        QVERIFY(gpio->findChild<QGroupBox *>(QStringLiteral("gpioOutputGroup"))->isHidden());
        boxButton(dialog, QDialogButtonBox::Cancel)->click();
    });
}

void TestGpioEndToEnd::serviceLed()
{
    QAction *menu = window()->findChild<QAction *>(QStringLiteral("actionSetupServiceLED"));
    QVERIFY(menu && menu->isEnabled());
    const qsizetype mark = quietMark();
    // Opens the dialog from the menu, lets the action work on it and makes sure that it closes.
    // The test uses it twice, once to write the mask and once to read it back.
    const auto run = [menu](const std::function<void(QWidget *, QTableWidget *)> &action) {
        DialogAnswerer answerer(QStringLiteral("ServiceLEDSetup"), [&](QWidget *dialog) {
            QPushButton *ok = boxButton(dialog, QDialogButtonBox::Ok);
            // OK becomes enabled when the mask has arrived; boxes set before that would be
            // overwritten by it.
            if (QTest::qWaitFor([ok] { return ok->isEnabled(); }, 20000))
                action(dialog, dialog->findChild<QTableWidget *>());
            if (dialog->isVisible())
                static_cast<QDialog *>(dialog)->reject();
        });
        menu->trigger();
        QCOMPARE(answerer.answered(), 1);
    };
    run([](QWidget *dialog, QTableWidget *table) {
        // Each box is set either way, so the result does not depend on the loaded mask: rows 1 and
        // 3 give 2 + 8 = 10.
        for (int row = 0; row < table->rowCount(); ++row)
            table->item(row, 0)->setCheckState(row == 1 || row == 3 ? Qt::Checked : Qt::Unchecked);
        boxButton(dialog, QDialogButtonBox::Ok)->click();
    });
    QTRY_VERIFY_WITH_TIMEOUT(sentSince(mark).contains("STATus:GLOBal:SERVicemask 10"), 20000);
    QStringList ticked;
    run([&ticked](QWidget *dialog, QTableWidget *table) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->checkState() == Qt::Checked)
                ticked << table->item(row, 1)->text();
        }
        boxButton(dialog, QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(ticked, (QStringList {"Filament", "CEM"}));
}

void TestGpioEndToEnd::eventEnables()
{
    QAction *menu = window()->findChild<QAction *>(QStringLiteral("actionEnableEventStatus"));
    QVERIFY(menu && menu->isEnabled());
    // Looks only at the event enable commands, so other settings sent in the meantime do not
    // disturb the counts.
    const auto enableLines = [this](qsizetype mark) {
        QByteArrayList lines;
        for (const QByteArray &line : sentSince(mark)) {
            if (line.startsWith("STATus:EVent:ENable "))
                lines << line;
        }
        return lines;
    };

    // Cancelled, nothing is sent.
    qsizetype mark = quietMark();
    {
        // Each answerer lives only in its own block, so that two of them never wait for the same
        // dialog.
        DialogAnswerer answerer(QStringLiteral("EventEnableSetup"), [](QWidget *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("registerComboBox"));
            combo->setCurrentIndex(3);
            // Row 1 of register 3 is bit 7. This edit must be lost on Cancel.
            dialog->findChild<QTableWidget *>()->item(1, 0)->setCheckState(Qt::Checked);
            boxButton(dialog, QDialogButtonBox::Cancel)->click();
        });
        menu->trigger();
        QCOMPARE(answerer.answered(), 1);
    }
    // An unwanted line needs time to show up; checking at once would pass even if one were still
    // queued.
    QTest::qWait(200);
    QCOMPARE(enableLines(mark), QByteArrayList());

    // Register 3 with No_CEM_Detected added: one line.
    {
        DialogAnswerer answerer(QStringLiteral("EventEnableSetup"), [](QWidget *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("registerComboBox"));
            combo->setCurrentIndex(3);
            QTableWidget *table = dialog->findChild<QTableWidget *>();
            QCOMPARE(table->item(1, 1)->text(), QStringLiteral("No_CEM_Detected"));
            table->item(1, 0)->setCheckState(Qt::Checked);
            dialog->resize(450, 420);
            QTest::qWait(50);
            keepShot(dialog->grab(), QStringLiteral("event-enable-setup"));
            boxButton(dialog, QDialogButtonBox::Ok)->click();
        });
        menu->trigger();
        QCOMPARE(answerer.answered(), 1);
    }
    // Register 3 already had bit 0, and row 1 adds bit 7: 1 + 128 = 129. The mark from before the
    // cancelled visit still serves, as that visit sent no such line.
    QTRY_COMPARE_WITH_TIMEOUT(enableLines(mark), QByteArrayList {"STATus:EVent:ENable 3,129"},
                              20000);
    // Leaves time for a second enable line, which would mean that unchanged registers are written
    // too.
    QTest::qWait(200);
    QCOMPARE(enableLines(mark).size(), 1);

    // The terminal's query of register 3's enable answers the new mask.
    QAction *terminalAction = window()->findChild<QAction *>(QStringLiteral("actionTerminal"));
    QVERIFY(terminalAction);
    terminalAction->setChecked(true);
    TerminalDock *terminal = window()->terminalDock();
    QVERIFY(terminal);
    terminal->commandLine()->setText(QStringLiteral("STATus:EVent:ENable? 3"));
    terminal->sendCommand();
    // The typed query contains no 129, so its echo in the output cannot satisfy this check; the
    // number has to come from a reply.
    QTRY_VERIFY_WITH_TIMEOUT(terminal->output()->toPlainText().contains(QStringLiteral("129")),
                             20000);
}

QTEST_MAIN(TestGpioEndToEnd)
#include "tst_gpioendtoend.moc"
