/*
 * Drives two dialogs that edit bit masks and compares their tables with the lines a scripted
 * instrument receives. One logged-in connection serves the whole class: initTestCase() opens it,
 * init() sets the service mask back to 6 and empties the transcript before each test, and the last
 * test hangs up. The service LED dialog loads its mask by a query and writes it on OK, so those
 * tests wait for the OK button before they edit. The event enable dialog takes its masks from the
 * caller and hands the edited ones back through enableMasks().
 */
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "foundation/ArgvParser.h"
#include "statusio/EventEnableSetup.h"
#include "statusio/ServiceLEDSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// One mask per register, in register order. Entry 0 is 8192 + 4096 + 256 + 128 + 32 = 12704, so it
// holds bit 5 but not bit 0; entry 3 is 1, which leaves bit 7 of that register free to edit.
const QList<int> required {12704, 51198, 15, 1, 65, 141, 224, 31, 33007, 39};

QTableWidget *tableOf(QDialog &dialog)
{
    return dialog.findChild<QTableWidget *>(QStringLiteral("bitTable"));
}

QPushButton *okButton(QDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

QList<bool> checkedRows(QTableWidget *table)
{
    QList<bool> checked;
    for (int row = 0; row < table->rowCount(); ++row)
        checked << (table->item(row, 0)->checkState() == Qt::Checked);
    return checked;
}

// The row of a register's table that shows the bit index.
QTableWidgetItem *bitItem(QTableWidget *table, int bitIndex)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        // The first column's item carries the bit index under UserRole + 2. The row number cannot
        // stand in for it, because a register may skip bits: in register 3, bit 7 sits in row 1.
        if (table->item(row, 0)->data(Qt::UserRole + 2).toInt() == bitIndex)
            return table->item(row, 0);
    }
    // The tests use the result without a null check, so they must ask only for bits that the
    // selected register shows.
    return nullptr;
}

// The prefix decides whether queries count: one ending in a space matches only lines with an
// argument, while one without it matches the "?" form as well.
QByteArrayList linesStartingWith(const QByteArrayList &lines, const QByteArray &prefix)
{
    QByteArrayList found;
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

} // namespace

// The service LED and event enable dialogs on a scripted series Z20
// instrument that records what it is sent.
class TestEventSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void serviceLedRowsAndLoadedMask();
    void serviceLedArrivingMaskOverwrites();
    void serviceLedOkSendsTheMask();
    void serviceLedWithoutZ20SendsNothing();
    void eventRegisterTexts_data();
    void eventRegisterTexts();
    void requiredEventsLocked_data();
    void requiredEventsLocked();
    void editsKeptAcrossRegisters();
    // Last: it ends the connection.
    void disconnectRejects();

private:
    std::unique_ptr<ScriptedRga> m_z20;
};

void TestEventSetup::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QByteArray program("vapomon");
    // The vector only points into the buffer of program, which therefore has to outlive the
    // parse() call.
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    QLocale::setDefault(QLocale::c());
    m_z20 = std::make_unique<ScriptedRga>(z20Id);
    QVERIFY(m_z20->login());
}

// Qt Test runs this before each test, so a test may change the scripted mask without affecting the
// next one.
void TestEventSetup::init()
{
    QVERIFY(m_z20->proxy.isRgaConnected());
    m_z20->script.values["STATus:GLOBal:SERVicemask"] = "6";
    // Lines still under way from the previous test have to land before the transcript is emptied,
    // or they would count as this test's.
    QVERIFY(m_z20->settle());
    m_z20->clearTranscript();
}

void TestEventSetup::serviceLedRowsAndLoadedMask()
{
    ServiceLEDSetup dialog(&m_z20->proxy);
    QTableWidget *table = tableOf(dialog);
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, ServiceLEDSetup::Col_Name)->text();
    QCOMPARE(names,
             (QStringList {"Communications", "Filament", "QMF", "CEM", "Auxiliary_IO", "Detector",
                           "Power_Supply", "Ionizer", "Electronics", "Overpressure"}));
    QCOMPARE(table->item(9, ServiceLEDSetup::Col_Bit)->text(), QStringLiteral("9"));
    // No event has been processed since the dialog was built, so the reply cannot have been read
    // and the boxes still show their initial state.
    QCOMPARE(checkedRows(table), QList<bool>(10, false));
    // Until the mask has arrived, OK cannot write the unloaded boxes.
    QVERIFY(!okButton(dialog)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(okButton(dialog)->isEnabled(), 10000);
    QVERIFY(m_z20->lines.contains("STATus:GLOBal:SERVicemask?"));
    // The scripted 6 is 2 + 4, that is bits 1 and 2, hence the rows Filament and QMF.
    QCOMPARE(checkedRows(table),
             (QList<bool> {false, true, true, false, false, false, false, false, false, false}));
}

