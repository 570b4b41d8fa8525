/*
 * Feeds hand-made input to the configuration objects of run steps and compares what their getters,
 * signals and written JSON give back. JSON goes in through readStepList or one object's fromJson,
 * and some of it is written out again to show which keys survive. Old binary bodies are built in
 * memory with QDataStream, field by field in the order the readers consume them. The test class
 * has no members, so each test makes its own steps. The multi-mass stream operator also depends on
 * the data file version held by FileManager, which has to be set before the read.
 */
#include "scan/StepConfig.h"

#include "scan/FileManager.h"
#include "scan/StepLimits.h"

#include <QBuffer>
#include <QDataStream>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Text that does not parse gives an empty object and no error, so a typo in a test's JSON shows up
// as default values or a missing step.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// One legacy mass body as the earlier program wrote it.
void writeMassBody(QDataStream &out, const QString &name, qint32 mass, qint32 noiseFloor,
                   int formatVersion, bool disabled)
{
    // The field order and the integer widths are the format itself: a field added, dropped or
    // resized here shifts everything read after it. The 1.5, the zero and the two-element list are
    // filler that no test compares, but the reader still has to step over them.
    out << name << mass << 1.5 << noiseFloor << qint32(0) << QList<double> {1.0, 2.0};
    // Bodies before version 9 end with the list. A reader that expected the flag there would take
    // the first byte of the next body's name for it.
    if (formatVersion >= 9)
        out << disabled;
}

} // namespace

// Run step configurations: their step objects, legacy stream bodies, checks
// against an instrument and the script helpers.
class TestStepConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data: the _data slot fills the
    // table first, then the test runs once per row and fetches the columns by name.
    void massRangeStepObject_data();
    void massRangeStepObject();
    void stepListSkipsWhatNamesNoStep();
    void multiMassStepObjectRoundTrip();
    void gasListOrder();
    void fitsAndValidity_data();
    void fitsAndValidity();
    void setterSignals();
    void longTextsKeptInWholeCharacters_data();
    void longTextsKeptInWholeCharacters();
    void copyFromKeepsModeSpecificFields();
    void controlStepLegacyKeys();
    void turnsCemOn_data();
    void turnsCemOn();
    void legacyMassRangeBody_data();
    void legacyMassRangeBody();
    void legacyMultiMassBody_data();
    void legacyMultiMassBody();
    void legacyMultiMassBodyRefused_data();
    void legacyMultiMassBodyRefused();
};

void TestStepConfig::massRangeStepObject_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pointsPerAmu");
    QTest::addColumn<double>("scanRate");
    QTest::addColumn<int>("bgCalcMethod");
    QTest::addColumn<int>("startMass");

    // An object with only a mode takes a default for each other setting: 10 points per amu, rate
    // 5.0, background method 0 and start mass 1.
    QTest::newRow("histogram defaults") << QByteArray(R"({"mode": 2})") << 2 << 10 << 5.0 << 0 << 1;
    // The old noiseFloor is an index into a table of scan rates. Index 7 gives 66.67, while 8 in
    // the next row lies past the table and leaves the default 5.0.
    QTest::newRow("noise floor 7") << QByteArray(R"({"mode": 1, "noiseFloor": 7})") << 1 << 10
                                   << 66.67 << 0 << 1;
    QTest::newRow("noise floor out of range")
        << QByteArray(R"({"mode": 1, "noiseFloor": 8})") << 1 << 10 << 5.0 << 0 << 1;
    QTest::newRow("noise floor not a number")
        << QByteArray(R"({"mode": 1, "noiseFloor": "x"})") << 1 << 10 << 5.0 << 0 << 1;
    // Both keys are present and disagree: index 7 alone would give 66.67, but the explicit
    // scanRate of 2.5 is the one kept.
    QTest::newRow("scan rate wins") << QByteArray(R"({"mode": 1, "scanRate": 2.5, "noiseFloor": 7})")
                                    << 1 << 10 << 2.5 << 0 << 1;
    QTest::newRow("scan rate not a number")
        << QByteArray(R"({"mode": 1, "scanRate": "fast", "noiseFloor": 1})") << 1 << 10 << 5.0
        << 0 << 1;
    QTest::newRow("legacy background key") << QByteArray(R"({"mode": 1, "bgCalMethod": 1})") << 1
                                           << 10 << 5.0 << 1 << 1;
    QTest::newRow("current background key wins")
        << QByteArray(R"({"mode": 1, "bgCalcMethod": 0, "bgCalMethod": 1})") << 1 << 10 << 5.0
        << 0 << 1;
    // Values are not converted between JSON types: the string "5" does not become start mass 5,
    // nor does true become 1 point per amu. Both settings stay at their defaults, 1 and 10.
    QTest::newRow("value of another type")
        << QByteArray(R"({"mode": 1, "startMass": "5", "pointsPerAmu": true})") << 1 << 10 << 5.0
        << 0 << 1;
}

