/*
 * Checks the steps and header texts read from a file against fixed limits and words the first
 * breach as a message; an empty string means that nothing was found. The checks run in two stages:
 * counts and text lengths are tested on the raw JSON, and only then are step objects built and
 * their masses and resolution tested. The shared helpers return plain messages, to which callers
 * add the place, so a nested problem reads like a path into the file. That order must stay, since
 * building first would let the file decide how much is allocated.
 */
#include "scan/StepLimits.h"

#include "core/TextLength.h"
#include "scan/StepConfig.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// Both bounds are inclusive; startMass 0 gives "startMass 0 is outside 1 to 320".
QString outside(const char *field, qint64 value, qint64 low, qint64 high)
{
    return QStringLiteral("%1 %2 is outside %3 to %4")
        .arg(QLatin1String(field))
        .arg(value)
        .arg(low)
        .arg(high);
}

bool isMass(qint64 mass)
{
    return mass >= StepLimits::lowestMass && mass <= StepLimits::highestMass;
}

// Masses and resolution are bounded before the points are counted, so the product stays small: 1
// to 320 at 25 per amu gives 319 * 25 + 1 = 7976. The first breach ends the check.
QString problemOfRange(const MassRangeCfg &range)
{
    if (!isMass(range.startMass()))
        return outside("startMass", range.startMass(), StepLimits::lowestMass,
                       StepLimits::highestMass);
    if (!isMass(range.stopMass()))
        return outside("stopMass", range.stopMass(), StepLimits::lowestMass,
                       StepLimits::highestMass);
    if (range.pointsPerAmu() < 1 || range.pointsPerAmu() > StepLimits::maxPointsPerAmu)
        return outside("pointsPerAmu", range.pointsPerAmu(), 1, StepLimits::maxPointsPerAmu);
    const qint64 points
        = StepLimits::pointCount(range.startMass(), range.stopMass(), range.pointsPerAmu());
    if (points > StepLimits::maxPoints)
        return QStringLiteral("%1 points per scan are more than %2")
            .arg(points)
            .arg(StepLimits::maxPoints);
    return QString();
}

QString problemOfMasses(const MultiMassCfg &multi)
{
    if (multi.gases().size() > StepLimits::maxMasses)
        return QStringLiteral("%1 masses are more than %2")
            .arg(multi.gases().size())
            .arg(StepLimits::maxMasses);
    // The index is zero-based and the caller puts the step before it, as in "step 3: gases[0].mass
    // 321 is outside 1 to 320".
    for (qsizetype i = 0; i < multi.gases().size(); ++i) {
        const int mass = multi.gases().at(i)->mass();
        if (!isMass(mass))
            return QStringLiteral("gases[%1].").arg(i)
                + outside("mass", mass, StepLimits::lowestMass, StepLimits::highestMass);
    }
    return QString();
}

// The step objects of the list that make a step: an object with a mode
// of 1 to 5 (the rule of readStepList).
bool makesStep(const QJsonValue &element)
{
    if (!element.isObject())
        return false;
    const QJsonValue mode = element.toObject().value(QLatin1String("mode"));
    // toInt falls back to 0 for a number that is not whole, so a mode of 2.5 makes no step, and
    // neither does the string "2".
    const int m = mode.isDouble() ? mode.toInt(0) : 0;
    return m >= ScanMode_Analog && m <= ScanMode_HardwareControl;
}

// Texts of a step object longer than its editors take.
QString problemOfTexts(const QJsonObject &step, const QJsonArray &gases, const QString &where)
{
    QString found = StepLimits::problemOfText(step, "bgDataPath", StepLimits::maxPathLength, where);
    if (found.isEmpty())
        found = StepLimits::problemOfText(step, "script", StepLimits::maxScriptLength, where);
    // The loop condition keeps an earlier finding from being overwritten. A gas that is not an
    // object reads as an empty one, whose missing name fits.
    for (qsizetype g = 0; g < gases.size() && found.isEmpty(); ++g)
        found = StepLimits::problemOfText(gases.at(g).toObject(), "name", StepLimits::maxNameLength,
                                          QStringLiteral("%1.gases[%2]").arg(where).arg(g));
    return found;
}

// Counts and texts that would size the steps themselves, before any is built.
QString problemOfCounts(const QJsonArray &array, int maxSteps)
{
    qsizetype steps = 0;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!makesStep(element))
            continue;
        // Only elements that make a step are counted: with a limit of 93, the 94th such element is
        // refused, however many others stand between.
        if (++steps > maxSteps)
            return QStringLiteral("cfgs holds more than %1 steps").arg(maxSteps);
        const QJsonObject step = element.toObject();
        const QJsonArray gases = step.value(QLatin1String("gases")).toArray();
        // The index i is the position in the file's array, skipped elements included, so it can
        // run ahead of the number of the built step.
        if (gases.size() > StepLimits::maxMasses)
            return QStringLiteral("cfgs[%1].gases holds %2 masses, more than %3")
                .arg(i)
                .arg(gases.size())
                .arg(StepLimits::maxMasses);
        const QString texts = problemOfTexts(step, gases, QStringLiteral("cfgs[%1]").arg(i));
        if (!texts.isEmpty())
            return texts;
    }
    return QString();
}

} // namespace

