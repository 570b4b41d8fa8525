// Alarm thresholds across pressure units: a threshold set during a run
// means the same pressure after the unit shown changed, after the view was
// saved in one unit and the file reopened in another, and when the file's
// own unit is not the preferred one. The annunciator is checked against a
// value on each side of the threshold, a tenth of it apart. With
// ALARM_UNITS_KEEP naming a folder, each row's data and view files are
// copied there.
#include "common/FakeSecretStores.h"
#include "common/MessageCapture.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
#include "foundation/EnumTexts.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "instrument/RgaZ20Params.h"
#include "prefalarms/AlarmHost.h"
#include "prefalarms/AnnunciatorBox.h"
#include "prefalarms/AnnunciatorPane.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"
#include "scan/ViewConfig.h"
#include "scan/ViewFileManager.h"
#include "statusio/StatusManager.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char *const rgaId = "KVBMSQ200VER0.00SN12345";
// The mass number serves both as the key into massCfgs() and as the "mass" value of a row in the
// view file.
constexpr int hydrogen = 2;
// Index into the five thresholds of a row, as in {-1, -1, low, -1, -1}, where -1 stands for a
// threshold that is not set.
constexpr int lowThreshold = 2;

// The program around the annunciators: preferences, no run, no sound.
class QuietAlarmHost : public AlarmHost
{
public:
    // Registers itself for as long as it lives. FileRig holds it as a member, so it is in place
    // before the rig's constructor body builds the docks.
    QuietAlarmHost() { AlarmHost::setInstance(this); }
    ~QuietAlarmHost() override { AlarmHost::setInstance(nullptr); }
    Preferences *preferences() const override { return prefs.get(); }
    bool isRunInProgress() const override { return false; }
    bool isAudibleAlarmEnabled() const override { return false; }
    AlarmPlayer *alarmPlayer() const override { return nullptr; }
    void connectAlarmStatus(AnnunciatorBox *) override {}
    void connectAlarmStatus(LeakTestAlarmPane *) override {}

    // A Preferences object of its own, apart from the registry's, which is the one preferUnit()
    // changes.
    std::unique_ptr<Preferences> prefs = std::make_unique<Preferences>(nullptr);
};

// The window's file, scan data and dock managers without the window: a
// named run of one pressure-versus-time step of H2 and N2.
struct FileRig
{
    explicit FileRig(int unit)
    {
        registry = std::make_unique<RegistryManager>(std::make_unique<MemorySecretStore>(&vault));
        // Set before the managers are built, since several of them are handed the registry or its
        // preferences. The file location is the rig's temporary folder, so the run's files land
        // there.
        Pref::RgaData &prefs = registry->preferences()->rgaData;
        prefs.fileLocation = dir.path();
        prefs.autoSave = Pref::DataAutoSave();
        prefs.pressureUnit = PressureUnit(unit);
        status = std::make_unique<StatusManager>(nullptr, nullptr, nullptr, nullptr);
        params.insertValue("ID", rgaId);
        status->setRgaParams(&params);
        cfgs = std::make_unique<ConfigurationManager>(nullptr, registry.get());
        auto *pvst = new MultiMassCfg(3, nullptr);
        // The order of the gases matters: H2 comes first, so it is series 0 in hydrogenValue() and
        // the first value of each raw scan in runTwoCycles().
        for (int mass : {hydrogen, 28}) {
            auto *gas = new SingleMassCfg;
            gas->setMass(mass);
            pvst->addGas(gas);
        }
        cfgs->setCfgs({pvst});
        // From here on the steps are read back through cfgs->cfgs(); pvst must not be used again.
        delete pvst;
        status->setCfgs(cfgs->cfgs());
        status->setSchedule(cfgs->schedule());
        data = std::make_unique<ScanDataManager>(nullptr, cfgs.get(), registry->preferences());
        data->setStatusManager(status.get());
        docks = std::make_unique<DockManager>(data.get(), nullptr);
        // The file manager takes the other managers in its constructor, so it is built last, and
        // three of them are told of it afterwards.
        files = std::make_unique<FileManager>(nullptr, status.get(), registry.get(), data.get(),
                                              docks.get());
        cfgs->setFileManager(files.get());
        data->setFileManager(files.get());
        status->setFileManager(files.get());
        // Sent by hand only once all managers are connected to each other, so that whatever
        // answers it finds a complete rig.
        Q_EMIT cfgs->cfgsUpdated();
    }