void TestStepConfig::massRangeStepObject()
{
    QFETCH(QByteArray, json);
    QFETCH(int, mode);
    QFETCH(int, pointsPerAmu);
    QFETCH(double, scanRate);
    QFETCH(int, bgCalcMethod);
    QFETCH(int, startMass);

    QList<BaseCfg *> steps;
    readStepList(QJsonArray {object(json)}, steps);
    QCOMPARE(steps.size(), 1);
    // The list holds plain pointers and the step has no parent, so the caller has to delete it.
    // The owner does that even when a later check returns early from the test.
    std::unique_ptr<BaseCfg> owner(steps.first());
    auto *step = qobject_cast<MassRangeCfg *>(steps.first());
    QVERIFY(step);
    QCOMPARE(int(step->mode()), mode);
    QCOMPARE(step->startMass(), startMass);
    // No row sets stopMass or the values checked from here on, so these are the defaults that a
    // file without those keys relies on.
    QCOMPARE(step->stopMass(), 65);
    QCOMPARE(step->pointsPerAmu(), pointsPerAmu);
    QCOMPARE(step->scanRate(), scanRate);
    QCOMPARE(step->bgCalcMethod(), bgCalcMethod);
    QVERIFY(!step->isAveragingEnabled());
    QCOMPARE(int(step->averagingFunction()), 0);
    QCOMPARE(step->averagingNScan(), 3);
    QCOMPARE(step->detector(), 0);

    // Legacy keys are read, never written.
    const QJsonObject written = writeStepList(steps).first().toObject();
    QVERIFY(!written.contains(QLatin1String("noiseFloor")));
    QVERIFY(!written.contains(QLatin1String("bgCalMethod")));
    QCOMPARE(written.value(QLatin1String("scanRate")).toDouble(), scanRate);
    QCOMPARE(written.value(QLatin1String("bgCalcMethod")).toInt(), bgCalcMethod);
    QVERIFY(!written.contains(QLatin1String("rgaModel")));
}

void TestStepConfig::stepListSkipsWhatNamesNoStep()
{
    // Of the eight entries only modes 3, 5 and 1 name a step. Modes 0, 6 and 7, the bare number
    // and the empty object are dropped without failing the rest, and the survivors keep their
    // order.
    const QJsonArray array {object(R"({"mode": 0})"),
                            object(R"({"mode": 3, "gases": [{"mass": 18}]})"),
                            object(R"({"mode": 6})"),
                            QJsonValue(42),
                            object(R"({"mode": 5, "script": "hv 0"})"),
                            QJsonObject(),
                            object(R"({"mode": 7})"),
                            object(R"({"mode": 1, "startMass": 2})")};
    // The list starts out filled to show that readStepList deletes the steps already in it before
    // adding its own. A pointer kept from before the call is therefore dangling; the QPointer
    // turns null and makes this visible.
    QList<BaseCfg *> steps {new ControlCfg(nullptr)};
    QPointer<BaseCfg> previous = steps.first();
    readStepList(array, steps);
    QVERIFY(previous.isNull());
    QCOMPARE(steps.size(), 3);
    // The rtti values identify the classes in array order: 200 for the multi-mass step, 20 for the
    // control step and 100 for the mass range.
    QCOMPARE(steps.at(0)->rtti(), 200);
    QCOMPARE(steps.at(1)->rtti(), 20);
    QCOMPARE(steps.at(2)->rtti(), 100);
    QVERIFY(!steps.at(0)->parent());

    // Objects of no step class are left out when writing.
    steps.insert(1, new BaseCfg(1, nullptr));
    // The list now has four entries, but the plain BaseCfg at index 1 yields no object. The
    // control step, moved to index 2 in the list, is written at index 1, so list and array indexes
    // need not match.
    const QJsonArray written = writeStepList(steps);
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(1).toObject().value(QLatin1String("script")).toString(),
             QStringLiteral("hv 0"));
    qDeleteAll(steps);
}

