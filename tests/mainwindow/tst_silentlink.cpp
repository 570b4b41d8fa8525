// A link that stops answering during a run, seen through a relay between the
// window and the simulator: the silence is told once, within a bounded time,
// in a box that names the connection and the last command, and the run
// stops; a link that answers again before the retries are spent goes on
// without a box. On every link, the bytes of a reply that come after its
// time-out are dropped, never read as another command's reply.
#include "ConnectedWindow.h"

#include "common/LinkRelay.h"
#include "common/ThreadedServer.h"
#include "connections/ConnectDialog.h"
#include "simulator-lite/Msq100Simulator.h"
#include "common/MessageCapture.h"
#include "common/QuietMessages.h"
#include "core/LinkCodes.h"
#include "foundation/AdvancedSettings.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// The link's time-out in these tests, ms.
constexpr int kTimeOutMs = 2500;
// The silence is told after at most four time-outs of one command (its
// first try and three retries), each retry half a second after its reset
// and a second after the shared link fell quiet; the rest is room for a
// loaded machine.
constexpr int kToldWithinMs = 4 * (kTimeOutMs + 1500) + 15000;

// Whether the window's RGA is up and idle (behind the analyzer in HYV mode).
bool rgaReady(DeviceProxy *proxy)
{
    return QTest::qWaitFor(
        [proxy] {
            return proxy->isRgaConnected() && proxy->rgaParams()
                && proxy->pendingRgaCommandCount() == 0 && proxy->electronEnergy() > 0;
        },
        30000);
}

// Time-outs the link logged so far.
qsizetype loggedTimeOuts()
{
    const auto messages = MessageCapture::messages();
    return std::count_if(messages.cbegin(), messages.cend(), [](const auto &message) {
        return message.first == QtWarningMsg
            && (message.second.contains(QLatin1String("RGA comm timeout"))
                || message.second.contains(QLatin1String("HYV query timeout")));
    });
}

// The error boxes the window shows now (HYV mode greets with a note too).
QList<QMessageBox *> errorBoxes(const ConnectedWindow &session)
{
    QList<QMessageBox *> boxes = session.boxes();
    boxes.removeIf([](const QMessageBox *box) { return box->windowTitle() != QLatin1String("Error"); });
    return boxes;
}

bool isPrintableText(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(),
                       [](char c) { return c >= ' ' && c <= '~'; });
}

// The links a run may take: a series Z20 or V00 RGA alone, or the RGA
// behind an analyzer on their shared link.
enum class Link { Z20, V00, Shared };

// The window logged in to its simulator through a relay, with the link's
// short time-out, running endless cycles of a short analog step.
struct RelayedRun
{
    explicit RelayedRun(bool hyv)
        : RelayedRun(hyv ? Link::Shared : Link::Z20)
    {
    }
    explicit RelayedRun(Link link)
        : link(link)
        , hyv(link == Link::Shared)
        , session(hyv)
    {
    }
    // True once count cycles have come.
    bool start(int count)
    {
        if (!session.started())
            return false;
        ethernetCommTimeout = kTimeOutMs;
        if (link == Link::V00) {
            v00 = std::make_unique<ThreadedServer>([] { return new sim::Msq100Simulator(0); });
            relay = std::make_unique<LinkRelay>(v00->port());
            DeviceProxy *facade = session.window->deviceProxy();
            QSignalSpy status(facade, &DeviceManager::rgaFullStatusReady);
            facade->connectTcp(QString::fromLatin1(sim::echolite::rgaLoginName),
                               QString::fromLatin1(sim::echolab::rgaLoginPassword()),
                               QStringLiteral("127.0.0.1"), relay->port(), SW::CommDevice_RGA);
            if (!QTest::qWaitFor([&] { return !status.isEmpty(); }, 30000))
                return false;
        } else {
            relay = std::make_unique<LinkRelay>(session.startSimulator(hyv));
            if (!(hyv ? session.connectHyvSimulator(relay->port())
                      : session.connectSimulator(relay->port())))
                return false;
        }
        window = session.window.get();
        proxy = window->deviceProxy();
        if (!rgaReady(proxy) || !session.startRun())
            return false;
        cycles = std::make_unique<QSignalSpy>(window->configurationManager(),
                                              &ConfigurationManager::cycleEnded);
        return QTest::qWaitFor([this, count] { return cycles->size() >= count; }, 30000);
    }

    Link link;
    bool hyv;
    ConnectedWindow session;
    std::unique_ptr<ThreadedServer> v00;
    std::unique_ptr<LinkRelay> relay;
    MainWindow *window = nullptr;
    DeviceProxy *proxy = nullptr;
    std::unique_ptr<QSignalSpy> cycles;
};

} // namespace

Q_DECLARE_METATYPE(Link)

class TestSilentLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void silenceToldOnce_data();
    void silenceToldOnce();
    void lateReplyDropped_data();
    void lateReplyDropped();
    void lateNumberNeverReadAsAnother_data();
    void lateNumberNeverReadAsAnother();
    void shortSilenceEndsNoRun_data();
    void shortSilenceEndsNoRun();
    void scriptSilenceOneBox();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestSilentLink::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestSilentLink::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

// What led up to a failure: the lines before the case's capture, and the
// latest of those it captured.
void TestSilentLink::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    printRecentMessages();
    const auto captured = MessageCapture::messages();
    for (qsizetype i = std::max<qsizetype>(0, captured.size() - 400); i < captured.size(); ++i)
        std::fprintf(stderr, "%d %s\n", int(captured.at(i).first), qPrintable(captured.at(i).second));
}

void TestSilentLink::silenceToldOnce_data()
{
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<bool>("answersAgain");
    QTest::newRow("RGA silent for good") << false << false;
    QTest::newRow("RGA answering again at the first retry") << false << true;
    QTest::newRow("analyzer and its RGA silent for good") << true << false;
}

void TestSilentLink::silenceToldOnce()
{
    QFETCH(bool, hyv);
    QFETCH(bool, answersAgain);

    RelayedRun run(hyv);
    QVERIFY(run.start(2));

    MessageCapture capture;
    if (answersAgain) {
        LinkRelay *relay = run.relay.get();
        connect(run.proxy, &DeviceManager::sent, relay, [relay](const QByteArray &line) {
            if (line.startsWith("INITialize 0"))
                relay->setSilent(false);
        });
    }
    QElapsedTimer silence;
    silence.start();
    run.relay->setSilent(true);

    if (answersAgain) {
        QTRY_VERIFY_WITH_TIMEOUT(!run.relay->isSilent(), 20000);
        // The retried scan and the cycles after it come; nobody is told.
        const qsizetype before = run.cycles->size();
        QTRY_VERIFY_WITH_TIMEOUT(run.cycles->size() >= before + 2, 30000);
        QVERIFY(errorBoxes(run.session).isEmpty());
        QVERIFY(run.window->isRunInProgress());
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(errorBoxes(run.session).size(), 1, kToldWithinMs);
    QVERIFY2(silence.elapsed() < kToldWithinMs, qPrintable(QString::number(silence.elapsed())));
    const QMessageBox *box = errorBoxes(run.session).first();
    const QRegularExpression told(
        QStringLiteral("^Failed to communicate to (RGA|HYV)\\. Communication timed out\\.\\n\\n"
                       "The instrument on %1 stopped answering\\. The last command sent to it was "
                       "\"[^\"]+\"\\.\\n\\nThe run is stopped\\.$")
            .arg(QRegularExpression::escape(run.relay->address())));
    QVERIFY2(told.match(box->text()).hasMatch(), qPrintable(box->text()));
    QVERIFY(!run.window->isRunInProgress());

    // The same silence goes on: the next time-out is reported to every
    // listener (a dialog that waits on the instrument ends on it), but the
    // window only logs it.
    QSignalSpy reports(run.proxy, &DeviceManager::error);
    const qsizetype logged = loggedTimeOuts();
    run.proxy->reqRgaStatus();
    QTRY_VERIFY_WITH_TIMEOUT(loggedTimeOuts() > logged, 20000);
    QTRY_VERIFY(std::any_of(reports.cbegin(), reports.cend(), [](const QList<QVariant> &report) {
        const int code = report.first().toInt();
        return code == LinkError::BusyTimeout || code == LinkError::IdleTimeout;
    }));
    QVERIFY(MessageCapture::contains(QtInfoMsg, QStringLiteral("silence is told already")));
    QCOMPARE(errorBoxes(run.session).size(), 1);
}

void TestSilentLink::lateReplyDropped_data()
{
    QTest::addColumn<QByteArray>("heldFrom");
    QTest::newRow("a scan's values") << QByteArray("SCAN:ANAlog?");
    // A number the analyzer's value check takes as well.
    QTest::newRow("the scan's point count") << QByteArray("SCAN:ANAlog:POINTS?");
}

// The relay holds what the instrument sends from a line of the RGA's on, past
// the RGA's time-out, and lets it through a moment after the RGA's reset, as
// the analyzer's driver asks its own query.
void TestSilentLink::lateReplyDropped()
{
    QFETCH(QByteArray, heldFrom);

    RelayedRun run(true);
    QVERIFY(run.start(1));

    MessageCapture capture;
    bool holding = false;
    QList<QPair<QByteArray, QByteArray>> analyzerReplies;
    connect(run.relay.get(), &LinkRelay::holdingStarted, run.relay.get(), [&holding, &run] {
        holding = true;
        // Waits for the port behind the RGA's unanswered line.
        run.proxy->sendTerminalCommand("ZQAD? 2");
    });
    connect(run.proxy, &DeviceManager::received, run.relay.get(),
            [&holding, &analyzerReplies](const QByteArray &key, const QByteArray &reply) {
                if (holding && key.startsWith('Z'))
                    analyzerReplies.append({key, reply});
            });
    // Let through a moment after the RGA's reset, as the other driver asks.
    run.relay->holdFrom(heldFrom, "INITialize 0", 200);
    QSignalSpy released(run.relay.get(), &LinkRelay::released);
    QTRY_VERIFY_WITH_TIMEOUT(holding && !released.isEmpty(), 20000);
    const QByteArray held = run.relay->held();
    QVERIFY(!held.isEmpty());

    // The link goes on: the run's next cycle comes and the analyzer answers.
    const qsizetype before = run.cycles->size();
    QTRY_VERIFY_WITH_TIMEOUT(run.cycles->size() > before, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(analyzerReplies.cbegin(), analyzerReplies.cend(),
                                         [](const auto &reply) { return reply.first == "ZQAD:2"; }),
                             20000);
    const QByteArray firstHeld = held.left(held.indexOf('\r')).trimmed();
    for (const auto &[key, reply] : std::as_const(analyzerReplies)) {
        const QString shown = QString::fromLatin1(key + ' ' + reply.toHex(':'));
        QVERIFY2(isPrintableText(reply) && reply != firstHeld, qPrintable(shown));
    }
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("Late reply to")));
    QVERIFY(errorBoxes(run.session).isEmpty());
    QVERIFY(run.window->isRunInProgress());
}

