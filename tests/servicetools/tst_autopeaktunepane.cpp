/*
 * Drives the automatic peak tuning pane by typing masses, changing the width and emitting the
 * manager's signals, then compares the tuning step and the lines the instrument received. Tests
 * that compare lines let the traffic settle and clear the transcript before the action, and settle
 * again before reading; without this, late lines from building the pane would be counted. Refusal
 * messages do not open a box: init() sends them to m_errors, which is emptied for each data row.
 * One test works without a scripted instrument and reads the commands still waiting to be sent.
 */
#include "common/QuietMessages.h"
#include "foundation/ArgvParser.h"
#include "foundation/Prompts.h"
#include "scan/PeakTuneCfg.h"

#include "PeakTuneFixture.h"
#include "ServiceShots.h"

#include <QDoubleSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Lists the filled cells from top to bottom and skips empty ones, so a gap between masses would
// not show in the result.
QList<int> tableMasses(QTableWidget *table)
{
    QList<int> masses;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, 0);
        if (item && !item->text().isEmpty())
            masses << item->text().toInt();
    }
    return masses;
}

// A cell without an item and a cell with an empty text both give an empty string, so the two
// compare as equal.
QString cellText(QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 0);
    return item ? item->text() : QString();
}

// Types into a cell as the table's editor does: the double click that
// opens it, then the text through the model.
void typeInto(QTableWidget *table, int row, const QString &text)
{
    Q_EMIT table->cellDoubleClicked(row, 0);
    table->model()->setData(table->model()->index(row, 0), text);
}

} // namespace

// Automatic peak tuning on a scripted series Z20 instrument: the mass table,
// the pre-run check and what goes to the instrument before, during and
// after runs.
class TestAutoPeakTunePane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void massTableEntries_data();
    void massTableEntries();
    void deleteKeyRemovesMass();
    void tenRowsAtMost();
    void preScanRefusals_data();
    void preScanRefusals();
    void passingCheckSends_data();
    void passingCheckSends();
    void resultsPerCycleTuningPerRun();
    void resetRestoresMassesAndWidth();
    void resetKeepsAnUnreportedWidth();
    void closingSwitchesTuningOff();

private:
    PeakTuneRgas m_rgas;
    // Filled by the handler set in init(), one "title: text" entry per box.
    QStringList m_errors;
};

void TestAutoPeakTunePane::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    // The command line holds nothing but the program name, so no option is given. The argument
    // list points into this array, which therefore has to live through the call.
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

void TestAutoPeakTunePane::init()
{
    m_errors.clear();
    // Records the message instead of opening a box that would wait for a user. The handler
    // captures this object, so cleanup() takes it out again.
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_errors << box.title + QStringLiteral(": ") + box.text;
        return true;
    });
}

void TestAutoPeakTunePane::cleanup()
{
    Prompts::setConfirmationBox({});
}

// Each row starts from 28 and 84 with three empty rows below.
void TestAutoPeakTunePane::massTableEntries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("masses");
    QTest::addColumn<bool>("refused");

    using L = QList<int>;
    // 11 and 201 lie just outside the range of 12 to 200. A refused entry must leave the masses as
    // they were.
    QTest::newRow("11") << 0 << QStringLiteral("11") << L {28, 84} << true;
    QTest::newRow("201") << 1 << QStringLiteral("201") << L {28, 84} << true;
    QTest::newRow("not a number") << 0 << QStringLiteral("x") << L {28, 84} << true;
    // The new mass goes to the end, unsorted: the list keeps the order of the table.
    QTest::newRow("44 in the first empty row")
        << 2 << QStringLiteral("44") << L {28, 84, 44} << false;
    QTest::newRow("12 and 200 are masses") << 0 << QStringLiteral("12") << L {12, 84} << false;
    // A mass already in the list is dropped without a message. It still counts as an edit, so
    // modified is emitted.
    QTest::newRow("a mass typed twice") << 3 << QStringLiteral("84") << L {28, 84} << false;
    // Clearing a cell removes its mass, and the one below moves up.
    QTest::newRow("a cleared cell") << 0 << QString() << L {84} << false;
}