void TestStepConfig::multiMassStepObjectRoundTrip()
{
    MultiMassCfg step(3, nullptr);
    step.setDetector(1);
    auto *water = new SingleMassCfg(nullptr);
    water->setName(QStringLiteral("H2O"));
    water->setMass(18);
    // The step keeps this very object and does not copy it, so water stays usable below for as
    // long as the step lives.
    step.addGas(water);
    QJsonObject json;
    step.toJson(json);
    const QJsonObject expected = object(
        R"({"mode": 3, "disabled": false, "detector": 1, "bgModeEnabled": false, "bgDataPath": "",
            "bgCalcMethod": 0, "leakUnit": 0, "leakRateFactor": 0,
            "gases": [{"name": "H2O", "mass": 18, "scanRate": 5, "disabled": false}]})");
    QCOMPARE(json, expected);

    // Legacy keys of old files: accepted, without effect, never written.
    json.insert(QStringLiteral("rtdIncluded"), true);
    // Built with mode 4 on purpose: the mode in the JSON has to replace the one given to the
    // constructor.
    MultiMassCfg read(4, nullptr);
    QSignalSpy factor(&read, &MultiMassCfg::leakRateFactorChanged);
    read.fromJson(json);
    QCOMPARE(int(read.mode()), 3);
    // The JSON carries leakRateFactor 0, which the new object already has, so reading it counts as
    // no change and emits nothing.
    QCOMPARE(factor.size(), 0);
    QCOMPARE(read.gases().size(), 1);
    // Compares the entries by value; the one read from JSON is a separate object.
    QVERIFY(*read.gases().first() == *water);
    QJsonObject again;
    read.toJson(again);
    QCOMPARE(again, expected);
}

void TestStepConfig::gasListOrder()
{
    MultiMassCfg step(3, nullptr);
    step.fromJson(object(R"({"mode": 3, "gases": [{"mass": 40, "name": "Ar"}, {"mass": 2},
                                                  17, {"mass": 28, "noiseFloor": 7}]})"));
    // A list read from JSON keeps its order; a non-object gives an entry of defaults.
    QCOMPARE(step.gases().size(), 4);
    QCOMPARE(step.gases().at(0)->mass(), 40);
    QCOMPARE(step.gases().at(1)->mass(), 2);
    QCOMPARE(step.gases().at(2)->mass(), 1);
    QCOMPARE(step.gases().at(3)->scanRate(), 66.67);

    auto *water = new SingleMassCfg(nullptr);
    water->setMass(18);
    // Adding through addGas sorts the whole list by mass, not just the new entry: 40, 2, 1, 28
    // plus 18 becomes 1, 2, 18, 28, 40.
    step.addGas(water);
    QList<int> masses;
    for (const SingleMassCfg *entry : step.gases())
        masses << entry->mass();
    QCOMPARE(masses, (QList<int> {1, 2, 18, 28, 40}));

    // An equal entry (scan rate within the fuzzy tolerance) stays with the caller.
    SingleMassCfg twin(nullptr);
    twin.setMass(18);
    // The fuzzy comparison of doubles allows a relative difference of about 1e-12, so at 5.0 an
    // offset of 1e-13 still counts as equal.
    twin.setScanRate(5.0 + 1e-13);
    // The twin lives on the stack, so the step must not take it over: it would later delete an
    // object it cannot own. The count stays at 5 because the equal entry is turned away.
    step.addGas(&twin);
    QCOMPARE(step.gases().size(), 5);
    // The lookup goes by value, so it finds the listed entry of mass 18 although the twin itself
    // was never added.
    QVERIFY(step.contains(&twin));

    // Replacing an unlisted entry deletes the replacement.
    QPointer<SingleMassCfg> stray = new SingleMassCfg(nullptr);
    // The twin only equals a listed entry and is not one itself, so there is nothing to replace.
    // The replacement is deleted all the same, and the caller must not use it after the call.
    step.modifyGas(&twin, stray);
    QVERIFY(stray.isNull());
    QPointer<SingleMassCfg> listed = step.gases().first();
    // Removing an entry also deletes it, and the count falls from 5 to 4.
    step.removeGas(listed);
    QVERIFY(listed.isNull());
    QCOMPARE(step.gases().size(), 4);
}

