/*
 * Holds the settings of each kind of scan step and converts them to and from JSON, and from the
 * older binary stream bodies. Each class's fromJson() and toJson() handle the inherited fields
 * through the base class first and then their own. Absent or wrongly typed JSON values become
 * defaults, while a legacy mass or mass-range body is read into locals and applied only if the
 * stream is still good. readStepList() picks the class from the mode number and writeStepList()
 * from the object's type. A multi-mass step owns its mass entries, so their adding, replacing and
 * removal also decide who deletes them.
 */
#include "scan/StepConfig.h"

#include "core/TextLength.h"
#include "foundation/EnumTexts.h"
#include "instrument/CommandTable.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/DeviceProxy.h"
#include "scan/RunDataFile.h"
#include "scan/StepLimits.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

// readStepList() chooses the step class by the two shorter lists, so a mode belongs in only one of
// them: 1 and 2 make a MassRangeCfg, 3 and 4 a MultiMassCfg.
const QList<int> scanModes {1, 2, 3, 4};
const QList<int> massRangeModes {1, 2};
const QList<int> multiMassModes {3, 4};

namespace {

// Only a JSON number counts: the text "5" gives the fallback. So does a number that is not whole,
// as toInt() refuses it: 2.5 with fallback 3 gives 3.
int intOr(const QJsonObject &json, const char *key, int fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

bool boolOr(const QJsonObject &json, const char *key, bool fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

double doubleOr(const QJsonObject &json, const char *key, double fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : fallback;
}

QString stringOr(const QJsonObject &json, const char *key, const QString &fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

// "scanRate", else the legacy noise-floor index, else 5.0.
double scanRateOf(const QJsonObject &json)
{
    // A scanRate key wins by its presence alone: if its value is not a number the result is 5.0,
    // and noiseFloor is not consulted.
    if (json.contains(QLatin1String("scanRate")))
        return doubleOr(json, "scanRate", 5.0);
    if (json.contains(QLatin1String("noiseFloor"))) {
        // A noiseFloor that is no whole number reads as index 3; an index outside the table gives
        // 5.0.
        const int index = intOr(json, "noiseFloor", 3);
        return index >= 0 && index < scanRateTable.size() ? scanRateTable.at(index) : 5.0;
    }
    return 5.0;
}

// The scan rate of a legacy noise-floor index; false for an index out of range.
bool legacyScanRate(qint32 index, double &rate)
{
    // On failure rate stays untouched, so the stream readers keep the rate the step already has,
    // whereas scanRateOf() falls back to 5.0.
    if (index < 0 || index >= scanRateTable.size())
        return false;
    rate = scanRateTable.at(index);
    return true;
}

bool streamOk(const QDataStream &in)
{
    // QDataStream keeps its first error until it is reset, so one check after a whole chain of
    // reads covers all of them.
    return in.status() == QDataStream::Ok;
}

} // namespace

// Relative comparison with a tolerance of one part in 10^12. For 5.0 and 5.00001 the scaled
// difference is about 10^7, far above 5, so they differ; a difference of 10^-12 scales to about 1
// and counts as equal. Zero equals only zero, because the smaller magnitude is then 0.
bool sameScanRate(double a, double b)
{
    return std::fabs(a - b) * 1000000000000.0 <= std::min(std::fabs(a), std::fabs(b));
}

// ---------------------------------------------------------------- BaseCfg

BaseCfg::BaseCfg(QObject *parent)
    : QObject(parent)
{
}

BaseCfg::BaseCfg(int mode, QObject *parent)
    : QObject(parent)
    , m_mode(ScanMode(mode))
{
}

BaseCfg::BaseCfg(const BaseCfg *source, QObject *parent)
    : QObject(parent)
{
    // A null source leaves the member defaults. The fields are assigned directly, so copying emits
    // no change signals, and connections of the source are not taken over.
    if (!source)
        return;
    m_mode = source->m_mode;
    m_disabled = source->m_disabled;
    m_rgaModel = source->m_rgaModel;
    m_waitsForTrigger = source->m_waitsForTrigger;
}

QString BaseCfg::modeName() const
{
    return scanModeText(m_mode);
}

void BaseCfg::setMode(ScanMode mode)
{
    // The signal goes out only for a real change and after the value is stored, so a slot that
    // sets the same mode again does not loop.
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
}

void BaseCfg::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    emit disabledChanged(disabled);
}

int BaseCfg::maxMass() const
{
    // The model number doubles as the highest mass the instrument reaches, capped by the limit for
    // steps.
    return std::min(m_rgaModel, StepLimits::highestMass);
}

void BaseCfg::setRgaModel(int model)
{
    // Models below 100 are ignored, so the earlier model and the maxMass() derived from it stay in
    // force.
    if (model < 100 || m_rgaModel == model)
        return;
    m_rgaModel = model;
    emit rgaModelChanged(model);
}

bool BaseCfg::isEquivalent(const BaseCfg *other) const
{
    // The instrument model and the trigger flag are left out of the comparison. Derived classes
    // call this first and rely on its null check before they read other.
    return other && m_mode == other->m_mode && m_disabled == other->m_disabled;
}

void BaseCfg::fromJson(const QJsonObject &json)
{
    // Goes through the setters, so an object already in use announces what changed. A step made by
    // readStepList() was constructed with this same mode and keeps it.
    setMode(ScanMode(intOr(json, "mode", 0)));
    setDisabled(boolOr(json, "disabled", false));
}

void BaseCfg::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("mode"), int(m_mode));
    json.insert(QStringLiteral("disabled"), m_disabled);
}

