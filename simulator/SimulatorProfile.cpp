#include "SimulatorProfile.h"
#include "SimulatorWait.h"

#include <QRegularExpression>

namespace sim {

qint64 SimulatorProfile::scaled(qint64 milliseconds) const
{
    return clampedDelay(double(milliseconds) * timeScale);
}

bool isV00Id(const QByteArray &id)
{
    static const QRegularExpression pattern(QStringLiteral("KVBMSQ[1-3]00"));
    return pattern.match(QString::fromLatin1(id)).hasMatch();
}

bool isZ20Id(const QByteArray &id)
{
    static const QRegularExpression pattern(QStringLiteral("KVBMSQ[1-3]20"));
    return pattern.match(QString::fromLatin1(id)).hasMatch();
}

} // namespace sim
