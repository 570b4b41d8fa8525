/*
 * Serves a compiled-in table of ion currents by mass or by position; the two shared instances are
 * built on first use and differ only in how many leading entries they copy.
 */
#include "ReferenceSpectrum.h"

#include <cmath>

namespace sim {

namespace {
const double kValues[] = {
#include "ReferenceSpectrumData.inc"
};
} // namespace

ReferenceSpectrum::ReferenceSpectrum(qsizetype count)
    : m_values(kValues, kValues + count)
{
}

const ReferenceSpectrum &ReferenceSpectrum::full()
{
    static const ReferenceSpectrum table(qsizetype(std::size(kValues)));
    return table;
}

const ReferenceSpectrum &ReferenceSpectrum::upTo101()
{
    static const ReferenceSpectrum table(2001);
    return table;
}

QList<double> ReferenceSpectrum::keys() const
{
    QList<double> keys;
    keys.reserve(size());
    for (qsizetype k = 0; k < size(); ++k)
        keys.append(keyAt(k));
    return keys;
}

double ReferenceSpectrum::valueAt(double mass) const
{
    // NaN would pass both range tests below, as its comparisons are false, and then reach the
    // integer cast.
    if (!std::isfinite(mass))
        return 0;
    const double position = std::round((mass - 1) * 20);
    if (position < 0 || position >= double(size()))
        return 0;
    const auto k = qsizetype(position);
    // Rounding finds only the nearest entry: 1.07 lands on position 1, whose key 1.05 differs, so
    // the result is 0.
    return keyAt(k) == mass ? m_values[size_t(k)] : 0;
}

double ReferenceSpectrum::valueAtIndex(qint64 k) const
{
    return k >= 0 && k < qint64(size()) ? m_values[size_t(k)] : 0;
}

} // namespace sim