// ---------------------------------------------------------------- ScanCfg

ScanCfg::ScanCfg(QObject *parent)
    : BaseCfg(parent)
{
}

ScanCfg::ScanCfg(int mode, QObject *parent)
    : BaseCfg(mode, parent)
{
}

ScanCfg::ScanCfg(const ScanCfg *source, QObject *parent)
    : BaseCfg(source, parent)
{
    if (!source)
        return;
    m_detector = source->m_detector;
    m_bgModeEnabled = source->m_bgModeEnabled;
    m_bgDataPath = source->m_bgDataPath;
    m_bgCalcMethod = source->m_bgCalcMethod;
}

const QStringList &ScanCfg::detectorNames()
{
    // The position in this list is the detector number, 0 for Faraday Cup and 1 for CEM. The texts
    // are translated once, at the first call, and a later change of language does not reach them.
    static const QStringList names {tr("Faraday Cup"), tr("CEM")};
    return names;
}

QString ScanCfg::detectorName() const
{
    // A number outside the list gives an empty name, as value() checks the range.
    return detectorNames().value(m_detector);
}

QString ScanCfg::bgCalcMethodName() const
{
    // Only method 1 reverses the subtraction; any other number reads as scan data minus reference.
    return m_bgCalcMethod == 1 ? tr("Reference - Scan Data") : tr("Scan Data - Reference");
}

void ScanCfg::setDetector(int detector)
{
    m_detector = detector;
}

void ScanCfg::setDetectorByName(const QString &name)
{
    const qsizetype index = detectorNames().indexOf(name);
    // An unknown name is kept as 2, one past the two known detectors, for which detectorName()
    // returns an empty text.
    m_detector = index < 0 ? 2 : int(index);
}

void ScanCfg::setBgModeEnabled(bool enabled)
{
    m_bgModeEnabled = enabled;
}

void ScanCfg::setBgDataPath(const QString &path)
{
    // Files refuse a longer one: it is never written.
    m_bgDataPath = TextLength::left(path, StepLimits::maxPathLength);
}

void ScanCfg::setBgCalcMethod(int method)
{
    m_bgCalcMethod = method;
}

void ScanCfg::adaptToCem(bool hasCem)
{
    // Without a CEM every detector other than the Faraday cup becomes 0, including the 2 of an
    // unknown name. With a CEM nothing changes.
    if (!hasCem && m_detector != 0)
        m_detector = 0;
}

void ScanCfg::copyFrom(const ScanCfg *source)
{
    if (!source)
        return;
    m_detector = source->m_detector;
    // The detector carries over between modes, but the background settings do so only between
    // steps of the same mode.
    if (mode() != source->mode())
        return;
    m_bgModeEnabled = source->m_bgModeEnabled;
    m_bgCalcMethod = source->m_bgCalcMethod;
    m_bgDataPath = source->m_bgDataPath;
}

void ScanCfg::fromJson(const QJsonObject &json)
{
    BaseCfg::fromJson(json);
    m_detector = intOr(json, "detector", 0);
    m_bgModeEnabled = boolOr(json, "bgModeEnabled", false);
    // Uses the setter so that a path from a file is cut to the permitted length too.
    setBgDataPath(stringOr(json, "bgDataPath", QString()));
    // Falls back to the older key spelling "bgCalMethod" when the present one is absent. toJson()
    // writes only the present spelling.
    if (json.contains(QLatin1String("bgCalcMethod")))
        m_bgCalcMethod = intOr(json, "bgCalcMethod", 0);
    else
        m_bgCalcMethod = intOr(json, "bgCalMethod", 0);
}