    ~FileRig()
    {
        // Reverse order of construction. Left to the members' own order, params would go before
        // status, which was given a pointer to it; resetting status here avoids that.
        files.reset();
        docks.reset();
        data.reset();
        cfgs.reset();
        status.reset();
    }

    // Two cycles: H2 at 4.84e-9, then 4e-9 (in the unit shown).
    void runTwoCycles()
    {
        status->setCfgs(cfgs->cfgs());
        // The count is 0 before the run is announced and is raised after the steps of a cycle but
        // before cycleEnded, so listeners see the number of finished cycles.
        data->setCycleCount(0);
        Q_EMIT data->runInitiated();
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (BaseStepData *step : data->steps()) {
                // One value per gas in the order they were added: H2 changes from cycle to cycle,
                // mass 28 stays at 2e-7. The H2 values differ by a factor of 1.21, the square of
                // 1.1, which leaves room for a threshold a tenth from each.
                ICVector raw {cycle == 0 ? 4.84e-9f : 4.0e-9f, 2.0e-7f};
                step->onStepStarted();
                step->onScanStarted(1000 * cycle);
                step->onScanFinished(&raw);
                step->onStepEnded();
            }
            data->setCycleCount(cycle + 1);
            Q_EMIT data->cycleEnded();
        }
        Q_EMIT data->runEnded();
    }

    // As OK of the preferences does.
    void preferUnit(int unit)
    {
        Preferences *prefs = registry->preferences();
        // Read before the assignment, because the signal carries both the old and the new unit. It
        // is sent even when the two are equal, as in the "bar throughout" row.
        const PressureUnit old = prefs->rgaData.pressureUnit;
        prefs->rgaData.pressureUnit = PressureUnit(unit);
        Q_EMIT prefs->rgaPressureUnitChanged(old, prefs->rgaData.pressureUnit);
    }

    // Null when there is no dock or the first one is not a PlotDock. It is looked up on each call,
    // so tests hold no dock pointer across the reopening of a file.
    PlotDock *dock() const { return qobject_cast<PlotDock *>(docks->docks().value(0).data()); }

    MassTableViewCfg *massCfg() const
    {
        // Null when the dock has no mass table view; the callers here use the result unchecked.
        for (WidgetViewCfg *cfg : dock()->viewConfigurations()) {
            if (cfg->isMassTableViewCfg())
                return static_cast<MassTableViewCfg *>(cfg);
        }
        return nullptr;
    }

    double lowOfHydrogen() const
    {
        // A missing row or a short list gives a default value instead of stopping the program, and
        // the comparison with a positive threshold then fails.
        return massCfg()->massCfgs().value(hydrogen).alarmThresholds.value(lowThreshold);
    }

    double hydrogenValue(int cycle) const
    {
        auto *pvst = qobject_cast<PvstStepData *>(data->stepData(0));
        // A cycle that was not recorded reads as 0, which the check for a positive value in
        // thresholdMeansOnePressure() catches.
        return pvst->massSeries(0)->values.value(cycle);
    }

    // The state H2's annunciator box shows for the value of that cycle.
    AlarmState hydrogenState(int cycle) const
    {
        // Without a pane or a box the answer is NotSet, which matches neither Normal nor Low, so
        // the comparison fails instead of crashing.
        auto *pane = qobject_cast<AnnunciatorPane *>(dock()->lowerWidget());
        if (!pane || pane->boxes().isEmpty())
            return AlarmState::NotSet;
        AnnunciatorBox *box = pane->boxes().first();
        // The cycle is chosen first, then the box is told to update, so that the state read below
        // belongs to that cycle.
        box->setSelectedScanIndex(cycle);
        box->updateData();
        return box->state();
    }

    // Declared first and so destroyed last: the folder is still there while the managers are torn
    // down.
    QTemporaryDir dir;
    // Must outlive the registry, whose secret store was given its address; the order of
    // declaration sees to that.
    SecretVault vault;
    QuietAlarmHost alarmHost;
    std::unique_ptr<RegistryManager> registry;
    std::unique_ptr<StatusManager> status;
    RgaZ20Params params;
    std::unique_ptr<ConfigurationManager> cfgs;
    std::unique_ptr<ScanDataManager> data;
    std::unique_ptr<DockManager> docks;
    std::unique_ptr<FileManager> files;
};

