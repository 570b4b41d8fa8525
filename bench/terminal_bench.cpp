// Prints what the command terminal costs while a scan streams: 10 000
// streamed replies go through TerminalDock::onReplyReceived with 50 user
// queries still waiting for their replies, against the same lines appended
// to a bare QPlainTextEdit capped at the terminal's 2000 lines, in the same
// run. The pending queries are left by typing them while the dock is hidden
// (hidden docks keep replies pending), on a link to the Echolab simulator.
// Each side runs a few rounds and keeps its fastest. Prints both times and
// their ratio; exits with status 1 when the terminal takes more than twice
// the bare text edit.

#include "common/QuietMessages.h"
#include "common/ThreadedServer.h"
#include "docks/TerminalDock.h"
#include "scan/DeviceProxy.h"
#include "simulator/RgaSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Replies = 10000;
constexpr int Pending = 50;
constexpr int Rounds = 3;
constexpr int MaxLines = 2000;
constexpr double LimitRatio = 2.0;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(printOnlyCriticalMessages);

    ThreadedServer simulator([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); });
    DeviceProxy proxy;
    QSignalSpy ready(&proxy, &DeviceManager::rgaFullStatusReady);
    proxy.connectTcp(QString::fromLatin1(sim::echolab::rgaLoginName),
                     QString::fromLatin1(sim::echolab::rgaLoginPassword()), QStringLiteral("127.0.0.1"),
                     simulator.port(), SW::CommDevice_RGA);
    if (!ready.wait(30000)) {
        std::fprintf(stderr, "No connection to the simulator\n");
        return 2;
    }

    TerminalDock dock(&proxy, nullptr);
    dock.setAttribute(Qt::WA_DeleteOnClose, false);
    dock.findChild<QRadioButton *>(QStringLiteral("allCmdsRadioButton"))->setChecked(true);
    dock.resize(502, 307);
    for (int i = 0; i < Pending; ++i) {
        dock.commandLine()->setText(QStringLiteral("SCAN:RATE?"));
        dock.sendCommand();
    }
    QTest::qWaitFor([&proxy] { return proxy.pendingRgaCommandCount() == 0; }, 30000);
    QTest::qWait(200);
    dock.show();

    QPlainTextEdit bare;
    bare.setMaximumBlockCount(MaxLines);
    bare.resize(502, 260);
    bare.show();
    QCoreApplication::processEvents();

    const QByteArray command("SCAN:ANAlog");
    const QString line = QStringLiteral("< SCAN:ANAlog = ...");
    double terminalMs = 1e300;
    double bareMs = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Replies; ++i)
            dock.onReplyReceived(command, QByteArray::number(i * 7 + round));
        QCoreApplication::processEvents();
        terminalMs = std::min(terminalMs, timer.nsecsElapsed() / 1e6);

        timer.start();
        for (int i = 0; i < Replies; ++i)
            bare.appendPlainText(line);
        QCoreApplication::processEvents();
        bareMs = std::min(bareMs, timer.nsecsElapsed() / 1e6);
    }
    const double ratio = terminalMs / bareMs;
    std::printf("terminal: %d streamed replies with %d pending in %.1f ms\n", Replies, Pending, terminalMs);
    std::printf("bare text edit: the same lines in %.1f ms\n", bareMs);
    std::printf("ratio: %.2f (limit %.1f)\n", ratio, LimitRatio);
    proxy.disconnectDevice();
    QTest::qWaitFor([&proxy] { return !proxy.isRgaConnected(); }, 10000);
    return ratio <= LimitRatio ? 0 : 1;
}