void ScanCfg::toJson(QJsonObject &json) const
{
    BaseCfg::toJson(json);
    json.insert(QStringLiteral("detector"), m_detector);
    json.insert(QStringLiteral("bgModeEnabled"), m_bgModeEnabled);
    json.insert(QStringLiteral("bgDataPath"), m_bgDataPath);
    json.insert(QStringLiteral("bgCalcMethod"), m_bgCalcMethod);
}

// ---------------------------------------------------------------- MassRangeCfg

MassRangeCfg::MassRangeCfg(QObject *parent)
    : ScanCfg(parent)
{
}

// A histogram step starts with one point per amu, any other mode with ten.
MassRangeCfg::MassRangeCfg(int mode, QObject *parent)
    : ScanCfg(mode, parent)
    , m_pointsPerAmu(mode == ScanMode_Histogram ? 1 : 10)
{
}

MassRangeCfg::MassRangeCfg(const MassRangeCfg *source, QObject *parent)
    : ScanCfg(source, parent)
{
    if (!source)
        return;
    m_startMass = source->m_startMass;
    m_stopMass = source->m_stopMass;
    m_pointsPerAmu = source->m_pointsPerAmu;
    m_scanRate = source->m_scanRate;
    m_averagingEnabled = source->m_averagingEnabled;
    m_averagingFunction = source->m_averagingFunction;
    m_averagingNScan = source->m_averagingNScan;
}

MassRangeCfg *MassRangeCfg::clone(QObject *parent) const
{
    return new MassRangeCfg(this, parent);
}

bool MassRangeCfg::fitsMaxMass(int maxMass) const
{
    // Both ends are tested, so the answer also holds for a range whose start lies above its stop.
    return m_startMass <= maxMass && m_stopMass <= maxMass;
}

void MassRangeCfg::copyFrom(const MassRangeCfg *source)
{
    if (!source)
        return;
    ScanCfg::copyFrom(source);
    setStartMass(source->m_startMass);
    setStopMass(source->m_stopMass);
    setScanRate(source->m_scanRate);
    setEnableAveraging(source->m_averagingEnabled);
    setAveragingFunction(source->m_averagingFunction);
    setAveragingNScan(source->m_averagingNScan);
    // Points per amu stay with the mode: copying an analog step with 10 points into a histogram
    // step with 1 leaves the histogram at 1, while range, rate and averaging are taken over.
    if (mode() == source->mode())
        setPointsPerAmu(source->m_pointsPerAmu);
}

void MassRangeCfg::setStartMass(int mass)
{
    m_startMass = mass;
}

void MassRangeCfg::setStopMass(int mass)
{
    m_stopMass = mass;
}

void MassRangeCfg::setPointsPerAmu(int points)
{
    m_pointsPerAmu = points;
}

void MassRangeCfg::setScanRate(double rate)
{
    // A rate that differs only by rounding does not replace the stored one.
    if (!sameScanRate(rate, m_scanRate))
        m_scanRate = rate;
}

void MassRangeCfg::setEnableAveraging(bool enabled)
{
    m_averagingEnabled = enabled;
}

void MassRangeCfg::setAveragingFunction(AvgFunctionType function)
{
    m_averagingFunction = function;
}

void MassRangeCfg::setAveragingNScan(int scans)
{
    m_averagingNScan = scans;
}

void MassRangeCfg::adjustStartMass(int mass)
{
    // Only ever lowers the start: with a limit of 65, a start of 80 becomes 65 and one of 10
    // stays. The stop mass has its own call and is not touched here.
    if (m_startMass > mass)
        m_startMass = mass;
}

void MassRangeCfg::adjustStopMass(int mass)
{
    if (m_stopMass > mass)
        m_stopMass = mass;
}

bool MassRangeCfg::isEquivalent(const MassRangeCfg *other) const
{
    // The base comparison must come first, as it rejects a null other before the fields are read.
    // Detector, background, scan rate and averaging do not count, so steps that differ only in
    // these are equivalent.
    return BaseCfg::isEquivalent(other) && m_startMass == other->m_startMass
        && m_stopMass == other->m_stopMass && m_pointsPerAmu == other->m_pointsPerAmu;
}

