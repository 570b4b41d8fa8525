#include "SimulatorWait.h"

#include <QtEndian>

#include <cmath>
#include <limits>
#include <random>

namespace sim {

qint64 clampedDelay(double milliseconds)
{
    if (std::isnan(milliseconds) || milliseconds <= 0)
        return 0;
    if (milliseconds >= double(kMaxWaitMs))
        return kMaxWaitMs;
    return qint64(milliseconds);
}

qint32 toInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

QByteArray textReply(const QByteArray &text)
{
    return text + "\n\r";
}

QByteArray integerReply(double value)
{
    // A value the reply cannot hold (or not a number) answers as the lowest
    // 32-bit value; the range test comes first, so the cast is always defined.
    const bool fits = value > -2147483649.0 && value < 2147483648.0;
    return textReply(QByteArray::number(fits ? qint32(value) : std::numeric_limits<qint32>::min()));
}

QByteArray realReply(double value)
{
    // Locale-free "%f": the point is always '.'.
    return textReply(QByteArray::number(value, 'f', 6));
}

QByteArray int32Bytes(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray float32Bytes(float value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

int nextRandom()
{
    static std::minstd_rand engine; // default seed: the same sequence every run
    return int(engine() & 0x7fffffff);
}

} // namespace sim
