/*
 * Holds what one run step measures, cycle by cycle: a base class keeps the step's identity and the
 * auxiliary readings, and a subclass adds one value series per enabled gas. A live scan passes
 * through onScanStarted, which stores its time, and then onScanFinished, which scales the raw
 * values, applies the background and adds one auxiliary sample; trimToCommonLength evens the
 * columns out at the end. Recorded data enters through the append functions without scaling. The
 * columns are parallel lists tied together by the cycle index alone, so code that adds or removes
 * a cycle must treat them alike.
 */
#include "StepData.h"

#include "DeviceProxy.h"
#include "RunDataFile.h"
#include "Schedule.h"
#include "SpectrumStepData.h"
#include "StepConfig.h"
#include "core/AnalogInMap.h"
#include "foundation/EnumTexts.h"
#include "instrument/RgaZ20Params.h"

#include <QDebug>

#include <climits>

bool isSpectrumMode(int mode)
{
    return mode == ScanMode_Analog || mode == ScanMode_Histogram;
}

bool isPvstMode(int mode)
{
    return mode == ScanMode_PressureVsTime || mode == ScanMode_LeakTest;
}

// Gives 0 for modes without a spectrum or mass series. Hardware control (5), for example, becomes
// 0, while leak test (4) stays 4.
int dataModeOf(int cfgMode)
{
    return isSpectrumMode(cfgMode) || isPvstMode(cfgMode) ? cfgMode : 0;
}

namespace {

// Appends tail to list, taking tail over when list is empty.
template<typename T> void appendColumn(QList<T> &list, QList<T> &&tail)
{
    // Swapping hands over the whole buffer, so loading into an empty step copies no values.
    if (list.isEmpty())
        list.swap(tail);
    else
        list.append(tail);
}

} // namespace

void PvstSeries::scale(double factor)
{
    for (double &v : values)
        v *= factor;
}

// Index -1 asks for the latest cycle. The result -1.0 stands for no such cycle, which includes -1
// on an empty list.
double MultiPvstData::timeAt(int index) const
{
    if (index >= 0 && index < times.size())
        return times.at(index);
    if (index == -1 && !times.isEmpty())
        return times.last();
    return -1.0;
}

void MultiPvstData::clear()
{
    times.clear();
    // The list owns its series, so they are deleted before the pointers are dropped.
    qDeleteAll(series);
    series.clear();
}

// ---------------------------------------------------------------------------

BaseStepData::BaseStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent)
    : QObject(parent)
{
    setIdentity(index, cfg, schedule);
}

// The disabled flag and the data mode are copied from the configuration here, so a later change of
// mode in it reaches this object through another reset. A null configuration gives mode 0 and not
// disabled.
void BaseStepData::setIdentity(int index, BaseCfg *cfg, const Schedule *schedule)
{
    m_stepIndex = index;
    m_cfg = cfg;
    m_disabled = cfg ? cfg->isDisabled() : false;
    m_dataMode = cfg ? dataModeOf(cfg->mode()) : 0;
    setRunStartTime(schedule);
}

// Drops the readings and the identity but keeps the configuration pointer, the data unit, the
// scaling factors and the analog input maps, so these carry over into the next use of the object.
void BaseStepData::clearBase()
{
    m_stepIndex = -1;
    m_dataMode = 0;
    m_disabled = false;
    m_schedule = nullptr;
    m_totalPressure.clear();
    m_rtdTemperature.clear();
    m_flangeTemperature.clear();
    m_analogInVoltage.clear();
    m_analogInCurrent.clear();
    m_gpioInput.clear();
}

double BaseStepData::timeAt(int index) const
{
    Q_UNUSED(index)
    return -1.0;
}

void BaseStepData::reset(int index, BaseCfg *cfg, const Schedule *schedule)
{
    // Clearing has to come first: it wipes the index, mode and schedule that setIdentity fills in.
    clearBase();
    setIdentity(index, cfg, schedule);
}

void BaseStepData::clear()
{
    clearBase();
}

void BaseStepData::setRunStartTime(const Schedule *schedule)
{
    // A null schedule is ignored, so a schedule set earlier stays in force. After clearBase there
    // is none left to keep.
    if (schedule)
        m_schedule = schedule;
}

