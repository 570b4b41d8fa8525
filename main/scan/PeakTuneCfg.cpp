/*
 * Keeps the mass range of an analog scan fitted around a list of tune masses. Edits to the list
 * recompute the range, and a change of instrument model first trims the list to what the model
 * reaches, then announces it with massesAdjusted.
 */
#include "scan/PeakTuneCfg.h"

#include "scan/StepLimits.h"

#include <algorithm>

PeakTuneCfg::PeakTuneCfg(QObject *parent)
    : PeakTuneCfg(0, parent)
{
}

PeakTuneCfg::PeakTuneCfg(int tuneMode, QObject *parent)
    : MassRangeCfg(ScanMode_Analog, parent)
    , m_tuneMode(tuneMode)
{
    {
        const QSignalBlocker blocker(this);
        setRgaModel(320);
    }
    addMass(84);
    setPointsPerAmu(20);
    setDetector(0);
    setScanRate(1.0);
    // Connected last, so the setup above does not trigger adjustMasses.
    connect(this, &BaseCfg::rgaModelChanged, this, &PeakTuneCfg::adjustMasses);
}

void PeakTuneCfg::addMass(int mass)
{
    if (!m_masses.contains(mass))
        m_masses.append(mass);
    updateMassRange();
}

void PeakTuneCfg::setMass(int mass)
{
    m_masses.clear();
    addMass(mass);
}

void PeakTuneCfg::setMasses(const QList<int> &masses)
{
    m_masses = masses;
    updateMassRange();
}

void PeakTuneCfg::updateMassRange()
{
    const int model = maxMass();
    int start = 1;
    int stop = 100;
    if (m_masses.size() == 1) {
        start = std::max(1, m_masses.first() - 5);
        stop = std::min(model, m_masses.first() + 5);
    } else if (m_masses.size() > 1) {
        // The list keeps the user's order: the pre-run check refuses one
        // that does not ascend.
        const auto [low, high] = std::minmax_element(m_masses.cbegin(), m_masses.cend());
        const int first = *low;
        const int last = *high;
        // The margin is a rounded tenth of the mass plus 5: masses 28 and 84 give 20 to 97, unless
        // the model's limit is lower.
        start = std::max(1, first - (int(0.1 * first + 0.5) + 5));
        stop = std::min(model, last + int(0.1 * last + 0.5) + 5);
    }
    setStartMass(start);
    setStopMass(stop);
}

void PeakTuneCfg::adjustMasses(int model)
{
    if (m_masses.isEmpty())
        return;
    const int maxMass = std::min(model, StepLimits::highestMass);
    if (m_masses.size() == 1) {
        if (m_masses.first() <= maxMass)
            return;
        // A lone mass is moved, not dropped: 150 under a limit of 100 becomes 100.
        m_masses.first() = maxMass;
    } else {
        // Sorting brings the masses above the limit to the end, where they are removed one by one.
        // If none remain, the limit itself becomes the only mass.
        std::sort(m_masses.begin(), m_masses.end());
        bool removed = false;
        while (!m_masses.isEmpty() && m_masses.last() > maxMass) {
            m_masses.removeLast();
            removed = true;
        }
        if (!removed)
            return;
        if (m_masses.isEmpty())
            m_masses.append(maxMass);
    }
    updateMassRange();
    Q_EMIT massesAdjusted();
}
