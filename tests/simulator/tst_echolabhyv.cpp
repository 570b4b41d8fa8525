/*
 * Drives a simulated instrument through a client connection and checks its text protocol, timed
 * state changes and per-session state. Each test starts its own RgaSimulator, sets the time scale
 * where timing matters, connects a SimulatorClient and logs in before sending anything else.
 * Script rows go through runScript, which compares replies in strict order while simulated time
 * practically stands still. Timeline rows go through runTimeline, which speeds time up and checks
 * both the order of states and the earliest moment they may appear. The remaining tests cover
 * drifting readings, the error stack and what is left once a session ends.
 */
#include "common/MessageCapture.h"
#include "common/SimulatorClient.h"

#include "simulator/RgaSimulator.h"
#include "simulator/SimulatorWait.h"
#include "simulator/Worker.h"

#include <QHash>
#include <QScopeGuard>
#include <QtTest>

using sim::EcholabVariant;
using sim::RgaSimulator;

namespace {

// Commands that are accepted or refused silently carry an empty reply, so a script normally
// follows them with a query such as ZERR? to see their effect.
struct Step
{
    QByteArray line;
    QByteArray reply; // without its line end; empty: nothing comes back
};
using Script = QList<Step>;

// One line of a timeline. A line with a null reply is a command sent at once,
// and the clock restarts with it. Otherwise the query is repeated until it
// answers `reply` (a query of a held value also meets it when the simulator
// held that value after one of its timed steps, no earlier than the held
// value met before and the line's own last answer),
// which must not happen before `atMs` (scaled) have passed since the last
// command; with a negative `atMs` the query is asked once, after that time,
// and must answer `reply` then.
struct TimedStep
{
    QByteArray line;
    QByteArray reply;
    int atMs = 0;
};
using Timeline = QList<TimedStep>;

// The default-constructed QByteArray is null, and runTimeline recognises a command by isNull(). An
// empty string literal would not do, because "" gives an empty but non-null array.
TimedStep command(const QByteArray &line)
{
    return {line, QByteArray(), 0};
}

// Line feed comes before carriage return here, the reverse of the usual order. The reads count
// these two bytes, so a changed order or length breaks the comparisons.
const QByteArray kEnd = "\n\r";

// Returns the result instead of checking it here, so that a QVERIFY in the calling test ends that
// test on failure. Both arguments match what ZPNM? and ZPPW? answer in the scripts.
bool loginHyv(SimulatorClient &client)
{
    return client.login("TOLMEX", "TOLMEX");
}

// Each line's reply must arrive whole before the next line, and nothing else.
void runScript(SimulatorClient &client, const Script &script)
{
    // A failed check returns from this helper but not from the test that called it, so statements
    // after the call still run.
    for (const Step &step : script) {
        client.sendLine(step.line);
        // An unexpected answer to a silent step is not noticed here. It shifts the bytes compared
        // for a later reply, or is caught by the final check when no reply follows.
        if (!step.reply.isEmpty())
            QCOMPARE(client.read(int(step.reply.size() + kEnd.size())), step.reply + kEnd);
    }
    QVERIFY(client.nothingPending());
}

// Whether a query answers the session's value of its name as it is: the
// states of the components, the mode, temperatures and counts; not the
// status words, error stacks or readings, which a query itself changes.
bool answersHeldValue(const sim::Worker *worker, const QByteArray &line)
{
    // ZBCT? has to stay in this list because reading it clears it: the scripts get 256 and then 0.
    // ZQAD? likewise moves its reading by one when asked.
    static const QList<QByteArray> computed {"ZERR?", "ZBST?", "ZBCT?", "ZBTT?",
                                                "ZEDS?", "ZQAD?", "ZPTH?", "ZPTB?"};
    // Snapshots format values through toInt32, so names that hold text are left out. Lines with a
    // space or colon address an element, as in "ZPTB? 1", and do not map to a plain value name.
    // "ZCBP?" passes and is looked up as "ZCBP".
    return line.startsWith('Z') && line.endsWith('?') && !line.contains(' ') && !line.contains(':')
        && !computed.contains(line) && !worker->hasText(QString::fromLatin1(line.chopped(1)));
}

// Expects a logged-in client that is the server's first session, since the worker is taken from
// index 0. The scale must equal the server's timeScale, or the due times computed here do not fit
// the simulator's steps.
void runTimeline(RgaSimulator &server, SimulatorClient &client, const Timeline &timeline,
                 double scale)
{
    QElapsedTimer clock;
    clock.start();
    // What the held-value queries would answer after each timed step of the
    // simulator, so that a state shorter than a query's round trip on a busy
    // machine is seen as well, in its order and at its time.
    sim::Worker *worker = server.workers().value(0);
    QVERIFY(worker);
    QList<QByteArray> held;
    // The names to record are collected before the first command goes out, so that no step is
    // missed. Lines with a negative time are left out because they are asked directly.
    for (const TimedStep &step : timeline) {
        if (!step.reply.isNull() && step.atMs >= 0 && answersHeldValue(worker, step.line)
            && !held.contains(step.line))
            held << step.line;
    }
    struct Snapshot
    {
        // Milliseconds since the last command, comparable with a due time only until the clock
        // restarts.
        qint64 at;
        QHash<QByteArray, QByteArray> answers;
    };
    QList<Snapshot> history;
    // The lambda refers to clock, held and history, which are locals of this function, so the
    // connection must not outlive the call.
    const QMetaObject::Connection recording =
        QObject::connect(worker, &sim::Worker::hyvStepTaken, worker, [&] {
            Snapshot snapshot {clock.elapsed(), {}};
            for (const QByteArray &line : std::as_const(held)) {
                const QString name = QString::fromLatin1(line.chopped(1));
                snapshot.answers.insert(line, QByteArray::number(sim::toInt32(worker->value(name))));
            }
            history << snapshot;
        });
    // The check macros below return early on failure, so a guard does the disconnecting. Being
    // declared after the recorded locals, it is destroyed before them.
    const auto stopRecording = qScopeGuard([&recording] { QObject::disconnect(recording); });
    // Snapshots before `next` came before the line met last from the
    // snapshots; those before `polled` of a line, before its last answer.
    qsizetype next = 0;
    QHash<QByteArray, qsizetype> polled;
    for (const TimedStep &step : timeline) {
        if (step.reply.isNull()) {
            client.sendLine(step.line);
            clock.restart();
            // Older snapshots carry times from the previous start of the clock. Skipping them
            // keeps a state reached before this command from meeting a line that follows it.
            next = history.size();
            polled.clear();
            continue;
        }
        // With a scale of 0.05, an atMs of 500 is due 25 ms after the last command. Times count
        // from that command and not from the preceding line, so 5000 already includes the first
        // 500.
        const qint64 due = qint64(std::abs(step.atMs) * scale);
        if (step.atMs < 0) {
            // elapsed() gives whole milliseconds, and the extra one makes sure the due time has
            // really passed.
            QTest::qWait(int(due - clock.elapsed()) + 1);
            QCOMPARE(client.query(step.line), step.reply + kEnd);
            polled.insert(step.line, history.size());
            continue;
        }
        QByteArray answer;
        qint64 elapsed = -1;
        // The limit is 20 seconds of real time since the last command, shared by the lines up to
        // the next command. It is not scaled, so new rows need a scale that keeps their longest
        // wait well below it.
        while (elapsed < 0 && clock.elapsed() < 20000) {
            // A snapshot older than this line's last direct answer shows a state already left
            // behind, so the search begins after it.
            const qsizetype from = std::max(next, polled.value(step.line));
            for (qsizetype i = from; i < history.size() && elapsed < 0; ++i) {
                // A line that is not recorded, such as ZBCT?, yields an empty value here, which no
                // expected reply equals, and so falls through to the direct query.
                if (history.at(i).answers.value(step.line) == step.reply) {
                    answer = step.reply + kEnd;
                    elapsed = history.at(i).at;
                    // The index is kept without adding one, so that the next line may be met by
                    // the same snapshot. Several components can change in one step, as when ZCSV,
                    // ZCBV and ZCBP are all expected to be 6 at 500.
                    next = i;
                }
            }
            if (elapsed >= 0)
                break;
            // Asking also consumes values that clear on reading. An expected ZBCT? value therefore
            // has to come with the first answer, because a wrong one is lost and cannot be waited
            // for.
            answer = client.query(step.line);
            if (answer == step.reply + kEnd) {
                elapsed = clock.elapsed();
                polled.insert(step.line, history.size());
            }
        }
        // After a timeout, answer holds the last reply that did not match, or nothing if the limit
        // had passed before the first query, and this check fails with it.
        QVERIFY2(answer == step.reply + kEnd,
                 qPrintable(QStringLiteral("%1 answers %2, expected %3")
                                .arg(QString::fromLatin1(step.line),
                                     QString::fromLatin1(answer.trimmed()),
                                     QString::fromLatin1(step.reply))));
        // A lower bound only: arriving late passes as long as the timeout is not reached, which
        // tolerates a slow machine. With atMs left at 0 the check has no effect.
        QVERIFY2(
            elapsed >= due,
            qPrintable(QStringLiteral("%1 answered %2 after %3 ms, due at %4 ms")
                           .arg(QString::fromLatin1(step.line), QString::fromLatin1(step.reply))
                           .arg(elapsed)
                           .arg(due)));
    }
    QVERIFY(client.nothingPending());
}

} // namespace

