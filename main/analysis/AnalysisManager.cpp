/*
 * Fits the fragment patterns of the chosen gases to one spectrum and derives pressures,
 * percentages, time series and stacked bars. The maximum mass must be set before gases are added,
 * because addGas spreads each pattern over that axis; setData and compute follow, and
 * computeBarSamples and appendTimePoint then read the results from the gas list. Gases and series
 * run in parallel by index, and m_fitted names the gases that have a real result. All managers
 * share one lock and one gas-list pointer.
 */
#include "AnalysisManager.h"

#include "NR.h"

#include "ColorUtility.h"
#include "foundation/AdvancedSettings.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <new>

QMutex analysisFitLock;

namespace {

// The gas list of the fit in progress; the basis function has no argument
// for it. Written and read only while analysisFitLock is held.
const QList<MassData> *fitGases = nullptr;

// Five minutes, one value for all managers.
int fitLockTimeoutMs = 300000;

// A gas's partial pressure until a fit gives it one.
constexpr double placeholderPressure = 1.0;

// Gives the fit each gas's intensity at mass x. The mass is rounded, so 27.6 reads entry 28, and a
// mass outside the pattern counts as 0. fitGases must be set and hold a gas for every slot of
// values.
void gasBasis(double x, NR::Vec &values)
{
    const int mass = int(x + 0.5);
    for (int i = 0; i < values.size(); ++i) {
        const QList<double> &pattern = fitGases->at(i).intensities;
        values[i] = mass >= 0 && mass < pattern.size() ? pattern.at(mass) : 0.0;
    }
}

// Points the basis function at a gas list for the length of one fit.
class FitGasesScope
{
public:
    // The destructor clears the pointer even when the fit throws, so it never outlasts the fit.
    // The lock must be held before a scope is made.
    explicit FitGasesScope(const QList<MassData> *gases) { fitGases = gases; }
    ~FitGasesScope() { fitGases = nullptr; }
};

} // namespace

// The bar floor is at least 1e-20, whatever minLogValue is, because a logarithmic axis cannot show
// zero.
AnalysisManager::AnalysisManager(QObject *parent)
    : QObject(parent)
    , m_barFloor(std::max(1e-20, minLogValue))
{
    clearResults();
}

AnalysisManager::~AnalysisManager()
{
    // The manager owns the series, so pointers taken from series() end here or in clearGases.
    qDeleteAll(m_series);
}

double AnalysisManager::unitNoiseFloor(int dataUnit)
{
    // 1e-12 Torr in each pressure unit (1 Torr taken as 1.33 mbar), 1e-15 A.
    switch (dataUnit) {
    case 0:
        return 1e-12;
    case 1:
        return 1e-9;
    case 2:
        // The mbar figure divided by 1000: 1e-12 Torr is 1.33e-12 mbar, hence 1.33e-15 bar.
        return 1.33 * 1e-15;
    case 3:
        return 1.3300000000000002e-12;
    case 5:
        return 1.33e-10;
    case 4:
    default:
        return 1e-15;
    }
}

void AnalysisManager::setFitLockTimeout(int milliseconds)
{
    fitLockTimeoutMs = milliseconds;
}

int AnalysisManager::fitLockTimeout()
{
    return fitLockTimeoutMs;
}

bool AnalysisManager::addGas(const MassData &species, const KvbQtPlot::CurveAttributes &attributes)
{
    // The name is the key by which indexOfGas and m_fitted find a gas, so a second gas of the same
    // name is refused.
    if (indexOfGas(species.name) >= 0)
        return false;
    MassData copy = species;
    copy.partialPressure = placeholderPressure;
    // The pattern spread over a dense mass axis, so that the fit reads each
    // gas's intensity at a mass by index.
    const int size = std::max(m_maxMass + 1, 0);
    // A maximum mass of 100 gives 101 entries, so that the index is the mass itself.
    copy.masses.resize(size);
    for (int m = 0; m < size; ++m)
        copy.masses[m] = m;
    copy.intensities = QList<double>(size, 0.0);
    const qsizetype fragments = std::min(species.masses.size(), species.intensities.size());
    // Fragments beyond the axis are dropped, and of a mass listed twice the later intensity stays.
    for (qsizetype i = 0; i < fragments; ++i) {
        const int mass = species.masses.at(i);
        if (mass >= 0 && mass < size)
            copy.intensities[mass] = species.intensities.at(i);
    }
    if (!copy.color.isValid()) {
        copy.color = m_gases.isEmpty() ? QColor(60, 0, 255, 255)
                                       : ColorUtility::getComplementColor(m_gases.last().color);
    }
    auto *series = new CompvstSeries;
    series->name = copy.name;
    series->attributes = attributes;
    series->attributes.lineColor = copy.color;
    m_gases.append(copy);
    m_series.append(series);
    return true;
}

