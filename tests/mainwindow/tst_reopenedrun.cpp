// A run recorded on a German desktop, saved under a name and opened again as
// the user opens it (named on the command line, or File > Open in a window
// without an instrument) on desktops of other locales: the mass table's
// saved row (name, scaling factor, checked) comes back with its pressures
// scaled, and the user-defined signals come back with the values they had,
// their expressions shown in each desktop's form.
// Under REOPEN_SHOTS=<folder> the reopened dock is kept as a picture; under
// REOPEN_VALUES=1 the signals' values are printed per desktop.
#include "ConnectedWindow.h"

#include "common/EndToEndFixture.h"
#include "common/QuietMessages.h"
#include "common/WidgetShots.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/ViewFileManager.h"
#include "scanplots/DerivedPvstPlot.h"
#include "scanplots/PlotDataBuffer.h"
#include "scanviews/MassTablePanel.h"
#include "uds/UdsCfg.h"
#include "uds/UdsConfigDialog.h"
#include "uds/UdsData.h"
#include "uds/UdsDock.h"
#include "uds/UdsTablePanel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// A lower bound: the run goes on until it is stopped and may hold more cycles, so later checks use
// the actual count.
constexpr int kCycles = 4;
constexpr int kMass = 2;
// Differs from 1, so an unscaled pressure is noticed, and has a fraction, so a mix-up of decimal
// separators would show as well.
constexpr double kFactor = 2.5;
const QString kGasName = QStringLiteral("Hydrogen");

// Each signal as the German desktop's editor took it.
struct SignalDefinition
{
    QString name;
    // Decimal comma, with a semicolon between arguments because the comma is taken.
    QString germanExpr;
    // Decimal point and comma between arguments; this is also the form expected in the saved view
    // file.
    QString englishExpr;
};

// The order counts: the index of a definition is also the index of its recorded values, of its
// stored JSON entry and of its row in the signal table.
const QList<SignalDefinition> &definitions()
{
    // With c = 2, Floor gives 8e-15 for a = 4e-15, but 3e-15 for a = 1e-15, where the limit of
    // 1.5e-15 takes over. Mean with a = 1 and b = 4 gives 5/2.5 = 2. Both contain a decimal
    // fraction, so reading them by the wrong locale changes or breaks them.
    static const QList<SignalDefinition> list {
        {QStringLiteral("Floor"), QStringLiteral("c*max(a; 1,5e-15)"),
         QStringLiteral("c*max(a, 1.5e-15)")},
        {QStringLiteral("Mean"), QStringLiteral("(a + b)/2,5"), QStringLiteral("(a + b)/2.5")},
    };
    return list;
}

QLocale desktop(const QString &name)
{
    return name == QLatin1String("system") ? QLocale::system() : QLocale(name);
}

// Sets the desktop's locale for one case, as its LANG would, and puts the
// process's own back.
class DesktopLocale
{
public:
    // Changes what a default-constructed QLocale yields from now on, so the scope has to exist
    // before the window that should start under it.
    explicit DesktopLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    // Goes back to the system's locale, not to the one set before, so these scopes must not be
    // nested.
    ~DesktopLocale() { QLocale::setDefault(QLocale::system()); }
};

// Null when there is no dock or the first one is not a plot dock; the callers check for that.
PlotDock *firstPlotDock(MainWindow *window)
{
    return qobject_cast<PlotDock *>(window->dockManager()->docks().value(0).data());
}

// Looks the mass up by the number in column 0, so callers need no assumption about where the table
// starts. Gives -1 when the mass is not listed.
int rowOfMass(const MassTablePanel *table, int mass)
{
    for (int row = 0; row < table->massTable()->rowCount(); ++row) {
        if (table->massTable()->item(row, 0)->text().toInt() == mass)
            return row;
    }
    return -1;
}

// One list per signal with one value per cycle. The signals come in the order of the group's map,
// and the recorded and reopened runs are compared by that position.
QList<QList<double>> valuesOf(const UdsGroupData *group)
{
    QList<QList<double>> values;
    for (const UdsData *data : group->signalMap())
        values << data->values();
    return values;
}