QDateTime BaseStepData::runStartTime() const
{
    return m_schedule ? m_schedule->scanStartTime() : QDateTime();
}

// Returns the address of the schedule's own time rather than a copy, so the pointer must not
// outlive the schedule. It is null without a schedule and also when the time is not valid.
const QDateTime *BaseStepData::scanStartTime() const
{
    return m_schedule && m_schedule->scanStartTime().isValid() ? &m_schedule->scanStartTime()
                                                               : nullptr;
}

void BaseStepData::setDataUnit(int unit)
{
    // The new unit is stored before the signal goes out, so a slot that reads it back sees the new
    // one. Stored values are not converted here; rescale does that for a mass series step.
    const int previous = m_dataUnit;
    m_dataUnit = unit;
    if (previous != unit)
        emit dataUnitChanged(previous, unit);
}

QString BaseStepData::dataUnitName() const
{
    return pressureUnitNames.value(m_dataUnit);
}

QString BaseStepData::modeName() const
{
    return scanModeText(m_dataMode);
}

// An index outside the column, negative ones included, gives the latest reading: with three
// readings, both -1 and 7 return the third. Only an empty column gives the missing value. This
// differs from auxById, which answers 0.0 past the end.
static double valueAt(const QList<double> &series, int index, double missing)
{
    if (series.isEmpty())
        return missing;
    if (index >= 0 && index < series.size())
        return series.at(index);
    return series.last();
}

double BaseStepData::totalPressure(int index) const
{
    return valueAt(m_totalPressure, index, missingTotalPressure);
}

double BaseStepData::rtdTemperature(int index) const
{
    return valueAt(m_rtdTemperature, index, missingAuxReading);
}

double BaseStepData::flangeTemperature(int index) const
{
    return valueAt(m_flangeTemperature, index, missingAuxReading);
}

double BaseStepData::analogInVoltage(int index) const
{
    return valueAt(m_analogInVoltage, index, missingAuxReading);
}

double BaseStepData::analogInCurrent(int index) const
{
    return valueAt(m_analogInCurrent, index, missingAuxReading);
}

double BaseStepData::gpioInput(int index) const
{
    return valueAt(m_gpioInput, index, missingGpioInput);
}

void BaseStepData::appendAuxSample(const AuxSample &s)
{
    m_totalPressure.append(s.totalPressure);
    m_rtdTemperature.append(s.rtdTemperature);
    m_flangeTemperature.append(s.flangeTemperature);
    m_analogInVoltage.append(s.analogInVoltage);
    m_analogInCurrent.append(s.analogInCurrent);
    m_gpioInput.append(s.gpioInput);
}

// Takes whole columns over from the caller, who must not count on their contents afterwards. A
// column that comes in empty adds nothing, and its getter goes on reporting the missing value if
// it held nothing before.
void BaseStepData::appendAuxSamples(AuxColumns &&columns)
{
    appendColumn(m_totalPressure, std::move(columns.totalPressure));
    appendColumn(m_rtdTemperature, std::move(columns.rtdTemperature));
    appendColumn(m_flangeTemperature, std::move(columns.flangeTemperature));
    appendColumn(m_analogInVoltage, std::move(columns.analogInVoltage));
    appendColumn(m_analogInCurrent, std::move(columns.analogInCurrent));
    appendColumn(m_gpioInput, std::move(columns.gpioInput));
}

AuxSample BaseStepData::auxSampleAt(int index) const
{
    AuxSample s;
    s.totalPressure = totalPressure(index);
    s.rtdTemperature = rtdTemperature(index);
    s.flangeTemperature = flangeTemperature(index);
    s.analogInVoltage = analogInVoltage(index);
    s.analogInCurrent = analogInCurrent(index);
    s.gpioInput = gpioInput(index);
    return s;
}

void BaseStepData::reserveCycles(qint64 n)
{
    // The argument of reserve is a total capacity, so the current size is added to the number of
    // cycles expected.
    for (QList<double> *series : {&m_totalPressure, &m_rtdTemperature, &m_flangeTemperature,
                                  &m_analogInVoltage, &m_analogInCurrent, &m_gpioInput})
        series->reserve(series->size() + n);
}

void BaseStepData::scaleTotalPressure(double factor)
{
    for (double &v : m_totalPressure)
        v *= factor;
}

