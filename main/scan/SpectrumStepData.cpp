/*
 * Turns the raw vectors of a spectrum step into scans, keeps the ended ones in a history and
 * derives whole-mass values and curves from them. A step runs through onStepStarted,
 * onScanStarted, appendNewPoints while the vector grows, onScanFinished or onScanAborted, and
 * onStepEnded, which moves the scan into the history. m_shown points at the scan on display,
 * either one of two live buffers or a copy of a stored scan. Linear averaging also relies on a
 * queue of unaveraged scans that must keep step with the history, so the order of these calls
 * matters.
 */
#include "SpectrumStepData.h"

#include "RunDataFile.h"
#include "StepConfig.h"
#include "StepLimits.h"
#include "foundation/AdvancedSettings.h"

#include <QDebug>

void SpectrumScan::scale(double factor)
{
    for (double &v : values)
        v *= factor;
}

namespace {

template<typename Value>
void appendWholeMassValues(const WholeMassRule &rule, const QList<Value> &values, double factor,
                           QList<double> &out)
{
    const int ppa = rule.pointsPerAmu;
    const qsizetype size = values.size();
    // 21 points at 10 per AMU give i = 0, 10 and 20, so three values, which is 21 / 10 + 1.
    // pointsPerAmu must be at least 1, or the division fails and the loop never advances.
    out.reserve(out.size() + size / ppa + 1);
    for (qsizetype i = 0; i < size; i += ppa)
        out.append(ppa < 10 ? double(values.at(i)) * factor
                            : peakValue(i, values, rule.halfWidth, factor));
}

} // namespace

void WholeMassRule::append(const QList<double> &values, double factor, QList<double> &out) const
{
    appendWholeMassValues(*this, values, factor, out);
}

void WholeMassRule::append(const QList<float> &values, double factor, QList<double> &out) const
{
    appendWholeMassValues(*this, values, factor, out);
}

// Lets averaging work with scans of unequal length: a missing scan or a point past its end counts
// as zero.
static double valueOr0(const SpectrumScan *scan, qsizetype i)
{
    return scan && i < scan->values.size() ? scan->values.at(i) : 0.0;
}

SpectrumStepData::SpectrumStepData(int index, BaseCfg *cfg, const Schedule *schedule,
                                   QObject *parent)
    : BaseStepData(index, cfg, schedule, parent)
{
    m_shown = &m_bufferA;
    m_other = &m_bufferB;
    setup();
}

SpectrumStepData::~SpectrumStepData()
{
    SpectrumStepData::clear();
}

// Starts from an empty step, so a mode without spectra or a configuration of another type leaves
// m_pointsPerScan at 0, and appendNewPoints then takes no points.
void SpectrumStepData::setup()
{
    SpectrumStepData::clear();
    m_rangeCfg = nullptr;
    auto *range = qobject_cast<MassRangeCfg *>(cfg());
    if (!isSpectrumMode(dataMode()) || !range)
        return;
    m_rangeCfg = range;
    const int ppa = qMax(1, range->pointsPerAmu());
    const qint64 points = StepLimits::pointCount(range->startMass(), range->stopMass(), ppa);
    // Files are checked before their steps are built; this keeps any other
    // source of a step from sizing more than a scan can hold.
    if (points > StepLimits::maxBuiltPoints) {
        qCritical().noquote() << "Step" << stepIndex() + 1 << modeName() << "with" << points
                              << "points per scan is not built";
        return;
    }
    m_pointsPerScan = int(points);
    m_axis.reserve(m_pointsPerScan);
    // Each mass is worked out from its index instead of by repeated adding, so rounding errors do
    // not build up: from mass 1 at 10 points per AMU, point 25 lies at 3.5.
    for (int j = 0; j < m_pointsPerScan; ++j)
        m_axis.append(range->startMass() + j * (1.0 / ppa));
    // The counter has 64 bits so that it can step past a stop mass at the limit of int and end the
    // loop.
    for (qint64 m = range->startMass(); m <= range->stopMass(); ++m)
        m_masses.append(int(m));
}

