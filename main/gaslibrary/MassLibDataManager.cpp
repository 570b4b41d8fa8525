/*
 * Turns a selection of gases into grouped bar samples: one sample per mass, holding one value per
 * gas. Gases, colours and labels share their index, and the values in a sample follow the same
 * order. Adding or removing a gas, or changing the display option, scale or reference pressure,
 * rebuilds the samples through updateSamples(). The gases are borrowed and read again on each
 * rebuild, so they must stay alive while listed here.
 */
#include "MassLibDataManager.h"

#include "MassData.h"
#include "foundation/AdvancedSettings.h"

#include "ColorUtility.h"
#include "PlotDefaults.h"

#include <algorithm>
#include <cmath>

MassLibDataManager::MassLibDataManager(QObject *parent)
    : QObject(parent)
    , m_samples(new QList<QwtSetSample>)
{
}

MassLibDataManager::~MassLibDataManager()
{
    delete m_samples;
}

double MassLibDataManager::floorValue() const
{
    // A log axis must never get zero or negative bars.
    return m_logScale ? minLogValue : 0.0;
}

void MassLibDataManager::addSpecies(MassData *species, const QColor &color)
{
    if (!species || m_species.contains(species))
        return;
    m_species.append(species);
    updateSamples();

    // Every gas gets a colour and a title, also one without fragments, so
    // that the three lists stay parallel and the plot finds one colour per bar.
    QColor chosen = color;
    // Without a valid colour the first gas takes the default, and a later one the complement of
    // its predecessor's.
    if (!chosen.isValid())
        chosen = m_colors.isEmpty() ? PlotDefault::ChartColor
                                    : ColorUtility::getComplementColor(m_colors.last());
    m_colors.append(chosen);
    // Gas names are shown as they are, never read as rich text.
    m_labels.append(QwtText(species->name, QwtText::PlainText));
}

void MassLibDataManager::removeSpecies(MassData *species)
{
    // Taken before the removal, because the same index locates the colour and the label.
    const qsizetype index = m_species.indexOf(species);
    if (index < 0)
        return;
    m_species.removeAt(index);
    updateSamples();
    if (index < m_colors.size()) {
        m_colors.removeAt(index);
        m_labels.removeAt(index);
    }
}

void MassLibDataManager::clear()
{
    m_species.clear();
    m_colors.clear();
    m_labels.clear();
    m_samples->clear();
}

void MassLibDataManager::setDisplayOption(int option)
{
    if (option == m_displayOption)
        return;
    m_displayOption = option;
    updateSamples();
}

void MassLibDataManager::setLogScale(bool on)
{
    if (on == m_logScale)
        return;
    m_logScale = on;
    updateSamples();
}

void MassLibDataManager::setReferencePressure(double torr)
{
    if (torr == m_referencePressure) // a NaN never equals, so it rebuilds
        return;
    m_referencePressure = torr;
    updateSamples();
}

void MassLibDataManager::updateSamples()
{
    // The list is emptied and refilled in place, so a pointer to it survives a rebuild.
    m_samples->clear();
    if (m_species.isEmpty())
        return;

    int lowest = 1000;
    int highest = 0;
    for (const MassData *species : std::as_const(m_species)) {
        lowest = std::min(lowest, species->firstMass);
        highest = std::max(highest, species->lastMass);
    }
    // Widens the range to full tens: masses 16 to 44 give bars from 10 to 50. A lowest mass below
    // 10 would start at 0, so it is raised to 1.
    const int start = std::max(1, int(std::floor(lowest / 10.0) * 10.0));
    const int end = int(std::ceil(highest / 10.0) * 10.0);
    const double floor = floorValue();

    for (int mass = start; mass <= end; ++mass) {
        QVector<double> values;
        values.reserve(m_species.size());
        for (const MassData *species : std::as_const(m_species)) {
            const qsizetype k = species->masses.indexOf(mass);
            // A gas without a fragment at this mass still adds a value, which keeps the bars
            // aligned with the gases.
            double value = floor;
            if (k >= 0) {
                double candidate = floor;
                // Normalized plots the stored intensities, not the percentages. The pressure
                // option uses the percentages: 50 percent at 1e-6 torr with a sensitivity factor
                // of 1.2 gives 6e-7.
                if (m_displayOption == Normalized && k < species->intensities.size())
                    candidate = species->intensities.at(k);
                else if (m_displayOption == ReferencePartialPressure)
                    candidate = species->normalized.value(mass, 0.0) * m_referencePressure / 100.0
                        * species->senFactor;
                // Lifts zero and negative values to the floor; a NaN candidate also yields the
                // floor, since it compares as not greater.
                value = std::max(floor, candidate);
            }
            values.append(value);
        }
        m_samples->append(QwtSetSample(mass, values));
    }
}