// Appends exactly one sample whether or not a device is present, so that the auxiliary columns
// grow with the cycles. Fields that cannot be read keep the defaults of AuxSample.
void BaseStepData::takeAuxSample()
{
    AuxSample s;
    if (m_device) {
        const double t = m_device->totalPressure();
        // Readings at or below -1000000 do not count as a pressure and leave the default in place.
        // The offset is added after both factors, so it is in the scaled unit: with factors 2 and
        // 3, an offset of 1 and a reading of 4, 25 is stored.
        if (t > -1000000.0)
            s.totalPressure = m_scalingFactor * m_tpFactor * t + m_tpOffset;
        if (m_device->rgaSeries() == SW::RgaSeries_Z20) {
            if (auto *z20 = dynamic_cast<RgaZ20Params *>(m_device->rgaParams())) {
                s.rtdTemperature = z20->rtdTemperature();
                s.flangeTemperature = z20->probeTemperature();
                s.analogInVoltage = z20->vinValue();
                s.analogInCurrent = z20->iinValue();
                s.gpioInput = z20->gpioValue();
                // Only real readings are mapped. Mapping the missing marker would turn it into a
                // number that looks measured.
                if (s.analogInVoltage > missingAuxReading)
                    s.analogInVoltage = AnalogInMap::map(m_vinMap.data(), s.analogInVoltage);
                if (s.analogInCurrent > missingAuxReading)
                    s.analogInCurrent = AnalogInMap::map(m_iinMap.data(), s.analogInCurrent);
            }
        }
    }
    appendAuxSample(s);
}

// Takes at most one value off each column, enough for a column that is a single cycle ahead.
// Columns of n values or fewer are left alone.
void BaseStepData::trimAuxTo(int n)
{
    for (QList<double> *series : {&m_totalPressure, &m_rtdTemperature, &m_flangeTemperature,
                                  &m_analogInVoltage, &m_analogInCurrent, &m_gpioInput}) {
        if (series->size() > n)
            series->removeLast();
    }
}

double BaseStepData::auxById(int id, int cycleIndex, const char *who, const char *cycleText) const
{
    // A negative index means the latest cycle as counted by the step, not by the auxiliary column
    // itself.
    if (cycleIndex < 0)
        cycleIndex = cycleCount() - 1;
    const QList<double> *series = nullptr;
    switch (id) {
    case AuxSignal_TotalPressure: series = &m_totalPressure; break;
    case AuxSignal_RtdTemperature: series = &m_rtdTemperature; break;
    case AuxSignal_FlangeTemperature: series = &m_flangeTemperature; break;
    case AuxSignal_AnalogInVoltage: series = &m_analogInVoltage; break;
    case AuxSignal_AnalogInCurrent: series = &m_analogInCurrent; break;
    case AuxSignal_GpioInput: series = &m_gpioInput; break;
    default: break;
    }
    // An unknown id and an empty column both count as no signal, whereas an index outside a filled
    // column yields 0.0 below.
    if (!series || series->isEmpty()) {
        qDebug().noquote() << who << "No available signal with id" << id << "- Step" << m_stepIndex
                           << modeName() << cycleText << cycleIndex;
        return noSignalValue;
    }
    if (cycleIndex < 0 || cycleIndex >= series->size())
        return 0.0;
    return series->at(cycleIndex);
}

double BaseStepData::intensityById(int id, int cycleIndex) const
{
    Q_UNUSED(id)
    Q_UNUSED(cycleIndex)
    return noSignalValue;
}

void BaseStepData::setAnalogInMaps(AnalogInMap *vinMap, AnalogInMap *iinMap)
{
    m_vinMap = vinMap;
    m_iinMap = iinMap;
}

QString BaseStepData::analogInLabel(const AnalogInMap *map, const QString &label,
                                    const QString &word, const QString &unit,
                                    bool withUnit) const
{
    QString text = label;
    QString unitText = unit;
    // An enabled map may turn the input into another quantity, so the word for the electrical one
    // is removed: "Analog Input Voltage" becomes "Analog Input". A measurement name replaces the
    // label altogether, so the name "Flow" with the unit "sccm" reads "Flow (sccm)".
    if (map && map->enabled) {
        text.remove(word, Qt::CaseSensitive);
        text = text.simplified();
        if (!map->measName.isEmpty())
            text = map->measName;
        unitText = map->unit;
    }
    // An enabled map without a unit gives the bare text instead of empty parentheses.
    if (!withUnit || unitText.isEmpty())
        return text;
    return QStringLiteral("%1 (%2)").arg(text, unitText);
}