void SpectrumStepData::reset(int index, BaseCfg *cfg, const Schedule *schedule)
{
    // The base goes first because setup reads the configuration and data mode through it.
    BaseStepData::reset(index, cfg, schedule);
    setup();
}

void SpectrumStepData::clearRawQueue()
{
    qDeleteAll(m_rawQueue);
    m_rawQueue.clear();
    delete m_droppedRaw;
    m_droppedRaw = nullptr;
}

void SpectrumStepData::clear()
{
    m_finishedScan.reset();
    m_bufferA.reset();
    m_bufferB.reset();
    // m_shown may point at m_selected, which is emptied below, so display returns to the live
    // buffers.
    m_shown = &m_bufferA;
    m_other = &m_bufferB;
    clearRawQueue();
    delete m_background;
    m_background = nullptr;
    m_pointsPerScan = 0;
    m_axis.clear();
    m_masses.clear();
    m_history.clear();
    m_originals.clear();
    m_selected.reset();
    m_derived.clear();
    m_intValues.clear();
}

int SpectrumStepData::pointsPerAmu() const
{
    return m_rangeCfg ? qMax(1, m_rangeCfg->pointsPerAmu()) : 1;
}

int SpectrumStepData::peakHalfWidth() const
{
    // 0.3 AMU in points, rounded to the nearest: 10 points per AMU give 3, and 1 gives 0, so a
    // peak is then the point alone.
    return int(pointsPerAmu() * 0.3 + 0.5);
}

int SpectrumStepData::startMass() const
{
    return m_rangeCfg ? m_rangeCfg->startMass() : 0;
}

int SpectrumStepData::stopMass() const
{
    return m_rangeCfg ? m_rangeCfg->stopMass() : 0;
}

std::optional<SpectrumScan> SpectrumStepData::scanAt(int index) const
{
    return m_history.at(index);
}

const SpectrumScan *SpectrumStepData::lastScan() const
{
    return m_history.last();
}

void SpectrumStepData::onStepStarted()
{
    m_finishedScan.reset();
    if (!m_rangeCfg || !m_rangeCfg->isAveragingEnabled()
        || m_rangeCfg->averagingFunction() != AvgFunction_Linear)
        return;
    if (m_rawQueue.size() < m_rangeCfg->averagingNScan())
        m_rawQueue.append(new SpectrumScan);
    // With averaging over 3 scans, the queue grows by one in each of the first three steps. In the
    // fourth, history and queue both hold 3, so the oldest raw scan moves to m_droppedRaw, where
    // averagedPoint still needs it, and an empty one takes the last place.
    if (m_history.size() >= m_rawQueue.size()) {
        delete m_droppedRaw;
        m_droppedRaw = m_rawQueue.takeFirst();
        m_rawQueue.append(new SpectrumScan);
    }
}

void SpectrumStepData::onScanStarted(qint64 elapsedMs)
{
    const bool ownBuffers = (m_shown == &m_bufferA || m_shown == &m_bufferB) && m_other;
    if (!ownBuffers) {
        // A stored scan was selected: fill buffer A, never the stored scan.
        m_shown = &m_bufferA;
        m_other = &m_bufferB;
    } else if (m_shown->values.size() == m_pointsPerScan) {
        // A full scan stays readable in m_other while the next one is drawn. A partial one is not
        // swapped out, and its buffer is emptied below.
        std::swap(m_shown, m_other);
    }
    m_shown->reset();
    m_shown->time = elapsedMs;
    m_other->time = elapsedMs;
    m_intValues.clear();
}