// Adds a signal through the signal editor, as a user does.
void addSignal(UdsTablePanel *table, const QString &name, const QString &expr,
               const QList<UdsExprVar> &vars)
{
    // The editor takes pointers, so each variable gets a heap copy that lives until the dialog is
    // done and is deleted below.
    QList<UdsExprVar *> records;
    for (const UdsExprVar &var : vars)
        records << new UdsExprVar(var);
    QString refusal;
    // Runs in place of the modal dialog while addSig() is still on the stack, so the locals
    // captured by reference are alive throughout.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        auto *editor = qobject_cast<UdsConfigDialog *>(dialog);
        if (!editor)
            return int(QDialog::Rejected);
        editor->setName(name);
        editor->setMathExpr(expr);
        editor->setExprVars(records);
        // Accepting can be refused by the editor, for instance over the expression; the result
        // then stays other than Accepted and the name is noted for the message below.
        editor->accept();
        if (editor->result() != QDialog::Accepted)
            refusal = name;
        return editor->result();
    });
    table->addSig();
    // Removed before the function returns, because the runner refers to its locals.
    Prompts::setDialogRunner({});
    qDeleteAll(records);
    // A failure here leaves this helper and not its caller, so initTestCase asks
    // currentTestFailed() after adding the signals.
    QVERIFY2(refusal.isEmpty(), qPrintable(QStringLiteral("the editor refused ") + refusal));
}

// The expression the editor shows for the signal in the table's row.
QString editorText(UdsTablePanel *table, int row)
{
    QString shown;
    // The edit applies to the table's current row, so the row is selected first.
    table->table()->setCurrentCell(row, 1);
    Prompts::setDialogRunner([&](QDialog *dialog) {
        if (auto *editor = qobject_cast<UdsConfigDialog *>(dialog))
            shown = editor->mathExpr();
        // Rejecting closes the editor without taking anything over, so looking at a signal leaves
        // it as it was.
        return int(QDialog::Rejected);
    });
    table->editSig();
    Prompts::setDialogRunner({});
    return shown;
}

// The variable follows a mass of the scan through its linked id; varType keeps its default, while
// constant() has to set it.
UdsExprVar linked(const char *name, int mass)
{
    UdsExprVar var;
    var.varName = QLatin1String(name);
    var.linkedId = udsLinkedId(0, mass);
    return var;
}

UdsExprVar constant(const char *name, double value)
{
    UdsExprVar var;
    var.varName = QLatin1String(name);
    var.varType = UdsExprVar::Constant;
    var.constValue = value;
    return var;
}

} // namespace

// initTestCase records one run and leaves a saved file plus the signal values as the reference;
// each data row then opens that file in a window of its own under its own locale. The rows depend
// on m_path and m_recorded and do not change them, so they are independent of each other. A
// failure while recording keeps QtTest from running them at all.
class TestReopenedRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void massTableRowComesBack_data();
    void massTableRowComesBack();
    void signalsComeBack_data();
    void signalsComeBack();

private:
    // Opens the recorded file in a new window the named way.
    bool reopen(EndToEndFixture &fixture, const QString &way);

    // Removes the folder with the recorded file when the test object goes, thus after the last
    // row.
    QTemporaryDir m_folder;
    // Filled near the end of initTestCase; reopen() relies on it.
    QString m_path;
    // Per signal, its values in every cycle of the recorded run.
    QList<QList<double>> m_recorded;
    QtMessageHandler m_previous = nullptr;
};

