/*
 * Checks the alarm set-up dialog: what its form shows, what OK accepts or refuses, how numbers
 * follow the default locale, and how a view configuration is edited through it. The dialog works
 * on a threshold list passed by pointer, so the tests fill its fields, call its button slots
 * directly and then compare the list. Message boxes never open: a handler set once for the program
 * records them in a shared list, which is emptied before each data row. Only the last test goes
 * through editThresholds, where a dialog runner plays the user.
 */
#include "AlarmTestSupport.h"

#include "foundation/Prompts.h"
#include "prefalarms/AlarmDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Lets a threshold list travel through a QVariant, which the test data columns need to store and
// fetch it.
Q_DECLARE_METATYPE(AlarmThresholds)

namespace {
// In the order of the dialog's fields: high-high, high, low, low-low, reference. The value -1
// stands for a threshold that is not set, and the form shows it as an empty field.
const AlarmThresholds unset {-1.0, -1.0, -1.0, -1.0, -1.0};

// What a message box would have shown, copied out because the confirmation itself belongs to the
// caller.
struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QString acceptText; // empty: OK only
};
} // namespace

class TestAlarmDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void ok_data();
    void ok();
    void cancelKeepsList();
    void form_data();
    void form();
    void decimalComma();
    void localeForms_data();
    void localeForms();
    void openingProtocol_data();
    void openingProtocol();

private:
    QList<Box> boxes;
};

void TestAlarmDialog::initTestCase()
{
    // Answers every confirmation at once as accepted, so no test waits for a click. It captures
    // this object and stays installed for all tests.
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        boxes.append({box.icon, box.title, box.text, box.acceptText});
        return true;
    });
}

void TestAlarmDialog::init()
{
    // Runs before each data row. The C locale makes typed texts such as 1e-5 read the same on
    // every machine, and a box left from an earlier row cannot count in this one.
    QLocale::setDefault(QLocale::c());
    boxes.clear();
}

// Runs even when a check has failed and the test returned early, so neither a foreign locale nor a
// dialog runner holding references to a finished test's locals reaches the next one.
void TestAlarmDialog::cleanup()
{
    QLocale::setDefault(QLocale::c());
    Prompts::setDialogRunner({});
}

void TestAlarmDialog::ok_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<AlarmThresholds>("stored");
    QTest::addColumn<QStringList>("typed"); // high-high, high, low, low-low, reference
    QTest::addColumn<QString>("message"); // the box shown; empty: accepted
    QTest::addColumn<AlarmThresholds>("result");

    const QStringList none {"", "", "", "", ""};
    QTest::newRow("all empty clears every alarm")
        << 3 << AlarmThresholds {1e-5, 1e-6, 1e-8, 1e-10, -1.0} << none << QString() << unset;
    QTest::newRow("descending") << 3 << unset << QStringList {"1e-5", "1e-6", "", "", ""}
                                << QString() << AlarmThresholds {1e-5, 1e-6, -1, -1, -1};
    QTest::newRow("ascending") << 3 << unset << QStringList {"1e-6", "1e-5", "", "", ""}
                               << "Threshold values are not in descending order" << unset;
    // High and low are empty here, so the order must be checked across the gap: 1e-9 against 1e-8,
    // not only between neighbouring fields.
    QTest::newRow("high-high below low-low")
        << 3 << unset << QStringList {"1e-9", "", "", "1e-8", ""}
        << "Threshold values are not in descending order" << unset;
    QTest::newRow("equal values pass") << 3 << unset << QStringList {"1e-6", "1e-6", "", "", ""}
                                       << QString() << AlarmThresholds {1e-6, 1e-6, -1, -1, -1};
    QTest::newRow("low 0 with low-low 5") << 3 << unset << QStringList {"", "", "0", "5", ""}
                                          << QString() << AlarmThresholds {-1, -1, 0, 5, -1};
    // A negative number is not refused as such: -0.5 is stored as typed.
    QTest::newRow("-0.5 is a threshold") << 3 << unset << QStringList {"", "-0.5", "", "", ""}
                                         << QString() << AlarmThresholds {-1, -0.5, -1, -1, -1};
    // Typing -1 is refused because the list uses that value for "not set"; a threshold is removed
    // by emptying its field.
    QTest::newRow("-1 is not") << 3 << unset << QStringList {"", "-1", "", "", ""}
                               << "Invalid High threshold value" << unset;
    QTest::newRow("unparsable high-high") << 3 << unset << QStringList {"1e-5x", "", "", "", ""}
                                          << "Invalid High-high threshold value" << unset;
    // Three fields are bad (high-high, low, low-low), yet a single box appears and names the last
    // of them in field order.
    QTest::newRow("the last error is named")
        << 3 << unset << QStringList {"abc", "1e-6", "x", "-3", ""}
        << "Invalid Low-low threshold value" << unset;
    QTest::newRow("invalid high-high and low name the low")
        << 3 << unset << QStringList {"abc", "", "x", "", ""} << "Invalid Low threshold value"
        << unset;
    // In mode 3 the reference field is not part of the form, so "junk" in it raises no error and
    // the stored 1e-7 survives OK.
    QTest::newRow("reference outside a leak test is kept, not read")
        << 3 << AlarmThresholds {-1, 1e-6, -1, -1, 1e-7} << QStringList {"", "2e-6", "", "", "junk"}
        << QString() << AlarmThresholds {-1, 2e-6, -1, -1, 1e-7};
    // The reference 1e-7 is above high-high 1e-8; were it part of the descending order, this row
    // would be refused.
    QTest::newRow("leak test keeps the reference, never compared")
        << 4 << unset << QStringList {"1e-8", "", "", "", "1e-7"} << QString()
        << AlarmThresholds {1e-8, -1, -1, -1, 1e-7};
    QTest::newRow("invalid reference") << 4 << unset << QStringList {"1e-8", "", "", "", "-2"}
                                       << "Invalid reference value" << unset;
}