void TestStepConfig::fitsAndValidity_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fits100");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("fitsWithoutCem");

    // The 150 lies beyond the limit of 100 used by the test, but a disabled mass is not measured
    // and does not count. The enabled 28 is enough to make the step valid.
    QTest::newRow("disabled mass beyond the range")
        << QByteArray(R"({"mode": 3, "gases": [{"mass": 28}, {"mass": 150, "disabled": true}]})")
        << true << true << true;
    // Validity and fit are separate questions: the step is sound in itself, yet an instrument that
    // ends at 100 cannot run it.
    QTest::newRow("enabled mass beyond the range")
        << QByteArray(R"({"mode": 3, "gases": [{"mass": 150}]})") << false << true << true;
    QTest::newRow("all masses disabled")
        << QByteArray(R"({"mode": 4, "gases": [{"mass": 28, "disabled": true}]})") << true << false
        << true;
    QTest::newRow("no masses") << QByteArray(R"({"mode": 3})") << true << false << true;
    // A range needs its stop above its start, so 10 to 10 is invalid even though it lies well
    // within the instrument's limit.
    QTest::newRow("start equals stop")
        << QByteArray(R"({"mode": 1, "startMass": 10, "stopMass": 10})") << true << false << true;
    QTest::newRow("stop beyond the range")
        << QByteArray(R"({"mode": 1, "stopMass": 200})") << false << true << true;
    QTest::newRow("CEM detector") << QByteArray(R"({"mode": 1, "detector": 1})") << true << true
                                  << false;
    // Only detector 0 fits an instrument without a CEM; an unknown index such as 2 is turned down
    // there just as detector 1 is.
    QTest::newRow("unknown detector") << QByteArray(R"({"mode": 2, "detector": 2})") << true
                                      << true << false;
}

void TestStepConfig::fitsAndValidity()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fits100);
    QFETCH(bool, valid);
    QFETCH(bool, fitsWithoutCem);

    QList<BaseCfg *> steps;
    readStepList(QJsonArray {object(json)}, steps);
    QCOMPARE(steps.size(), 1);
    std::unique_ptr<BaseCfg> owner(steps.first());
    auto *step = qobject_cast<ScanCfg *>(steps.first());
    QCOMPARE(step->fitsMaxMass(100), fits100);
    QCOMPARE(step->isValid(), valid);
    QCOMPARE(step->fitsDetector(false), fitsWithoutCem);
    QVERIFY(step->fitsDetector(true));

    // A control step measures no mass and uses no detector, so it fits even a limit of 1 and an
    // instrument without a CEM.
    ControlCfg control(nullptr);
    QVERIFY(control.fitsDetector(false));
    QVERIFY(control.fitsMaxMass(1));
}

void TestStepConfig::longTextsKeptInWholeCharacters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::newRow("gas name") << "name" << StepLimits::maxNameLength;
    QTest::newRow("background path") << "path" << StepLimits::maxPathLength;
    QTest::newRow("script") << "script" << StepLimits::maxScriptLength;
}