bool near(double actual, double expected)
{
    // The tolerance is relative because pressures here are around 1e-9, where a fixed one would
    // accept anything or nothing. For 4.4e-9 it allows 4.4e-15, enough for values that passed
    // through float. An expected 0 is met only by exactly 0.
    return qAbs(actual - expected) <= 1e-6 * qAbs(expected);
}

// Searches the first dock only. Missing keys and indexes read as empty JSON values, so a view of
// another shape gives an empty object, and the checks on the row then fail.
QJsonObject hydrogenRowOf(const QJsonObject &view)
{
    const QJsonArray docks = view.value("dockWidgets").toArray();
    for (const QJsonValue &widget : docks.at(0).toObject().value("plotWidgets").toArray()) {
        const QJsonObject table = widget.toObject().value("massTable").toObject();
        for (const QJsonValue &row : table.value("massCfgs").toArray()) {
            if (row.toObject().value("mass").toInt() == hydrogen)
                return row.toObject();
        }
    }
    return QJsonObject();
}

} // namespace

class TestAlarmUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Thresholds and values are compared, not drawn.
        Prompts::setCriticalMessage([](QWidget *, const QString &, const QString &text) {
            QFAIL(qPrintable(text));
        });
    }
    // Takes the handler out after each row, so that it is not called outside a running test.
    void cleanup() { Prompts::setCriticalMessage({}); }
    void thresholdMeansOnePressure_data();
    void thresholdMeansOnePressure();
    void viewThresholdsTakenOnlyAsWritten_data();
    void viewThresholdsTakenOnlyAsWritten();
};

void TestAlarmUnits::thresholdMeansOnePressure_data()
{
    // The units are PressureUnit numbers, and the row names tell which is which: 0 is Torr, 1
    // mTorr, 2 bar, 3 mbar and 5 Pa.
    QTest::addColumn<int>("runUnit");
    QTest::addColumn<int>("exitUnit");
    QTest::addColumn<int>("reopenUnit");
    QTest::newRow("mbar run, Torr at exit, mbar at reopen") << 3 << 0 << 3;
    // Nothing changes before the save, so this row isolates opening a file whose unit is not the
    // preferred one.
    QTest::newRow("mbar file opened with Torr preferred") << 3 << 3 << 0;
    QTest::newRow("Torr run, Pa at exit, mbar at reopen") << 0 << 5 << 3;
    QTest::newRow("Pa run, mTorr at exit, Pa at reopen") << 5 << 1 << 5;
    QTest::newRow("bar throughout") << 2 << 2 << 2;
}