void TestAlarmDialog::ok()
{
    QFETCH(int, mode);
    QFETCH(AlarmThresholds, stored);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(AlarmThresholds, result);

    // A copy, since the dialog writes to the list it is given and the stored values are needed for
    // comparison afterwards.
    AlarmThresholds list = stored;
    AlarmDialog dialog(28, QStringLiteral("N2"), &list, mode);
    for (int i = 0; i < 5; ++i)
        dialog.edit(i)->setText(typed.at(i));
    dialog.on_okButton_clicked();
    if (message.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(list, result);
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, message);
    // The order message is the only one starting with "Threshold" and comes as a warning; the
    // messages for an unreadable field start with "Invalid" and come as errors.
    const bool order = message.startsWith(QLatin1String("Threshold"));
    QCOMPARE(boxes.first().title, order ? QStringLiteral("Warning") : QStringLiteral("Error"));
    QCOMPARE(boxes.first().icon, order ? QMessageBox::Warning : QMessageBox::Critical);
    QVERIFY(boxes.first().acceptText.isEmpty());
    // A new QDialog already has the result Rejected, so this shows that OK did not accept. The
    // list must be unchanged as a whole, including fields whose text was valid.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(list, stored);
}

// Typed text stays in the form until OK: after Cancel the list still holds 1e-5, not the 2e-5 in
// the field.
void TestAlarmDialog::cancelKeepsList()
{
    AlarmThresholds list {1e-5, -1, -1, -1, -1};
    AlarmDialog dialog(28, QString(), &list, 3);
    dialog.edit(0)->setText(QStringLiteral("2e-5"));
    dialog.on_cancelButton_clicked();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(list, (AlarmThresholds {1e-5, -1, -1, -1, -1}));
}

void TestAlarmDialog::form_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("unit"); // -1: no host
    QTest::addColumn<QString>("gasLabel");
    QTest::addColumn<QString>("unitLabel");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("named, Torr by default")
        << 3 << "N2" << -1 << " - N2"
        << "(Torr)" << QStringList {"1.00e-06", "", "", "2.50e-10", ""};
    // Only the leak test (mode 4) shows the reference; in mode 3 its field stays empty although
    // the list holds 1e-7.
    QTest::newRow("no name, mbar")
        << 4 << "" << 3 << ""
        << "(mbar)" << QStringList {"1.00e-06", "", "", "2.50e-10", "1.00e-07"};
    QTest::newRow("unknown unit has no name")
        << 3 << "" << 42 << ""
        << "()" << QStringList {"1.00e-06", "", "", "2.50e-10", ""};
}

