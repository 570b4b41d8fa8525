/*
 * Answers the queries and applies the settings whose names start with Z. Refused settings leave
 * codes in m_hyvErrors, which the client collects through ZERR. Mode and component states live in
 * the shared m_values under their command names: presets write several at once, the set...State()
 * methods take the single components, and hyvStatusWord() folds them into one word when ZBST is
 * asked for.
 */
#include "HyvReplyTexts.h"
#include "SimulatorWait.h"
#include "Worker.h"

namespace sim {

namespace {

// Codes one client can leave pending. The last free slot takes "Too many
// Errors" and later codes are dropped until the client reads some.
constexpr int kHyvErrorDepth = 32;

// The bits hyvStatusWord() can set. 0x1000 has no name here and stays 0 in the word.
enum StatusBit {
    BypassPumpOn = 0x0001,
    RoughingPumpOn = 0x0002,
    RoughingPumpTurningIdle = 0x0004,
    TurboPumpOn = 0x0008,
    TurboPumpTurningIdle = 0x0010,
    BypassValveOpen = 0x0020,
    SampleValveOpen = 0x0040,
    RgaNotOff = 0x0080,
    IonGaugeNotOff = 0x0100,
    VentValveOpen = 0x0200,
    HeatersOn = 0x0400,
    BakeActive = 0x0800,
    SequenceMode = 0x2000,
    SystemNotOff = 0x4000,
    ErrorPending = 0x8000
};

// Setpoint channels: "ZPTB 1,120" sets "ZPTB:1". Anything but exactly a
// channel and a whole number changes nothing.
bool readChannelSetting(const QString &argument, int lastChannel, int *channel, int *setpoint)
{
    const QStringList pieces = argument.split(QLatin1Char(','));
    if (pieces.size() != 2)
        return false;
    bool channelRead = false;
    bool setpointRead = false;
    *channel = pieces.at(0).toInt(&channelRead, 10);
    *setpoint = pieces.at(1).toInt(&setpointRead, 10);
    // With lastChannel 3, "4,10" is refused although both outputs have been written by then, so
    // callers must check the result before using them.
    return channelRead && setpointRead && *channel >= 0 && *channel <= lastChannel;
}

QByteArray shortestNumber(double value)
{
    // Six significant digits without trailing zeros: 120 gives "120" and 1234567 gives
    // "1.23457e+06".
    return QByteArray::number(value, 'g', 6);
}

} // namespace

int Worker::hyvInt(const char *name) const
{
    return toInt32(value(QLatin1String(name)));
}

void Worker::pushHyvError(int code)
{
    if (m_hyvErrors.size() >= kHyvErrorDepth)
        return;
    // With 31 codes pending the next one is replaced by HyvTooManyErrors, whatever it was; with 32
    // the call does nothing.
    m_hyvErrors.append(m_hyvErrors.size() == kHyvErrorDepth - 1 ? int(HyvTooManyErrors) : code);
}

void Worker::applyHyvPreset(const HyvPreset &preset)
{
    // Stores the states directly, without the checks or timed steps of the component setters.
    for (const auto &[name, state] : preset)
        m_values.insert(name, state);
}

void Worker::handleHyvQuery(const QString &name, const QString &argument, QIODevice *socket)
{
    const auto answer = [this, socket](const QByteArray &text) {
        // An empty text sends nothing at all, not even the line end.
        if (!text.isEmpty())
            write(socket, textReply(text));
    };
    bool channelRead = false;
    // A failed conversion also yields 0, a valid channel, so the branches below must test
    // channelRead as well.
    const int channel = argument.toInt(&channelRead, 10);

    // Comes first, so a name held as a text is answered from m_texts even if a later branch or the
    // table knows it too.
    if (m_texts.contains(name)) {
        answer(m_texts.value(name));
    } else if (name == QLatin1String("ZQAD")) {
        if (!channelRead || (channel != 0 && channel != 2 && channel != 3))
            return;
        // Readings drift by one count, down about one time in three.
        const int step = nextRandom() % 3 == 0 ? -1 : 1;
        const QString entry = QStringLiteral("ZQAD:%1").arg(channel);
        double reading = value(entry);
        // Channel 3 reads 0 while ZCIG is 0, and that 0 is stored. Once ZCIG is on, a stored 0 is
        // replaced by the table's default before the step, so the reading does not creep up from
        // nothing.
        if (channel == 3 && hyvInt("ZCIG") == 0) {
            reading = 0;
        } else {
            if (channel == 3 && reading == 0)
                reading = m_profile.vocabulary.table.spec(entry).defaultValue;
            reading += step;
        }
        m_values.insert(entry, reading);
        answer(QByteArray::number(toInt32(reading)));
    } else if (name == QLatin1String("ZPTH")) {
        if (channelRead && channel >= 0 && channel <= 3)
            answer(QByteArray::number(toInt32(value(QStringLiteral("ZPTH:%1").arg(channel)))));
    } else if (name == QLatin1String("ZPTB")) {
        if (channelRead && (channel == 0 || channel == 1))
            answer(shortestNumber(value(QStringLiteral("ZPTB:%1").arg(channel))));
    } else if (name == QLatin1String("ZERR")) {
        // The newest code comes out first: after 5 and then 7 were pushed, three queries answer 7,
        // 5 and 0.
        const int code = m_hyvErrors.isEmpty() ? 0 : m_hyvErrors.takeLast();
        m_values.insert(name, code);
        answer(QByteArray::number(code));
    } else if (name == QLatin1String("ZEDS")) {
        const QMap<int, QByteArray> &texts = hyvReplyTexts();
        // firstKey() and lastKey() need a map with at least one entry. A number in a gap between
        // the keys yields an empty text and so no reply.
        if (channelRead && channel >= texts.firstKey() && channel <= texts.lastKey())
            answer(texts.value(channel));
    } else if (name == QLatin1String("ZBST")) {
        // The stored word is stale until rebuilt, so this must come before the reply is made.
        hyvStatusWord();
        answer(QByteArray::number(hyvInt("ZBST")));
    } else if (name == QLatin1String("ZBCT") || name == QLatin1String("ZBTT")) {
        answer(QByteArray::number(toInt32(value(name))));
        // Reading resets the value: a second query right after answers 0.
        m_values.insert(name, 0);
    } else if (m_profile.vocabulary.table.spec(name).queryable) {
        answer(QByteArray::number(toInt32(value(name))));
    }
}

void Worker::handleHyvSet(const QString &name, const QString &argument)
{
    const CommandVocabulary &vocabulary = m_profile.vocabulary;
    // Commands outside noArgumentCommands are refused here when nothing but blanks follows, before
    // any of their own checks.
    if (!vocabulary.noArgumentCommands.contains(name) && argument.trimmed().isEmpty()) {
        pushHyvError(HyvMissingParameter);
        return;
    }
    const int mode = hyvInt("ZMOD");

    if (name == QLatin1String("ZMST")) {
        // The first condition that holds decides, so one refused command leaves one code: in mode
        // 10 with ZCPC at 0 only HyvLeakTestOn is pushed.
        if (mode == 10)
            pushHyvError(HyvLeakTestOn);
        else if (mode == 12)
            pushHyvError(HyvSystemBakeOn);
        else if (hyvInt("ZCPC") == 0)
            pushHyvError(HyvPressureCheckOff);
        else
            applyHyvPreset(vocabulary.hyvStartPreset);
    } else if (name == QLatin1String("ZMSP")) {
        // The stop preset is applied in any mode, unlike start and sleep.
        applyHyvPreset(vocabulary.hyvStopPreset);
    } else if (name == QLatin1String("ZMSL")) {
        if (mode == 10)
            pushHyvError(HyvLeakTestOn);
        else if (mode == 12)
            pushHyvError(HyvSystemBakeOn);
        else if (hyvInt("ZCTP") == 0)
            pushHyvError(HyvTurboNotReady);
        else
            applyHyvPreset(vocabulary.hyvSleepPreset);
    } else if (name == QLatin1String("ZMBK")) {
        // Mode 12 is not refused here, so a request made during a bake still reaches
        // setSystemBakeMode().
        if (mode == 10)
            pushHyvError(HyvLeakTestOn);
        else if (hyvInt("ZCPC") == 0)
            pushHyvError(HyvPressureCheckOff);
        else
            setSystemBakeMode(argument);
    } else if (name == QLatin1String("ZPTB") || name == QLatin1String("ZPTH")) {
        int channel = 0;
        int setpoint = 0;
        // ZPTB has channels 0 and 1, ZPTH 0 to 3. A malformed pair or another channel is ignored
        // without an error code.
        if (readChannelSetting(argument, name == QLatin1String("ZPTB") ? 1 : 3, &channel,
                               &setpoint)) {
            m_values.insert(QStringLiteral("%1:%2").arg(name).arg(channel), setpoint);
        }
    } else if (name == QLatin1String("ZCBP")) {
        setBypassPumpState(argument);
    } else if (name == QLatin1String("ZCRP")) {
        setRoughingPumpState(argument);
    } else if (name == QLatin1String("ZCTP")) {
        setTurboPumpState(argument);
    } else if (name == QLatin1String("ZCBV")) {
        setBypassValveState(argument);
    } else if (name == QLatin1String("ZCSV")) {
        setSampleValveState(argument);
    } else if (name == QLatin1String("ZCRG")) {
        setRgaState(argument);
    } else if (name == QLatin1String("ZCIG")) {
        setIgState(argument);
    } else if (name == QLatin1String("ZCVV")) {
        setVentValveState(argument);
    } else if (name == QLatin1String("ZCHT")) {
        setHeaterState(argument);
    } else if (name == QLatin1String("ZCPC")) {
        bool read = false;
        const int requested = argument.toInt(&read, 10);
        // Text that is not a number, the state already held and values other than 0 and 1 are
        // ignored without an error code.
        if (!read || requested == hyvInt("ZCPC") || (requested != 0 && requested != 1))
            return;
        // Only switching on can be refused; a change to 0 is stored in any mode.
        if (requested == 1 && mode == 12)
            pushHyvError(HyvSystemBakeOn);
        else if (requested == 1 && vocabulary.hyvAutoSequenceModes.contains(mode))
            pushHyvError(HyvAutoSequenceOn);
        else
            m_values.insert(name, requested);
    } else {
        // The network settings and the login have the range 0 to 0: an
        // address or a name is refused and the texts never change.
        bool read = false;
        const int requested = argument.toInt(&read, 10);
        const CommandSpec spec = vocabulary.table.spec(name);
        // For a range of 0 to 0, "abc" leaves HyvBadParameter, "5" leaves HyvOutOfRange, and only
        // "0" is stored. Both limits belong to the range.
        if (!read)
            pushHyvError(HyvBadParameter);
        else if (requested < spec.min || requested > spec.max)
            pushHyvError(HyvOutOfRange);
        else
            m_values.insert(name, requested);
    }
}

// Builds the word from 0 on each call, so a bit whose condition has passed drops out by itself.
// Each condition has its own bit, so their order does not matter: an open bypass valve and an open
// sample valve add 0x0020 + 0x0040 = 96.
void Worker::hyvStatusWord()
{
    const CommandVocabulary &vocabulary = m_profile.vocabulary;
    const int mode = hyvInt("ZMOD");
    const int roughing = hyvInt("ZCRP");
    const int turbo = hyvInt("ZCTP");
    int word = 0;
    const auto setIf = [&word](bool condition, int bit) {
        if (condition)
            word |= bit;
    };
    setIf(!m_hyvErrors.isEmpty(), ErrorPending);
    setIf(mode != 1, SystemNotOff);
    setIf(vocabulary.hyvAutoSequenceModes.contains(mode), SequenceMode);
    setIf(vocabulary.hyvBakeActiveStates.contains(hyvInt("ZMBK")), BakeActive);
    setIf(hyvInt("ZCHT") != 0, HeatersOn);
    // Valves count as open only in state 1, while the heaters, the ion gauge and the RGA count in
    // any state but 0.
    setIf(hyvInt("ZCVV") == 1, VentValveOpen);
    setIf(hyvInt("ZCIG") != 0, IonGaugeNotOff);
    setIf(hyvInt("ZCRG") != 0, RgaNotOff);
    setIf(hyvInt("ZCSV") == 1, SampleValveOpen);
    setIf(hyvInt("ZCBV") == 1, BypassValveOpen);
    // The pump-on bits need state 1 exactly, so a pump in another listed transition state shows
    // only its turning-idle bit.
    setIf(vocabulary.hyvPumpTransitionStates.contains(turbo), TurboPumpTurningIdle);
    setIf(turbo == 1, TurboPumpOn);
    setIf(vocabulary.hyvPumpTransitionStates.contains(roughing), RoughingPumpTurningIdle);
    setIf(roughing == 1, RoughingPumpOn);
    setIf(hyvInt("ZCBP") == 1, BypassPumpOn);
    m_values.insert(QStringLiteral("ZBST"), word);
}

} // namespace sim
