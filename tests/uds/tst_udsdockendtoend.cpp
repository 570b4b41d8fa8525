// The signals dock end to end through the main window against the simulator
// program: a pressure-versus-time run of masses 28, 32 and 40 with total
// pressure, saved under a user-defined name with auto-save on; two signals on
// the left axis and one on the right; after five cycles the signals' text
// file beside the data file holds one header and five rows, the view file
// holds the dock's view, and reopening the data file restores the dock with
// the same values.
// With VAPOMON_TEST_KEEP naming a folder, a picture of the dock is put there.
#include "common/EndToEndFixture.h"
#include "common/MainWindowConnect.h"
#include "common/MainWindowMaker.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "connections/ConnectionManager.h"
#include "connections/ConnectionTable.h"
#include "foundation/Preferences.h"
#include "foundation/ProgressDialog.h"
#include "foundation/RegistryManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SideBar.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/Schedule.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewFileManager.h"
#include "uds/UdsCfg.h"
#include "uds/UdsConfigDialog.h"
#include "uds/UdsData.h"
#include "uds/UdsDock.h"
#include "uds/UdsPlot.h"
#include "uds/UdsTablePanel.h"

#include "UdsViewFixtures.h"
#include "foundation/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Adds a signal to the table through the signal editor.
void addSignal(UdsTablePanel *table, const QString &name, const QString &expr,
               const QList<QPair<QString, int>> &links)
{
    // These variables belong to this function, which frees them at the end, once the editor is
    // finished with them.
    QList<UdsExprVar *> vars;
    for (const auto &link : links)
        vars << linkedVar(link.first, link.second);
    // addSig() opens the editor and waits for its result, so the answers must be ready beforehand:
    // the runner is called in place of showing the dialog, fills it in and returns its result
    // code. It refers to local variables, so it is taken out again before they go.
    Prompts::setDialogRunner([&](QDialog *dialog) {
        auto *editor = qobject_cast<UdsConfigDialog *>(dialog);
        // Any other dialog is turned down, so an unexpected question is not answered as if it were
        // the editor.
        if (!editor)
            return int(QDialog::Rejected);
        editor->setName(name);
        editor->setMathExpr(expr);
        editor->setExprVars(vars);
        editor->accept();
        // Returns what the editor itself decided. If accept() refused the input, the result would
        // not be Accepted and the signal would be missing from the checks that follow.
        return editor->result();
    });
    table->addSig();
    Prompts::setDialogRunner({});
    qDeleteAll(vars);
}

QList<QList<double>> valuesOf(const UdsGroupData *group)
{
    // One list for each signal, in ascending order of id, so the lists taken before and after
    // reopening can be compared by position.
    QList<QList<double>> values;
    for (const UdsData *data : group->signalMap())
        values << data->values();
    return values;
}

} // namespace

class TestUdsDockEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One long test, as each stage uses what the one before it left: the run makes the files, and
    // the reopening reads them.
    void runAutoSaveAndReopen();
};