// Lets addColumn and QFETCH carry these lists through QVariant. The macro has to stand at global
// scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(Timeline)

class TestEcholabHyv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the test functions.
    void initTestCase() { quietSimulatorConsole(); }

    // Qt Test pairs a slot with its rows by the _data suffix, so the two names must change
    // together.
    void scripts_data();
    void scripts();

    void readingsDrift();
    void errorStackIsPerSession();
    void errorStackIsCapped();

    void timelines_data();
    void timelines();

    void endedSessionLeavesNothingRunning();
};

void TestEcholabHyv::scripts_data()
{
    QTest::addColumn<Script>("script");

    // Words after a query are ignored, and names are accepted in lower case too.
    QTest::newRow("identity and texts")
        << Script {{"ZQID?", "KVB_HYV,S/N:99999,V.0.000"},
                   {"ZQID? whatever 12", "KVB_HYV,S/N:99999,V.0.000"},
                   {"zqfv?", "V.0.000"},
                   {"ZQMC?", "00-00-5e-00-53-e0"},
                   {"ZPIP?", "127.0.0.1"},
                   {"ZPSM?", "255.255.255.0"},
                   {"ZPGW?", "10.0.0.1"},
                   {"ZPNM?", "TOLMEX"},
                   {"ZPPW?", "TOLMEX"},
                   {"ZQSN?", "99999"},
                   {"id?", "KVBMSQ320VER0.00SN99999"}};

    // Other rows start from these numbers. ZPBT 8 matches ZQBR 480, since 8 times 60 is 480; a
    // later row sets ZPBT 1 and expects 60.
    QTest::newRow("start values") << Script {
        {"ZMLT?", "0"},     {"ZMBK?", "0"},     {"ZMOD?", "6"},    {"ZCBP?", "0"},
        {"ZCRP?", "2"},     {"ZCTP?", "1"},     {"ZCBV?", "0"},    {"ZCSV?", "0"},
        {"ZCRG?", "1"},     {"ZCIG?", "1"},     {"ZCVV?", "0"},    {"ZCPC?", "1"},
        {"ZCIE?", "1"},     {"ZCMC?", "1"},     {"ZCHT?", "0"},    {"ZCMI?", "5"},
        {"ZCVL?", "1"},     {"ZQIL?", "1"},     {"ZQHZ?", "1350"}, {"ZQCU?", "250"},
        {"ZQTT?", "30"},    {"ZQTA?", "31"},    {"ZQTB?", "30"},   {"ZQTC?", "29"},
        {"ZQTD?", "255"},   {"ZQBR?", "480"},   {"ZPBO?", "60"},   {"ZPRO?", "60"},
        {"ZPRI?", "45"},    {"ZPBA?", "1"},     {"ZPDU?", "1"},    {"ZPSP?", "2"},
        {"ZPTO?", "120"},   {"ZPFL?", "1"},     {"ZPPU?", "0"},    {"ZPCR?", "10"},
        {"ZPAV?", "1"},     {"ZPAS?", "1"},     {"ZPLM?", "4"},    {"ZPBT?", "8"},
        {"ZPTB? 0", "105"}, {"ZPTB? 1", "105"}, {"ZPTH? 0", "0"},  {"ZPTH? 1", "105"},
        {"ZPTH? 2", "80"},  {"ZPTH? 3", "80"},  {"ZBTT?", "0"},    {"ZBCT?", "0"}};

    // ZERR? takes the newest code first. ZPBO 200 is out of range and leaves 15, ZPBO abc is no
    // number and leaves 16, so the answers are 16, 15 and then 0 for an empty stack. A code
    // without a text gets no answer at all.
    QTest::newRow("error codes and their texts") << Script {
        {"ZERR?", "0"},          {"ZEDS? 0", "Query OK"}, {"ZEDS? 126", "Too many Errors"},
        {"ZEDS? 44", "RGA OFF"}, {"ZEDS? 2", ""},         {"ZEDS? 127", ""},
        {"ZEDS? -1", ""},        {"ZEDS? x", ""},         {"ZCBP", ""},
        {"ZERR?", "13"},         {"ZERR?", "0"},          {"ZPBO 200", ""},
        {"ZPBO abc", ""},        {"ZERR?", "16"},         {"ZERR?", "15"},
        {"ZERR?", "0"}};

    // Limits are probed from both sides: ZPTO refuses 2 and takes 3, ZPLM refuses 321 and takes
    // 320. A refused value leaves the earlier setting in place, and a fraction counts as a
    // malformed number (16), not as out of range (15).
    QTest::newRow("range-checked settings") << Script {
        {"ZPBO 100", ""}, {"ZPBO?", "100"}, {"ZPBO 7.5", ""}, {"ZPBO?", "100"}, {"ZERR?", "16"},
        {"ZPTO 2", ""},   {"ZERR?", "15"},  {"ZPTO 3", ""},   {"ZPTO?", "3"},   {"ZPLM 321", ""},
        {"ZERR?", "15"},  {"ZPLM 320", ""}, {"ZPLM?", "320"}, {"ZCMI -1", ""},  {"ZERR?", "15"},
        {"ZCMI?", "5"},   {"ZERR?", "0"}};

    // Text where a number is wanted leaves 16, a number other than 0 leaves 15, and 0 passes
    // without a code; the stored texts stay as they were. The four 16s read in a row belong to the
    // four refused commands before them.
    QTest::newRow("network settings and login are not taken") << Script {{"ZPIP 192.168.1.20", ""},
                                                                         {"ZERR?", "16"},
                                                                         {"ZPIP?", "127.0.0.1"},
                                                                         {"ZPIP 5", ""},
                                                                         {"ZERR?", "15"},
                                                                         {"ZPIP 0", ""},
                                                                         {"ZERR?", "0"},
                                                                         {"ZPIP?", "127.0.0.1"},
                                                                         {"ZPSM 255.255.0.0", ""},
                                                                         {"ZPGW 10.0.0.2", ""},
                                                                         {"ZPNM admin", ""},
                                                                         {"ZPPW secret", ""},
                                                                         {"ZERR?", "16"},
                                                                         {"ZERR?", "16"},
                                                                         {"ZERR?", "16"},
                                                                         {"ZERR?", "16"},
                                                                         {"ZPSM?", "255.255.255.0"},
                                                                         {"ZPGW?", "10.0.0.1"},
                                                                         {"ZPNM?", "TOLMEX"},
                                                                         {"ZPPW?", "TOLMEX"},
                                                                         {"ZMLT 1", ""},
                                                                         {"ZERR?", "15"},
                                                                         {"ZMLT?", "0"},
                                                                         {"ZPDF", ""},
                                                                         {"ZERR?", "16"},
                                                                         {"ZPDF 0", ""},
                                                                         {"ZERR?", "0"}};

    // A waiting error code adds 32768 to the status word: 16776 becomes 49544, and drops back once
    // ZERR? has taken the code. ZMSL is refused with 42 from mode 1, accepted from mode 6, and
    // harmless when repeated in mode 8.
    QTest::newRow("status word and modes")
        << Script {{"ZBST?", "16776"}, {"ZCBP", ""},       {"ZBST?", "49544"}, {"ZERR?", "13"},
                   {"ZBST?", "16776"}, {"ZMSP", ""},       {"ZMOD?", "1"},     {"ZBST?", "0"},
                   {"ZQAD? 3", "0"},   {"ZMSL", ""},       {"ZERR?", "42"},    {"ZMST", ""},
                   {"ZMOD?", "6"},     {"ZBST?", "16776"}, {"ZMSL", ""},       {"ZMOD?", "8"},
                   {"ZBST?", "16384"}, {"ZMSL", ""},       {"ZERR?", "0"},     {"ZCTP?", "2"},
                   {"ZMSP?", ""},      {"ZMST?", ""},      {"ZMSL?", ""},      {"ZPDF?", ""}};

    // While ZCPC is 0, both ZMST and ZMBK 1 are refused with 51 and the mode stays 6. Values other
    // than 0 and 1 are ignored without a code.
    QTest::newRow("pressure interlock")
        << Script {{"ZCPC 0", ""},  {"ZMST", ""},   {"ZERR?", "51"}, {"ZMOD?", "6"}, {"ZMBK 1", ""},
                   {"ZERR?", "51"}, {"ZMOD?", "6"}, {"ZCPC 0", ""},  {"ZCPC 2", ""}, {"ZCPC x", ""},
                   {"ZERR?", "0"},  {"ZCPC 1", ""}, {"ZCPC?", "1"},  {"ZERR?", "0"}};

    // ZPTB takes indexes 0 and 1, ZPTH 0 to 3. A wrong index or a malformed pair is dropped
    // without a code, and a space after the comma is allowed. Values are printed with six
    // significant digits, so 1234567 reads back as 1.23457e+06.
    QTest::newRow("set points") << Script {
        {"ZPTB 1,120", ""}, {"ZPTB? 1", "120"}, {"ZPTB 2,120", ""},     {"ZPTB 1,120,5", ""},
        {"ZPTB 1", ""},     {"ZPTB ,5", ""},    {"ZERR?", "0"},         {"ZPTB? 1", "120"},
        {"ZPTB? 2", ""},    {"ZPTB?", ""},      {"ZPTB 0,1234567", ""}, {"ZPTB? 0", "1.23457e+06"},
        {"ZPTH 3,-20", ""}, {"ZPTH? 3", "-20"}, {"ZPTH 4,20", ""},      {"ZPTH? 4", ""},
        {"ZPTH 1, 60", ""}, {"ZPTH? 1", "60"},  {"ZPTB:1?", "120"},     {"ZERR?", "0"}};

    // Writing to a read-only name changes nothing and leaves no code. The colon form returns the
    // exact start value 284189, whereas "ZQAD? 0" would already have moved it by one.
    QTest::newRow("read-only and read-and-clear")
        << Script {{"ZMOD 3", ""},   {"ZQSN 5", ""},     {"ZBST 1", ""},       {"ZERR?", "0"},
                   {"ZMOD?", "6"},   {"ZQSN?", "99999"}, {"ZCIG 0", ""},       {"ZCIG?", "0"},
                   {"ZBCT?", "256"}, {"ZBCT?", "0"},     {"ZBTT?", "0"},       {"ZQAD? 1", ""},
                   {"ZQAD?", ""},    {"ZQAD? x", ""},    {"ZQAD:0?", "284189"}};

    // A refused command does not mark itself in ZBCT, which stays 0 after code 30. ZCHT 1 and ZCHT
    // 7 behave differently: they set 1024 there although ZCHT? still answers 0.
    QTest::newRow("refused component commands") << Script {
        {"ZCBV 1", ""},  {"ZERR?", "30"},   {"ZCBV?", "0"},  {"ZBCT?", "0"}, {"ZCTP 0", ""},
        {"ZERR?", "43"}, {"ZCRP 0", ""},    {"ZERR?", "41"}, {"ZCRP?", "2"}, {"ZCBP 0", ""},
        {"ZCBP 2", ""},  {"ZCBP x", ""},    {"ZCHT 0", ""},  {"ZMBK 2", ""}, {"ZMBK on", ""},
        {"ZERR?", "0"},  {"ZBCT?", "0"},    {"ZPAS 0", ""},  {"ZCSV 1", ""}, {"ZERR?", "32"},
        {"ZCHT 1", ""},  {"ZBCT?", "1024"}, {"ZCHT?", "0"},  {"ZCHT 7", ""}, {"ZBCT?", "1024"},
        {"ZCHT?", "0"}};

    // Most component commands leave 48 during the bake, but ZCHT 0 is taken. The last steps set
    // ZCPC to 0 inside the bake: ZCPC 1 is then refused with 48, and ZMBK 0 with 51, so the mode
    // remains 12.
    QTest::newRow("refused during the bake") << Script {
        {"ZMBK 1", ""},  {"ZMOD?", "12"}, {"ZCRP?", "2"},   {"ZCTP?", "1"},  {"ZCRG?", "0"},
        {"ZCIG?", "0"},  {"ZCHT?", "1"},  {"ZQBR?", "480"}, {"ZMBK?", "0"},  {"ZBCT?", "2048"},
        {"ZCBP 1", ""},  {"ZERR?", "48"}, {"ZCBV 1", ""},   {"ZERR?", "48"}, {"ZCSV 1", ""},
        {"ZERR?", "48"}, {"ZCRG 1", ""},  {"ZERR?", "48"},  {"ZCTP 2", ""},  {"ZERR?", "48"},
        {"ZMST", ""},    {"ZERR?", "48"}, {"ZMSL", ""},     {"ZERR?", "48"}, {"ZCHT 0", ""},
        {"ZCHT?", "0"},  {"ZERR?", "0"},  {"ZCHT 2", ""},   {"ZERR?", "48"}, {"ZMBK 0", ""},
        {"ZMOD?", "6"},  {"ZCRG?", "1"},  {"ZCIG?", "1"},   {"ZCHT?", "0"},  {"ZBST?", "16776"},
        {"ZMBK 1", ""},  {"ZCPC 0", ""},  {"ZCPC 1", ""},   {"ZERR?", "48"}, {"ZMBK 0", ""},
        {"ZERR?", "51"}, {"ZMOD?", "12"}};
}