void TestAutoPeakTunePane::massTableEntries()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QList<int>, masses);
    QFETCH(bool, refused);
    Tuning tuning(m_rgas.z20());
    QTableWidget *table = tuning.autoPane()->massTable();
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(tableMasses(table), QList<int>({28, 84}));
    // Kept to check that a refused entry puts the old text back in its cell.
    const QString before = cellText(table, row);
    QSignalSpy modified(tuning.autoPane(), &AutoPeakTunePane::modified);

    typeInto(table, row, text);
    const auto *step = qobject_cast<PeakTuneCfg *>(tuning.manager.cfgs().first());
    QCOMPARE(step->masses(), masses);
    QCOMPARE(tableMasses(table), masses);
    // There are at least five rows, and otherwise one more than there are masses: three masses
    // give max(5, 4) = 5.
    QCOMPARE(table->rowCount(), std::max(5, int(masses.size()) + 1));
    QCOMPARE(modified.size(), refused ? 0 : 1);
    if (refused) {
        QCOMPARE(m_errors,
                 QStringList {"Error: Mass must be an integer in the range of 12-200 AMU"});
        QCOMPARE(cellText(table, row), before);
    } else {
        QVERIFY(m_errors.isEmpty());
        // After an accepted entry the current row is the first empty one, for instance row 3 once
        // 28, 84 and 44 are in.
        QCOMPARE(table->currentRow(), int(masses.size()));
        QVERIFY(tuning.button("resetButton")->isEnabled());
    }
}

void TestAutoPeakTunePane::deleteKeyRemovesMass()
{
    Tuning tuning(m_rgas.z20());
    QTableWidget *table = tuning.autoPane()->massTable();
    tuning.pane->show();
    // The key press below needs a window on screen whose table can take the focus.
    QVERIFY(QTest::qWaitForWindowExposed(tuning.pane.get()));
    table->setFocus();
    table->setCurrentCell(0, 0);
    QTest::keyClick(table, Qt::Key_Delete);
    // Row 0 held 28, so only 84 is left; row 3, used next, is empty.
    QCOMPARE(tableMasses(table), QList<int>({84}));
    // An empty cell: nothing more happens.
    table->setCurrentCell(3, 0);
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(qobject_cast<PeakTuneCfg *>(tuning.manager.cfgs().first())->masses(),
             QList<int>({84}));
}

void TestAutoPeakTunePane::tenRowsAtMost()
{
    Tuning tuning(m_rgas.z20());
    QTableWidget *table = tuning.autoPane()->massTable();
    // Eight masses join 28 and 84, which makes ten. Each goes into the last row, wherever that is
    // by then: the table starts with five rows and grows once five masses are in.
    for (int mass = 100; mass < 108; ++mass)
        typeInto(table, table->rowCount() - 1, QString::number(mass));
    QCOMPARE(tableMasses(table).size(), 10);
    // With nine masses there are ten rows. The tenth mass fills the last one and no eleventh row
    // is added.
    QCOMPARE(table->rowCount(), 10);
    QVERIFY(!cellText(table, 9).isEmpty());
    keepShot(tuning.pane.get(), QStringLiteral("peak-tune-auto-ten-masses"));
}

void TestAutoPeakTunePane::preScanRefusals_data()
{
    QTest::addColumn<QList<int>>("masses");
    QTest::addColumn<QString>("refusal");
    const QString apart = QStringLiteral("Auto peak tuning requires masses at least 2 AMU apart.");
    QTest::newRow("one mass") << QList<int> {28}
                              << QStringLiteral("Auto peak tuning requires at least 2 masses.");
    // The masses are 56 and 40 apart, yet the list is refused because 44 comes after 84: the order
    // counts as well as the distance.
    QTest::newRow("28, 84, 44") << QList<int> {28, 84, 44} << apart;
    QTest::newRow("28, 29") << QList<int> {28, 29} << apart;
    // A distance of exactly 2 passes; the empty text stands for no refusal.
    QTest::newRow("28, 30") << QList<int> {28, 30} << QString();
}

