/*
 * Supplies the computed parts of a profile: scaled waits, session limits from the environment, and
 * the series tests on identifications.
 */
#include "SimulatorProfile.h"
#include "SimulatorWait.h"

#include <QRegularExpression>

namespace sim {

qint64 SimulatorProfile::scaled(qint64 milliseconds) const
{
    return clampedDelay(double(milliseconds) * timeScale);
}

void SimulatorProfile::readSessionLimits()
{
    // An unset, malformed or non-positive setting keeps the default.
    bool ok = false;
    const int sessions = qEnvironmentVariableIntValue(maxSessionsVariable, &ok);
    maxSessions = ok && sessions > 0 ? sessions : kDefaultMaxSessions;
    const int seconds = qEnvironmentVariableIntValue(loginTimeoutVariable, &ok);
    // Widened before the multiplication: 3,000,000 seconds make 3,000,000,000 ms, more than a
    // 32-bit int holds. kMaxWaitMs then caps the result.
    loginTimeoutMs
        = ok && seconds > 0 ? qMin(qint64(seconds) * 1000, kMaxWaitMs) : kDefaultLoginTimeoutMs;
}

bool isV00Id(const QByteArray &id)
{
    static const QRegularExpression pattern(QStringLiteral("KVBMSQ[1-3]00"));
    return pattern.match(QString::fromLatin1(id)).hasMatch();
}

bool isZ20Id(const QByteArray &id)
{
    // The match may lie anywhere in the text: "KVBMSQ320VER0.00" is a Z20 model, "KVBMSQ300" is
    // not.
    static const QRegularExpression pattern(QStringLiteral("KVBMSQ[1-3]20"));
    return pattern.match(QString::fromLatin1(id)).hasMatch();
}

} // namespace sim