void TestReopenedRun::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
    QVERIFY(m_folder.isValid());
    // Declared ahead of the session and so destroyed after it: the recording window lives entirely
    // under the German locale, which ends with this function.
    DesktopLocale german(QLocale(QStringLiteral("de_DE")));
    ConnectedWindow session;
    QVERIFY(session.started());
    MainWindow *window = session.window.get();
    // Set before the run so that its data file is written into the temporary folder.
    window->preferences()->rgaData.fileLocation = m_folder.path();
    QVERIFY(session.connectSimulator());
    ScanDataManager *data = window->scanDataManager();
    QVERIFY(session.startRun());
    QVERIFY(QTest::qWaitFor([data] { return data->cycleCount() >= kCycles; }, 180000));
    window->configurationManager()->stop();
    // Cycles may still finish after stop(); once the manager is idle the cycle count no longer
    // changes and can serve as the reference.
    QVERIFY(session.waitForIdle());

    // The mass's row named, scaled and checked as a user does it.
    PlotDock *dock = firstPlotDock(window);
    QVERIFY(dock && dock->massTablePanel());
    MassTablePanel *table = dock->massTablePanel();
    // The action toggles the table, so triggering it while the table is shown would hide it.
    if (!dock->massTableAction()->isChecked())
        dock->massTableAction()->trigger();
    const int row = rowOfMass(table, kMass);
    QVERIFY(row >= 0);
    table->massTable()->item(row, 2)->setText(kGasName);
    // Handed over as a number in the edit role, so no text has to be parsed by the German locale
    // here.
    table->massTable()->item(row, 3)->setData(Qt::EditRole, kFactor);
    // Checks the mass, which the reopened table must show again and which gives it a curve in the
    // trend plot.
    table->toggleMassSelection(row, 0);

    window->openUdsDock();
    UdsDock *uds = window->udsDock();
    QVERIFY(uds);
    const QList<SignalDefinition> &signalList = definitions();
    // Uses a mass and a constant, the second signal two masses, so both kinds of variable pass
    // through the file.
    addSignal(uds->leftTable(), signalList.at(0).name, signalList.at(0).germanExpr,
              {linked("a", kMass), constant("c", 2.0)});
    addSignal(uds->leftTable(), signalList.at(1).name, signalList.at(1).germanExpr,
              {linked("a", kMass), linked("b", 4)});
    if (QTest::currentTestFailed())
        return;
    // The signals are added after the run has ended, so their values are worked out from the
    // stored cycles; the wait lasts until there is one for every cycle.
    QTRY_COMPARE_WITH_TIMEOUT(uds->group()->dataCount(), data->cycleCount(), 20000);
    m_recorded = valuesOf(uds->group());
    QCOMPARE(m_recorded.size(), signalList.size());
    for (const QList<double> &values : std::as_const(m_recorded)) {
        QCOMPARE(values.size(), data->cycleCount());
        // A missing value in the reference would make the comparison after reopening meaningless.
        QVERIFY(!values.contains(udsMissingValue));
    }

    m_path = m_folder.filePath(QStringLiteral("run.rgadata"));
    // Answers the save dialog with the fixed path, and is taken out again right after the save.
    Prompts::setSaveFileDialog([this](QWidget *, const QString &, const QString &, const QString &,
                                      QString *) { return m_path; });
    QVERIFY(window->saveFileAs());
    Prompts::setSaveFileDialog({});
    QCOMPARE(window->fileManager()->currentDataFileName(), m_path);

    // The file keeps the expressions in the C form.
    QJsonObject view;
    // The signals are kept in a view file belonging to the data file; readJsonFile gives 0 on
    // success.
    QCOMPARE(ViewFileManager::readJsonFile(ViewFileManager::viewFilePath(m_path), view), 0);
    const QJsonArray stored = view.value(QStringLiteral("udsDockWidgets"))
                                  .toArray()
                                  .first()
                                  .toObject()
                                  .value(QStringLiteral("signals"))
                                  .toArray();
    QCOMPARE(stored.size(), signalList.size());
    // Typed as "c*max(a; 1,5e-15)", the first signal must be stored as "c*max(a, 1.5e-15)", so
    // that the file does not depend on the desktop that wrote it.
    for (int s = 0; s < stored.size(); ++s)
        QCOMPARE(stored.at(s).toObject().value(QStringLiteral("mathExpr")).toString(),
                 signalList.at(s).englishExpr);
}

void TestReopenedRun::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

// QtTest calls this after every data row, so the answer reopen() leaves installed for the open
// dialog does not reach the next row.
void TestReopenedRun::cleanup()
{
    // The quiet handler holds messages back during the test; they are of use once something
    // failed.
    if (QTest::currentTestFailed())
        printRecentMessages();
    Prompts::setOpenFileDialog({});
}

