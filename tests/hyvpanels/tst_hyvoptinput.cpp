// The component control dialog: what a request word shows, disables and
// preselects, and the selection code and numbers read after OK.
#include "hyvpanels/HyvOptInput.h"
#include "servicetools/ServiceShots.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {

using O = HyvOptInput;

// Object names given to the widgets inside the dialog. The tests find them by these strings, so
// renaming a widget there means changing the name here as well.
const QStringList containers = {"onOffContainer", "closeOpenContainer", "filamentContainer",
                                "inletChannelContainer", "extCMContainer"};
const QStringList radios = {"on", "off", "idle", "degas", "open", "close"};

// Gives null if the dialog has no radio button of that name; the callers use the result unchecked.
QRadioButton *radio(HyvOptInput &dialog, const QString &name)
{
    return dialog.findChild<QRadioButton *>(name);
}

} // namespace

// Each test builds its dialog from a title and a request word, an OR of Show, Select and Disable
// bits, and compares the outcome with a table row. The dialogs are shown without exec(), so
// nothing blocks.
class TestHyvOptInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestWord_data();
    void requestWord();
    void userChoice_data();
    void userChoice();
    void numbers_data();
    void numbers();
};

// Shown containers and radio buttons, the checked and the disabled ones by
// name, and the selection code of OK without a click.
void TestHyvOptInput::requestWord_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<int>("selection");
    QTest::newRow("nothing") << 0 << QStringList {} << QStringList {} << QStringList {}
                             << int(O::SelectNone);
    QTest::newRow("on/off, no preset")
        << int(O::ShowOnOff) << QStringList {"onOffContainer", "on", "off"} << QStringList {}
        << QStringList {} << int(O::SelectNone);
    // A disabled button can still be the preset one, and OK then returns it: the user may confirm
    // the present state without being able to choose it anew.
    QTest::newRow("pump with idle")
        << int(O::ShowOnOff | O::ShowIdle | O::SelectIdle | O::DisableIdle)
        << QStringList {"onOffContainer", "on", "off", "idle"} << QStringList {"idle"}
        << QStringList {"idle"} << int(O::SelectIdle);
    // The button is checked but hidden, so OK must not report a choice the user never saw.
    QTest::newRow("idle preset but not shown")
        << int(O::ShowOnOff | O::SelectIdle) << QStringList {"onOffContainer", "on", "off"}
        << QStringList {"idle"} << QStringList {} << int(O::SelectNone);
    QTest::newRow("ion gauge")
        << int(O::ShowOnOff | O::ShowDegas | O::ShowFilament | O::SelectDegas)
        << QStringList {"onOffContainer", "filamentContainer", "on", "off", "degas"}
        << QStringList {"degas"} << QStringList {} << int(O::SelectDegas);
    // When both bits are set, only "off" ends up checked.
    QTest::newRow("off wins over on")
        << int(O::ShowOnOff | O::SelectOn | O::SelectOff)
        << QStringList {"onOffContainer", "on", "off"} << QStringList {"off"} << QStringList {}
        << int(O::SelectOff);
    QTest::newRow("selected and disabled")
        << int(O::ShowOnOff | O::SelectOn | O::DisableOn)
        << QStringList {"onOffContainer", "on", "off"} << QStringList {"on"}
        << QStringList {"on"} << int(O::SelectOn);
    // Only one group is shown, and on/off comes before the others. "Open" is still checked by its
    // Select bit, but its container is hidden and so the code is SelectNone.
    QTest::newRow("on/off hides the rest")
        << int(O::ShowOnOff | O::ShowOpenClose | O::ShowInletChannel | O::ShowExtCM
               | O::SelectOpen)
        << QStringList {"onOffContainer", "on", "off"} << QStringList {"open"} << QStringList {}
        << int(O::SelectNone);
    QTest::newRow("valve")
        << int(O::ShowOpenClose | O::SelectClose | O::DisableOpen)
        << QStringList {"closeOpenContainer", "open", "close"} << QStringList {"close"}
        << QStringList {"open"} << int(O::SelectClose);
    QTest::newRow("inlet channel wins over CM")
        << int(O::ShowInletChannel | O::ShowExtCM) << QStringList {"inletChannelContainer"}
        << QStringList {} << QStringList {} << int(O::SelectNone);
    QTest::newRow("CM limit") << int(O::ShowExtCM) << QStringList {"extCMContainer"}
                              << QStringList {} << QStringList {} << int(O::SelectNone);
}