double SpectrumStepData::averagedPoint(int point, double x) const
{
    if (point < 0 || !m_rangeCfg)
        return x;
    const int n = qMax(1, m_rangeCfg->averagingNScan());
    const qsizetype h = m_history.size();
    if (m_rangeCfg->averagingFunction() == AvgFunction_Linear) {
        if (h < m_rawQueue.size()) {
            double sum = x;
            // The queue already holds the scan being measured in its last place, so only the h
            // scans before it are added; x stands for the current one.
            for (qsizetype k = 0; k < h; ++k)
                sum += valueOr0(m_rawQueue.at(k), point);
            return sum / double(h + 1);
        }
        // Moves the previous average on by one scan without summing the queue again. Raw values 3,
        // 6 and 9 average to 6; a new 12 that replaces the 3 gives (12 - 3) / 3 + 6 = 9.
        // lastScan() is still the previous scan here, as the current one joins the history in
        // onStepEnded.
        return (x - valueOr0(m_droppedRaw, point)) / n + valueOr0(lastScan(), point);
    }
    if (h == 0)
        return x;
    // The new point weighs 1/n and the previous average the rest: with n = 4, a last value of 8
    // and x = 12 give 9.
    return (1.0 - 1.0 / n) * valueOr0(lastScan(), point) + (1.0 / n) * x;
}

bool SpectrumStepData::appendNewPoints(const ICVector *raw)
{
    if (!raw || !m_shown)
        return false;
    const qsizetype n = qMin(qsizetype(m_pointsPerScan), raw->size());
    // raw holds the scan from its first point on, so the number of points already shown is where
    // this call resumes. A call that brings nothing new returns false.
    const qsizetype k = m_shown->values.size();
    if (n <= k)
        return false;
    const double f = scalingFactor() * ppFactor();
    // m_rangeCfg needs no test from here on: n is above k only if m_pointsPerScan is above 0, and
    // setup sets that after m_rangeCfg.
    const bool useBg = m_rangeCfg->isBgModeEnabled() && m_background;
    const qsizetype m = useBg ? m_background->values.size() : 0;
    const bool scanMinusRef = m_rangeCfg->bgCalcMethod() == 0;
    const bool averaging = m_rangeCfg->isAveragingEnabled();
    SpectrumScan *target = nullptr;
    // While the queue fills, the history size is the index of the current scan; once it is full,
    // the last place is used. With 3 places, 1 stored scan gives index 1 and 7 stored scans give
    // index 2.
    if (averaging && !m_rawQueue.isEmpty())
        target = m_rawQueue.at(qMin(qsizetype(m_history.size()), m_rawQueue.size() - 1));
    const int ppa = pointsPerAmu();
    const int r = peakHalfWidth();
    m_shown->values.reserve(n);
    for (qsizetype i = k; i < n; ++i) {
        double v = raw->at(i) * f;
        // Points past the end of a shorter background scan are left without subtraction.
        if (useBg && i < m) {
            const double b = m_background->values.at(i);
            v = scanMinusRef ? v - b : b - v;
        }
        // The queue takes the value before averaging; with averaged values in it, averagedPoint
        // would average twice.
        if (averaging) {
            if (target)
                target->values.append(v);
            v = averagedPoint(int(i), v);
        }
        m_shown->values.append(v);
        // A whole mass is evaluated once the points up to its right edge are there. With 10 points
        // per AMU and r = 3, point 13 completes the window 7 to 13 around point 10. The last mass
        // has no points to its right, so the final point closes it.
        if (ppa == 1)
            m_intValues.append(v);
        else if (i == m_pointsPerScan - 1)
            m_intValues.append(peakValue(int(i), m_shown->values, r));
        else if (i % ppa == r)
            m_intValues.append(peakValue(int(i - r), m_shown->values, r));
    }
    return true;
}

void SpectrumStepData::onScanFinished(const ICVector *raw)
{
    if (!m_rangeCfg || !isSpectrumMode(m_rangeCfg->mode()))
        return;
    appendNewPoints(raw);
    takeAuxSample();
    // A copy, because a stored scan may be selected before the step ends, and m_shown would then
    // no longer be the scan just measured.
    m_finishedScan = std::make_unique<SpectrumScan>(*m_shown);
}