void TestAutoPeakTunePane::preScanRefusals()
{
    QFETCH(QList<int>, masses);
    QFETCH(QString, refusal);
    ScriptedRga &rga = m_rgas.z20();
    Tuning tuning(rga);
    // Set on the step directly, so the table's own handling of entries plays no part.
    qobject_cast<PeakTuneCfg *>(tuning.manager.cfgs().first())->setMasses(masses);
    QVERIFY(rga.settle());
    rga.clearTranscript();
    QCOMPARE(tuning.preScan(), refusal);
    QVERIFY(rga.settle());
    // The command to tune must go out exactly when the check passes: no such line with a refusal,
    // and at least one without.
    QCOMPARE(linesStartingWith(setLines(rga.lines), "QMF:TUNE:AUTO").isEmpty(), !refusal.isEmpty());
}

// What differs of the scan filter and the width goes first, then the table
// and the command to tune.
void TestAutoPeakTunePane::passingCheckSends_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<double>("width");
    QTest::addColumn<QByteArrayList>("sent");
    // The instrument has the filter off and a width of 0.6, so both differ and both are sent ahead
    // of the table.
    QTest::newRow("filter off, other width")
        << QByteArray("0") << 0.8
        << QByteArrayList {"SCAN:FILTER:ENable 1", "QMF:TUNE:WIDTH 0.8", "QMF:TUNE:TABLE (28, 84)",
                           "QMF:TUNE:AUTO:ENable 1"};
    QTest::newRow("filter on, same width")
        << QByteArray("1") << 0.6
        << QByteArrayList {"QMF:TUNE:TABLE (28, 84)", "QMF:TUNE:AUTO:ENable 1"};
}

void TestAutoPeakTunePane::passingCheckSends()
{
    QFETCH(QByteArray, filter);
    QFETCH(double, width);
    QFETCH(QByteArrayList, sent);
    ScriptedRga &rga = m_rgas.z20();
    // Has to come after z20(), which sets the filter back to 0, and before the pane is built.
    QVERIFY(rga.setInstrumentValue("SCAN:FILTER:ENable", filter));
    Tuning tuning(rga);
    auto *widthBox = child<QDoubleSpinBox>(tuning.autoPane(), "peakWidthSpinBox");
    // Waits until the pane knows the instrument's width, since the count of modified below depends
    // on comparing with it.
    QTRY_COMPARE_WITH_TIMEOUT(tuning.autoPane()->initialWidth(), 0.6, 10000);
    QSignalSpy modified(tuning.autoPane(), &AutoPeakTunePane::modified);
    widthBox->setValue(width);
    // Only a width other than the instrument's can be undone.
    QCOMPARE(modified.size(), width != 0.6 ? 1 : 0);
    QVERIFY(rga.settle());
    rga.clearTranscript();
    QCOMPARE(tuning.preScan(), QString());
    QVERIFY(rga.settle());
    QCOMPARE(setLines(rga.lines), sent);
}

void TestAutoPeakTunePane::resultsPerCycleTuningPerRun()
{
    ScriptedRga &rga = m_rgas.z20();
    Tuning tuning(rga);
    QVERIFY(rga.settle());
    rga.clearTranscript();
    // The manager's signals are emitted by hand in place of a real run. A cycle's end asks only
    // for the tuning results.
    Q_EMIT tuning.manager.cycleEnded();
    QVERIFY(rga.settle());
    QCOMPARE(linesStartingWith(rga.lines, "QMF:"), QByteArrayList {"QMF:TUNE:RESULTS?"});
    rga.clearTranscript();
    Q_EMIT tuning.manager.runEnded();
    QVERIFY(rga.settle());
    // The end of a run reads the four RF and DC values again, which tuning may have changed.
    // setLines() would drop these lines, as they are queries.
    QCOMPARE(
        linesStartingWith(rga.lines, "QMF:"),
        (QByteArrayList {"QMF:RF:SLOPE?", "QMF:RF:OFFSET?", "QMF:DC:SLOPE?", "QMF:DC:OFFSET?"}));
}