QString BaseStepData::analogInVoltageLabel(bool withUnit) const
{
    return analogInLabel(m_vinMap.data(), tr("Analog Input Voltage"), QStringLiteral("Voltage"),
                         QStringLiteral("V"), withUnit);
}

QString BaseStepData::analogInCurrentLabel(bool withUnit) const
{
    return analogInLabel(m_iinMap.data(), tr("Analog Input Current"), QStringLiteral("Current"),
                         QStringLiteral("mA"), withUnit);
}

QString BaseStepData::analogInVoltageUnit() const
{
    const AnalogInMap *map = m_vinMap.data();
    return map && map->enabled ? map->unit : QStringLiteral("V");
}

QString BaseStepData::analogInCurrentUnit() const
{
    const AnalogInMap *map = m_iinMap.data();
    return map && map->enabled ? map->unit : QStringLiteral("mA");
}

void BaseStepData::requestSsChartAdd(int id, const KvbQtPlot::CurveAttributes &attrs)
{
    emit ssChartAddRequested(id, attrs);
}

void BaseStepData::requestSsChartRemove(int id)
{
    emit ssChartRemoveRequested(id);
}

// ---------------------------------------------------------------------------

PvstStepData::PvstStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent)
    : BaseStepData(index, cfg, schedule, parent)
{
    // The base constructor has already set the configuration and data mode that build reads.
    build();
}

PvstStepData::~PvstStepData()
{
    clearBackground();
}

void PvstStepData::clearBackground()
{
    qDeleteAll(m_background);
    m_background.clear();
}

void PvstStepData::build()
{
    // The qualified call clears just the series, times and background. The identity set
    // immediately before must survive, because the mode check below depends on it.
    PvstStepData::clear();
    m_multiCfg = nullptr;
    auto *multi = qobject_cast<MultiMassCfg *>(cfg());
    if (!isPvstMode(dataMode()) || !multi)
        return;
    m_multiCfg = multi;
    // Disabled gases get no series, so position i means the i-th enabled gas. Scan buffers,
    // background and recorded columns are all matched by this position, not by mass: with gases A,
    // B (disabled) and C, value 1 belongs to C.
    for (const SingleMassCfg *gas : multi->gases()) {
        if (!gas->isDisabled())
            m_data.series.append(new PvstSeries(gas->mass(), gas->name()));
    }
}

void PvstStepData::reset(int index, BaseCfg *cfg, const Schedule *schedule)
{
    BaseStepData::reset(index, cfg, schedule);
    build();
}

// Deletes the series themselves, not only their values, so build must run before new scans can be
// stored. The auxiliary columns and the step's identity are untouched.
void PvstStepData::clear()
{
    m_scanStartTimes.clear();
    m_data.clear();
    clearBackground();
}

PvstSeries *PvstStepData::massSeries(int index) const
{
    return index >= 0 && index < m_data.series.size() ? m_data.series.at(index) : nullptr;
}

bool PvstStepData::rtdIncluded() const
{
    return m_multiCfg && m_multiCfg->rtdIncluded();
}

// The time is stored when the scan starts, so until onScanFinished runs the time columns are one
// entry longer than the value columns. Milliseconds become seconds: 2500 is stored as 2.5.
void PvstStepData::onScanStarted(qint64 elapsedMs)
{
    m_scanStartTimes.append(elapsedMs);
    m_data.times.append(elapsedMs / 1000.0);
}