void TestAlarmUnits::thresholdMeansOnePressure()
{
    QFETCH(int, runUnit);
    QFETCH(int, exitUnit);
    QFETCH(int, reopenUnit);
    FileRig rig(runUnit);
    QVERIFY(rig.dock());
    rig.runTwoCycles();
    const QString path = rig.files->currentDataFileName();
    QVERIFY(!path.isEmpty());

    // H2 Low halfway (geometrically) between the two cycles' values.
    const double below = rig.hydrogenValue(1);
    QVERIFY(below > 0);
    // With H2 at 4.84e-9 and 4e-9 the threshold is 4.4e-9: the first cycle lies above it and reads
    // Normal, the second below it and reads Low.
    const double low = below * 1.1;
    rig.massCfg()->setMassCfg(hydrogen, MassTableRowCfg(AlarmThresholds {-1, -1, low, -1, -1}));
    QCOMPARE(rig.hydrogenState(0), AlarmState::Normal);
    QCOMPARE(rig.hydrogenState(1), AlarmState::Low);

    // The unit shown changes: values and threshold change together.
    rig.preferUnit(exitUnit);
    // The target unit comes first, the source second. From mbar to Torr the factor is about 0.75,
    // so 4.4e-9 mbar is shown as 3.3e-9 Torr. A threshold left unconverted would then lie above
    // both values, and cycle 0 would read Low.
    const double factor = ScanDataManager::conversionFactor(exitUnit, runUnit, 1.0);
    QVERIFY(near(rig.hydrogenValue(1), below * factor));
    QVERIFY(near(rig.lowOfHydrogen(), low * factor));
    QCOMPARE(rig.hydrogenState(0), AlarmState::Normal);
    QCOMPARE(rig.hydrogenState(1), AlarmState::Low);

    // Exit saves the view.
    QVERIFY(rig.dock()->hasUnsavedData());
    QVERIFY(rig.files->saveDataFileAs(path));
    QJsonObject view;
    // Read right after the save and before the file is reopened, so that the checks at the end see
    // exactly what this save wrote.
    QCOMPARE(ViewFileManager::readJsonFile(ViewFileManager::viewFilePath(path), view), 0);

    // Reopened under another preference: the file's values keep its unit,
    // and so does the threshold.
    rig.preferUnit(reopenUnit);
    QCOMPARE(rig.files->openDataFile(path), 0);
    // The data must come back in the unit of the run, not in the one now preferred. In the first
    // row the threshold goes from 4.4e-9 mbar to 3.3e-9 Torr and back to 4.4e-9 mbar.
    QCOMPARE(rig.data->stepData(0)->dataUnit(), runUnit);
    QVERIFY(near(rig.hydrogenValue(1), below));
    QVERIFY2(near(rig.lowOfHydrogen(), low),
             qPrintable(QStringLiteral("Low reads %1 %2, set as %3 %2")
                            .arg(rig.lowOfHydrogen())
                            .arg(pressureUnitNames.value(runUnit))
                            .arg(low)));
    QCOMPARE(rig.hydrogenState(0), AlarmState::Normal);
    QCOMPARE(rig.hydrogenState(1), AlarmState::Low);

    // The view holds the threshold in the file's unit, where a reader that
    // knows no unit key looks for it, and names that unit.
    const QJsonObject row = hydrogenRowOf(view);
    QVERIFY(near(row.value("alarmThresholds").toArray().at(lowThreshold).toDouble(), low));
    // The default of -1 matters: a missing key would otherwise read as 0, which is Torr, and pass
    // in the row that runs in Torr.
    QCOMPARE(row.value("alarmThresholdsUnit").toInt(-1), runUnit);

    const QString keep = qEnvironmentVariable("ALARM_UNITS_KEEP");
    if (!keep.isEmpty()) {
        // Turns the row's name into a file name: "bar throughout" becomes "bar-throughout". Each
        // run of other characters becomes one dash.
        const QString name = QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                          QStringLiteral("-"));
        const QString target = QDir(keep).filePath(name + QStringLiteral(".rgadata"));
        // QFile::copy does not overwrite, so copies from an earlier run are removed first.
        // Removing nothing is no error; a file that could not be removed makes the copy below
        // fail.
        QFile::remove(target);
        QFile::remove(ViewFileManager::viewFilePath(target));
        QVERIFY(QFile::copy(path, target));
        QVERIFY(QFile::copy(ViewFileManager::viewFilePath(path),
                            ViewFileManager::viewFilePath(target)));
    }
}

