// Logins and passwords set and read back through the command terminal and
// through a hardware-control script, against the simulator of each series:
// no log line at any level, no text of the terminal's "All commands" view and
// no report holds them, and each shows where they were, masked; a line that
// is no secret is shown and logged as it was sent.
#include "common/MessageCapture.h"
#include "common/SimulatedInstrument.h"
#include "docks/TerminalDock.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The proxy's terminal, shown, with all traffic in its view.
std::unique_ptr<TerminalDock> allTrafficTerminal(DeviceProxy &proxy)
{
    auto dock = std::make_unique<TerminalDock>(&proxy, nullptr);
    dock->findChild<QRadioButton *>(QStringLiteral("allCmdsRadioButton"))->setChecked(true);
    dock->show();
    return dock;
}

} // namespace

class TestSecretLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();
    void maskedOnEveryRoad_data();
    void maskedOnEveryRoad();
    void otherLinesShownAsSent_data();
    void otherLinesShownAsSent();

private:
    SimulatedInstrument *instrument(Series series);

    // One simulator at a time, kept for the rows of its series.
    std::unique_ptr<SimulatedInstrument> m_instrument;
};

void TestSecretLines::cleanupTestCase()
{
    m_instrument.reset();
    ArgvParser::destroyInstance();
}

SimulatedInstrument *TestSecretLines::instrument(Series series)
{
    if (!m_instrument || m_instrument->series != series) {
        m_instrument.reset();
        m_instrument = std::make_unique<SimulatedInstrument>(series);
    }
    return m_instrument->ready ? m_instrument.get() : nullptr;
}

void TestSecretLines::maskedOnEveryRoad_data()
{
    QTest::addColumn<Series>("series");
    QTest::addColumn<QStringList>("lines");
    // The key the instrument's replies to the lines come under.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("secret");

    QTest::newRow("Z20 password") << Series::Z20
                                  << QStringList {"ETHernet:PASSWORD Wz9-secret1",
                                                  "ETHernet:PASSWORD?"}
                                  << QByteArray("ETHernet:PASSWORD") << "Wz9-secret1";
    QTest::newRow("Z20 password, short and lower case")
        << Series::Z20 << QStringList {"eth:password Wz9-secret2"}
        << QByteArray("ETHernet:PASSWORD") << "Wz9-secret2";
    QTest::newRow("Z20 login") << Series::Z20
                               << QStringList {"ETHernet:LOGIN Lq7-login1", "ETHernet:LOGIN?"}
                               << QByteArray("ETHernet:LOGIN") << "Lq7-login1";
    QTest::newRow("HYV password") << Series::Hyv << QStringList {"ZPPW Wz9-secret3", "ZPPW?"}
                                  << QByteArray("ZPPW") << "Wz9-secret3";
    QTest::newRow("HYV login") << Series::Hyv << QStringList {"ZPNM Lq7-login2", "ZPNM?"}
                               << QByteArray("ZPNM") << "Lq7-login2";
    QTest::newRow("HYV login, lower case")
        << Series::Hyv << QStringList {"zpnm Lq7-login3"} << QByteArray("ZPNM") << "Lq7-login3";
}