// A text beyond its limit keeps as many characters as a file holds: an
// emoji counts one, as the file readers count it, and is never halved.
void TestStepConfig::longTextsKeptInWholeCharacters()
{
    QFETCH(QString, field);
    QFETCH(int, limit);
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    // Each emoji takes two UTF-16 units, so the text has one character too many but 2 * (limit +
    // 1) units. Cutting by units at the limit would keep only half of the characters wanted, and
    // with an odd limit would split one.
    const QString text = emoji.repeated(limit + 1);
    SingleMassCfg gas;
    MassRangeCfg range(1, nullptr);
    ControlCfg control;
    QString kept;
    if (field == "name") {
        gas.setName(text);
        kept = gas.name();
    } else if (field == "path") {
        range.setBgDataPath(text);
        kept = range.bgDataPath();
    } else {
        control.setScript(text);
        kept = control.script();
    }
    QCOMPARE(kept, emoji.repeated(limit));
}

void TestStepConfig::setterSignals()
{
    MassRangeCfg step(1, nullptr);
    QSignalSpy model(&step, &BaseCfg::rgaModelChanged);
    step.setRgaModel(99);
    // 99 is not taken as given: the model reads back as 100.
    QCOMPARE(step.rgaModel(), 100);
    step.setRgaModel(200);
    step.setRgaModel(200);
    // One signal for three calls: setting 200 a second time is silent, and so is the 99 that ended
    // as 100.
    QCOMPARE(model.size(), 1);

    step.setScanRate(5.0 + 1e-13);
    QCOMPARE(step.scanRate(), 5.0);

    MultiMassCfg multi(3, nullptr);
    QSignalSpy factor(&multi, &MultiMassCfg::leakRateFactorChanged);
    // NaN compares unequal even to itself, so the check for an unchanged value never holds and
    // setting it twice signals twice.
    multi.setLeakRateFactor(qQNaN());
    multi.setLeakRateFactor(qQNaN());
    QCOMPARE(factor.size(), 2);

    step.setDetectorByName(QStringLiteral("CEM"));
    QCOMPARE(step.detector(), 1);
    step.setDetectorByName(QStringLiteral("Channeltron"));
    // An unknown name is not ignored: it moves the detector to index 2, which has no name of its
    // own. adaptToCem(false) then brings any such choice back to the Faraday cup at index 0.
    QCOMPARE(step.detector(), 2);
    QCOMPARE(step.detectorName(), QString());
    step.adaptToCem(false);
    QCOMPARE(step.detector(), 0);
    QCOMPARE(step.detectorName(), QStringLiteral("Faraday Cup"));
}

void TestStepConfig::copyFromKeepsModeSpecificFields()
{
    MassRangeCfg analog(1, nullptr);
    analog.setStartMass(4);
    analog.setPointsPerAmu(25);
    analog.setDetector(1);
    analog.setBgModeEnabled(true);
    MassRangeCfg histogram(2, nullptr);
    // Start mass and detector carry over between the modes. The 25 points per amu and the
    // background mode belong to the analog step: the histogram step ends with 1 point per amu and
    // background mode off.
    histogram.copyFrom(&analog);
    QCOMPARE(histogram.startMass(), 4);
    QCOMPARE(histogram.pointsPerAmu(), 1);
    QCOMPARE(histogram.detector(), 1);
    QVERIFY(!histogram.isBgModeEnabled());
    // A null source is accepted and leaves the values from the earlier copy in place.
    histogram.copyFrom(nullptr);
    QCOMPARE(histogram.startMass(), 4);

    // With no parent given, the clone belongs to the caller. Unlike copyFrom into another mode, it
    // also carries the points per amu.
    std::unique_ptr<MassRangeCfg> copy(analog.clone(nullptr));
    QCOMPARE(copy->pointsPerAmu(), 25);
    QVERIFY(copy->isEquivalent(&analog));
    copy->setStopMass(66);
    QVERIFY(!copy->isEquivalent(&analog));
}