void SpectrumStepData::onScanAborted(const ICVector *raw)
{
    if (!raw || !m_shown)
        return;
    const double f = scalingFactor() * ppFactor();
    const qsizetype n = qMin(raw->size(), qsizetype(m_pointsPerScan));
    for (qsizetype i = m_shown->values.size(); i < n; ++i)
        m_shown->values.append(raw->at(i) * f);
}

// -1.0 stands for a mass outside the scan's points, in line with the start value of peakValue.
// Mass 20 in a scan from mass 10 with 10 points per AMU has index 100 and is searched from 97 to
// 103.
template<typename Value>
double SpectrumStepData::derivedValue(int mass, const QList<Value> &values) const
{
    const int ppa = pointsPerAmu();
    const int index = (mass - startMass()) * ppa;
    if (ppa == 1)
        return index >= 0 && index < values.size() ? double(values.at(index)) : -1.0;
    return peakValue(index, values, peakHalfWidth());
}

void SpectrumStepData::onStepEnded()
{
    // A stopped step keeps what its scan had drawn.
    const std::unique_ptr<SpectrumScan> finished = std::move(m_finishedScan);
    const SpectrumScan &copy = finished ? *finished : *m_shown;
    m_history.append(copy);
    // The averaged points no longer need it once the scan is in the history; the next
    // onStepStarted provides its successor.
    delete m_droppedRaw;
    m_droppedRaw = nullptr;
    // A derived value goes with its time, so the curves' x and y stay
    // pairs: an incomplete scan adds neither.
    if (copy.values.size() >= m_axis.size()) {
        m_derived.times.append(copy.time / 1000.0);
        for (PvstSeries *s : std::as_const(m_derived.series))
            s->values.append(derivedValue(s->mass, copy.values));
    }
    m_currentCycle = m_history.size() - 1;
}

void SpectrumStepData::reserveCycles(qint64 n)
{
    BaseStepData::reserveCycles(n);
    m_history.reserve(n);
    m_derived.times.reserve(m_derived.times.size() + n);
}

void SpectrumStepData::appendStoredScan(const SpectrumScan &scan)
{
    m_history.append(scan);
    m_derived.times.append(scan.time / 1000.0);
    for (PvstSeries *s : std::as_const(m_derived.series))
        s->values.append(derivedValue(s->mass, scan.values));
    m_currentCycle = m_history.size() - 1;
}

void SpectrumStepData::appendOlderStoredScan(qint64 time, const QList<float> &values)
{
    m_history.appendOlder(time, values);
    m_derived.times.append(time / 1000.0);
    // derivedValue reads the floats directly, so m_history need not convert the scan to doubles
    // for it.
    for (PvstSeries *s : std::as_const(m_derived.series))
        s->values.append(derivedValue(s->mass, values));
    m_currentCycle = m_history.size() - 1;
}

void SpectrumStepData::noteLastScanStored(const std::shared_ptr<RunScanFile> &file, qint64 record,
                                          double fileFactor)
{
    m_history.setLastStored(file, record, this, fileFactor);
}

void SpectrumStepData::showLastScan()
{
    if (m_history.isEmpty())
        return;
    // Copied because the pointer leads into the history, where the next scan replaces what it
    // shows.
    m_selected = *m_history.last();
    m_shown = &m_selected;
    // Without m_other, onScanStarted knows that m_shown is no live buffer and goes back to buffer
    // A.
    m_other = nullptr;
    updateIntegerMassValues();
}

WholeMassRule SpectrumStepData::wholeMassRule() const
{
    return WholeMassRule {pointsPerAmu(), peakHalfWidth()};
}

void SpectrumStepData::integerMassValues(const QList<double> &values, QList<double> &out) const
{
    wholeMassRule().append(values, 1.0, out);
}