void MassRangeCfg::fromJson(const QJsonObject &json)
{
    ScanCfg::fromJson(json);
    m_startMass = intOr(json, "startMass", 1);
    m_stopMass = intOr(json, "stopMass", 65);
    m_pointsPerAmu = intOr(json, "pointsPerAmu", 10);
    setScanRate(scanRateOf(json));
    m_averagingEnabled = boolOr(json, "averagingEnabled", false);
    m_averagingFunction = AvgFunctionType(intOr(json, "averagingFunction", 0));
    m_averagingNScan = intOr(json, "averagingNScan", 3);
}

void MassRangeCfg::toJson(QJsonObject &json) const
{
    ScanCfg::toJson(json);
    json.insert(QStringLiteral("startMass"), m_startMass);
    json.insert(QStringLiteral("stopMass"), m_stopMass);
    json.insert(QStringLiteral("pointsPerAmu"), m_pointsPerAmu);
    json.insert(QStringLiteral("scanRate"), m_scanRate);
    json.insert(QStringLiteral("averagingEnabled"), m_averagingEnabled);
    json.insert(QStringLiteral("averagingFunction"), int(m_averagingFunction));
    json.insert(QStringLiteral("averagingNScan"), m_averagingNScan);
}

// Reads the older binary body, whose field order is fixed. The last two values are not used but
// must be read, so that the stream stands at the next item afterwards.
QDataStream &operator>>(QDataStream &in, MassRangeCfg &cfg)
{
    qint32 start = 0, stop = 0, points = 0, noiseFloor = 0, detector = 0, function = 0, nScan = 0;
    qint32 unusedInt = 0;
    bool averaging = false, unusedFlag = false;
    in >> start >> stop >> points >> noiseFloor >> detector >> averaging >> function >> nScan
        >> unusedInt >> unusedFlag;
    // A damaged body changes nothing.
    if (!streamOk(in))
        return in;
    cfg.m_startMass = start;
    cfg.m_stopMass = stop;
    cfg.m_pointsPerAmu = points;
    double rate = 0.0;
    // An index outside the rate table leaves the scan rate as it was; the other fields are still
    // applied.
    if (legacyScanRate(noiseFloor, rate))
        cfg.setScanRate(rate);
    cfg.setDetector(detector);
    cfg.m_averagingEnabled = averaging;
    cfg.m_averagingFunction = AvgFunctionType(function);
    cfg.m_averagingNScan = nScan;
    return in;
}

// ---------------------------------------------------------------- SingleMassCfg

SingleMassCfg::SingleMassCfg(QObject *parent)
    : QObject(parent)
{
}

// The copy is made without signals and keeps the disabled flag; a null source gives an entry with
// the default values.
SingleMassCfg::SingleMassCfg(const SingleMassCfg *source, QObject *parent)
    : QObject(parent)
{
    if (!source)
        return;
    m_name = source->m_name;
    m_mass = source->m_mass;
    m_scanRate = source->m_scanRate;
    m_disabled = source->m_disabled;
}

SingleMassCfg *SingleMassCfg::clone(QObject *parent) const
{
    return new SingleMassCfg(this, parent);
}

void SingleMassCfg::setName(const QString &name)
{
    // Files refuse a longer one: it is never written.
    const QString kept = TextLength::left(name, StepLimits::maxNameLength);
    // The comparison uses the cut name, so setting the same overlong name twice announces one
    // change at most.
    if (m_name == kept)
        return;
    m_name = kept;
    emit nameChanged(kept);
}

void SingleMassCfg::setMass(int mass)
{
    if (m_mass == mass)
        return;
    m_mass = mass;
    emit massChanged(mass);
}

void SingleMassCfg::setScanRate(double rate)
{
    if (sameScanRate(rate, m_scanRate))
        return;
    m_scanRate = rate;
    emit scanRateChanged(rate);
}

void SingleMassCfg::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    emit disabledChanged(disabled);
}

void SingleMassCfg::adjustMass(int mass)
{
    // Goes through setMass(), so a lowered mass is announced like any other change.
    if (m_mass > mass)
        setMass(mass);
}

// Unlike isEquivalent(), this also compares the scan rate, with the tolerance of sameScanRate().
// MultiMassCfg::contains() uses it to find duplicates, so the same name and mass at two rates are
// two different entries.
bool SingleMassCfg::operator==(const SingleMassCfg &other) const
{
    return m_name == other.m_name && m_mass == other.m_mass && m_disabled == other.m_disabled
        && sameScanRate(m_scanRate, other.m_scanRate);
}

bool SingleMassCfg::isEquivalent(const SingleMassCfg *other) const
{
    return other && m_name == other->m_name && m_mass == other->m_mass
        && m_disabled == other->m_disabled;
}