void TestHyvOptInput::requestWord()
{
    QFETCH(int, word);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, disabled);
    QFETCH(int, selection);
    HyvOptInput dialog(QStringLiteral("Bypass Pump"), word);
    // Needed for the checks below, since isVisible() is false for all children of a window that
    // has not been shown.
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Bypass Pump"));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    for (const QString &name : containers)
        QVERIFY2(dialog.findChild<QFrame *>(name)->isVisible() == shown.contains(name),
                 qPrintable(name));
    for (const QString &name : radios) {
        // A radio's own visibility, whether or not its container shows.
        QRadioButton *button = radio(dialog, name);
        // In a hidden container a button is invisible whatever its own setting, so visibility is
        // compared only where the container shows. The checked and enabled states do not depend on
        // that and are compared for every button.
        if (shown.contains(button->parentWidget()->objectName()))
            QVERIFY2(button->isVisible() == shown.contains(name), qPrintable(name));
        QVERIFY2(button->isChecked() == checked.contains(name), qPrintable(name));
        QVERIFY2(button->isEnabled() == !disabled.contains(name), qPrintable(name));
    }
    // The title is repeated in a label of the group, a different label for on/off than for
    // open/close.
    if (shown.contains(QStringLiteral("onOffContainer")))
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("componentName"))->text(),
                 QStringLiteral("Bypass Pump"));
    if (shown.contains(QStringLiteral("closeOpenContainer")))
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("valveName"))->text(),
                 QStringLiteral("Bypass Pump"));
    // Taken before the click on OK, which closes the dialog.
    if (QTest::currentDataTag() == QLatin1String("ion gauge"))
        keepShot(&dialog, QStringLiteral("hyv-component-control"));
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Read after OK has hidden the dialog, so the answer must not depend on the buttons being
    // visible on the screen at that moment.
    QCOMPARE(dialog.selection(), selection);
}

void TestHyvOptInput::userChoice_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("selection");
    // "On" is preset and disabled. The user can leave it for "off" or "idle", but cannot click it
    // to come back.
    const int pump = O::ShowOnOff | O::ShowIdle | O::SelectOn | O::DisableOn;
    QTest::newRow("leaves the disabled preset") << pump << "off" << int(O::SelectOff);
    QTest::newRow("idle") << pump << "idle" << int(O::SelectIdle);
    // The click on a disabled button is ignored and the preset "off" stays.
    QTest::newRow("disabled cannot be clicked")
        << int(O::ShowOnOff | O::SelectOff | O::DisableOn) << "on" << int(O::SelectOff);
    QTest::newRow("open") << int(O::ShowOpenClose | O::SelectClose) << "open"
                          << int(O::SelectOpen);
}

void TestHyvOptInput::userChoice()
{
    QFETCH(int, word);
    QFETCH(QString, clicked);
    QFETCH(int, selection);
    HyvOptInput dialog(QStringLiteral("Roughing Pump"), word);
    dialog.show();
    // OK is not pressed here: the selection follows the buttons as soon as they are clicked.
    QTest::mouseClick(radio(dialog, clicked), Qt::LeftButton);
    QCOMPARE(dialog.selection(), selection);
}

// The numbers: -1 when not asked for, clamped presets otherwise.
void TestHyvOptInput::numbers_data()
{
    QTest::addColumn<int>("word");
    // One preset goes to all three setters. The expected list holds the filament, the inlet
    // channel and the CM pressure limit, in that order.
    QTest::addColumn<int>("preset");
    QTest::addColumn<QList<int>>("expected");
    // The 5 is set but must not come back, because no number was asked for.
    QTest::newRow("none") << 0 << 5 << QList<int> {-1, -1, -1};
    // A filament of 0 is raised to 1, the lowest value.
    QTest::newRow("filament 0") << int(O::ShowOnOff | O::ShowFilament) << 0
                                << QList<int> {1, -1, -1};
    QTest::newRow("filament 2") << int(O::ShowOnOff | O::ShowFilament) << 2
                                << QList<int> {2, -1, -1};
    // Channels are kept within 1 to 16: -1 becomes 1, and 17 in the next row becomes 16.
    QTest::newRow("channel -1") << int(O::ShowInletChannel) << -1 << QList<int> {-1, 1, -1};
    QTest::newRow("channel 17") << int(O::ShowInletChannel) << 17 << QList<int> {-1, 16, -1};
    // The limit starts at 0, so -1 becomes 0. A result of -1 therefore cannot be mistaken for a
    // limit that was entered.
    QTest::newRow("CM -1") << int(O::ShowExtCM) << -1 << QList<int> {-1, -1, 0};
    QTest::newRow("CM 760") << int(O::ShowExtCM) << 760 << QList<int> {-1, -1, 760};
}

void TestHyvOptInput::numbers()
{
    QFETCH(int, word);
    QFETCH(int, preset);
    QFETCH(QList<int>, expected);
    HyvOptInput dialog(QStringLiteral("Ion Gauge"), word);
    // The dialog is not shown in this test, so whether a number or -1 comes back has to follow
    // from the request word, not from what is on the screen.
    dialog.setFilament(preset);
    dialog.setInletChannel(preset);
    dialog.setExtCMPressureLimit(preset);
    QCOMPARE(QList<int>({dialog.filament(), dialog.inletChannel(), dialog.extCMPressureLimit()}),
             expected);
}

QTEST_MAIN(TestHyvOptInput)
#include "tst_hyvoptinput.moc"
