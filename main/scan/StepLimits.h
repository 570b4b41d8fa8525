#pragma once

#include "instrument/Device.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGlobal>

class BaseCfg;

// What one run step may hold. Every value a file gives for a step is
// checked against these, in 64-bit arithmetic, before anything is sized by
// it: a damaged or hostile header must be refused, not allocated.
namespace StepLimits {

// Mass ids of the instruments.
inline constexpr int lowestMass = 1;
inline constexpr int highestMass = 320;
// The finest resolution an instrument scans at.
inline constexpr int maxPointsPerAmu = 25;
// The instrument's scan buffer: the points of the largest scan.
inline constexpr int maxPoints = 8000;
// A pressure-versus-time step measures each mass id once at the most; every
// mass costs its docks a curve, a legend entry and a table row.
inline constexpr int maxMasses = highestMass;
// No step, wherever it comes from, is sized beyond a scan of every mass id
// at the finest resolution.
inline constexpr qint64 maxBuiltPoints = qint64(highestMass + 1) * maxPointsPerAmu;
// A run file's index holds the part sizes of this many steps.
inline constexpr int maxSteps = 93;
// The longest texts a step keeps, as the step editors take them: the
// setters cut longer ones and a file that holds one is refused.
inline constexpr int maxNameLength = 48; // a gas name
inline constexpr int maxPathLength = 4096; // a background file's path
inline constexpr int maxScriptLength = 16384; // a control step's script

// Whether a view's row key names a signal: a mass id (0 is the key of a row
// that names none) or one of the six auxiliary signals, 1000 to 1500 by 100.
inline constexpr bool isSignalId(qint64 id)
{
    return (id >= 0 && id <= highestMass) || (id >= 1000 && id <= 1500 && id % 100 == 0);
}

// A text for a log line: the start of text in quotes, with "…" when
// there is more, so that an overlong text never fills the log.
QString quotedStart(const QString &text);

// A text longer than maxLength characters, as "<where> holds 1000000
// characters, more than 48: "NNNN…""; empty when it fits.
QString problemOfLength(const QString &text, int maxLength, const QString &where);
// The same for a text of the object, as "<where>.<key> holds ...".
QString problemOfText(const QJsonObject &object, const char *key, int maxLength,
                      const QString &where);

// Points of one scan from startMass to stopMass; 0 when stop lies below start.
qint64 pointCount(qint64 startMass, qint64 stopMass, qint64 pointsPerAmu);

// What in the step goes beyond the limits, as "stopMass 2147483647 is
// outside 1 to 320"; empty when the step fits.
QString problemOf(const BaseCfg &step);

// Whether every mass of the step, disabled ones included, lies within
// lowestMass to highestMass, as a data file must hold them.
bool holdsMasses(const BaseCfg &step);

// Builds the steps of a step list read from a file: the counts and text
// lengths are checked before any step is built, then every step. On a
// problem the steps are empty, the problem names the step ("step 3:
// pointsPerAmu 100000000 is outside 1 to 25", "cfgs[2].gases[0].name holds
// 1000000 characters, more than 48") and the result is false.
bool readStepList(const QJsonValue &cfgs, int maxSteps, QList<BaseCfg *> &steps, QString *problem);

} // namespace StepLimits

// What a run file's header holds besides its steps.
namespace HeaderLimits {

// The instrument's texts in a header (its device name and model, its
// identification and every parameter value) come from its reply lines.
inline constexpr int maxInstrumentTextLength = Device::maxTextReplyBytes;

// The analog-input maps' names and units in a header: as long as the I/O
// set-up's line edits took them before they kept to
// AnalogInMap::maxTextLength, so that files written then still open.
inline constexpr int maxMapTextLength = 32767;

// The instrument's texts of a header's JSON: "connection" and the
// parameter object (keys and values), as problemOfText names them.
QString problemOfInstrumentTexts(const QJsonObject &connection, const QJsonObject &params,
                                 const QString &paramsKey);

// The longest JSON header of a run file, in bytes: as many steps as a run
// file holds, each at its largest, with the largest of everything around
// them, most of it the instrument's parameter values (the run file test
// works it out from the limits). A longer one is refused before it is
// parsed.
inline constexpr qint64 maxJsonHeaderLength = 27506222;

} // namespace HeaderLimits