// Stores one value per mass and one auxiliary sample for the scan announced by onScanStarted,
// which must come first because the current cycle is taken from the number of times. Nothing is
// stored without a buffer or a multi-mass configuration.
void PvstStepData::onScanFinished(const ICVector *raw)
{
    if (!raw || !m_multiCfg)
        return;
    const bool leak = dataMode() == ScanMode_LeakTest;
    double factor = scalingFactor() * ppFactor();
    // With leak unit 1 the leak rate factor takes the place of the general scaling factor; the two
    // are not combined.
    if (leak && m_multiCfg->leakUnit() == 1)
        factor = ppFactor() * m_multiCfg->leakRateFactor();
    // Leak tests are stored without background even if the configuration enables it.
    const bool useBg = !leak && m_multiCfg->isBgModeEnabled() && !m_background.isEmpty();
    const bool scanMinusRef = m_multiCfg->bgCalcMethod() == 0;

    // A short buffer or background would shift values onto the wrong masses
    // or read past the end: stop at the shortest and say so.
    qsizetype n = qMin(raw->size(), m_data.series.size());
    if (useBg)
        n = qMin(n, m_background.size());
    // The second test catches a buffer longer than the series list, where n alone would look
    // right.
    if (n != m_data.series.size() || raw->size() != m_data.series.size()) {
        qWarning().noquote() << "Step" << stepIndex() + 1 << modeName() << ": scan of"
                             << raw->size() << "values for" << m_data.series.size()
                             << "masses, background of" << m_background.size()
                             << "- stored" << n;
    }
    for (qsizetype i = 0; i < n; ++i) {
        double value = raw->at(i) * factor;
        if (useBg) {
            const PvstSeries *bg = m_background.at(i);
            // The background is one reference value per mass, the first of its series, used for
            // every cycle; an empty series counts as 0. With a scaled value of 2.0 and a
            // background of 0.5, method 0 stores 1.5 and any other method -1.5.
            const double b = bg->values.isEmpty() ? 0.0 : bg->values.first();
            value = scanMinusRef ? value - b : b - value;
        }
        m_data.series.at(i)->values.append(value);
    }
    // A leak test does not query the device but still adds a default sample, which keeps the
    // auxiliary columns as long as the others.
    if (leak)
        appendAuxSample(AuxSample());
    else
        takeAuxSample();
    m_currentCycle = int(m_data.times.size()) - 1;
}

// Evens out the columns after a run that stopped in the middle of a scan. With five scans started
// and four finished, there are five times but four values per mass, so n is 4 and the fifth time
// is dropped. At most one entry per column is removed. The end of the run is signalled even for a
// step without series.
void PvstStepData::trimToCommonLength()
{
    if (!m_data.series.isEmpty()) {
        qsizetype n = m_data.series.first()->values.size();
        for (const PvstSeries *s : std::as_const(m_data.series))
            n = qMin(n, s->values.size());
        for (PvstSeries *s : std::as_const(m_data.series)) {
            if (s->values.size() > n)
                s->values.removeLast();
        }
        if (m_data.times.size() > n)
            m_data.times.removeLast();
        if (m_scanStartTimes.size() > n)
            m_scanStartTimes.removeLast();
        trimAuxTo(int(n));
    }
    emit runEnded();
}

// Multiplies stored values in place, so the factors are ratios from the present unit to the new
// one, and a second call multiplies again. The factors applied to coming scans are not changed
// here.
void PvstStepData::rescale(double pp, double tp)
{
    for (PvstSeries *s : std::as_const(m_data.series))
        s->scale(pp);
    // The background is subtracted from new scans in the step's unit.
    for (PvstSeries *s : std::as_const(m_background))
        s->scale(pp);
    scaleTotalPressure(tp);
}

void PvstStepData::loadBackground(const QString &path)
{
    // In another mode the call returns before touching the background already held.
    if (dataMode() != ScanMode_PressureVsTime) {
        qWarning().noquote() << "Background subtraction is not supported in" << modeName();
        return;
    }
    clearBackground();
    const int result = readBackgroundSeries(path, m_background, dataUnit());
    if (result != 0) {
        qWarning().noquote() << tr("Failed to read background data. It's now disregarded.");
        // A failed read may have left some series behind. Emptying the list makes onScanFinished
        // store plain values instead of subtracting a partial background.
        clearBackground();
    }
}

void PvstStepData::reserveCycles(qint64 n)
{
    BaseStepData::reserveCycles(n);
    m_scanStartTimes.reserve(m_scanStartTimes.size() + n);
    m_data.times.reserve(m_data.times.size() + n);
    for (PvstSeries *s : std::as_const(m_data.series))
        s->values.reserve(s->values.size() + n);
}