void TestUdsDockEndToEnd::runAutoSaveAndReopen()
{
    const QtMessageHandler previous = qInstallMessageHandler(printOnlyCriticalMessages);
    EndToEndFixture endToEnd;
    START_SIMULATOR_OR_SKIP(endToEnd, QStringLiteral(ECHOLAB_PATH));
    UnexpectedBoxes boxes;

    openWindowOnEcholab(endToEnd);
    // A failed QTest check returns only from the function it stands in, so a failure inside the
    // helper has to be looked for here before the window is used.
    if (QTest::currentTestFailed())
        return;
    MainWindow *window = endToEnd.window();
    // Connecting goes on after the window is open. The run is set up once the progress dialog has
    // finished and the queue of device commands is empty, so the two do not mix.
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressDialog()->isRunning(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window->deviceProxy()->pendingRgaCommandCount() <= 0, 20000);

    // Auto-save under the name "run1" into a folder of the test's own, with
    // the signals' text on and total pressure read after each scan.
    QTemporaryDir dir;
    RegistryManager *registry = window->registryManager();
    Pref::DataAutoSave &autoSave = registry->preferences()->rgaData.autoSave;
    registry->preferences()->rgaData.fileLocation = dir.path();
    autoSave.enabled = true;
    autoSave.udsTextEnabled = true;
    autoSave.fileNameOption = SW::UserDefined;
    autoSave.userDefinedText = QStringLiteral("run1");
    // The map is read, given one entry and written back, which keeps the other entries. The key
    // 1000 is the same number the TP signal links to further down.
    QMap<int, int> query = registry->ssQueryOpts();
    query.insert(1000, 1);
    registry->setSsQueryOpts(query);

    ConfigurationManager *manager = window->configurationManager();
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int m : {28, 32, 40}) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m);
        gas->setScanRate(20.0);
        pvst->addGas(gas);
    }
    manager->setCfgs({pvst});
    delete pvst;
    Q_EMIT manager->cfgsUpdated();
    // The step data is made in answer to cfgsUpdated and may take a few turns of the event loop.
    // The signals added later link to step 0, so it must exist first.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PvstStepData *>(window->scanDataManager()->stepData(0)),
                             10000);
    // No pause between cycles and a fixed count of five: the run ends by itself, and the test just
    // waits for it.
    manager->schedule()->t_setInterval(0);
    manager->schedule()->t_setEnableNCycles(true);
    manager->schedule()->t_setNCycles(5);

    window->openUdsDock();
    UdsDock *dock = window->udsDock();
    QVERIFY(dock);
    QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible(), 10000);
    addSignal(dock->leftTable(), QStringLiteral("P28"), QStringLiteral("a"),
              {{QStringLiteral("a"), udsLinkedId(0, 28)}});
    // Ratio uses two masses of the same step, so it checks that several links are resolved within
    // one cycle.
    addSignal(
        dock->leftTable(), QStringLiteral("Ratio"), QStringLiteral("a/b"),
        {{QStringLiteral("a"), udsLinkedId(0, 28)}, {QStringLiteral("b"), udsLinkedId(0, 32)}});
    addSignal(dock->rightTable(), QStringLiteral("TP"), QStringLiteral("tp*1e6"),
              {{QStringLiteral("tp"), udsLinkedId(0, 1000)}});
    UdsGroupData *group = dock->group();
    // Ids are given in the order the signals were added, across both tables: P28 is 5001, Ratio
    // 5002 and TP, on the right, 5003.
    QCOMPARE(group->idsWithAlignment(1), QList<int>({5001, 5002}));
    QCOMPARE(group->idsWithAlignment(2), QList<int> {5003});

    // The spy is created before the click so that even a very quick end of the run is not missed.
    QSignalSpy runEnded(manager, &ConfigurationManager::runEnded);
    QPushButton *run = namedButton(window->sideBar(), "run");
    QVERIFY(run->isEnabled());
    run->click();
    QTRY_VERIFY_WITH_TIMEOUT(dock->windowTitle().startsWith(QStringLiteral("\u25B6 ")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!runEnded.isEmpty(), 120000);
    QVERIFY(!dock->windowTitle().startsWith(QStringLiteral("\u25B6 ")));
    QCOMPARE(group->dataCount(), 5);
    const QList<QList<double>> live = valuesOf(group);
    // A missing value here would mean a link or a division failed during the run, and the
    // comparison after reopening would then be between marks and not measurements. The message
    // lists the values of the signal at fault.
    for (const QList<double> &values : live) {
        QVERIFY2(!values.contains(udsMissingValue),
                 qPrintable(QStringLiteral("%1").arg(QStringList([&] {
                                                         QStringList t;
                                                         for (double v : values)
                                                             t << QString::number(v);
                                                         return t;
                                                     }())
                                                         .join(QLatin1Char(' ')))));
    }

    const QString keep = qEnvironmentVariable("VAPOMON_TEST_KEEP");
    if (!keep.isEmpty())
        QVERIFY(dock->grab().save(QDir(keep).filePath(QStringLiteral("udsdock-after-run.png"))));

    // The text file beside the data file: one header, five rows.
    const QString path = window->fileManager()->currentDataFileName();
    // The user's name is followed by a dash and more text, so only the start is compared and the
    // real path is used from here on.
    QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("run1-")), qPrintable(path));
    QString base = path;
    base.chop(QStringLiteral(".rgadata").size());
    const QStringList lines = nonEmptyLines(base + QStringLiteral("-Uds.txt"));
    QCOMPARE(lines.count(QStringLiteral("User-Defined Signal vs. Time Data")), 1);
    // The column names stand two lines below the title, and the rows follow them. Counting from
    // there makes the check independent of how many lines come before the title: with the title at
    // 7, head is 9 and five rows give 15 lines.
    const qsizetype head = lines.indexOf(QStringLiteral("User-Defined Signal vs. Time Data")) + 2;
    QVERIFY(lines.value(head).contains(QStringLiteral("TP")));
    QCOMPARE(lines.size() - head - 1, 5);

    // The view file holds the dock's view.
    QFile viewFile(ViewFileManager::viewFilePath(path));
    QVERIFY2(viewFile.open(QIODevice::ReadOnly), qPrintable(viewFile.fileName()));
    const QJsonObject view = QJsonDocument::fromJson(viewFile.readAll()).object();
    const QJsonArray docks = view.value(QStringLiteral("udsDockWidgets")).toArray();
    // One dock with three signals: left and right signals are stored in the same array.
    QCOMPARE(docks.size(), 1);
    QCOMPARE(docks.first().toObject().value(QStringLiteral("signals")).toArray().size(), 3);

    // Reopened, the file brings the signals back with the same values.
    group->deleteAll();
    dock->resetContent(true);
    QCOMPARE(window->loadDataFile(path), 0);
    // The dock and group are fetched again, as loading may have replaced those held from before.
    dock = window->udsDock();
    group = dock->group();
    QTRY_COMPARE_WITH_TIMEOUT(group->dataCount(), 5, 20000);
    const QList<QList<double>> reopened = valuesOf(group);
    QCOMPARE(reopened.size(), live.size());
    for (int s = 0; s < live.size(); ++s) {
        for (int i = 0; i < 5; ++i) {
            const double a = live.at(s).at(i);
            const double b = reopened.at(s).at(i);
            // The difference is measured against the larger of the two values, so small pressures
            // and large ratios are held to the same relative precision: 2.0 and 2.000001 pass,
            // since 0.000001 is below 0.000002. Using <= lets two zeros pass as well.
            QVERIFY2(
                qAbs(a - b) <= 1e-6 * qMax(qAbs(a), qAbs(b)),
                qPrintable(
                    QStringLiteral("signal %1 cycle %2: %3 then %4").arg(s).arg(i).arg(a).arg(b)));
        }
    }
    // Equal values do not prove that anything is drawn, so the curves are counted too: P28 and
    // Ratio on the left, TP on the right.
    QTRY_COMPARE_WITH_TIMEOUT(dock->plot()->curves().size(), 2, 10000);
    QCOMPARE(dock->plot()->rightCurves().size(), 1);
    if (!keep.isEmpty())
        QVERIFY(dock->grab().save(QDir(keep).filePath(QStringLiteral("udsdock-reopened.png"))));
    // Message boxes collected since the start are checked at the very end, so one raised at any
    // stage fails the test and its text is shown.
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QStringLiteral(" | "))));
    endToEnd.closeWindow();
    qInstallMessageHandler(previous);
}

QTEST_MAIN(TestUdsDockEndToEnd)
#include "tst_udsdockendtoend.moc"