void TestAlarmDialog::form()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(int, unit);
    QFETCH(QString, gasLabel);
    QFETCH(QString, unitLabel);
    QFETCH(QStringList, shown);

    // The host registers itself as the program's alarm host when built, so it must exist before
    // the dialog to have its pressure unit shown. Without one the label falls back to Torr.
    std::unique_ptr<TestAlarmHost> host;
    if (unit >= 0) {
        host = std::make_unique<TestAlarmHost>();
        host->prefs->rgaData.pressureUnit = PressureUnit(unit);
    }
    AlarmThresholds list {1e-6, -1, -1, 2.5e-10, 1e-7};
    AlarmDialog dialog(44, name, &list, mode);
    QCOMPARE(dialog.objectName(), QStringLiteral("AlarmDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Alarm Setup"));
    QCOMPARE(dialog.label("massLabel")->text(), QStringLiteral("Mass"));
    QCOMPARE(dialog.label("massValue")->text(), QStringLiteral("44"));
    QCOMPARE(dialog.label("gasName")->text(), gasLabel);
    QCOMPARE(dialog.label("unitLabel")->text(), unitLabel);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(dialog.edit(i)->text(), shown.at(i));
    const QStringList placeholders {"1.0e-05", "1.0e-06", "1.0e-08", "1.0e-10", "1.0e-07"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(dialog.edit(i)->placeholderText(), placeholders.at(i));
    // The dialog is never shown, so isVisible would be false for every field; isVisibleTo tells
    // whether the field would appear with the dialog.
    QCOMPARE(dialog.edit(4)->isVisibleTo(&dialog), mode == 4);
    QCOMPARE(dialog.label("refLabel")->isVisibleTo(&dialog), mode == 4);
}

void TestAlarmDialog::decimalComma()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // Set before the dialog is built, because the stored values and placeholders are already
    // formatted with a comma at that point.
    QLocale::setDefault(german);
    AlarmThresholds list {2.5e-6, -1, -1, -1, 1e-9};
    AlarmDialog dialog(4, QString(), &list, 4);
    QCOMPARE(dialog.edit(0)->text(), QStringLiteral("2,50e-06"));
    QVERIFY(dialog.edit(0)->text().startsWith(QLatin1String("2,50")));
    QVERIFY(dialog.edit(4)->text().startsWith(QLatin1String("1,00")));
    QVERIFY(dialog.edit(1)->placeholderText().startsWith(QLatin1String("1,0")));
    dialog.edit(1)->setText(QStringLiteral("1,5e-6"));
    dialog.edit(4)->setText(QStringLiteral("3,0e-9"));
    dialog.on_okButton_clicked();
    QVERIFY(boxes.isEmpty());
    // High-high was not touched: its text 2,50e-06 must be read back as 2.5e-6, so showing and
    // reading have to use the same locale.
    QCOMPARE(list, (AlarmThresholds {2.5e-6, 1.5e-6, -1, -1, 3e-9}));
}

void TestAlarmDialog::localeForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed"); // as high-high
    QTest::addColumn<double>("value"); // -1: refused

    QTest::newRow("de 1,5e-9") << "de_DE" << "1,5e-9" << 1.5e-9;
    // In German the point separates groups of digits, so this text could mean 1e-9 or 1000e-9 and
    // is refused instead of guessed at.
    QTest::newRow("de 1.000e-9, a group separator") << "de_DE" << "1.000e-9" << -1.0;
    QTest::newRow("de 1.000, a group separator") << "de_DE" << "1.000" << -1.0;
    QTest::newRow("de 1.5e-10, a point") << "de_DE" << "1.5e-10" << -1.0;
    QTest::newRow("en 1.5e-9") << "en_US" << "1.5e-9" << 1.5e-9;
    QTest::newRow("en 1,000, a group separator") << "en_US" << "1,000" << -1.0;
}