void SpectrumStepData::integerMassValuesAt(int index, QList<double> &out) const
{
    m_history.integerMassValues(index, wholeMassRule(), out);
}

void SpectrumStepData::updateIntegerMassValues()
{
    m_intValues.clear();
    if (m_shown)
        integerMassValues(m_shown->values, m_intValues);
}

void SpectrumStepData::selectScanSpectrumData(int index)
{
    if (index < 0 || index >= m_history.size())
        return;
    m_selected = *m_history.at(index);
    m_shown = &m_selected;
    m_other = nullptr;
    updateIntegerMassValues();
    m_currentCycle = index;
    // Emitted last, so receivers already find the new scan, its whole-mass values and the current
    // cycle in place.
    emit scanSelected(index);
}

bool SpectrumStepData::addDerivedPvst(int mass, const QString &name, double displayFactor,
                                      const KvbQtPlot::CurveAttributes &attrs)
{
    if (m_pointsPerScan == 0)
        return false;
    for (const PvstSeries *s : std::as_const(m_derived.series)) {
        if (s->mass == mass)
            return false;
    }
    auto *series = new PvstSeries(mass, name);
    for (int i = 0; i < m_history.size(); ++i) {
        const std::optional<SpectrumScan> scan = m_history.at(i);
        // The same limit as in onStepEnded, where a shorter scan adds no time: of five measured
        // scans with one cut short, the curve gets four values for four times.
        if (scan->values.size() >= m_pointsPerScan)
            series->values.append(derivedValue(mass, scan->values));
    }
    m_derived.series.append(series);
    emit derivedPvstAppended(displayFactor, attrs);
    return true;
}

void SpectrumStepData::removeDerivedPvst(int mass)
{
    for (qsizetype i = 0; i < m_derived.series.size(); ++i) {
        if (m_derived.series.at(i)->mass != mass)
            continue;
        PvstSeries *s = m_derived.series.takeAt(i);
        // Copied out because the signal needs the name after the series is deleted. The series has
        // left the list by then, so receivers no longer find it.
        const QString name = s->name;
        delete s;
        emit derivedPvstRemoved(mass, name);
        return;
    }
}

bool SpectrumStepData::applyAveraging(int function, int n)
{
    // m_originals holds the scans before averaging, so another function or n starts from them and
    // not from averaged values. A function of -1 puts them back.
    if (!m_originals.isEmpty()) {
        m_history.clear();
        if (function == -1) {
            m_history = m_originals;
            m_originals.clear();
            return true;
        }
    } else {
        if (m_history.isEmpty()) {
            qWarning().noquote() << "Attempted averaging empty spectra for"
                                 << (cfg() ? cfg()->modeName() : modeName());
            return false;
        }
        // With -1 and nothing averaged yet, m_originals stays empty, the loop below does not run
        // and the history is kept.
        if (function != -1) {
            m_originals = m_history;
            m_history.clear();
        }
    }
    // averageScan takes the queue length as the number of scans before the current one, so
    // leftovers would distort the first averages.
    qDeleteAll(m_rawQueue);
    m_rawQueue.clear();
    for (int i = 0; i < m_originals.size(); ++i) {
        SpectrumScan copy = *m_originals.at(i);
        // Averaged before it is appended, as lastScan() must still be the previous result.
        averageScan(&copy, function, n);
        m_history.append(copy);
    }
    return true;
}

