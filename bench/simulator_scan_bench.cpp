// Prints how long Echolab takes to generate and send a full-resolution analog
// scan (1-320 AMU, 25 points per AMU) when the scan rate asks for no delay
// between points, and how long another session waits for an answer meanwhile.
// Exits with status 1 when the scan takes 50 ms or more.

#include "simulator/RgaSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

namespace {

// Takes the bytes up to and including text out of buffer and returns them. What came after text
// stays in buffer for the next call, since one read can bring more than one answer.
QByteArray readUntil(QTcpSocket &socket, QByteArray &buffer, const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    while (!buffer.contains(text) && clock.elapsed() < 5000) {
        // The server is created on this same thread, so the wait turns the event loop rather than
        // blocking on the socket.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        buffer += socket.readAll();
    }
    const qsizetype end = buffer.indexOf(text) + text.size();
    const QByteArray taken = buffer.left(end);
    buffer.remove(0, end);
    return taken;
}

bool login(QTcpSocket &socket, quint16 port)
{
    QByteArray buffer;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    readUntil(socket, buffer, "Name: ");
    socket.write("vumpt\r");
    readUntil(socket, buffer, "Password: ");
    socket.write("vumpt\r");
    return !readUntil(socket, buffer, "Simulator! \n\r\n\r").isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "default.info=false");
    sim::RgaSimulator server(0, sim::EcholabVariant {});

    QTcpSocket scanner;
    QTcpSocket other;
    if (!login(scanner, server.port()) || !login(other, server.port())) {
        std::fprintf(stderr, "cannot log in\n");
        return 2;
    }
    scanner.write("SCAN:MASS:INIT 1\rSCAN:MASS:FINAL 320\rSCAN:RES 25\rSCAN:RATE 100\r");
    QByteArray buffer;
    // This answer is read before the timing starts, so that its bytes are not counted as scan
    // data.
    scanner.write("SYS:BUILD:DATE?\r");
    readUntil(scanner, buffer, "\n\r");

    // Both end masses count: 319 steps of 25 points and one more give 7,976 points. With one
    // further value and four bytes a value, a scan is 4 x 7,977 = 31,908 bytes.
    const qsizetype points = 319 * 25 + 1;
    const qsizetype expected = 4 * (points + 1);
    QList<double> scanTimes;
    QList<double> answerTimes;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer clock;
        clock.start();
        // Both commands are flushed before the event loop turns again, so that the query competes
        // with the scan instead of following it.
        scanner.write("SCAN:ANA?\r");
        scanner.flush();
        other.write("id?\r");
        other.flush();
        QByteArray otherBuffer;
        QByteArray data;
        double answered = -1;
        while ((data.size() < expected || answered < 0) && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            data += scanner.readAll();
            otherBuffer += other.readAll();
            if (answered < 0 && otherBuffer.contains("\n\r"))
                answered = clock.nsecsElapsed() / 1e6;
            // The loop can go on waiting for the other session after the scan is whole; the size
            // test keeps a run from adding its scan time twice. In run 0 the list grows from 0 to
            // 1 and the test fails from then on.
            if (data.size() >= expected && scanTimes.size() == run)
                scanTimes << clock.nsecsElapsed() / 1e6;
        }
        // Surplus bytes end the bench as well as missing ones.
        if (data.size() != expected) {
            std::fprintf(stderr, "scan sent %lld bytes, expected %lld\n",
                         static_cast<long long>(data.size()), static_cast<long long>(expected));
            return 2;
        }
        answerTimes << answered;
    }
    std::sort(scanTimes.begin(), scanTimes.end());
    std::sort(answerTimes.begin(), answerTimes.end());
    std::printf("Full-resolution analog scan, 1-320 AMU at 25 points per AMU (%lld points), "
                "no delay between points:\n",
                static_cast<long long>(points));
    std::printf("  generated and sent in %.2f ms (median of 7, worst %.2f ms; limit 50 ms)\n",
                scanTimes.at(3), scanTimes.last());
    std::printf("  another session's query answered after %.2f ms (median, worst %.2f ms)\n",
                answerTimes.at(3), answerTimes.last());
    // Index 3 of seven sorted times is the median. The answer times are printed but do not affect
    // the status.
    return scanTimes.at(3) < 50 ? 0 : 1;
}
