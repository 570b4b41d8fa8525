#pragma once

#include <QList>
#include <QtGlobal>

#include <vector>

namespace sim {

// Ion current in amperes by mass, one entry every 0.05 AMU from 1.00 AMU:
// entry k holds the mass 1 + k/20. Constant and shared by all sessions.
class ReferenceSpectrum
{
public:
    // Echolab's table, 1.00 to 320.00 AMU.
    static const ReferenceSpectrum &full();
    // Echolite's table, its first 2,001 entries: 1.00 to 101.00 AMU.
    static const ReferenceSpectrum &upTo101();

    qsizetype size() const { return qsizetype(m_values.size()); }
    static double keyAt(qsizetype k) { return 1 + double(k) / 20; }
    QList<double> keys() const;

    // The entry stored under exactly this mass; 0 A for a mass without an entry.
    double valueAt(double mass) const;
    // Entry k; 0 A for any position outside the table.
    double valueAtIndex(qint64 k) const;

private:
    explicit ReferenceSpectrum(qsizetype count);
    std::vector<double> m_values;
};

} // namespace sim