void SpectrumStepData::averageScan(SpectrumScan *scan, int function, int n)
{
    n = qMax(1, n);
    if (function == AvgFunction_Linear) {
        // Taken before the values are changed in place, since later scans need this one
        // unaveraged.
        auto *unaveraged = new SpectrumScan(*scan);
        const qsizetype q = m_rawQueue.size();
        const qsizetype c = scan->values.size();
        if (q > 0 && q < n) {
            for (qsizetype i = 0; i < c; ++i) {
                for (const SpectrumScan *qs : std::as_const(m_rawQueue))
                    scan->values[i] += valueOr0(qs, i);
            }
            for (double &v : scan->values)
                v /= double(q + 1);
        } else if (q >= n) {
            // For n = 2 and raw values 2, 4 and 9, the first two results are 2 and 3. The third is
            // (9 - 2) / 2 + 3 = 6.5, the mean of 4 and 9. Dropping the first scan afterwards keeps
            // the queue at n.
            const SpectrumScan *first = m_rawQueue.first();
            const SpectrumScan *last = lastScan();
            for (qsizetype i = 0; i < c; ++i)
                scan->values[i] = (scan->values[i] - valueOr0(first, i)) / n + valueOr0(last, i);
            delete m_rawQueue.takeFirst();
        }
        m_rawQueue.append(unaveraged);
    } else if (function == AvgFunction_Exponential && !m_history.isEmpty()) {
        const SpectrumScan *last = lastScan();
        for (qsizetype i = 0; i < scan->values.size(); ++i)
            scan->values[i] = (1.0 / n) * scan->values[i] + (1.0 - 1.0 / n) * valueOr0(last, i);
    }
}

void SpectrumStepData::rescale(double pp, double tp)
{
    // m_shown is not scaled by itself: it points at one of these buffers or at m_selected, and
    // would get the factor twice.
    m_bufferA.scale(pp);
    m_bufferB.scale(pp);
    m_history.scale(pp);
    m_selected.scale(pp);
    for (PvstSeries *s : std::as_const(m_derived.series))
        s->scale(pp);
    for (double &v : m_intValues)
        v *= pp;
    // Everything averaging and background subtraction still read must
    // follow the unit, or the next scans mix two units.
    for (SpectrumScan *scan : std::as_const(m_rawQueue))
        scan->scale(pp);
    if (m_droppedRaw)
        m_droppedRaw->scale(pp);
    m_originals.scale(pp);
    if (m_background)
        m_background->scale(pp);
    scaleTotalPressure(tp);
}

void SpectrumStepData::loadBackground(const QString &path)
{
    if (!isSpectrumMode(dataMode()) && launchMode != DevLaunch) {
        qWarning().noquote() << "Background subtraction is not supported in" << modeName();
        return;
    }
    if (!m_background)
        m_background = new SpectrumScan;
    const int result = readBackgroundScan(path, *m_background, dataUnit());
    if (result != 0) {
        qWarning().noquote() << tr("Failed to read background data. It's now disregarded.");
        // The file was read straight into the background in use, so an earlier one is gone as
        // well, and appendNewPoints subtracts nothing until another is loaded.
        delete m_background;
        m_background = nullptr;
    }
}

double SpectrumStepData::intensityById(int id, int cycleIndex) const
{
    if (cycleCount() <= 0)
        return noSignalValue;
    if (id > 320)
        return auxById(id, cycleIndex, "SpectrumStepData::intensityById",
                       "Requested cycleIndex =");
    const int index = id - startMass();
    QList<double> stored;
    const QList<double> *list = &stored;
    // A negative cycleIndex asks for the scan on display, whose list may still be growing.
    if (cycleIndex < 0)
        list = &m_intValues;
    else
        integerMassValuesAt(cycleIndex, stored);
    // Also reached for a mass not yet measured in the current scan and for a cycle outside the
    // history, where the list stays empty.
    if (index < 0 || index >= list->size()) {
        qWarning().noquote() << "Step" << stepIndex() + 1 << modeName() << ": Mass" << id
                             << "not available.";
        qDebug().noquote() << "SpectrumStepData::intensityById" << "No available signal with mass"
                           << id << "- Step" << stepIndex() << modeName()
                           << "peakedHistograms.size() =" << list->size()
                           << "Requested cycleIndex =" << cycleIndex;
        return noSignalValue;
    }
    return list->at(index);
}