void TestAutoPeakTunePane::resetRestoresMassesAndWidth()
{
    ScriptedRga &rga = m_rgas.z20();
    Tuning tuning(rga);
    QTableWidget *table = tuning.autoPane()->massTable();
    auto *widthBox = child<QDoubleSpinBox>(tuning.autoPane(), "peakWidthSpinBox");
    QTRY_COMPARE_WITH_TIMEOUT(tuning.autoPane()->initialWidth(), 0.6, 10000);
    // 44 now follows 84, so the first check below is refused. Clearing row 1 takes 84 out, and the
    // remaining 28 and 44 pass.
    typeInto(table, 2, QStringLiteral("44"));
    widthBox->setValue(0.9);
    QCOMPARE(tuning.preScan(),
             QStringLiteral("Auto peak tuning requires masses at least 2 AMU apart."));
    typeInto(table, 1, QString());
    QCOMPARE(tuning.preScan(), QString());
    QVERIFY(rga.settle());
    // The passed check has sent the new width, so Reset has something to undo on the instrument
    // and not just in the box.
    QCOMPARE(rga.proxy.tuneFwhmWidth(), 0.9);
    rga.clearTranscript();

    tuning.button("resetButton")->click();
    QCOMPARE(tableMasses(table), QList<int>({28, 84}));
    QCOMPARE(widthBox->value(), 0.6);
    QVERIFY(rga.settle());
    // Reset sends the table first and the width second, both with the values from before the
    // edits.
    QCOMPARE(setLines(rga.lines),
             (QByteArrayList {"QMF:TUNE:TABLE (28, 84)", "QMF:TUNE:WIDTH 0.6"}));
}

// A width the instrument never reported is not sent on Reset: it would go
// out as the lowest width the instrument takes.
void TestAutoPeakTunePane::resetKeepsAnUnreportedWidth()
{
    // No scripted instrument answers here, so commands stay in the pending list, where they can be
    // read.
    OpenProxy proxy;
    RgaZ20 *rga = proxy.installZ20(z20Id);
    // The width is cached from the full status, but no report reached the pane.
    rga->params()->setValue("QMF:TUNE:WIDTH", "0.6");
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    ConfigurationManager manager(&proxy, &registry);
    manager.enterPeakTuning();
    AutoPeakTunePane pane(&proxy, &manager);
    // -1000 marks a width that has not been reported to the pane, even though the parameter set
    // already holds 0.6.
    QCOMPARE(pane.initialWidth(), -1000.0);
    pane.restoreInitial();
    // The space at the end of the prefix limits the match to lines that set a width; a query has a
    // question mark there.
    QCOMPARE(linesStartingWith(rga->pendingCommands(), "QMF:TUNE:WIDTH "), QByteArrayList());
    // The masses do not depend on a report, so they are still restored, with a single line.
    QVERIFY(linesStartingWith(rga->pendingCommands(), "QMF:TUNE:TABLE").size() == 1);
}

// Closing the pane with an RGA connected: tuning off, and the scan filter
// it found back.
void TestAutoPeakTunePane::closingSwitchesTuningOff()
{
    ScriptedRga &rga = m_rgas.z20();
    QVERIFY(rga.setInstrumentValue("SCAN:FILTER:ENable", "0"));
    Tuning tuning(rga);
    // The pane must have noted the filter as off before anything changes it, as this is the value
    // it puts back.
    QTRY_COMPARE_WITH_TIMEOUT(tuning.autoPane()->initialScanFilter(), 0, 10000);
    QCOMPARE(tuning.preScan(), QString());
    QVERIFY(rga.settle());
    // Makes the filter differ from the 0 the pane found, so that closing has a setting to restore.
    QVERIFY(rga.setInstrumentValue("SCAN:FILTER:ENable", "1"));
    rga.clearTranscript();
    // Destroys only the pane; the manager and the registry it was built on still exist while it
    // sends its last commands.
    tuning.pane.reset();
    QVERIFY(rga.settle());
    // Tuning is switched off before the filter is put back.
    QCOMPARE(setLines(rga.lines),
             (QByteArrayList {"QMF:TUNE:AUTO:ENable 0", "SCAN:FILTER:ENable 0"}));
}

QTEST_MAIN(TestAutoPeakTunePane)
#include "tst_autopeaktunepane.moc"