// The lines are typed into the terminal, and then run as a script, with
// the terminal showing all traffic; every message is caught at the debug
// level. Each set is read back by its driver, so the secret also comes back
// as a reply.
void TestSecretLines::maskedOnEveryRoad()
{
    QFETCH(Series, series);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, key);
    QFETCH(QString, secret);
    SimulatedInstrument *connected = instrument(series);
    QVERIFY2(connected, qPrintable(seriesName(series) + QStringLiteral(" did not connect")));
    DeviceProxy &proxy = connected->proxy;

    MessageCapture capture;
    const std::unique_ptr<TerminalDock> terminal = allTrafficTerminal(proxy);
    TerminalDock &dock = *terminal;
    const QString reply = QStringLiteral("< %1 = ").arg(QString::fromLatin1(key));
    const auto replies = [&dock, &reply] { return dock.output()->toPlainText().count(reply); };

    // Typed: each line brings one reply under the key, its own or its
    // read-back.
    for (const QString &line : lines) {
        const qsizetype before = replies();
        dock.commandLine()->setText(line);
        dock.sendCommand();
        QTRY_VERIFY_WITH_TIMEOUT(replies() > before, 15000);
    }
    // Run as a script.
    QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
    QSignalSpy stalled(&proxy, &DeviceProxy::scriptStalled);
    QVERIFY(proxy.verifyControlScript(lines.join(QLatin1Char('\n'))));
    QVERIFY(proxy.startHardwareControl(lines, false, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(stalled.size(), 0);

    const QString shown = dock.output()->toPlainText();
    QVERIFY2(!shown.contains(secret), qPrintable(shown));
    // The sets as sent, and every reply under the key (the value set, or the
    // one the instrument kept), masked.
    const QString masked(secret.size(), QLatin1Char('*'));
    QVERIFY2(shown.contains(QStringLiteral(" ") + masked), qPrintable(shown));
    const QStringList replyLines = shown.split(QLatin1Char('\n')).filter(reply);
    QVERIFY(!replyLines.isEmpty());
    for (const QString &line : replyLines) {
        const QString value = line.mid(line.indexOf(reply) + reply.size());
        QVERIFY2(!value.isEmpty() && value.count(QLatin1Char('*')) == value.size(),
                 qPrintable(line));
    }
    bool sentLogged = false;
    for (const auto &message : MessageCapture::messages()) {
        QVERIFY2(!message.second.contains(secret, Qt::CaseInsensitive), qPrintable(message.second));
        sentLogged = sentLogged
            || (message.first == QtDebugMsg && message.second.startsWith(QStringLiteral("Sent"))
                && message.second.contains(masked));
    }
    QVERIFY(sentLogged);
    QTRY_COMPARE_WITH_TIMEOUT(proxy.pendingRgaCommandCount(), 0, 10000);
}

void TestSecretLines::otherLinesShownAsSent_data()
{
    QTest::addColumn<Series>("series");
    QTest::addColumn<QStringList>("lines");
    // Whether the driver takes the lines, typed and in a script.
    QTest::addColumn<bool>("taken");
    // What the terminal's view and a log line each show of them.
    QTest::addColumn<QStringList>("shown");
    // Never in the view, a log line or a report.
    QTest::addColumn<QString>("secret");

    QTest::newRow("Z20 login in short spellings, refused")
        << Series::Z20 << QStringList {"ETH:LOG userX9", "ETHern:LOGI userX9"} << false
        << QStringList {"ETH:LOG ******", "ETHern:LOGI ******"} << "userX9";
    QTest::newRow("Z20 name holding a secret's letters")
        << Series::Z20 << QStringList {"ETHernet:NAME PASCALBOX"} << true
        << QStringList {"ETHernet:NAME PASCALBOX"} << QString();
    QTest::newRow("HYV sample valve") << Series::Hyv << QStringList {"ZPAS 1", "ZPAS?"} << true
                                      << QStringList {"ZPAS 1", "ZPAS?"} << QString();
    QTest::newRow("Z20 name that is a secret's name")
        << Series::Z20 << QStringList {"ETHernet:NAME PASSWORD"} << true
        << QStringList {"ETHernet:NAME PASSWORD"} << QString();
    // Slips in a secret's spelling: no table takes the lines.
    const QStringList slips {"ETHernet PASSWORD userX9", "ETH::PASS userX9", "::ETH:PASS userX9",
                             ": ETH:PASS userX9", "EHT:LOGIN userX9", "ETernet:LOGIN userX9"};
    QStringList slipsShown = slips;
    slipsShown.replaceInStrings(QStringLiteral("userX9"), QStringLiteral("******"));
    QTest::newRow("Z20 slips in a login's or password's spelling, refused")
        << Series::Z20 << slips << false << slipsShown << "userX9";
    QTest::newRow("Z20 first level misspelt, refused")
        << Series::Z20 << QStringList {"EHTernet:PASSWORD Wz9"} << false
        << QStringList {"EHTernet:PASSWORD ***"} << "Wz9";
    QTest::newRow("Z20 value running on into a password, refused")
        << Series::Z20 << QStringList {"SCAN:RATE 5;ETHernet:PASSWORD Wz9"} << false
        << QStringList {"SCAN:RATE 5;ETHernet:PASSWORD ***"} << "Wz9";
    QTest::newRow("HYV slips in a login's or password's spelling, refused")
        << Series::Hyv << slips << false << slipsShown << "userX9";
}

// Lines typed into the terminal, showing all traffic, then checked and run
// as a script: what the terminal, the log (every level) and the script's
// refusals show of each line is the line as it was sent, a secret in it
// masked in whichever spelling it was typed.
void TestSecretLines::otherLinesShownAsSent()
{
    QFETCH(Series, series);
    QFETCH(QStringList, lines);
    QFETCH(bool, taken);
    QFETCH(QStringList, shown);
    QFETCH(QString, secret);
    SimulatedInstrument *connected = instrument(series);
    QVERIFY2(connected, qPrintable(seriesName(series) + QStringLiteral(" did not connect")));
    DeviceProxy &proxy = connected->proxy;

    MessageCapture capture;
    const std::unique_ptr<TerminalDock> terminal = allTrafficTerminal(proxy);
    TerminalDock &dock = *terminal;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        dock.commandLine()->setText(lines[i]);
        dock.sendCommand();
        const QString line = taken ? "> " + shown[i] : "< " + shown[i] + " = Invalid";
        QTRY_VERIFY2_WITH_TIMEOUT(dock.output()->toPlainText().contains(line),
                                  qPrintable(dock.output()->toPlainText()), 15000);
    }
    QStringList refusals;
    QCOMPARE(proxy.verifyControlScript(lines.join(QLatin1Char('\n')), &refusals), taken);
    if (taken) {
        QSignalSpy finished(&proxy, &DeviceProxy::hwControlFinished);
        QVERIFY(proxy.startHardwareControl(lines, false, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    } else {
        QCOMPARE(refusals.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(refusals[i].contains(" " + shown[i] + " "), qPrintable(refusals[i]));
    }

    const auto messages = MessageCapture::messages();
    for (const QString &line : shown) {
        // Sent, or refused with its reason.
        QVERIFY2(std::any_of(messages.cbegin(), messages.cend(),
                             [&line](const auto &message) { return message.second.contains(line); }),
                 qPrintable(line));
    }
    if (secret.isEmpty())
        return;
    QVERIFY2(!dock.output()->toPlainText().contains(secret), qPrintable(dock.output()->toPlainText()));
    for (const auto &message : messages)
        QVERIFY2(!message.second.contains(secret, Qt::CaseInsensitive), qPrintable(message.second));
    for (const QString &refusal : std::as_const(refusals))
        QVERIFY2(!refusal.contains(secret), qPrintable(refusal));
}

QTEST_MAIN(TestSecretLines)
#include "tst_secretlines.moc"