int AnalysisManager::indexOfGas(const QString &name) const
{
    for (qsizetype i = 0; i < m_gases.size(); ++i) {
        if (m_gases.at(i).name == name)
            return int(i);
    }
    return -1;
}

MassData *AnalysisManager::gasAt(int index)
{
    // The pointer leads into m_gases and must not be kept across addGas or clearGases.
    return index >= 0 && index < m_gases.size() ? &m_gases[index] : nullptr;
}

void AnalysisManager::clearGases()
{
    m_gases.clear();
    m_fitted.clear();
    qDeleteAll(m_series);
    m_series.clear();
    m_times.clear();
}

void AnalysisManager::clearResults()
{
    // The gases keep their last pressures and their place in m_fitted; forgetFitResults is what
    // resets those.
    m_masses.clear();
    m_intensities.clear();
    m_times.clear();
    for (CompvstSeries *series : std::as_const(m_series)) {
        series->partialPressures.clear();
        series->percentages.clear();
    }
}

void AnalysisManager::forgetFitResults()
{
    m_fitted.clear();
    for (MassData &gas : m_gases)
        gas.partialPressure = placeholderPressure;
}

void AnalysisManager::setData(const QList<int> &masses, const QList<double> &intensities)
{
    m_masses = masses;
    m_intensities = intensities;
}

void AnalysisManager::compute()
{
    // An early return keeps the previous results and emits nothing, so the signal stands for a
    // completed fit.
    if (m_intensities.isEmpty())
        return;
    const int n = int(std::min(m_masses.size(), m_intensities.size()));
    if (m_masses.size() != m_intensities.size()) {
        qWarning() << "Spectrum of" << m_masses.size() << "masses and" << m_intensities.size()
                   << "intensities; fitting the first" << n;
    }
    if (n == 0)
        return;
    const int g = int(m_gases.size());
    if (g == 0) {
        qDebug() << "no compound selected";
        return;
    }
    const double floor = unitNoiseFloor(m_dataUnit);

    try {
        NR::Vec x(n);
        NR::Vec y(n);
        NR::Vec sig(n);
        // Negative readings count as zero. The deviation grows with the root of the signal, and
        // the floor keeps it above zero, since the fit divides by it.
        for (int i = 0; i < n; ++i) {
            x[i] = m_masses.at(i);
            y[i] = std::max(m_intensities.at(i), 0.0);
            sig[i] = std::sqrt(std::max(floor, y[i]));
        }
        NR::Vec a(g);
        NR::Vec w(g);
        NR::Mat u(n, g);
        NR::Mat v(g, g);

        std::unique_lock<QMutex> lock(analysisFitLock, std::defer_lock);
        if (!lock.try_lock_for(std::chrono::milliseconds(fitLockTimeoutMs))) {
            qCritical() << "Mutex trylock timed out for analysis fitting computation" << this;
            return;
        }
        {
            // The inner block ends before the unlock, so the shared pointer is cleared while the
            // lock is still held.
            FitGasesScope scope(&m_gases);
            double chisq = 0.0;
            NR::svdFit(x, y, sig, a, u, v, w, chisq, &gasBasis);
        }
        lock.unlock();

        double sum = 0.0;
        for (int j = 0; j < g; ++j) {
            MassData &gas = m_gases[j];
            // A coefficient of 2e-7 with a factor of 0.5 gives 4e-7. Negative coefficients become
            // 0, and factors below 0.001 count as 0.001, which rules out a division by zero.
            gas.partialPressure = std::max(a[j], 0.0) / std::max(0.001, gas.senFactor);
            sum += gas.partialPressure;
        }
        for (MassData &gas : m_gases) {
            // Pressures of 3e-7 and 1e-7 give 75 and 25 percent; if all are 0, every percentage is
            // 0.
            gas.percentage = sum > 0 ? gas.partialPressure / sum * 100.0 : 0.0;
            m_fitted.insert(gas.name);
        }
    } catch (const NR::NRException &error) {
        // The fit writes to the local vector a, so when it throws the gases have not been touched.
        qCritical() << "Composition fit failed, previous results kept:" << error.message;
        return;
    } catch (const std::bad_alloc &) {
        qCritical() << "Composition fit ran out of memory, previous results kept";
        return;
    }
    // The lock is already free here, so a directly connected slot may start another fit.
    emit massSpectraComputed();
}