void SingleMassCfg::fromJson(const QJsonObject &json)
{
    setName(stringOr(json, "name", QString()));
    setMass(intOr(json, "mass", 1));
    setScanRate(scanRateOf(json));
    setDisabled(boolOr(json, "disabled", false));
}

void SingleMassCfg::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("name"), m_name);
    json.insert(QStringLiteral("mass"), m_mass);
    json.insert(QStringLiteral("scanRate"), m_scanRate);
    json.insert(QStringLiteral("disabled"), m_disabled);
}

// Reads one mass entry of the older binary format and returns false, with the entry unchanged, if
// the stream fails. The unused values are read only to move past them.
bool SingleMassCfg::readLegacy(QDataStream &in, int formatVersion)
{
    QString name;
    qint32 mass = 0, noiseFloor = 0, unusedInt = 0;
    double unusedDouble = 0.0;
    QList<double> unusedList;
    bool disabled = false;
    in >> name >> mass >> unusedDouble >> noiseFloor >> unusedInt >> unusedList;
    // Bodies before version 9 have no disabled flag and give an enabled entry. Reading the flag
    // regardless would take a byte of the next item and shift all that follows.
    if (formatVersion >= 9)
        in >> disabled;
    if (!streamOk(in))
        return false;
    setName(name);
    setMass(mass);
    double rate = 0.0;
    if (legacyScanRate(noiseFloor, rate))
        setScanRate(rate);
    setDisabled(disabled);
    return true;
}

QDataStream &operator>>(QDataStream &in, SingleMassCfg &cfg)
{
    // The operator has no parameter for the version, so it takes the one RunDataFile reports. The
    // result of readLegacy() is dropped; callers learn of a failure from the stream status.
    cfg.readLegacy(in, RunDataFile::formatVersion());
    return in;
}

// ---------------------------------------------------------------- MultiMassCfg

MultiMassCfg::MultiMassCfg(QObject *parent)
    : ScanCfg(parent)
{
}

MultiMassCfg::MultiMassCfg(int mode, QObject *parent)
    : ScanCfg(mode, parent)
{
}

MultiMassCfg::MultiMassCfg(const MultiMassCfg *source, QObject *parent)
    : ScanCfg(source, parent)
{
    if (!source)
        return;
    // Deep copy: each step has entries of its own. They get no QObject parent, because the list
    // owns them and clearGases() deletes them.
    for (const SingleMassCfg *entry : source->m_gases)
        m_gases << entry->clone(nullptr);
    m_leakUnit = source->m_leakUnit;
    m_leakRateFactor = source->m_leakRateFactor;
    m_rtdIncluded = source->m_rtdIncluded;
}

MultiMassCfg::~MultiMassCfg()
{
    clearGases();
}

MultiMassCfg *MultiMassCfg::clone(QObject *parent) const
{
    return new MultiMassCfg(this, parent);
}

void MultiMassCfg::clearGases()
{
    // Pointers to entries obtained earlier are invalid after this call.
    qDeleteAll(m_gases);
    m_gases.clear();
}

void MultiMassCfg::sortGases()
{
    // The sort is stable, so entries of equal mass keep the order in which they stood; two gases
    // at mass 28 do not swap when another is added.
    std::stable_sort(m_gases.begin(), m_gases.end(),
                     [](const SingleMassCfg *a, const SingleMassCfg *b) {
                         return a->mass() < b->mass();
                     });
}

bool MultiMassCfg::fitsMaxMass(int maxMass) const
{
    return std::all_of(m_gases.cbegin(), m_gases.cend(), [maxMass](const SingleMassCfg *entry) {
        // Disabled entries do not count against the limit, and an empty list fits any instrument.
        return entry->isDisabled() || entry->mass() <= maxMass;
    });
}

bool MultiMassCfg::contains(const SingleMassCfg *entry) const
{
    // Compares by value, not by address, so a separate entry with the same settings counts as
    // contained.
    return entry
        && std::any_of(m_gases.cbegin(), m_gases.cend(),
                       [entry](const SingleMassCfg *listed) { return *listed == *entry; });
}

int MultiMassCfg::enabledCount() const
{
    return int(std::count_if(m_gases.cbegin(), m_gases.cend(),
                             [](const SingleMassCfg *entry) { return !entry->isDisabled(); }));
}

QString MultiMassCfg::leakUnitName() const
{
    return leakTestUnitText(m_leakUnit);
}

