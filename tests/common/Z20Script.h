#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QtEndian>
#include <QtTest>

#include <functional>

// A scripted series Z20 instrument: answers queries from a value map
// (indexed queries under "name:index"), keeps what sets write, answers
// single-mass queries with a float and unknown queries with "0".
struct Z20Script
{
    QMap<QByteArray, QByteArray> values;
    float singleReading = 0.0f;
    // Called for every set, after it was stored.
    std::function<void(const QByteArray &key, const QByteArray &value)> onSet;
    // Queries left unanswered (the test answers them itself).
    QByteArrayList silent;
    // Queries answered with raw bytes, such as a scan's float block.
    QMap<QByteArray, QByteArray> blocks;

    static QByteArray floatBytes(float value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        return QByteArray(raw, 4);
    }

    QByteArray answer(const QByteArray &line)
    {
        const QByteArray text = line.trimmed();
        const int question = int(text.indexOf('?'));
        if (question > 0) {
            const QByteArray name = text.left(question);
            const QByteArray argument = text.mid(question + 1).trimmed();
            if (silent.contains(name))
                return {};
            if (blocks.contains(name))
                return blocks.value(name);
            if (name == "SCAN:SINGLE" || name == "mr" || name == "tp")
                return floatBytes(singleReading);
            QByteArray key = name;
            if (!argument.isEmpty() && values.contains(name + ':' + argument.split(',').first()))
                key = name + ':' + argument.split(',').first();
            return values.value(key, "0") + "\n\r";
        }
        const int blank = int(text.indexOf(' '));
        const QByteArray name = blank > 0 ? text.left(blank) : text;
        const QByteArray argument = blank > 0 ? text.mid(blank + 1) : QByteArray();
        QByteArray key = name;
        QByteArray value = argument;
        const int comma = int(argument.indexOf(','));
        if (comma > 0) {
            key = name + ':' + argument.left(comma);
            value = argument.mid(comma + 1);
        }
        values[key] = value;
        if (onSet)
            onSet(key, value);
        return {};
    }
};

// Spins the event loop until the condition holds; false on time-out.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
