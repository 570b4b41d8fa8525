#pragma once

#include "common/SimulatorClient.h"
#include "common/WaitBounds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

// One logged-in client sends `lines` settings that wait ("hv 1"), one every
// millisecond, while a second client's setting that waits and its
// identification queries are answered within the flood: before the flood has
// sent a given number of further lines. The bound is the flood's own work,
// not a wall-clock time, since on a loaded machine the flood slows down with
// everything else. The simulator must run at a time scale of 0.1 (the
// multiplier's wait: 300 ms) in a thread of its own. Fails through QTest.
inline void floodWithWaitingSettings(quint16 port, const QByteArray &idReply, int lines)
{
    // Of the flood's pace, a second for a query and 2.5 s for the wait.
    constexpr int linesPerQuery = 1000;
    constexpr int linesPerWait = 2500;
    QVERIFY(lines > linesPerWait);

    SimulatorClient flood(port);
    SimulatorClient other(port);
    QVERIFY(flood.login());
    QVERIFY(other.login());
    // Each line its own segment, as from a client that sends them one by one.
    flood.socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);

    int sent = 0;
    QTimer flooder;
    flooder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&flooder, &QTimer::timeout, [&] {
        flood.sendLine("hv 1");
        if (++sent >= lines)
            flooder.stop();
    });

    // The other session's wait, begun first, ends on time, not after the flood.
    QElapsedTimer clock;
    clock.start();
    other.sendLine("hv 1");
    flooder.start(1);
    QCOMPARE(other.read(3), QByteArray("0\n\r"));
    QVERIFY2(clock.elapsed() >= leastElapsedAfterWait(300),
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(sent < linesPerWait, qPrintable(QStringLiteral("%1 ms, %2 lines of the flood sent")
                                                 .arg(clock.elapsed())
                                                 .arg(sent)));

    while (flooder.isActive()) {
        const int sentBefore = sent;
        clock.restart();
        QCOMPARE(other.query("id?"), idReply);
        QVERIFY2(sent - sentBefore < linesPerQuery,
                 qPrintable(QStringLiteral("%1 ms, %2 lines of the flood sent meanwhile")
                                .arg(clock.elapsed())
                                .arg(sent - sentBefore)));
        // A pause that keeps the flood going (a test wait would sleep).
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
    QCOMPARE(sent, lines);

    // The flooding session lives on and answers its settings.
    QCOMPARE(flood.read(3 * 64, 20000), QByteArray("0\n\r").repeated(64));
    QVERIFY(flood.isConnected());
    QCOMPARE(other.query("id?"), idReply);
}
