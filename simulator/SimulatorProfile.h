#pragma once

#include "CommandTable.h"
#include "ReferenceSpectrum.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace sim {

// How command lines are cut into name, argument and query flag.
enum class LineDialect {
    Full, // the three grammars: short commands, command trees, HYV commands
    ShortOnly // series V00 only: no upper-casing of "Z" names, two-letter words kept as typed
};

// Limits on the sessions of a server. The environment may change them, as it
// may the passwords: the most sessions at once, and the seconds a client has
// to log in.
inline constexpr char maxSessionsVariable[] = "ECHOLAB_MAX_SESSIONS";
inline constexpr char loginTimeoutVariable[] = "ECHOLAB_LOGIN_TIMEOUT";
constexpr int kDefaultMaxSessions = 64;
constexpr qint64 kDefaultLoginTimeoutMs = 60 * 1000;

// The personality of one simulated instrument, shared by all sessions of a
// server: vocabulary, identification, login and the few behaviours in which
// the simulators differ.
struct SimulatorProfile
{
    CommandVocabulary vocabulary;
    const ReferenceSpectrum *spectrum = &ReferenceSpectrum::full();
    QMap<QString, QByteArray> initialTexts;

    // The built-in identification decides the series, not the session's texts.
    QByteArray builtInId;
    bool v00Model = false;
    bool z20Model = false;
    bool hyvMode = false;
    bool cisMode = false;

    QByteArray loginName;
    QByteArray loginPassword;
    bool upperCaseLogin = false;
    QByteArray welcomeText;

    LineDialect dialect = LineDialect::Full;
    bool keepsCommandLog = true;
    bool hasStatusRegisters = true; // event and global registers beside "ec" and "er"
    // A line answered before dispatch, lower-cased, and its reply (empty: none).
    QByteArray shortcutLine;
    QByteArray shortcutReply;

    // Waits of settings, in milliseconds before the time scale.
    int emissionOffWaitMs = 5;
    int emissionOnWaitMs = 10;
    int degasWaitPerUnitMs = 0;

    // A further connection is refused; a session not logged in in time is closed.
    int maxSessions = kDefaultMaxSessions;
    qint64 loginTimeoutMs = kDefaultLoginTimeoutMs;
    void readSessionLimits();

    // Scales the long timers (setting waits, scan triggers, arming); tests
    // shorten them, the programs run at 1.
    double timeScale = 1.0;

    qint64 scaled(qint64 milliseconds) const;
};

// Tests whether an identification names a series V00 or a series Z20 model.
bool isV00Id(const QByteArray &id);
bool isZ20Id(const QByteArray &id);

} // namespace sim