void TestEcholabHyv::scripts()
{
    QFETCH(Script, script);
    RgaSimulator server(0, EcholabVariant {true, false});
    // A step of 500 ms would take 50 seconds at this scale, so the scripts see just the immediate
    // effect of their commands.
    server.profile().timeScale = 100; // no step or tick fires meanwhile
    SimulatorClient client(server.port());
    QVERIFY(loginHyv(client));
    runScript(client, script);
}

void TestEcholabHyv::readingsDrift()
{
    RgaSimulator server(0, EcholabVariant {true, false});
    server.profile().timeScale = 0.001;
    SimulatorClient client(server.port());
    QVERIFY(loginHyv(client));

    // Pairs a channel with the value its readings start from. The first query already moves by
    // one, so the start value itself is not expected back.
    for (const auto &[channel, start] : {std::pair {0, 284189}, {2, 143184}, {3, 132945}}) {
        const QByteArray line = "ZQAD? " + QByteArray::number(channel);
        int previous = start;
        bool wentDown = false;
        bool wentUp = false;
        for (int i = 0; i < 30; ++i) {
            const int reading = client.query(line).trimmed().toInt();
            QCOMPARE(qAbs(reading - previous), 1);
            wentDown |= reading < previous;
            wentUp |= reading > previous;
            previous = reading;
        }
        QVERIFY(wentDown && wentUp);
    }

    // The ion gauge reads 0 while off and restarts from its default.
    client.sendLine("ZCIG 0");
    QCOMPARE(client.query("ZQAD? 3"), "0" + kEnd);
    QCOMPARE(client.query("ZQAD:3?"), "0" + kEnd);
    client.sendLine("ZCIG 1");
    // Switching on goes through timed steps, so the reading is taken only after the gauge reports
    // 1.
    QTRY_COMPARE(client.query("ZCIG?"), "1" + kEnd);
    const int restarted = client.query("ZQAD? 3").trimmed().toInt();
    // The 30 earlier queries may have carried the reading away from its start. One step from
    // 132945 shows that the drift was dropped.
    QCOMPARE(qAbs(restarted - 132945), 1);
}