void TestSilentLink::lateNumberNeverReadAsAnother_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<int>("lateMs");
    const struct
    {
        const char *name;
        Link link;
    } links[] = {{"Z20", Link::Z20}, {"V00", Link::V00}, {"shared link", Link::Shared}};
    for (const auto &[name, link] : links) {
        QTest::addRow("%s, 1 s late", name) << link << 1000;
        QTest::addRow("%s, 5 s late", name) << link << 5000;
        // Past the time-out of what the link sends after the time-out too.
        QTest::addRow("%s, past the next time-out", name) << link << kTimeOutMs * 7 / 5;
    }
}

// The relay holds the scan's point count (a number every value check takes)
// past its time-out and lets it through lateMs after the first line the
// program sends once the time-out has come (the reset of a series Z20 RGA,
// else the link's own query): whatever the program asks next, the number is
// never taken as its reply, and the run's cycles go on, without a box.
void TestSilentLink::lateNumberNeverReadAsAnother()
{
    QFETCH(Link, link);
    QFETCH(int, lateMs);

    RelayedRun run(link);
    QVERIFY(run.start(1));

    MessageCapture capture;
    bool holding = false;
    QList<QPair<QByteArray, QByteArray>> replies;
    const QByteArray pointsQuery = link == Link::V00 ? "ap?" : "SCAN:ANAlog:POINTS?";
    const QByteArray pointsKey = pointsQuery.chopped(1);
    connect(run.relay.get(), &LinkRelay::holdingStarted, run.relay.get(), [&] {
        holding = true;
        // The analyzer's driver waits for the port behind the RGA's line.
        if (link == Link::Shared)
            run.proxy->sendTerminalCommand("ZQAD? 2");
    });
    connect(run.proxy, &DeviceManager::received, run.relay.get(),
            [&](const QByteArray &key, const QByteArray &reply) {
                if (holding)
                    replies.append({key, reply});
            });
    const QByteArray firstLineAfter = link == Link::Z20 ? "INITialize 0"
        : link == Link::V00                            ? "id?"
                                                       : "ZQID?";
    run.relay->holdFrom(pointsQuery, firstLineAfter, lateMs);
    QSignalSpy released(run.relay.get(), &LinkRelay::released);
    QTRY_VERIFY_WITH_TIMEOUT(holding && !released.isEmpty(), 30000);
    const QByteArray held = run.relay->held();
    const QByteArray number = held.left(held.indexOf('\r')).trimmed();
    QVERIFY2(!number.isEmpty() && number.toInt() > 0, held.constData());

    // The run goes on: cycles complete after the release.
    const qsizetype before = run.cycles->size();
    QTRY_VERIFY_WITH_TIMEOUT(run.cycles->size() >= before + 3, 40000);
    for (const auto &[key, reply] : std::as_const(replies)) {
        if (key != pointsKey && key != "sc" && key != "SCAN:ANAlog")
            QVERIFY2(reply != number, qPrintable(QString::fromLatin1(key + " = " + reply)));
    }
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("Late reply to")));
    QVERIFY(MessageCapture::contains(QtInfoMsg, QStringLiteral("in step again")));
    if (link == Link::Shared)
        QVERIFY(std::any_of(replies.cbegin(), replies.cend(),
                            [](const auto &reply) { return reply.first == "ZQAD:2"; }));
    QVERIFY(errorBoxes(run.session).isEmpty());
    QVERIFY(run.window->isRunInProgress());
}