// False as soon as one stage fails. Any way other than "-f" goes through the menu, and the
// caller's fixture owns the window and must outlive its use.
bool TestReopenedRun::reopen(EndToEndFixture &fixture, const QString &way)
{
    const bool named = way == QLatin1String("-f");
    // Encoded in the local 8-bit form in which a program receives its command line.
    const QList<QByteArray> options {QByteArray("-f=") + m_path.toLocal8Bit()};
    if (!fixture.openWindow(QSize(1280, 900), named ? options : QList<QByteArray> {}))
        return false;
    MainWindow *window = fixture.window();
    // The menu is not used before start-up is over, and a file named on the command line is
    // expected to be loaded by then.
    if (!QTest::qWaitFor([window] { return !window->isStartingUp(); }, 15000))
        return false;
    if (!named) {
        Prompts::setOpenFileDialog([this](QWidget *, const QString &, const QString &,
                                          const QString &) { return m_path; });
        // The dialog answer is already in place, so the whole opening happens within this call and
        // the check below needs no wait.
        window->form()->actionOpen->trigger();
    }
    // The name alone could be set without data behind it, so the cycles have to be there too.
    return window->fileManager()->currentDataFileName() == m_path
        && window->scanDataManager()->cycleCount() >= kCycles;
}

void TestReopenedRun::massTableRowComesBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("locale");
    // Two ways times two locales make four rows, with tags such as "-f, de_DE".
    for (const char *way : {"-f", "File > Open"}) {
        for (const char *locale : {"de_DE", "en_US"})
            QTest::addRow("%s, %s", way, locale) << way << locale;
    }
}

void TestReopenedRun::massTableRowComesBack()
{
    QFETCH(QString, way);
    QFETCH(QString, locale);
    // Precedes the fixture, so the window is created and destroyed under this locale.
    DesktopLocale scope(desktop(locale));
    EndToEndFixture fixture;
    QVERIFY(reopen(fixture, way));
    MainWindow *window = fixture.window();
    PlotDock *dock = firstPlotDock(window);
    QVERIFY(dock && dock->massTablePanel());
    MassTablePanel *table = dock->massTablePanel();
    const int row = rowOfMass(table, kMass);
    QVERIFY(row >= 0);
    QTableWidget *cells = table->massTable();
    QCOMPARE(cells->item(row, 2)->text(), kGasName);
    QCOMPARE(cells->item(row, 3)->data(Qt::EditRole).toDouble(), kFactor);
    QCOMPARE(cells->item(row, 0)->checkState(), Qt::Checked);
    // The table was shown when the run was saved, and nothing in this test opens it.
    QVERIFY(table->isVisible());

    // The shown pressure is the file's value scaled.
    auto *step = qobject_cast<SpectrumStepData *>(window->scanDataManager()->stepData(0));
    QVERIFY(step);
    // A table row is not taken for an index into the step's masses; the row map translates it, and
    // the range is checked before it is used.
    const int index = table->rowMap().indexAt(row);
    QVERIFY(index >= 0 && index < step->integerMassValues().size());
    const double stored = step->integerMassValues().at(index);
    // A pressure of zero would stay zero under any factor and prove nothing about the scaling.
    QVERIFY(stored > 0);
    // Compares the number behind the cell, not its formatted text: a stored 4e-9 must appear as
    // 1e-8. The cell may be filled a little after the file is open, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(cells->item(row, 1)->data(MassTablePanel::ValueRole).toDouble(),
                              stored * kFactor, 10000);

    // The checked mass has its scaled trend under its name.
    const MultiPvstData &derived = step->derivedData();
    // One mass was checked before saving, so a second series would mean that a selection was made
    // up on reopening.
    QCOMPARE(derived.series.size(), 1);
    QCOMPARE(derived.series.first()->mass, kMass);
    QCOMPARE(derived.series.first()->name, kGasName);
    auto *plot = dock->findChild<DerivedPvstPlot *>();
    QVERIFY(plot);
    QCOMPARE(plot->curves().size(), 1);
    const auto *curve = dynamic_cast<const PlotDataCurve *>(plot->curves().first());
    QVERIFY(curve);
    QCOMPARE(curve->title().text(), kGasName);
    QCOMPARE(curve->scaleFactor, kFactor);

    // The first call fills %1 and %2 and leaves %3 for the two uses below, giving for example
    // "reopened-de_DE-f-window.png".
    const QString shot = QStringLiteral("reopened-%1-%2-%3.png")
                             .arg(locale, way == QLatin1String("-f") ? "f" : "open");
    QVERIFY(keepWidgetShot("REOPEN_SHOTS", window, shot.arg(QStringLiteral("window"))));
    QVERIFY(keepWidgetShot("REOPEN_SHOTS", table, shot.arg(QStringLiteral("masstable"))));
}