void MultiMassCfg::addGas(SingleMassCfg *cfg)
{
    // The list takes ownership only of an entry it adds. A null pointer or one whose settings are
    // already listed is not added, and the entry stays with the caller.
    if (cfg && !contains(cfg))
        m_gases << cfg;
    sortGases();
}

void MultiMassCfg::removeGas(SingleMassCfg *cfg)
{
    // Matches by address and deletes only an entry that was listed, so an equal copy held
    // elsewhere is neither removed nor deleted.
    if (m_gases.removeOne(cfg))
        delete cfg;
    sortGases();
}

void MultiMassCfg::modifyGas(SingleMassCfg *prevCfg, SingleMassCfg *newCfg)
{
    // Replaces prevCfg, found by address, and takes ownership of newCfg in either case. If prevCfg
    // is not listed, newCfg is deleted and must not be used afterwards.
    const qsizetype index = m_gases.indexOf(prevCfg);
    if (index >= 0) {
        m_gases[index] = newCfg;
        // The same pointer may be passed twice for an entry edited in place; it must then survive
        // and only needs sorting again, as its mass may have changed.
        if (prevCfg != newCfg)
            delete prevCfg;
    } else {
        delete newCfg;
    }
    sortGases();
}

void MultiMassCfg::setLeakUnit(int unitId)
{
    m_leakUnit = unitId;
}

void MultiMassCfg::setLeakRateFactor(double factor)
{
    if (factor == m_leakRateFactor)
        return;
    m_leakRateFactor = factor;
    emit leakRateFactorChanged(factor);
}

bool MultiMassCfg::isEquivalent(const MultiMassCfg *other) const
{
    // The size check also keeps the index into the other list valid in the loop below. Leak rate
    // factor and the RTD flag are not compared.
    if (!BaseCfg::isEquivalent(other) || m_gases.size() != other->m_gases.size()
        || m_leakUnit != other->m_leakUnit)
        return false;
    for (qsizetype i = 0; i < m_gases.size(); ++i) {
        // Entries are compared by position, so the same masses in another order are not
        // equivalent.
        if (!m_gases.at(i)->isEquivalent(other->m_gases.at(i)))
            return false;
    }
    return true;
}

void MultiMassCfg::fromJson(const QJsonObject &json)
{
    ScanCfg::fromJson(json);
    m_leakUnit = intOr(json, "leakUnit", 0);
    setLeakRateFactor(doubleOr(json, "leakRateFactor", 0.0));
    m_rtdIncluded = json.value(QLatin1String("rtdIncluded")).toBool(false);
    // The entries in the file replace those present and are kept in the file's order, without
    // sorting or a check for duplicates.
    clearGases();
    const QJsonArray gases = json.value(QLatin1String("gases")).toArray();
    for (const QJsonValue &element : gases) {
        auto *entry = new SingleMassCfg(nullptr);
        // An element that is not an object reads as an empty one and still yields an entry: no
        // name, mass 1, rate 5.0, enabled.
        entry->fromJson(element.toObject());
        m_gases << entry;
    }
}

void MultiMassCfg::toJson(QJsonObject &json) const
{
    ScanCfg::toJson(json);
    json.insert(QStringLiteral("leakUnit"), m_leakUnit);
    json.insert(QStringLiteral("leakRateFactor"), m_leakRateFactor);
    QJsonArray gases;
    for (const SingleMassCfg *entry : m_gases) {
        QJsonObject object;
        entry->toJson(object);
        gases.append(object);
    }
    json.insert(QStringLiteral("gases"), gases);
}

