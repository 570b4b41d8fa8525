/*
 * Answers queries by finding the first group a name belongs to: Z names, stored texts, fixed fits,
 * scans, single readings, status registers, then plain integer and real values. Simulated
 * measurements are computed at query time, and several are stored back so that the next query
 * continues from them. Some queries also change state, since error bytes and event entries are
 * cleared once they have been answered.
 */
#include "SimulatorWait.h"
#include "Worker.h"

#include <QRandomGenerator64>

namespace sim {

namespace {

bool beginsWithZ(const QString &name)
{
    return name.startsWith(QLatin1Char('Z')) || name.startsWith(QLatin1Char('z'));
}

// Moves a temperature by less than one degree, either way.
double temperatureJitter()
{
    // The remainder keeps the sign of r, so it lies between -999 and 999, and an odd r flips it:
    // 1501 gives 0.501 and returns -0.501.
    const auto r = qint32(quint32(QRandomGenerator64::global()->generate()));
    const double step = double(r % 1000) / 1000.0;
    return (r & 1) ? -step : step;
}

QByteArray shortNumber(double value)
{
    return QByteArray::number(value, 'g', 6);
}

const QStringList &temperatureNames()
{
    static const QStringList names {"ADC:TEMP:PROBE",     "ADC:TEMP:HV",         "ADC:TEMP:MCU",
                                    "TEMPerature:FLANGE", "TEMPerature:HVboard", "TEMPerature:CPU"};
    return names;
}

// The error byte behind each bit of the status byte "er".
const QList<QPair<QString, qint32>> &errorBytes()
{
    // Querying one of these bytes resets it and takes its bit out of "er", so each pair must match
    // the bit set when the error is raised.
    static const QList<QPair<QString, qint32>> bytes {{"ec", 1},  {"ef", 2},  {"em", 8},
                                                      {"eq", 16}, {"ed", 32}, {"ep", 64}};
    return bytes;
}

} // namespace

// The order of the tests matters, because each group returns before the next is tried. A name
// starting with Z never reaches the text or value lookups below.
void Worker::handleQuery(const QString &name, const QString &argument, QIODevice *socket)
{
    const CommandVocabulary &vocabulary = m_profile.vocabulary;
    const CommandSpec spec = vocabulary.table.spec(name);

    if (beginsWithZ(name)) {
        handleHyvQuery(name, argument, socket);
        return;
    }
    if (m_texts.contains(name)) {
        // The tune results are built anew from the tune table on each query instead of being sent
        // from the stored text.
        if (name == QLatin1String("QMF:TUNE:RESULTS"))
            write(socket, textReply(tuneResults()));
        else
            write(socket, textReply(m_texts.value(name)));
        return;
    }
    if (name == QLatin1String("PIRANI:FIT")) {
        // A missing or unreadable argument converts to 0 and so gets the first value. Numbers
        // other than 0, 1 and 2 get all three: 0.5,1.25,2.31.
        switch (argument.toInt()) {
        case 0:
            write(socket, textReply(shortNumber(0.51)));
            break;
        case 1:
            write(socket, textReply(shortNumber(1.23)));
            break;
        case 2:
            write(socket, textReply(shortNumber(0.84)));
            break;
        default:
            write(socket,
                  textReply(shortNumber(0.5) + ',' + shortNumber(1.25) + ',' + shortNumber(2.31)));
        }
        return;
    }
    if (vocabulary.scanCommands.contains(name) && spec.queryable) {
        // Nothing is written here; the scan sends its values later from its own timers.
        startScan(name, socket);
        return;
    }
    if (name == QLatin1String("SCAN:SINGLE")) {
        handleReading(name, argument.toInt(), socket);
        return;
    }
    if (vocabulary.statusCommands.contains(name)) {
        handleStatus(name, argument, socket);
        return;
    }

    if (!spec.realValued) {
        if (name == QLatin1String("tp")) {
            // The factors come to 5e7, so "st" at 2 gives 1e8. routeScan computes the closing
            // total of a V00 scan the same way, and the two must stay in step.
            double total = value("st") * 5e-6 * 1e13;
            if (toInt32(value("hv")) > 0 && m_profile.v00Model)
                total = 0;
            write(socket, int32Bytes(toInt32(total)));
        } else if (name == QLatin1String("GPIO:VALue")) {
            // A direction of 1 reads as level 0; otherwise the level is drawn at random for each
            // query.
            const int level = toInt32(value("GPIO:DIRection")) == 1 ? 0 : nextRandom() % 2;
            write(socket, integerReply(level));
        } else {
            write(socket, integerReply(value(name)));
        }
        // Runs after the reply, so the client still receives the error value that is cleared here.
        for (const auto &[byteName, bit] : errorBytes()) {
            if (name == byteName) {
                m_values.insert(name, 0);
                clearBits(QStringLiteral("er"), bit);
            }
        }
        return;
    }

    // The entry whose value is sent at the end. The branches below either refresh the entry of
    // that name or point this at an indexed one.
    QString answered = name;
    if (name == QLatin1String("PRESsure:TOTAL")) {
        double total = value("PRESsure:SENSitivity:TOTAL") * 5e-6 * 1e13;
        // The gain counts in thousands: sensitivity 1 and gain 2 give 5e7 * 2000 = 1e11. The
        // enable test comes last, so a disabled total is 0 whatever the gain.
        if (value("CEM:VOLT") > 0 && value("CEM:STORED:GAIN") > 0)
            total *= value("CEM:STORED:GAIN") * 1000;
        if (value("PRESsure:TOTAL:ENable") == 0)
            total = 0;
        m_values.insert(name, total);
    } else if (name == QLatin1String("RTD:TEMPerature")) {
        const int status = toInt32(value("RTD:STATUS"));
        if (status >= 1 && status <= 4) {
            double temperature = value(name);
            // A stored value below -100 is no basis for a reading, so the walk starts again from
            // the default. Otherwise each query moves less than one degree from the last answer.
            if (temperature < -100)
                temperature = spec.defaultValue;
            m_values.insert(name, temperature + temperatureJitter());
        } else {
            m_values.insert(name, spec.min);
        }
    } else if (temperatureNames().contains(name)) {
        double temperature = value(name);
        if (temperature < -100)
            temperature = spec.defaultValue;
        m_values.insert(name, temperature + temperatureJitter());
    } else if (name == QLatin1String("ADC:GRID:CURRent")) {
        // A remainder of 999 gives 500 * 1.00999 = 504.995, so the current stays within about one
        // percent above 500.
        m_values.insert(name, 500 * (1 + double(nextRandom() % 1000) / 100000));
    } else if (name == QLatin1String("VINput:VALue") || name == QLatin1String("IINput:VALue")) {
        double input = value(name);
        if (input <= 0)
            input = 10;
        // Direction and size come from two separate draws. The result is stored, so the input
        // drifts by less than 1 per query and starts again from 10 once it is no longer positive.
        const int sign = nextRandom();
        const double step = double(nextRandom() % 10000) / 10000;
        m_values.insert(name, (sign & 1) ? input - step : input + step);
    } else if (name == QLatin1String("CIS:PARAMeter")) {
        bool ok = false;
        const int index = argument.trimmed().toInt(&ok);
        // An unreadable index gets no reply at all; with status registers present, it is recorded
        // as bit value 2 in STATUS:EVent:0.
        if (!ok) {
            if (m_profile.hasStatusRegisters)
                orBits(QStringLiteral("STATUS:EVent:0"), 2);
            return;
        }
        answered = QStringLiteral("CIS:PARAMeter:%1").arg(index);
    } else if (name == QLatin1String("xv")) {
        // A slot from 1 to 10 in "xa" serves one query only: 3 answers from "xv:3" and resets
        // "xa", so the next query reads plain "xv".
        const int slot = toInt32(value("xa"));
        if (slot >= 1 && slot <= 10) {
            answered = QStringLiteral("xv:%1").arg(slot);
            m_values.insert(QStringLiteral("xa"), 0);
        }
    }
    write(socket, realReply(value(answered)));
}

void Worker::handleStatus(const QString &name, const QString &argument, QIODevice *socket)
{
    if (name == QLatin1String("STATUS:GLOBAL")) {
        qint32 global = 0;
        const QStringList &registers = m_profile.vocabulary.eventRegisterNames;
        // Bit i stands for register i in list order, so registers 0 and 3 above zero give 1 + 8 =
        // 9. The registers themselves are not cleared by this summary.
        for (int i = 0; i < registers.size(); ++i) {
            if (toInt32(value(registers.at(i))) > 0)
                global |= qint32(1) << i;
        }
        write(socket, integerReply(global));
        return;
    }
    if (name == QLatin1String("STATUS:EVent") || name == QLatin1String("STATUS:CONDition")
        || name == QLatin1String("STATUS:EVent:ENable")) {
        // Any index names an entry; one beyond the ten subsystems holds only
        // what an enable setting of the same index wrote.
        const int index = argument.trimmed().toInt();
        const QString entry = QStringLiteral("%1:%2").arg(name).arg(index);
        write(socket, integerReply(value(entry)));
        // Event and condition entries are cleared by being read, after the reply has gone out;
        // enable settings persist.
        if (name != QLatin1String("STATUS:EVent:ENable"))
            m_values.insert(entry, 0);
        return;
    }
    write(socket, integerReply(value(name)));
}

} // namespace sim