void TestAlarmUnits::viewThresholdsTakenOnlyAsWritten_data()
{
    QTest::addColumn<QJsonValue>("unit"); // undefined: no unit key
    QTest::addColumn<QJsonValue>("thresholds");
    QTest::addColumn<QList<double>>("taken"); // in mbar, the file's unit; empty: dropped

    const QJsonArray torrLow {-1, -1, 4e-9, -1, -1};
    // About 1.333, so 4e-9 Torr is expected as about 5.33e-9 mbar.
    const double mbarPerTorr = ScanDataManager::conversionFactor(3, 0, 1.0);
    const QList<double> lowInMbar {-1, -1, 4e-9, -1, -1};
    const QList<double> dropped;
    QTest::newRow("Torr, as written") << QJsonValue(0) << QJsonValue(torrLow)
                                      << QList<double> {-1, -1, 4e-9 * mbarPerTorr, -1, -1};
    // Without the key the numbers count as being in the file's own unit and stay as they are.
    QTest::newRow("no unit, as older views")
        << QJsonValue(QJsonValue::Undefined) << QJsonValue(torrLow) << lowInMbar;
    QTest::newRow("null threshold is none")
        << QJsonValue(3) << QJsonValue(QJsonArray {QJsonValue(), -1, 4e-9, -1, -1}) << lowInMbar;
    QTest::newRow("unit as text") << QJsonValue("Torr") << QJsonValue(torrLow) << dropped;
    QTest::newRow("unit 99") << QJsonValue(99) << QJsonValue(torrLow) << dropped;
    // Cut to a whole number this would be 0, a valid unit; the row makes sure that it is refused
    // and not rounded.
    QTest::newRow("unit 0.5") << QJsonValue(0.5) << QJsonValue(torrLow) << dropped;
    QTest::newRow("unit true") << QJsonValue(true) << QJsonValue(torrLow) << dropped;
    QTest::newRow("unit null") << QJsonValue(QJsonValue::Null) << QJsonValue(torrLow) << dropped;
    QTest::newRow("unit 1e308") << QJsonValue(1e308) << QJsonValue(torrLow) << dropped;
    // One bad entry drops the whole list, the valid 4e-9 included. A null entry, as in the row
    // above, is different: it counts as not set.
    QTest::newRow("threshold as text")
        << QJsonValue(3) << QJsonValue(QJsonArray {"1e-8", -1, 4e-9, -1, -1}) << dropped;
    // -1 is the one negative number with a meaning; any other is not a threshold.
    QTest::newRow("threshold -5") << QJsonValue(3) << QJsonValue(QJsonArray {-5, -1, 4e-9, -1, -1})
                                  << dropped;
    QTest::newRow("thresholds not a list") << QJsonValue(3) << QJsonValue("4e-9") << dropped;
    QTest::newRow("Amps, no sensitivity to convert")
        << QJsonValue(4) << QJsonValue(torrLow) << dropped;
    // The number is a valid double as written, but times 1.333 it exceeds the largest double,
    // about 1.8e308, and becomes infinite.
    QTest::newRow("1.7e308 Torr, beyond any mbar")
        << QJsonValue(0) << QJsonValue(QJsonArray {1.7e308, -1, 4e-9, -1, -1}) << dropped;
}