bool MultiMassCfg::readLegacy(QDataStream &in, int formatVersion)
{
    // The old entries go before anything is read, so a failed read does not restore them. Entries
    // read before the failure stay in the list, owned by it.
    clearGases();
    qint32 count = 0;
    bool unusedFlag = false, rtdIncluded = false;
    in >> count >> unusedFlag >> rtdIncluded;
    if (!streamOk(in))
        return false;
    m_rtdIncluded = rtdIncluded;
    // The smallest mass body: a null string, mass, a double, two ints, an
    // empty list, and the disabled flag from version 9 on.
    const qint64 smallestBody = 4 + 4 + 8 + 4 + 4 + 4 + (formatVersion >= 9 ? 1 : 0);
    const QIODevice *device = in.device();
    // Checks the count before anything is allocated for it. With version 9 an entry takes at least
    // 29 bytes, so a count of 10 needs 290 bytes left in the device. The product is formed in 64
    // bits because a large count would overflow 32. A sequential device cannot tell how much is
    // still to come, so there only a negative count is refused here.
    if (count < 0
        || (device && !device->isSequential()
            && qint64(count) * smallestBody > device->bytesAvailable())) {
        qWarning() << "Legacy step holds" << count << "masses, more than its data can hold.";
        // Marks the stream as failed, since operator>> passes on no result and its callers have
        // only the status to go by.
        in.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    for (qint32 i = 0; i < count; ++i) {
        auto *entry = new SingleMassCfg(nullptr);
        if (!entry->readLegacy(in, formatVersion)) {
            // The entry is not in the list yet, so nothing else would delete it.
            delete entry;
            return false;
        }
        m_gases << entry;
    }
    return true;
}

QDataStream &operator>>(QDataStream &in, MultiMassCfg &cfg)
{
    cfg.readLegacy(in, RunDataFile::formatVersion());
    return in;
}

// ---------------------------------------------------------------- ControlCfg

ControlCfg::ControlCfg(QObject *parent)
    : BaseCfg(ScanMode_HardwareControl, parent)
{
}

ControlCfg::ControlCfg(const ControlCfg *source, QObject *parent)
    : BaseCfg(source, parent)
{
    // The base constructor copies no mode from a null source, so it is set here; otherwise the
    // object would not count as a hardware control step.
    if (!source) {
        setMode(ScanMode_HardwareControl);
        return;
    }
    m_cemControl = source->m_cemControl;
    m_idleTime = source->m_idleTime;
    m_script = source->m_script;
}

ControlCfg *ControlCfg::clone(QObject *parent) const
{
    return new ControlCfg(this, parent);
}

void ControlCfg::setScript(const QString &script)
{
    // Files refuse a longer one: it is never written.
    const QString kept = TextLength::left(script, StepLimits::maxScriptLength);
    if (m_script == kept)
        return;
    m_script = kept;
    emit scriptChanged(kept);
}

// Splits a script into its commands: surrounding blanks are trimmed, which also removes a carriage
// return, and empty lines and lines starting with # are dropped. "hv 1400", "# wait", "" and "
// IDLE 5" give "hv 1400" and "IDLE 5".
QStringList scriptCommandLines(const QString &script)
{
    QStringList lines;
    const QStringList parts = script.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        const QString line = part.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

namespace {

// A script's pause, "IDLE" and its seconds, is no command of an instrument's
// table but a line of the script: the masking of logged and shown lines
// knows it as one that holds no secret.
const CommandTable &scriptWords()
{
    // Static because its address is handed to registerCommandTables(), so the table has to outlive
    // that call. It is filled once, on first use.
    static const CommandTable words = [] {
        CommandTable table;
        CmdInfo pause;
        pause.settable = true;
        pause.argumentType = CmdInfo::Real;
        pause.syntax = CmdInfo::Appended;
        pause.description = QStringLiteral("Pause (s)");
        table.insert("IDLE", pause);
        return table;
    }();
    return words;
}

// The constant exists for its initializer, which registers the table during static initialization,
// with no call needed from elsewhere.
[[maybe_unused]] const bool scriptWordsRegistered = registerCommandTables({&scriptWords()});

} // namespace

QStringList ControlCfg::cemCommandLines() const
{
    QStringList lines;
    const QStringList commands = scriptCommandLines(m_script);
    for (const QString &line : commands) {
        // Matches by prefix in any letter case, so "HV1400", "hv 1400" and a query such as "hv?"
        // are all picked; turnsCemOn() sorts out which of them set a voltage.
        if (line.startsWith(QLatin1String("hv"), Qt::CaseInsensitive)
            || line.startsWith(QLatin1String("CEM:VOLT"), Qt::CaseInsensitive))
            lines << line;
    }
    return lines;
}

// True as soon as one line sets 10 volts or more, even if a later line sets 0 again; it tells
// whether the CEM is switched on at some point in the script, not its state at the end.
bool ControlCfg::turnsCemOn() const
{
    const QStringList lines = cemCommandLines();
    for (const QString &line : lines) {
        QString command, argument;
        if (line.startsWith(QLatin1String("hv"), Qt::CaseInsensitive)) {
            // The voltage may follow "hv" directly or after blanks: "hv1400" and "hv 1400" both
            // leave 1400 once the argument is trimmed.
            command = line.left(2);
            argument = line.mid(2);
        } else {
            const QStringList parts = line.split(QLatin1Char(' '));
            // The CEM:VOLT form needs a separate argument; a query like "CEM:VOLT?" has only one
            // part and is passed over.
            if (parts.size() != 2)
                continue;
            command = parts.at(0);
            argument = parts.at(1);
        }
        bool ok = false;
        // A non-numeric argument, as in "hv?", fails the conversion and does not count, nor does
        // "hv 0", which is below the threshold of 10.
        const int volts = argument.trimmed().toInt(&ok, 10);
        if (!command.isEmpty() && ok && volts >= 10)
            return true;
    }
    return false;
}

void ControlCfg::convertLegacySettings(const DeviceProxy *proxy)
{
    // An existing script is left alone, so a second call does nothing once the first has produced
    // lines.
    if (!proxy || !m_script.isEmpty())
        return;
    // Bit 2 says whether the step sets the CEM at all, bit 1 whether to the stored voltage or to
    // 0. So 3 switches it on, 2 switches it off, and 1 alone changes nothing.
    const bool setsCem = (m_cemControl & 2) != 0;
    if (!setsCem && m_idleTime <= 0)
        return;
    QStringList lines;
    if (setsCem) {
        const int volts = (m_cemControl & 1) ? proxy->cemStoredVoltage() : 0;
        // The command differs by series; for a series other than these two no voltage line is
        // written, but a pause still is.
        const int series = proxy->rgaSeries();
        if (series == SW::RgaSeries_V00)
            lines << QStringLiteral("%1 %2").arg(QStringLiteral("hv")).arg(volts);
        else if (series == SW::RgaSeries_Z20)
            lines << QStringLiteral("%1 %2").arg(QStringLiteral("CEM:VOLT")).arg(volts);
    }
    if (m_idleTime > 0)
        lines << QStringLiteral("IDLE %1").arg(m_idleTime);
    // Control 3 with a stored voltage of 1400 and an idle time of 5 gives "hv 1400" and "IDLE 5"
    // on a V00. The script is assigned directly, so scriptChanged is not emitted.
    if (!lines.isEmpty())
        m_script = lines.join(QLatin1Char('\n'));
}

void ControlCfg::fromJson(const QJsonObject &json)
{
    BaseCfg::fromJson(json);
    setScript(stringOr(json, "script", QString()));
    // The two older settings change only when their keys are present. toJson() writes just the
    // script, so they reach a new file through the lines convertLegacySettings() makes of them.
    if (json.contains(QLatin1String("cemControl")))
        m_cemControl = intOr(json, "cemControl", m_cemControl);
    if (json.contains(QLatin1String("idleTime")))
        m_idleTime = intOr(json, "idleTime", m_idleTime);
}

void ControlCfg::toJson(QJsonObject &json) const
{
    BaseCfg::toJson(json);
    json.insert(QStringLiteral("script"), m_script);
}

// ---------------------------------------------------------------- step lists

void readStepList(const QJsonArray &array, QList<BaseCfg *> &steps)
{
    // Deletes the steps already in the list, so the caller must hold no other pointers to them.
    // The new steps have no parent and belong to whoever owns the list.
    qDeleteAll(steps);
    steps.clear();
    for (const QJsonValue &element : array) {
        // Elements that are no object, are empty or have an unknown mode are skipped, so a step's
        // index can be lower than its position in the array.
        if (!element.isObject())
            continue;
        const QJsonObject json = element.toObject();
        if (json.isEmpty())
            continue;
        const int mode = intOr(json, "mode", 0);
        if (massRangeModes.contains(mode)) {
            auto *step = new MassRangeCfg(mode, nullptr);
            step->fromJson(json);
            steps << step;
        } else if (multiMassModes.contains(mode)) {
            auto *step = new MultiMassCfg(mode, nullptr);
            step->fromJson(json);
            steps << step;
        } else if (mode == ScanMode_HardwareControl) {
            auto *step = new ControlCfg(nullptr);
            step->fromJson(json);
            steps << step;
        }
    }
}

QJsonArray writeStepList(const QList<BaseCfg *> &steps)
{
    QJsonArray array;
    for (const BaseCfg *step : steps) {
        QJsonObject json;
        // The cast finds the concrete class whose toJson() writes the complete step. A null
        // pointer or a step of another class fails all three casts and is left out; the others
        // keep their order.
        if (const auto *range = qobject_cast<const MassRangeCfg *>(step))
            range->toJson(json);
        else if (const auto *multi = qobject_cast<const MultiMassCfg *>(step))
            multi->toJson(json);
        else if (const auto *control = qobject_cast<const ControlCfg *>(step))
            control->toJson(json);
        else
            continue;
        array.append(json);
    }
    return array;
}