// A number is typed in the locale's form; a group separator could stand for
// a decimal mark, so a text holding one is refused, never read as another
// number.
void TestAlarmDialog::localeForms()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));

    const AlarmThresholds stored {1e-5, -1, -1, -1, -1};
    AlarmThresholds list = stored;
    AlarmDialog dialog(28, QString(), &list, 3);
    dialog.edit(0)->setText(typed);
    dialog.on_okButton_clicked();
    // The accepted values in the table are all positive, so a negative one can mark the rows where
    // the text is refused.
    if (value < 0) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("Invalid High-high threshold value"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(list, stored);
        return;
    }
    QVERIFY(boxes.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(list, (AlarmThresholds {value, -1, -1, -1, -1}));
}

void TestAlarmDialog::openingProtocol_data()
{
    // Whether mass 28 already has a row in the table, whether the user presses OK, and whether the
    // configuration is a mass table at all.
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("massTable");

    QTest::newRow("new row accepted") << false << true << true;
    QTest::newRow("existing row accepted") << true << true << true;
    QTest::newRow("existing row cancelled") << true << false << true;
    QTest::newRow("new row cancelled") << false << false << true;
    QTest::newRow("another configuration") << false << true << false;
}

void TestAlarmDialog::openingProtocol()
{
    QFETCH(bool, listed);
    QFETCH(bool, accept);
    QFETCH(bool, massTable);

    MassTableViewCfg massCfg;
    AnnunciatorViewCfg otherCfg;
    MassTableRowCfg row(QStringLiteral("N2"));
    row.checked = true;
    row.scalingFactor = 2.0;
    row.alarmThresholds = {1e-5, -1, -1, -1, -1};
    if (listed)
        massCfg.setMassCfg(28, row);
    // Clears the flag after the set-up, so that the later check tells only what editing did.
    massCfg.setModified(false);

    QList<AlarmThresholds> opened;
    // Takes the place of running the dialog modally: it notes what the form shows on opening,
    // types a high threshold and then accepts or rejects. An empty note list afterwards means no
    // dialog was opened.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        auto *alarm = qobject_cast<AlarmDialog *>(dialog);
        opened.append(AlarmThresholds());
        // Reads the four thresholds without the reference, which is why the lists compared below
        // have four entries. An empty field is noted as -1.
        for (int i = 0; i < 4; ++i)
            opened.last().append(
                alarm->edit(i)->text().isEmpty() ? -1.0 : alarm->edit(i)->text().toDouble());
        // Typed in the cancelled rows too, so they prove that the edit is dropped.
        alarm->edit(1)->setText(QStringLiteral("1e-6"));
        if (!accept)
            return int(QDialog::Rejected);
        alarm->on_okButton_clicked();
        return alarm->result();
    });
    // The two configurations are of different classes, so one branch needs the cast to give the
    // conditional expression a common pointer type.
    WidgetViewCfg *cfg = massTable ? static_cast<WidgetViewCfg *>(&massCfg) : &otherCfg;
    const bool accepted = AlarmDialog::editThresholds(cfg, 28, QStringLiteral("N2"), 3, nullptr);
    QCOMPARE(accepted, accept && massTable);
    if (!massTable) {
        QVERIFY(opened.isEmpty());
        return;
    }
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first(),
             listed ? (AlarmThresholds {1e-5, -1, -1, -1}) : (AlarmThresholds {-1, -1, -1, -1}));
    // Cancelling must neither mark the configuration as modified nor leave behind a row for a mass
    // that had none.
    QCOMPARE(massCfg.isModified(), accept);
    if (!accept) {
        QCOMPARE(massCfg.massCfgs().contains(28), listed);
        if (listed)
            QCOMPARE(massCfg.massCfgs().value(28), row);
        return;
    }
    // An existing row keeps its other settings, such as the scaling factor 2.0, and only gains
    // high 1e-6 beside its high-high 1e-5. A new row equals a default one apart from the
    // thresholds.
    MassTableRowCfg expected = listed ? row : MassTableRowCfg();
    expected.alarmThresholds = listed ? AlarmThresholds {1e-5, 1e-6, -1, -1, -1}
                                      : AlarmThresholds {-1, 1e-6, -1, -1, -1};
    QCOMPARE(massCfg.massCfgs().value(28), expected);
}

QTEST_MAIN(TestAlarmDialog)
#include "tst_alarmdialog.moc"