// A view file edited by hand or written by something else: H2's thresholds
// are taken only as the program writes them, else H2 keeps none and one
// log line names the file and the row; the rest of the row stays.
void TestAlarmUnits::viewThresholdsTakenOnlyAsWritten()
{
    QFETCH(QJsonValue, unit);
    QFETCH(QJsonValue, thresholds);
    QFETCH(QList<double>, taken);
    FileRig rig(3);
    rig.runTwoCycles();
    const QString path = rig.files->currentDataFileName();
    // Differs from the 4e-9 of the rows, so a threshold left over from before the reopening cannot
    // pass for one read from the edited view.
    rig.massCfg()->setMassCfg(hydrogen, MassTableRowCfg(AlarmThresholds {-1, -1, 1e-9, -1, -1}));
    // The name shares a row with the thresholds; finding it again after the reopening shows that
    // only the thresholds were dropped.
    rig.massCfg()->setMassName(hydrogen, QStringLiteral("Hydrogen"));
    QVERIFY(rig.files->saveDataFileAs(path));

    const QString viewPath = ViewFileManager::viewFilePath(path);
    QJsonObject view;
    QCOMPARE(ViewFileManager::readJsonFile(viewPath, view), 0);
    // JSON arrays and objects are values, so each level taken out here is a copy. The changed row
    // must be put back into its table, widget, dock and view in turn, or the edit is lost.
    QJsonArray docks = view.value("dockWidgets").toArray();
    QJsonObject dock = docks.at(0).toObject();
    QJsonArray widgets = dock.value("plotWidgets").toArray();
    bool patched = false;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject widget = widgets.at(i).toObject();
        QJsonObject table = widget.value("massTable").toObject();
        QJsonArray rows = table.value("massCfgs").toArray();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QJsonObject row = rows.at(r).toObject();
            if (row.value("mass").toInt() != hydrogen)
                continue;
            row.insert("alarmThresholds", thresholds);
            // The saved view carries the unit key, so it has to be taken out to look like a view
            // written without one.
            if (unit.isUndefined())
                row.remove("alarmThresholdsUnit");
            else
                row.insert("alarmThresholdsUnit", unit);
            rows[r] = row;
            patched = true;
        }
        table.insert("massCfgs", rows);
        widget.insert("massTable", table);
        widgets[i] = widget;
    }
    // If no H2 row was found, the file would be reopened unedited and the checks below would say
    // nothing about the row's input.
    QVERIFY(patched);
    dock.insert("plotWidgets", widgets);
    docks[0] = dock;
    view.insert("dockWidgets", docks);
    ViewFileManager::writeJsonFile(viewPath, view);

    // Starts after the run, the save and the edit, just ahead of the reopening whose messages are
    // wanted.
    const MessageCapture capture;
    QCOMPARE(rig.files->openDataFile(path), 0);
    QCOMPARE(rig.data->stepData(0)->dataUnit(), 3);
    const MassTableRowCfg row = rig.massCfg()->massCfgs().value(hydrogen);
    QCOMPARE(row.name, QStringLiteral("Hydrogen"));
    // An empty list in the data means dropped, which must read as five thresholds not set, not as
    // an empty list.
    const AlarmThresholds expected = taken.isEmpty() ? AlarmThresholds {-1, -1, -1, -1, -1} : taken;
    QCOMPARE(row.alarmThresholds.size(), expected.size());
    // -1 is a marker and is compared exactly; real thresholds may have been converted and are
    // compared with a tolerance.
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(
            expected.at(i) == -1 ? row.alarmThresholds.at(i) == -1
                                 : near(row.alarmThresholds.at(i), expected.at(i)),
            qPrintable(
                QStringLiteral("threshold %1 reads %2").arg(i + 1).arg(row.alarmThresholds.at(i))));

    QStringList dropLines;
    for (const auto &[type, text] : MessageCapture::messages()) {
        if (text.contains(QStringLiteral("alarm thresholds dropped")))
            dropLines << text;
    }
    if (taken.isEmpty()) {
        // Exactly one line, so a drop is neither silent nor reported twice. The step is counted
        // from 1 in the text, although the data calls it step 0.
        QCOMPARE(dropLines.size(), 1);
        QVERIFY2(dropLines.first().contains(viewPath + QStringLiteral(", step 1, mass 2:")),
                 qPrintable(dropLines.first()));
    } else {
        // Thresholds that are taken leave no such line, and that includes a missing unit and a
        // null entry.
        QVERIFY2(dropLines.isEmpty(), qPrintable(dropLines.join('\n')));
    }
}

QTEST_MAIN(TestAlarmUnits)
#include "tst_alarmunits.moc"