void TestStepConfig::controlStepLegacyKeys()
{
    ControlCfg step(nullptr);
    QSignalSpy script(&step, &ControlCfg::scriptChanged);
    step.fromJson(object(R"({"mode": 5, "cemControl": 3, "idleTime": 10})"));
    QCOMPARE(step.cemControl(), 3);
    QCOMPARE(step.idleTime(), 10);
    // The script key is absent here, so loading the two old settings must not announce a script
    // change.
    QCOMPARE(script.size(), 0);
    // Absent keys leave the values alone.
    step.fromJson(object(R"({"mode": 5, "script": "IDLE 1"})"));
    QCOMPARE(step.cemControl(), 3);
    QCOMPARE(script.size(), 1);
    QJsonObject json;
    step.toJson(json);
    // The old cemControl and idleTime still hold 3 and 10 in the object, but only the script is
    // written.
    QCOMPARE(json, object(R"({"mode": 5, "disabled": false, "script": "IDLE 1"})"));

    // Without a facade nothing changes.
    ControlCfg old(nullptr);
    old.setCemControl(3);
    old.setIdleTime(10);
    old.convertLegacySettings(nullptr);
    QVERIFY(old.script().isEmpty());
}

void TestStepConfig::turnsCemOn_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("on");

    // The short form takes its number with or without a blank, and blanks around the line are
    // ignored, as the next row shows.
    QTest::newRow("short form") << QStringLiteral("hv1500") << true;
    QTest::newRow("upper case, blanks around") << QStringLiteral("  HV 1500  ") << true;
    QTest::newRow("tree form") << QStringLiteral("CEM:VOLT 1500") << true;
    QTest::newRow("tree form, lower case, at the limit") << QStringLiteral("cem:voltage 12")
                                                         << true;
    QTest::newRow("off") << QStringLiteral("hv0") << false;
    // The voltage has to reach a minimum to count as on: 9 and 5 are off, while the 12 above is
    // on.
    QTest::newRow("below 10") << QStringLiteral("hv 9") << false;
    QTest::newRow("tree form below 10") << QStringLiteral("CEM:VOLT 5") << false;
    // The two blanks split the line into three parts, one of them empty, and the tree form is
    // accepted only as exactly a command and a value.
    QTest::newRow("three parts") << QStringLiteral("CEM:VOLT  1500") << false;
    QTest::newRow("query") << QStringLiteral("CEM:VOLT?") << false;
    QTest::newRow("comment") << QStringLiteral("# hv 1500") << false;
    // The search goes on past unrelated lines, a blank one and an off command: hv 0 does not
    // settle the answer when a later line sets 1400.
    QTest::newRow("later line") << QStringLiteral("IDLE 2\n\nhv 0\nCEM:VOLT 1400") << true;
    QTest::newRow("no CEM line") << QStringLiteral("SCAN:RATE 10") << false;
}

void TestStepConfig::turnsCemOn()
{
    QFETCH(QString, script);
    QFETCH(bool, on);
    ControlCfg step(nullptr);
    step.setScript(script);
    QCOMPARE(step.turnsCemOn(), on);
}

void TestStepConfig::legacyMassRangeBody_data()
{
    QTest::addColumn<qint32>("noiseFloor");
    QTest::addColumn<double>("scanRate");
    QTest::newRow("index in the table") << qint32(7) << 66.67;
    // An index outside the table, on either side, must not be used for a lookup; the step keeps
    // the 5.0 it already had.
    QTest::newRow("index beyond the table keeps the rate") << qint32(9) << 5.0;
    QTest::newRow("negative index keeps the rate") << qint32(-1) << 5.0;
}

void TestStepConfig::legacyMassRangeBody()
{
    QFETCH(qint32, noiseFloor);
    QFETCH(double, scanRate);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The order is start, stop, points per amu, noise floor index, detector, averaging flag,
        // averaging function and number of scans. The last integer and flag are not compared, but
        // they belong to the body.
        out << qint32(2) << qint32(80) << qint32(10) << noiseFloor << qint32(1) << true
            << qint32(1) << qint32(7) << qint32(0) << false;
    }
    QDataStream in(bytes);
    MassRangeCfg step(1, nullptr);
    in >> step;
    QCOMPARE(in.status(), QDataStream::Ok);
    // The whole body has to be consumed, down to its last flag, or whatever follows in the stream
    // would be read from the wrong position.
    QVERIFY(in.atEnd());
    QCOMPARE(step.startMass(), 2);
    QCOMPARE(step.stopMass(), 80);
    QCOMPARE(step.pointsPerAmu(), 10);
    QCOMPARE(step.scanRate(), scanRate);
    QCOMPARE(step.detector(), 1);
    QVERIFY(step.isAveragingEnabled());
    QCOMPARE(int(step.averagingFunction()), 1);
    QCOMPARE(step.averagingNScan(), 7);

    // A body cut short changes nothing.
    QDataStream cut(bytes.left(10));
    MassRangeCfg untouched(1, nullptr);
    cut >> untouched;
    QVERIFY(cut.status() != QDataStream::Ok);
    QCOMPARE(untouched.startMass(), 1);
}

