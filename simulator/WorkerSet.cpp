/*
 * Carries out the commands that set a value on the simulated instrument. handleSet sorts out the
 * command, reads its argument, refuses what it cannot read or what would cross the mass limits,
 * and applies the side effects that start at once. The command's own value travels in an
 * AcceptedSetting through finishLater to completeSet, which stores it, recomputes the values
 * derived from it and answers. Both halves share m_values, so a setting still waiting is not yet
 * visible to the checks made for the next command.
 */
#include "SimulatorWait.h"
#include "Worker.h"

#include <cmath>
#include <limits>

namespace sim {

namespace {

// Start value of the integer argument. A real-valued command keeps it unless a default applies, so
// tests such as intValue == 1 do not match by accident.
const qint32 kNotRead = std::numeric_limits<qint32>::min();

bool beginsWithZ(const QString &name)
{
    return name.startsWith(QLatin1Char('Z')) || name.startsWith(QLatin1Char('z'));
}

bool isParameterSlot(int index)
{
    return index >= 1 && index <= 10;
}

} // namespace

// Used at once for an unreadable argument, and by completeSet for a malformed one only after the
// reply.
void Worker::argumentError()
{
    orBits(QStringLiteral("ec"), 2);
    orBits(QStringLiteral("er"), 1);
    if (m_profile.hasStatusRegisters)
        orBits(QStringLiteral("STATUS:EVent:0"), 2);
}

void Worker::handleSet(const QString &name, const QString &argument, QIODevice *socket)
{
    const CommandVocabulary &vocabulary = m_profile.vocabulary;
    const CommandSpec spec = vocabulary.table.spec(name);

    if (beginsWithZ(name)) {
        handleHyvSet(name, argument);
        return;
    }
    // A text command is known by its existing entry in m_texts; it is stored at once, without wait
    // or status reply.
    if (m_texts.contains(name)) {
        QString text = argument;
        if ((name == QLatin1String("ETHernet:LOGIN") || name == QLatin1String("ETHernet:PASSWORD")
             || name == QLatin1String("ETHernet:NAME"))
            && text.startsWith(QLatin1Char('@'))) {
            // Only one '@' is dropped: "@@ab" is kept as "@ab".
            text.remove(0, 1);
        }
        m_texts.insert(name, text.toLatin1());
        return;
    }

    // The argument: a value, or an index and a value separated by a comma.
    qint32 intValue = kNotRead;
    double realValue = -2147483648.0;
    int index = -1;
    bool read = false;
    // "3,1.5" gives index 3 and value 1.5; "1,2,3" gives index 1 and value 3. An unreadable index
    // becomes -1 without an error.
    const QStringList pieces = argument.split(QLatin1Char(','));
    QString valueText = argument.trimmed();
    if (pieces.size() > 1) {
        bool indexRead = false;
        index = pieces.first().trimmed().toInt(&indexRead);
        if (!indexRead)
            index = -1;
        valueText = pieces.last().trimmed();
    }
    if (spec.realValued)
        realValue = valueText.toDouble(&read);
    else
        intValue = valueText.toInt(&read, 10);
    // Unreadable text counts as 0 here, not just a missing argument.
    if (vocabulary.noArgumentCommands.contains(name) && !read) {
        intValue = 0;
        realValue = 0;
        read = true;
    }
    // The whole argument is compared, so "2,*" does not ask for the default.
    if (vocabulary.starDefaultCommands.contains(name) && argument == QLatin1String("*")) {
        realValue = spec.defaultValue;
        intValue = toInt32(spec.defaultValue);
        read = true;
    }
    if (!read) {
        argumentError();
        return;
    }

    // No return here: the command that starts a scan is also stored like other settings.
    if (vocabulary.scanCommands.contains(name) && intValue == 1)
        startScan(name, socket);

    if (name == QLatin1String("mr") && intValue != 0) {
        handleReading(name, intValue, socket);
        return;
    }

    // Each limit is checked against the stored opposite one, and equal limits pass. With 1 to 50
    // stored, a start of 60 is refused and 50 accepted, so moving the range up needs the end set
    // first.
    const bool rangeError = (name == QLatin1String("mi") && intValue > value("mf"))
        || (name == QLatin1String("mf") && intValue < value("mi"))
        || (name == QLatin1String("SCAN:MASS:INITial") && intValue > value("SCAN:MASS:FINAL"))
        || (name == QLatin1String("SCAN:MASS:FINAL") && intValue < value("SCAN:MASS:INITial"));
    if (rangeError) {
        orBits(QStringLiteral("ec"), 64);
        orBits(QStringLiteral("er"), 1);
        return;
    }

    // Without a valid index the value goes to the entry of index -1, which a
    // query without an index (it reads index 0) does not see.
    if (name == QLatin1String("STATUS:EVent:ENable"))
        m_values.insert(QStringLiteral("STATUS:EVent:ENable:%1").arg(index), intValue);

    // The key to store under; the indexed commands below replace it.
    QString target = name;
    bool malformed = false;
    // The new value is stored, and the status byte answered, once this has passed.
    qint64 waitMs = 0;
    if (name == QLatin1String("cl")) {
        if (m_profile.v00Model)
            waitMs = m_profile.scaled(5000);
    } else if (name == QLatin1String("CALIBRATE")) {
        if (m_profile.z20Model) {
            m_values.insert(QStringLiteral("IONIZER:EMISsion"), 0);
            m_values.insert(QStringLiteral("FILament:EMISsion"), 0);
            waitMs = m_profile.scaled(200);
        }
    } else if (name == QLatin1String("CALibration:FACTORY:TUNE:LOAD")) {
        for (const QString &tuneName : vocabulary.factoryTuneNames)
            m_values.insert(tuneName, vocabulary.table.spec(tuneName).defaultValue);
    } else if (name == QLatin1String("DEGAS:START")) {
        m_values.insert(QStringLiteral("CEM:VOLT"), 0);
        m_values.insert(QStringLiteral("DEGAS:RUNNING"), 1);
    } else if (name == QLatin1String("DEGAS:STOP")) {
        m_values.insert(QStringLiteral("DEGAS:RUNNING"), 0);
    } else if (name == QLatin1String("IONIZER:EMISsion") || name == QLatin1String("fl")) {
        const bool off = std::fabs(realValue) <= 1e-12;
        waitMs = m_profile.scaled(off ? m_profile.emissionOffWaitMs : m_profile.emissionOnWaitMs);
    } else if (name == QLatin1String("CEM:VOLT") || name == QLatin1String("hv")) {
        // Each form tests the number it is parsed into; the other one keeps its nonzero start
        // value and would look like "on".
        const bool off = name == QLatin1String("hv") ? intValue == 0 : realValue == 0;
        waitMs = m_profile.scaled(off ? 2000 : 3000);
    } else if (name == QLatin1String("dg")) {
        // Widened before multiplying, so a large argument cannot overflow 32 bits.
        if (m_profile.degasWaitPerUnitMs > 0)
            waitMs = m_profile.scaled(qint64(intValue) * m_profile.degasWaitPerUnitMs);
    } else if (name == QLatin1String("CIS:PARAMeter")) {
        bool slotRead = false;
        // "3,1.5" stores 1.5 under CIS:PARAMeter:3 after the wait and under xv:3 at once. Without
        // exactly two pieces slotRead stays false.
        const int slot = pieces.size() == 2 ? pieces.first().trimmed().toInt(&slotRead) : 0;
        if (slotRead) {
            target = QStringLiteral("CIS:PARAMeter:%1").arg(slot);
            m_values.insert(QStringLiteral("xv:%1").arg(slot), realValue);
        } else {
            malformed = true;
        }
    } else if (name == QLatin1String("xv")) {
        // The slot comes from the stored xa: with xa at 4 the value goes to xv:4. Outside 1 to 10
        // it is stored under plain xv.
        const int slot = toInt32(value("xa"));
        if (isParameterSlot(slot)) {
            target = QStringLiteral("xv:%1").arg(slot);
            m_values.insert(QStringLiteral("CIS:PARAMeter:%1").arg(slot), realValue);
        }
    } else if (name == QLatin1String("TRIGger:SCAN:ENable")) {
        // Delayed starts count their offset from the moment the trigger is switched on.
        if (value(name) <= 0 && intValue > 0)
            m_triggerDelayOffset = 0;
    }

    const AcceptedSetting setting {name, target, realValue, intValue, malformed};
    // Becomes null if the socket is destroyed during the wait, so the delayed call holds no
    // dangling pointer.
    const QPointer<QIODevice> replyTo(socket);
    finishLater(waitMs, [this, setting, replyTo] { completeSet(setting, replyTo); });
}

// The order matters: the value is stored first, because the trigger, the derived counts and the
// alias copy read it back from m_values.
void Worker::completeSet(const AcceptedSetting &setting, QIODevice *socket)
{
    const CommandVocabulary &vocabulary = m_profile.vocabulary;
    const QString &name = setting.name;
    const CommandSpec spec = vocabulary.table.spec(name);

    // The electrometer's reset clears the status byte once its wait is over.
    if (name == QLatin1String("cl") && m_profile.v00Model)
        m_values.insert(QStringLiteral("er"), 0);

    m_values.insert(setting.target, spec.realValued ? setting.realValue : double(setting.intValue));

    softwareTrigger(name, setting.intValue);

    const auto v = [this](const char *valueName) { return value(QLatin1String(valueName)); };
    if (name == QLatin1String("mi") || name == QLatin1String("mf") || name == QLatin1String("sa")) {
        // With mi 1, mf 50 and sa 10, ap is 49 * 10 + 1 = 491 and hp is 50.
        m_values.insert(QStringLiteral("ap"), (v("mf") - v("mi")) * v("sa") + 1);
        m_values.insert(QStringLiteral("hp"), v("mf") - v("mi") + 1);
    } else if (name == QLatin1String("SCAN:MASS:INITial")
               || name == QLatin1String("SCAN:MASS:FINAL")
               || name == QLatin1String("SCAN:RESolution")) {
        m_values.insert(QStringLiteral("SCAN:ANAlog:POINTS"),
                        (v("SCAN:MASS:FINAL") - v("SCAN:MASS:INITial")) * v("SCAN:RESolution") + 1);
        m_values.insert(QStringLiteral("SCAN:HISTogram:POINTS"),
                        v("SCAN:MASS:FINAL") - v("SCAN:MASS:INITial") + 1);
    } else if (name == QLatin1String("SETUP:DEFault")) {
        resetValues();
    }

    // Keeps the short and the tree name of a setting equal, whichever of them was used.
    if (vocabulary.aliases.contains(name)) {
        m_values.insert(vocabulary.aliases.value(name), value(name));
    } else {
        const QString shortName = vocabulary.aliasOfTreeName(name);
        if (!shortName.isEmpty())
            m_values.insert(shortName, value(name));
    }

    // The reply reads er before argumentError runs, so a malformed argument does not show its own
    // error bit in this answer.
    if (spec.repliesStatus)
        write(socket, integerReply(value("er")));
    if (setting.malformed)
        argumentError();
}

} // namespace sim