void TestEcholabHyv::errorStackIsPerSession()
{
    RgaSimulator server(0, EcholabVariant {true, false});
    SimulatorClient a(server.port());
    QVERIFY(loginHyv(a));
    // 500 is out of range and leaves code 15 on the first session's stack, which sets the 32768
    // part of its status word.
    a.sendLine("ZPBO 500");
    QCOMPARE(a.query("ZBST?"), "49544" + kEnd);

    // Another client neither sees nor clears the first one's codes.
    SimulatorClient b(server.port());
    QVERIFY(loginHyv(b));
    QCOMPARE(b.query("ZBST?"), "16776" + kEnd);
    QCOMPARE(b.query("ZERR?"), "0" + kEnd);
    b.sendLine("ZCBP");
    QCOMPARE(a.query("ZERR?"), "15" + kEnd);
    QCOMPARE(a.query("ZERR?"), "0" + kEnd);
    QCOMPARE(b.query("ZERR?"), "13" + kEnd);
}

void TestEcholabHyv::errorStackIsCapped()
{
    RgaSimulator server(0, EcholabVariant {true, false});
    SimulatorClient client(server.port());
    QVERIFY(loginHyv(client));
    // More refusals than the stack can hold, sent without reading any code in between.
    for (int i = 0; i < 100; ++i)
        client.sendLine("ZPBO 500");
    QVERIFY(client.nothingPending());

    // The newest slot says that codes were lost; the older ones stay.
    QCOMPARE(client.query("ZERR?"), "126" + kEnd);
    int kept = 0;
    // The query that ends this loop also takes an answer off the stack. The status word below then
    // confirms that no code is left.
    while (client.query("ZERR?") == "15" + kEnd)
        ++kept;
    // The exact capacity is left open: at least 8 old codes must survive, and fewer than the 100
    // that were sent.
    QVERIFY(kept >= 8);
    QVERIFY(kept < 100);
    QCOMPARE(client.query("ZBST?"), "16776" + kEnd);

    // Room again once read.
    client.sendLine("ZCBP");
    QCOMPARE(client.query("ZERR?"), "13" + kEnd);
}

