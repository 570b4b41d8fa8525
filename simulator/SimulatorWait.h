#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace sim {

// The longest wait a client can ask for; longer requests are clamped.
constexpr qint64 kMaxWaitMs = 3600 * 1000;

// A client-controlled delay in milliseconds: finite, truncated toward zero and
// clamped to 0 .. kMaxWaitMs.
qint64 clampedDelay(double milliseconds);

// A double as a signed 32-bit integer: truncated toward zero, saturated at the
// range ends, 0 for a value that is not a number.
qint32 toInt32(double value);

// Reply forms on the wire. The integer form truncates toward zero; a value
// outside the signed 32-bit range answers -2147483648.
QByteArray textReply(const QByteArray &text);
QByteArray integerReply(double value);
QByteArray realReply(double value);
QByteArray int32Bytes(qint32 value);
QByteArray float32Bytes(float value);

// One process-wide source of non-negative integers, never seeded, so that
// every run draws the same sequence.
int nextRandom();

} // namespace sim