void TestStepConfig::legacyMultiMassBody_data()
{
    QTest::addColumn<int>("formatVersion");
    QTest::newRow("version 8: no disabled flag") << 8;
    QTest::newRow("version 9") << 9;
}

void TestStepConfig::legacyMultiMassBody()
{
    QFETCH(int, formatVersion);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The header is the number of masses and two flags, followed by one body per mass.
        out << qint32(2) << true << true;
        // Index 7 gives this mass the rate 66.67, while the 12 of the next one is past the table
        // and leaves 5.0. The heavier mass goes first so that a sorted list would show up.
        writeMassBody(out, QStringLiteral("N2"), 28, 7, formatVersion, true);
        writeMassBody(out, QStringLiteral("H2"), 2, 12, formatVersion, false);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    MultiMassCfg step(3, nullptr);
    // Gives the step a mass of its own beforehand: the stream has to replace the list, not add to
    // it.
    step.fromJson(object(R"({"mode": 3, "gases": [{"mass": 5}]})"));
    // The stream operator has no parameter for the version and takes it from FileManager, so this
    // must come before the read.
    FileManager::setDataFileVersion(formatVersion);
    in >> step;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    // Stream order is kept.
    QCOMPARE(step.gases().size(), 2);
    const SingleMassCfg *nitrogen = step.gases().at(0);
    QCOMPARE(nitrogen->name(), QStringLiteral("N2"));
    QCOMPARE(nitrogen->mass(), 28);
    QCOMPARE(nitrogen->scanRate(), 66.67);
    // Nitrogen is written as disabled in both rows, but version 8 has no place for the flag, so
    // there it comes back enabled.
    QCOMPARE(nitrogen->isDisabled(), formatVersion >= 9);
    QCOMPARE(step.gases().at(1)->scanRate(), 5.0);
}

void TestStepConfig::legacyMultiMassBodyRefused_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<int>("bodies");
    QTest::addColumn<int>("kept");
    // Nothing is kept although one whole body follows: a count that the data cannot hold is
    // refused before any body is taken.
    QTest::newRow("count beyond the bytes") << qint32(1000000) << 1 << 0;
    QTest::newRow("negative count") << qint32(-1) << 1 << 0;
    // Bodies read before the failure stay in the list, so after a refusal the caller may hold a
    // partly filled step.
    QTest::newRow("last body cut short") << qint32(2) << 2 << 1;
}

void TestStepConfig::legacyMultiMassBodyRefused()
{
    QFETCH(qint32, count);
    QFETCH(int, bodies);
    QFETCH(int, kept);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << count << false << false;
        for (int i = 0; i < bodies; ++i)
            writeMassBody(out, QStringLiteral("Ar"), 40 + i, 3, 9, false);
    }
    // A body ends with an 8-byte double and a 1-byte flag. Cutting 6 bytes takes the flag and 5
    // bytes of that double, so the second body is incomplete while the first stays whole.
    if (bodies == 2)
        bytes.chop(6);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    MultiMassCfg step(3, nullptr);
    // Here the version is passed in directly, so the result does not depend on what FileManager
    // holds. The false result and the stream status both report the failure.
    QVERIFY(!step.readLegacy(in, 9));
    QVERIFY(in.status() != QDataStream::Ok);
    QCOMPARE(int(step.gases().size()), kept);
}

QTEST_GUILESS_MAIN(TestStepConfig)
#include "tst_stepconfig.moc"