void TestSilentLink::shortSilenceEndsNoRun_data()
{
    QTest::addColumn<Link>("link");
    // In fifths of the link's time-out: past the retry that follows the
    // first time-out (half a second after it on a series Z20 RGA).
    QTest::addColumn<int>("fifths");
    QTest::newRow("V00") << Link::V00 << 6;
    QTest::newRow("Z20") << Link::Z20 << 7;
}

// A silence of a little more than one time-out from a scan on: the scan
// times out, what the link sends next goes unanswered as well, and then the
// instrument answers again. The retries are not spent: the run goes on,
// nobody is told.
void TestSilentLink::shortSilenceEndsNoRun()
{
    QFETCH(Link, link);
    QFETCH(int, fifths);

    RelayedRun run(link);
    QVERIFY(run.start(1));

    MessageCapture capture;
    LinkRelay *relay = run.relay.get();
    QTimer answering;
    answering.setSingleShot(true);
    answering.setInterval(kTimeOutMs * fifths / 5);
    connect(&answering, &QTimer::timeout, relay, [relay] { relay->setSilent(false); });
    // Silent from the next scan's line on, once.
    const QByteArray scanLine = link == Link::V00 ? "sc1" : "SCAN:ANAlog?";
    connect(run.proxy, &DeviceManager::sent, relay, [&](const QByteArray &line) {
        if (line.startsWith(scanLine) && !answering.isActive() && !relay->isSilent()
            && loggedTimeOuts() == 0) {
            relay->setSilent(true);
            answering.start();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(answering.isActive(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!relay->isSilent(), 20000);
    const qsizetype before = run.cycles->size();
    QTRY_VERIFY_WITH_TIMEOUT(run.cycles->size() >= before + 3, 40000);
    QVERIFY(loggedTimeOuts() >= 2);
    QVERIFY(errorBoxes(run.session).isEmpty());
    QVERIFY(run.window->isRunInProgress());
}

// An analyzer's script line goes unanswered and the link stays silent: the
// script's box tells the silence, and the link's later time-outs of it
// bring no other; nor does the Connections dialog when it is open.
void TestSilentLink::scriptSilenceOneBox()
{
    RelayedRun run(true);
    QVERIFY(run.session.started());
    ethernetCommTimeout = kTimeOutMs;
    run.relay = std::make_unique<LinkRelay>(run.session.startSimulator(true));
    QVERIFY(run.session.connectHyvSimulator(run.relay->port()));
    DeviceProxy *proxy = run.session.window->deviceProxy();
    QVERIFY(rgaReady(proxy));
    run.session.closeBoxes();

    MessageCapture capture;
    MainWindow *window = run.session.window.get();
    // The Connections dialog open as the link reports a time-out tells
    // nothing of its own: the window tells the silence.
    {
        ConnectDialog dialog(proxy, window->connectionManager(), window->registryManager(),
                             window);
        dialog.show();
        emit proxy->error(LinkError::BusyTimeout, QStringLiteral("RGA"));
        QTest::qWait(100);
        QCOMPARE(dialog.findChildren<QMessageBox *>().size(), 0);
        run.session.closeBoxes();
    }
    const QByteArray line = "ZPTH 2,80";
    LinkRelay *relay = run.relay.get();
    connect(proxy, &DeviceManager::sent, relay, [relay, line](const QByteArray &text) {
        if (text == line)
            relay->setSilent(true);
    });
    QSignalSpy stalled(proxy, &DeviceProxy::scriptStalled);
    QVERIFY(proxy->startHardwareControl({QString::fromLatin1(line)}, false, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(relay->isSilent(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(stalled.size(), 1, 4 * kTimeOutMs);
    // The link reports a later time-out of the same silence: the window only
    // logs it.
    QTRY_VERIFY_WITH_TIMEOUT(
        MessageCapture::contains(QtInfoMsg, QStringLiteral("silence is told already")),
        8 * kTimeOutMs + 30000);
    QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
    boxes.removeIf([](const QMessageBox *box) { return !box->isVisible(); });
    QStringList texts;
    for (const QMessageBox *box : std::as_const(boxes))
        texts << box->text();
    QVERIFY2(boxes.size() == 1, qPrintable(texts.join(QLatin1String("\n---\n"))));
    QVERIFY2(texts.first().contains(QString::fromLatin1(line)), qPrintable(texts.first()));
}

QTEST_MAIN(TestSilentLink)
#include "tst_silentlink.moc"
