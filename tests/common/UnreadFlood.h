#pragma once

#include "common/SimulatorClient.h"

#include "simulator/SimulatorServer.h"
#include "simulator/Worker.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

// One logged-in client of an in-process simulator sends `count` queries and
// reads none of the replies, while a second client's query is timed. The
// first client's session must keep its unsent replies within the cap, serve
// the second client as usual, and answer every query once the first client
// reads. Fails through QTest.
inline void floodWithUnreadQueries(sim::SimulatorServer &server, const QByteArray &query,
                                   const QByteArray &reply, int count)
{
    SimulatorClient flood(server.port());
    QVERIFY(flood.login());
    SimulatorClient other(server.port());
    QVERIFY(other.login());
    QCOMPARE(server.workers().size(), 2);
    QTcpSocket *floodSession = server.workers().first()->socket();

    // Small socket buffers on both ends, so that unread replies pile up in the
    // simulator rather than in the system's buffers.
    floodSession->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8192);
    flood.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8192);
    flood.socket().setReadBufferSize(4096);

    qint64 mostUnsent = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, floodSession,
                     [&] { mostUnsent = qMax(mostUnsent, floodSession->bytesToWrite()); });
    sampler.start(0);

    flood.send((query + '\r').repeated(count));
    QTRY_VERIFY_WITH_TIMEOUT(floodSession->bytesToWrite() > sim::kMaxUnsentBytes / 2, 30000);

    // Held back, the flood leaves the simulator free for others. A query takes
    // milliseconds; the bound leaves room for a loaded machine running a
    // sanitizer build.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(other.query(query), reply);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
    QVERIFY2(mostUnsent <= sim::kMaxUnsentBytes, qPrintable(QString::number(mostUnsent)));

    // Once the client reads, every query has its answer, in order.
    flood.socket().setReadBufferSize(0);
    const QByteArray all = reply.repeated(count);
    QByteArray answers;
    QElapsedTimer reading;
    reading.start();
    while (answers.size() < all.size() && reading.elapsed() < 60000)
        answers += flood.drain(50);
    QCOMPARE(answers.size(), all.size());
    QVERIFY(answers == all);
    QVERIFY2(mostUnsent <= sim::kMaxUnsentBytes, qPrintable(QString::number(mostUnsent)));
    QVERIFY(flood.isConnected());
}