// Adds one recorded cycle. The values are stored as given, without the factors and background of a
// live scan, and those beyond the number of series are ignored.
void PvstStepData::appendRecord(qint64 startMs, const QList<double> &values)
{
    m_scanStartTimes.append(startMs);
    m_data.times.append(startMs / 1000.0);
    const qsizetype n = qMin(m_data.series.size(), values.size());
    PvstSeries *const *series = m_data.series.constData();
    const double *v = values.constData();
    for (qsizetype i = 0; i < n; ++i)
        series[i]->values.append(v[i]);
    m_currentCycle = int(m_data.times.size()) - 1;
}

// Adds many recorded cycles at once, with one inner list per mass in series order. Start times and
// times come separately and are not derived from each other here, so the caller must pass lists
// that agree in length and content.
void PvstStepData::appendRecords(QList<qint64> &&startsMs, QList<double> &&times,
                                 QList<QList<double>> &&values)
{
    appendColumn(m_data.times, std::move(times));
    appendColumn(m_scanStartTimes, std::move(startsMs));
    const qsizetype n = qMin(m_data.series.size(), values.size());
    for (qsizetype i = 0; i < n; ++i)
        appendColumn(m_data.series.at(i)->values, std::move(values[i]));
    m_currentCycle = int(m_data.times.size()) - 1;
}

// Replaces the values and times of all cycles, or nothing: every check runs before the first
// assignment, so a false result leaves the old data intact. The auxiliary columns are not touched.
bool PvstStepData::replaceData(const QList<QList<double>> &values, const QList<double> &times)
{
    if (values.size() != m_data.series.size())
        return false;
    for (const QList<double> &v : values) {
        if (v.size() != times.size())
            return false;
    }
    QList<qint64> starts;
    starts.reserve(times.size());
    for (double t : times) {
        const double ms = t * 1000.0;
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The bounds also keep the conversion to qint64 defined. It cuts off fractions:
        // 1.2345 s becomes 1234 ms.
        if (!(ms >= double(LLONG_MIN) && ms <= double(INT_MAX)))
            return false;
        starts.append(qint64(ms));
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        m_data.series.at(i)->values = values.at(i);
    m_data.times = times;
    m_scanStartTimes = starts;
    m_currentCycle = int(times.size()) - 1;
    return true;
}

double PvstStepData::intensityById(int id, int cycleIndex) const
{
    if (cycleCount() <= 0)
        return noSignalValue;
    // Ids up to 320 are looked up as masses and higher ones as auxiliary signals. Should two gases
    // share a mass, the first series answers.
    if (id > 320)
        return auxById(id, cycleIndex, "PvstStepData::intensityById", "cycleIndex =");
    for (const PvstSeries *s : m_data.series) {
        if (s->mass != id)
            continue;
        if (s->values.isEmpty())
            return noSignalValue;
        // A negative index takes the latest value of this series, which may lag behind the times
        // while a scan is running. An index past the end gives 0.0, as in auxById.
        const int index = cycleIndex < 0 ? int(s->values.size()) - 1 : cycleIndex;
        return index < s->values.size() ? s->values.at(index) : 0.0;
    }
    qWarning().noquote() << "Step" << stepIndex() + 1 << modeName() << ": Mass" << id
                         << "not available.";
    qDebug().noquote() << "PvstStepData::intensityById" << "No available signal with mass" << id
                       << "- Step" << stepIndex() << modeName() << "cycleIndex =" << cycleIndex;
    return noSignalValue;
}

void PvstStepData::selectPvstScanData(int index)
{
    // An index outside the stored cycles is ignored without a signal. Otherwise the current cycle
    // is set first, so that receivers of scanSelected find it up to date.
    if (index < 0 || index >= cycleCount())
        return;
    m_currentCycle = index;
    emit scanSelected(index);
}

// The class of the configuration decides, not its mode. A null configuration fails both casts and,
// like a hardware-control step, gets the plain base object. The caller owns the result unless a
// parent is given.
BaseStepData *createStepData(int index, BaseCfg *cfg, const Schedule *schedule, QObject *parent)
{
    if (qobject_cast<MassRangeCfg *>(cfg))
        return new SpectrumStepData(index, cfg, schedule, parent);
    if (qobject_cast<MultiMassCfg *>(cfg))
        return new PvstStepData(index, cfg, schedule, parent);
    return new BaseStepData(index, cfg, schedule, parent);
}