void TestEventSetup::serviceLedArrivingMaskOverwrites()
{
    ServiceLEDSetup dialog(&m_z20->proxy);
    QTableWidget *table = tableOf(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(okButton(dialog)->isEnabled(), 10000);
    table->item(0, 0)->setCheckState(Qt::Checked);
    table->item(1, 0)->setCheckState(Qt::Unchecked);
    // The loaded 6 gains bit 0 and loses bit 1: 6 + 1 - 2 = 5.
    QCOMPARE(dialog.enableMask(), 5);
    // The instrument's mask replaces every box.
    m_z20->script.values["STATus:GLOBal:SERVicemask"] = "520";
    m_z20->proxy.reqServiceLEDEnable();
    // 520 is 512 + 8, so only rows 9 and 3 end up checked and the local edit of row 0 is gone.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.enableMask(), 520, 10000);
    QCOMPARE(checkedRows(table),
             (QList<bool> {false, false, false, true, false, false, false, false, false, true}));
}

void TestEventSetup::serviceLedOkSendsTheMask()
{
    ServiceLEDSetup dialog(&m_z20->proxy);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(okButton(dialog)->isEnabled(), 10000);
    // Bit 3 joins the loaded mask: 6 + 8 = 14, the value expected in the command below.
    tableOf(dialog)->item(3, 0)->setCheckState(Qt::Checked);
    okButton(dialog)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QTRY_VERIFY_WITH_TIMEOUT(m_z20->lines.contains("STATus:GLOBal:SERVicemask 14"), 10000);
}

void TestEventSetup::serviceLedWithoutZ20SendsNothing()
{
    ScriptedRga v00(v00Id);
    QVERIFY(v00.login());
    v00.clearTranscript();
    ServiceLEDSetup dialog(&v00.proxy);
    dialog.show();
    QVERIFY(v00.settle());
    QVERIFY(!okButton(dialog)->isEnabled());
    // A click on the disabled button would do nothing, so the method behind it is called directly;
    // it must leave the dialog open.
    dialog.applyAndClose();
    QVERIFY(dialog.isVisible());
    QVERIFY(v00.settle());
    // The transcript was emptied after the login, so even a query from the dialog would show up
    // here.
    QCOMPARE(v00.lines, QByteArrayList());
}

void TestEventSetup::eventRegisterTexts_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("communications")
        << 0 << "0 - Communications"
        << QStringList {"Invalid_Command",   "Invalid_Parameter",      "Invalid_String",
                        "Parameter_Missing", "Extra_Parameter",        "Command_Timeout",
                        "Command_Too_Long",  "Output_Buffer_Overflow", "Execution_Error",
                        "Command_Locked",    "Connection_Lost",        "Command_Interrupted",
                        "Procedure_Running", "Procedure_Fail"};
    QTest::newRow("CEM, two bits apart")
        << 3 << "3 - CEM" << QStringList {"Cannot_Set_CEM_Voltage", "No_CEM_Detected"};
    QTest::newRow("auxiliary I/O with its underscore") << 4 << "4 - Auxiliary_IO" << QStringList();
    QTest::newRow("last register") << 9 << "9 - Overpressure" << QStringList();
}