// The scale is chosen per row so that long waits stay short in real time: 107200 ms at 0.005 is
// 536 ms, and 1250000 ms at 0.001 is 1250 ms.
void TestEcholabHyv::timelines_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<Timeline>("timeline");

    QTest::newRow("bypass pump on") << 0.05
                                    << Timeline {command("ZCBP 1"),
                                                 {"ZBCT?", "1"},
                                                 {"ZBCT?", "0"},
                                                 {"ZCBP?", "3", 500},
                                                 {"ZCBP?", "1", 5000}};
    // Sending the command again leaves no code, and the pump still passes through 3 to 1, timed
    // from the second command.
    QTest::newRow("bypass pump on twice") << 0.05
                                          << Timeline {command("ZCBP 1"),
                                                       command("ZCBP 1"),
                                                       {"ZERR?", "0"},
                                                       {"ZCBP?", "3", 500},
                                                       {"ZCBP?", "1", 5000}};
    // The first ZBCT? read clears the 16, so the last one shows just the 8 from ZCTP 1.
    QTest::newRow("turbo pump idle and back")
        << 0.05 << Timeline {command("ZCTP 2"),    {"ZBCT?", "16"},       {"ZCTP?", "8", 500},
                             {"ZMOD?", "13", 500}, {"ZCTP?", "2", 10000}, command("ZCTP 1"),
                             {"ZCTP?", "3", 500},  {"ZMOD?", "13"},       {"ZCTP?", "1", 4000},
                             {"ZMOD?", "6", 4000}, {"ZBCT?", "8"}};
    QTest::newRow("rga off and on")
        << 0.05 << Timeline {command("ZCRG 0"),    {"ZCRG?", "6", 500},  {"ZMOD?", "13", 500},
                             {"ZCRG?", "0", 4000}, command("ZCRG 1"),    {"ZCRG?", "3", 500},
                             {"ZCRG?", "1", 8000}, {"ZMOD?", "6", 8000}, {"ZBCT?", "128"}};
    // The second ZCTP 0 is accepted as soon as ZCRG reports 6, before it reaches 0. ZBCT? then
    // gives 256 + 128 + 8 = 392 for the three accepted commands, and ZCTP? is still 1 after 10500
    // ms.
    QTest::newRow("turbo pump off needs rga and gauge off, then runs no steps in manual mode")
        << 0.05
        << Timeline {command("ZCIG 0"),   command("ZCRG 0"),     command("ZCTP 0"), {"ZERR?", "43"},
                     {"ZCRG?", "6", 500}, {"ZMOD?", "13"},       command("ZCTP 0"), {"ZERR?", "0"},
                     {"ZBCT?", "392"},    {"ZCTP?", "1", -10500}};
    // ZCTP 1 leaves 36 until ZCRP has reached 1. ZBCT? 10 is 2 for ZCRP 1 plus 8 for ZCTP 1; the
    // refused attempt adds nothing.
    QTest::newRow("after stop the turbo pump needs the roughing pump")
        << 0.05 << Timeline {command("ZMSP"),       command("ZCTP 1"),   {"ZERR?", "36"},
                             command("ZCRP 1"),     {"ZCRP?", "3", 500}, {"ZCRP?", "1", 5000},
                             command("ZCTP 1"),     {"ZERR?", "0"},      {"ZBCT?", "10"},
                             {"ZCTP?", "0", -10500}};
    QTest::newRow("roughing pump to idle") << 0.05
                                           << Timeline {command("ZMSP"),
                                                        command("ZCRP 2"),
                                                        {"ZBCT?", "4"},
                                                        {"ZCRP?", "8", 500},
                                                        {"ZCRP?", "2", 5000}};
    // While the valve is open the status word gains 512: 16776 + 512 = 17288.
    QTest::newRow("vent valve closes by itself") << 0.005
                                                 << Timeline {command("ZCVV 1"),
                                                              {"ZBCT?", "512"},
                                                              {"ZCVV?", "1", 200},
                                                              {"ZBST?", "17288"},
                                                              {"ZCVV?", "0", 107200}};
    QTest::newRow("vent valve refused while the roughing pump runs")
        << 0.05 << Timeline {command("ZMSP"),   command("ZCRP 1"), {"ZCRP?", "1", 5000},
                             command("ZCVV 1"), {"ZERR?", "37"},   {"ZCVV?", "0", -500}};
    QTest::newRow("ion gauge timed state")
        << 0.005 << Timeline {command("ZCIG 2"), {"ZCIG?", "2", 500}, {"ZCIG?", "1", 120000}};
    // States 4 and 1 share the same due time, so 4 may be gone before a query gets through. The
    // recorded snapshots still prove that it came first.
    QTest::newRow("ion gauge switched on") << 0.05
                                           << Timeline {command("ZCIG 0"),
                                                        {"ZCIG?", "0"},
                                                        command("ZCIG 1"),
                                                        {"ZCIG?", "4", 500},
                                                        {"ZCIG?", "1", 500}};
    // One command drives three components in order: ZCBP and ZCBV must reach 1 before ZCSV leaves
    // 0. This relies on ZPAS being 1, its start value.
    QTest::newRow("automatic sample valve opens")
        << 0.05 << Timeline {command("ZCSV 1"),    {"ZBCT?", "64"},      {"ZCBP?", "3", 500},
                             {"ZCBV?", "3", 500},  {"ZCSV?", "0"},       {"ZCBP?", "1", 6000},
                             {"ZCBV?", "1", 6000}, {"ZCSV?", "3", 6500}, {"ZCSV?", "1", 8500}};
    QTest::newRow("automatic sample valve closes")
        << 0.05 << Timeline {command("ZCSV 1"),    {"ZCSV?", "1", 8500}, command("ZCSV 0"),
                             {"ZCSV?", "6", 500},  {"ZCBV?", "6", 500},  {"ZCBP?", "6", 500},
                             {"ZCSV?", "0", 6000}, {"ZCBV?", "0", 6000}, {"ZCBP?", "0", 6000},
                             {"ZCSV?", "0", -8600}};
    // With ZPAS 0 the components are switched one by one in the same order. Once ZCSV is open,
    // ZCBV 0 is refused with 34 and ZCBP 0 with 33.
    QTest::newRow("manual sample valve")
        << 0.05 << Timeline {command("ZPAS 0"),   command("ZCBP 1"),    {"ZCBP?", "1", 5000},
                             command("ZCBV 1"),   {"ZCBV?", "1", 2500}, command("ZCSV 1"),
                             {"ZCSV?", "3", 500}, {"ZCSV?", "1", 2500}, command("ZCBV 0"),
                             {"ZERR?", "34"},     command("ZCBP 0"),    {"ZERR?", "33"}};
    QTest::newRow("sample heaters ramp by the second")
        << 0.05 << Timeline {command("ZCHT 2"),     {"ZBCT?", "1024"},      {"ZQTA?", "30", 1000},
                             {"ZQTC?", "30", 7000}, {"ZQTB?", "31", 10000}, {"ZQTD?", "255"}};
    // ZQTB climbs from 30 to 105, 75 degrees at 10000 ms each, hence 750000. Lowering a set point
    // below the current temperature takes effect within a single second instead of ramping.
    QTest::newRow("sample heaters reach and follow their set points")
        << 0.001
        << Timeline {command("ZCHT 2"),       {"ZQTB?", "105", 750000}, {"ZQTC?", "80", 340000},
                     {"ZQTA?", "30", -20000}, {"ZQTD?", "255"},         command("ZPTH 1,50"),
                     {"ZQTB?", "50", 1000},   command("ZPTH 0,-20"),    {"ZQTA?", "-20", 1000},
                     command("ZCHT 0"),       {"ZQTA?", "30", 1000},    {"ZQTB?", "31", 180000},
                     {"ZQTC?", "29", 200000}, {"ZQTD?", "255"}};
    QTest::newRow("bake ramps and counts down")
        << 0.001 << Timeline {command("ZMBK 1"),         {"ZQBR?", "480"},
                              {"ZQBR?", "479", 60000},   {"ZQTA?", "105", 675000},
                              {"ZQTB?", "105", 1250000}, {"ZQTC?", "29"},
                              command("ZMBK 0"),         {"ZMOD?", "6"},
                              {"ZQTA?", "30", 920000},   {"ZQTB?", "31", 1215000}};
    // ZMBK 0 is accepted with no bake running. It still marks 2048 and starts the cool-down, while
    // the count stays at 480.
    QTest::newRow("cool-down from the start values") << 0.02
                                                     << Timeline {command("ZMBK 0"),
                                                                  {"ZBCT?", "2048"},
                                                                  {"ZQTB?", "31", 5000},
                                                                  {"ZQTA?", "30", -5500},
                                                                  {"ZQBR?", "480"}};
    // The second start comes 10000 ms into the first minute. Were the first timer still counting,
    // 59 would appear about 500 ms after the restart, ahead of the 600 ms due at this scale.
    QTest::newRow("bake started again replaces its timer and restarts its count")
        << 0.01 << Timeline {command("ZPBT 1"),      command("ZMBK 1"), {"ZQBR?", "60"},
                             {"ZQTA?", "32", 10000}, command("ZMBK 1"), {"ZQBR?", "60"},
                             {"ZQBR?", "59", 60000}};
    // Zero hours give a count of 0, which must still be 0 after 11000 ms and not fall below it.
    QTest::newRow("bake time of zero hours")
        << 0.01 << Timeline {command("ZPBT 0"), command("ZMBK 1"), {"ZQBR?", "0", -11000}};
}