QString StepLimits::quotedStart(const QString &text)
{
    constexpr int shown = 32;
    const QString start = TextLength::left(text, shown);
    // Equal sizes mean that nothing was cut, so the ellipsis appears only when text is really left
    // out.
    if (start.size() == text.size())
        return QStringLiteral("\"%1\"").arg(text);
    return QStringLiteral("\"%1…\"").arg(start);
}

QString StepLimits::problemOfLength(const QString &text, int maxLength, const QString &where)
{
    // Only a text of more units than characters allowed can be too long.
    if (text.size() <= maxLength)
        return QString();
    // Counting is left to texts that exceed the limit in UTF-16 units: with a limit of 48, a text
    // of 60 units that make 45 characters still fits.
    const qsizetype characters = TextLength::characters(text);
    if (characters <= maxLength)
        return QString();
    return QStringLiteral("%1 holds %2 characters, more than %3: %4")
        .arg(where)
        .arg(characters)
        .arg(maxLength)
        .arg(quotedStart(text));
}

// A missing key or a value that is not a string reads as an empty text and passes.
QString StepLimits::problemOfText(const QJsonObject &object, const char *key, int maxLength,
                                 const QString &where)
{
    return problemOfLength(object.value(QLatin1String(key)).toString(), maxLength,
                           QStringLiteral("%1.%2").arg(where, QLatin1String(key)));
}

QString HeaderLimits::problemOfInstrumentTexts(const QJsonObject &connection,
                                               const QJsonObject &params, const QString &paramsKey)
{
    for (const char *key : {"deviceName", "deviceModel"}) {
        const QString found = StepLimits::problemOfText(connection, key, maxInstrumentTextLength,
                                                        QStringLiteral("connection"));
        if (!found.isEmpty())
            return found;
    }
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        // The key is measured before its value because the value's message repeats the whole key;
        // by then its length is known to be within the limit.
        QString found = StepLimits::problemOfLength(it.key(), maxInstrumentTextLength,
                                                    QStringLiteral("%1 key").arg(paramsKey));
        if (found.isEmpty())
            found = StepLimits::problemOfLength(it.value().toString(), maxInstrumentTextLength,
                                                QStringLiteral("%1.%2").arg(paramsKey, it.key()));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// Both end masses are measured, hence the added 1: 1 to 50 at 10 per amu gives 491 points, and
// equal masses give 1. The 64-bit parameters matter, as even the extremes of int multiply here
// without overflow.
qint64 StepLimits::pointCount(qint64 startMass, qint64 stopMass, qint64 pointsPerAmu)
{
    if (stopMass < startMass)
        return 0;
    return (stopMass - startMass) * pointsPerAmu + 1;
}

// A step that is neither a mass range nor a multi-mass step has no limits here and yields an empty
// text.
QString StepLimits::problemOf(const BaseCfg &step)
{
    if (auto *range = qobject_cast<const MassRangeCfg *>(&step))
        return problemOfRange(*range);
    if (auto *multi = qobject_cast<const MultiMassCfg *>(&step))
        return problemOfMasses(*multi);
    return QString();
}

// Looks at masses alone, not at resolution or points. A step without masses passes, as does an
// empty gas list.
bool StepLimits::holdsMasses(const BaseCfg &step)
{
    if (auto *range = qobject_cast<const MassRangeCfg *>(&step))
        return isMass(range->startMass()) && isMass(range->stopMass());
    if (auto *multi = qobject_cast<const MultiMassCfg *>(&step))
        return std::all_of(multi->gases().cbegin(), multi->gases().cend(),
                           [](const SingleMassCfg *gas) { return isMass(gas->mass()); });
    return true;
}

// A value that is not an array reads as an empty list, which is no problem in itself. The problem
// pointer may be null, and its text is written only on failure.
bool StepLimits::readStepList(const QJsonValue &cfgs, int maxSteps, QList<BaseCfg *> &steps,
                              QString *problem)
{
    const QJsonArray array = cfgs.toArray();
    QString found = problemOfCounts(array, maxSteps);
    // The global function of the same name needs its leading colons, since this one hides it.
    // Steps are numbered from 1 in the message, unlike the cfgs indices.
    if (found.isEmpty()) {
        ::readStepList(array, steps);
        for (qsizetype i = 0; i < steps.size() && found.isEmpty(); ++i) {
            const QString step = problemOf(*steps.at(i));
            if (!step.isEmpty())
                found = QStringLiteral("step %1: %2").arg(i + 1).arg(step);
        }
    }
    if (found.isEmpty())
        return true;
    // Every step in the list is deleted, even when the counts failed before anything was built, so
    // the caller must not keep pointers to steps it passed in.
    qDeleteAll(steps);
    steps.clear();
    if (problem)
        *problem = found;
    return false;
}