void AnalysisManager::computeBarSamples()
{
    m_barSamples.clear();
    if (m_gases.isEmpty())
        return;
    // A placeholder is no contribution: without a fit there are no bars.
    if (m_fitted.isEmpty()) {
        updateDisplayRange();
        return;
    }
    m_barSamples.reserve(std::max(m_maxMass + 1, 0));
    // One sample for each mass from 0, so a mass serves as the index below.
    for (int m = 0; m <= m_maxMass; ++m)
        m_barSamples.append(QwtSetSample(m));
    for (const MassData &gas : std::as_const(m_gases)) {
        // Every gas gets a slot in every sample, fitted or not, so that position in the stack
        // matches position in m_gases; set.last() is then this gas's slot.
        for (QwtSetSample &sample : m_barSamples)
            sample.set.append(m_barFloor);
        if (!hasFitResult(gas.name))
            continue;
        const qsizetype last = m_barSamples.size() - 1;
        const qsizetype count = std::min(gas.masses.size(), gas.intensities.size());
        for (qsizetype i = 0; i < count; ++i) {
            const int mass = gas.masses.at(i);
            if (mass < 0 || mass > last)
                continue;
            // The factor that compute divided by is multiplied back in, as the bars show signal,
            // not pressure.
            m_barSamples[mass].set.last()
                = gas.intensities.at(i) * gas.partialPressure * gas.senFactor;
        }
    }
    updateDisplayRange();
}

void AnalysisManager::updateDisplayRange()
{
    // The limits start inverted so that the first gas sets both; without gases the swap yields 0
    // to the maximum.
    int lo = m_maxMass;
    int hi = 0;
    for (const MassData &gas : std::as_const(m_gases)) {
        lo = std::min(lo, gas.firstMass);
        hi = std::max(hi, gas.lastMass);
    }
    if (lo > hi)
        std::swap(lo, hi);
    if (m_masses.size() > 1) {
        lo = std::min(lo, m_masses.first());
        hi = std::max(hi, m_masses.last());
    }
    // Rounded outwards to tens: 12 to 44 becomes 10 to 50. The low end is at least 1 and the high
    // end at most the maximum mass.
    m_rangeLow = std::max(int(std::floor(lo / 10.0)) * 10, 1);
    m_rangeHigh = std::min(int(std::ceil(hi / 10.0)) * 10, m_maxMass);
}

void AnalysisManager::appendTimePoint(double time)
{
    // Takes what each gas holds now, so it belongs after compute and once per spectrum.
    for (qsizetype i = 0; i < m_series.size() && i < m_gases.size(); ++i) {
        m_series.at(i)->partialPressures.append(m_gases.at(i).partialPressure);
        m_series.at(i)->percentages.append(m_gases.at(i).percentage);
    }
    if (!m_series.isEmpty())
        m_times.append(time);
}

QList<QColor> AnalysisManager::gasColors() const
{
    QList<QColor> colors;
    for (const MassData &gas : m_gases)
        colors.append(gas.color);
    return colors;
}

QList<QwtText> AnalysisManager::gasTitles() const
{
    QList<QwtText> titles;
    for (const MassData &gas : m_gases)
        titles.append(QwtText(gas.name, QwtText::AutoText));
    return titles;
}