// The flag tells which written form the editor should show. French has a decimal comma as well and
// so expects the German form.
void TestReopenedRun::signalsComeBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("german");
    QTest::newRow("de_DE") << "de_DE" << true;
    QTest::newRow("en_US") << "en_US" << false;
    QTest::newRow("fr_FR") << "fr_FR" << true;
    // The desktop this test runs on, as its LANG sets it.
    QTest::newRow("this desktop") << "system"
                                  << (QLocale::system().decimalPoint() == QLatin1String(","));
}

void TestReopenedRun::signalsComeBack()
{
    QFETCH(QString, locale);
    QFETCH(bool, german);
    DesktopLocale scope(desktop(locale));
    EndToEndFixture fixture;
    QVERIFY(reopen(fixture, QStringLiteral("-f")));
    MainWindow *window = fixture.window();
    UdsDock *dock = window->udsDock();
    // Nothing here opens the dock: it has to come back with the file.
    QVERIFY(dock);
    UdsGroupData *group = dock->group();
    const int cycles = window->scanDataManager()->cycleCount();
    // The values are worked out again after the file is loaded, so the count may lag behind the
    // cycles for a while.
    QTRY_COMPARE_WITH_TIMEOUT(group->dataCount(), cycles, 20000);
    const QList<QList<double>> reopened = valuesOf(group);
    QCOMPARE(reopened.size(), m_recorded.size());

    const bool print = qEnvironmentVariableIsSet("REOPEN_VALUES");
    // Written with printf because the installed message handler would hold back ordinary Qt
    // messages.
    if (print)
        std::printf("Signals reopened under %s (%s):\n", qPrintable(locale),
                    qPrintable(QLocale().name()));
    for (int s = 0; s < reopened.size(); ++s) {
        QCOMPARE(reopened.at(s).size(), cycles);
        for (int c = 0; c < cycles; ++c) {
            const double recorded = m_recorded.at(s).at(c);
            // Allowed to differ by a millionth of the larger amount: for 3e-15 that is 3e-21.
            // Rounding to single precision changes a value by about 6e-8 of itself, well inside
            // this, whereas QCOMPARE on doubles would be too strict.
            const double value = reopened.at(s).at(c);
            if (print)
                std::printf("  %s cycle %d: %.9g (recorded %.9g)\n",
                            qPrintable(definitions().at(s).name), c + 1, value, recorded);
            // The file keeps single precision.
            QVERIFY2(value != udsMissingValue
                         && qAbs(value - recorded) <= 1e-6 * qMax(qAbs(value), qAbs(recorded)),
                     qPrintable(QStringLiteral("signal %1 cycle %2: recorded %3, reopened %4")
                                    .arg(s)
                                    .arg(c + 1)
                                    .arg(recorded)
                                    .arg(value)));
        }
    }

    // The editor shows the expressions in this desktop's form.
    for (int s = 0; s < definitions().size(); ++s) {
        // Signals were added in the order of the definitions, so index and table row agree.
        const SignalDefinition &definition = definitions().at(s);
        QCOMPARE(editorText(dock->leftTable(), s),
                 german ? definition.germanExpr : definition.englishExpr);
    }
}

// The class is defined in this source file, so the moc output has to be included after it.
QTEST_MAIN(TestReopenedRun)
#include "tst_reopenedrun.moc"