void TestEcholabHyv::timelines()
{
    QFETCH(double, scale);
    QFETCH(Timeline, timeline);
    RgaSimulator server(0, EcholabVariant {true, false});
    server.profile().timeScale = scale;
    SimulatorClient client(server.port());
    QVERIFY(loginHyv(client));
    runTimeline(server, client, timeline, scale);
}

void TestEcholabHyv::endedSessionLeavesNothingRunning()
{
    RgaSimulator server(0, EcholabVariant {true, false});
    server.profile().timeScale = 0.01;
    {
        SimulatorClient a(server.port());
        QVERIFY(loginHyv(a));
        a.sendLine("ZCBP 1");
        a.sendLine("ZCHT 2");
        a.sendLine("ZMBK 1");
        // Commands are handled in order, so an answer of 1, the value ZCHT takes in a bake, shows
        // that ZMBK 1 has already replaced the state set by ZCHT 2.
        QCOMPARE(a.query("ZCHT?"), "1" + kEnd);
        // Makes sure the session owns timers before it ends; without them the checks below would
        // prove nothing.
        QTRY_VERIFY(!server.workers().isEmpty()
                    && !server.workers().first()->findChildren<QTimer *>().isEmpty());
    }
    // Leaving the block destroyed the first client. Waiting for its worker to go ensures that
    // first() below is the second session's.
    QTRY_VERIFY(server.workers().isEmpty());

    SimulatorClient b(server.port());
    QVERIFY(loginHyv(b));
    QTest::qWait(100); // past every step of the first session
    runScript(b,
              {{"ZCBP?", "0"},
               {"ZQTB?", "30"},
               {"ZQTA?", "31"},
               {"ZQBR?", "480"},
               {"ZMOD?", "6"},
               {"ZBCT?", "0"}});
    QCOMPARE(server.workers().size(), 1);
    const QList<QTimer *> timers = server.workers().first()->findChildren<QTimer *>();
    // A worker may own idle timers, so activity is checked and not their number.
    QVERIFY(std::none_of(timers.cbegin(), timers.cend(), [](QTimer *t) { return t->isActive(); }));
}

// The tests need an event loop for sockets and timers but no GUI. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEcholabHyv)
#include "tst_echolabhyv.moc"