void TestEventSetup::eventRegisterTexts()
{
    QFETCH(int, reg);
    QFETCH(QString, comboText);
    QFETCH(QStringList, events);

    EventEnableSetup dialog(&m_z20->proxy, required);
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("registerComboBox"));
    QCOMPARE(combo->count(), 10);
    QCOMPARE(combo->itemText(reg), comboText);
    combo->setCurrentIndex(reg);
    QTableWidget *table = tableOf(dialog);
    // An empty table would let the loop over the rows pass without checking anything.
    QVERIFY(table->rowCount() > 0);
    // An empty list in the data row means that the names are not compared; the order and register
    // checks below still apply.
    if (!events.isEmpty()) {
        QStringList shown;
        for (int row = 0; row < table->rowCount(); ++row)
            shown << table->item(row, EventEnableSetup::Col_Name)->text();
        QCOMPARE(shown, events);
    }
    // Rows in ascending bit order, each with its bit index.
    int last = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const int bit = table->item(row, EventEnableSetup::Col_Bit)->text().toInt();
        QVERIFY(bit > last);
        QCOMPARE(table->item(row, 0)->data(Qt::UserRole + 1).toInt(), reg);
        last = bit;
    }
}

void TestEventSetup::requiredEventsLocked_data()
{
    QTest::addColumn<QList<int>>("given");
    QTest::newRow("the required masks") << required;
    QTest::newRow("a list without the required bits") << QList<int>(10, 0);
}

void TestEventSetup::requiredEventsLocked()
{
    QFETCH(QList<int>, given);

    // Required bits are added to whatever the caller gives: ten zeros must come back as the
    // required masks.
    EventEnableSetup dialog(&m_z20->proxy, given);
    QTableWidget *table = tableOf(dialog);
    // Register 0 requires Command_Timeout (bit 5); Invalid_Command (bit 0) is optional.
    QTableWidgetItem *timeout = bitItem(table, 5);
    QCOMPARE(timeout->checkState(), Qt::Checked);
    QVERIFY(!(timeout->flags() & Qt::ItemIsEnabled));
    QTableWidgetItem *invalid = bitItem(table, 0);
    QCOMPARE(invalid->checkState(), Qt::Unchecked);
    QVERIFY(invalid->flags() & Qt::ItemIsEnabled);
    // What shows checked and locked is what is returned.
    QCOMPARE(dialog.enableMasks(), required);
}

void TestEventSetup::editsKeptAcrossRegisters()
{
    EventEnableSetup dialog(&m_z20->proxy, required);
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("registerComboBox"));
    QTableWidget *table = tableOf(dialog);
    combo->setCurrentIndex(3);
    // The item is looked up anew after each change of register, because the one table then shows
    // other bits.
    bitItem(table, 7)->setCheckState(Qt::Checked);
    combo->setCurrentIndex(0);
    bitItem(table, 0)->setCheckState(Qt::Checked);
    combo->setCurrentIndex(3);
    QCOMPARE(bitItem(table, 7)->checkState(), Qt::Checked);
    combo->setCurrentIndex(0);
    QCOMPARE(bitItem(table, 0)->checkState(), Qt::Checked);
    QList<int> expected = required;
    // Only the two edited registers differ: 12704 becomes 12705, and register 3 goes from 1 to
    // 129.
    expected[0] |= 1;
    expected[3] |= 128;
    QCOMPARE(dialog.enableMasks(), expected);
    // The dialog itself sends nothing; its caller does after OK.
    QVERIFY(m_z20->settle());
    QCOMPARE(linesStartingWith(m_z20->lines, "STATus:EVent:ENable"), QByteArrayList());
}

void TestEventSetup::disconnectRejects()
{
    ServiceLEDSetup led(&m_z20->proxy);
    EventEnableSetup events(&m_z20->proxy, required);
    led.show();
    events.show();
    QTRY_VERIFY_WITH_TIMEOUT(okButton(led)->isEnabled(), 10000);
    // This ends the connection that the whole class shares; init() would fail for any test that
    // ran after it.
    m_z20->peer.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!led.isVisible() && !events.isVisible(), 30000);
    QCOMPARE(led.result(), int(QDialog::Rejected));
    QCOMPARE(events.result(), int(QDialog::Rejected));
    // The space at the end keeps the dialog's own "SERVicemask?" query out of the result.
    QCOMPARE(linesStartingWith(m_z20->lines, "STATus:GLOBal:SERVicemask "), QByteArrayList());
}

QTEST_MAIN(TestEventSetup)
#include "tst_eventsetup.moc"
