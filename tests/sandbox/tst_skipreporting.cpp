// How CTest reports a test program that skips: a case that cannot run on this
// machine makes its entry "Skipped" only when no case of it failed, so that a
// failure is never hidden behind a skip of the same program.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The suite's entries as CTest lists them.
QJsonArray suiteEntries(QString *error)
{
    // Blocks until CTest ends or a minute passes. On failure the list is empty and error holds
    // what CTest wrote to standard error, so callers test the list and print error.
    QProcess ctest;
    // Show-only mode lists the tests without running them, so this program can ask while CTest
    // itself is running it.
    ctest.start(QStringLiteral(CTEST_COMMAND),
                {QStringLiteral("--show-only=json-v1"), QStringLiteral("--test-dir"),
                 QStringLiteral(BUILD_DIR)});
    if (!ctest.waitForFinished(60000) || ctest.exitCode() != 0) {
        *error = QString::fromLocal8Bit(ctest.readAllStandardError());
        return {};
    }
    // Output that is not JSON parses to a null document, and the chain then ends in an empty
    // array, which callers treat as a failure.
    return QJsonDocument::fromJson(ctest.readAllStandardOutput()).object().value("tests").toArray();
}

// CTest lists properties as an array of name and value pairs, hence the search. Undefined means
// the property is not set, which keeps it apart from one set to 0.
QJsonValue entryProperty(const QJsonObject &entry, const QString &name)
{
    for (const QJsonValue &p : entry.value("properties").toArray()) {
        if (p.toObject().value("name").toString() == name)
            return p.toObject().value("value");
    }
    return QJsonValue::Undefined;
}

QString cmakeQuoted(const QString &text)
{
    QString quoted = text;
    // Backslashes go first: a"b must become a\"b. In the other order the backslash added for the
    // quote would itself be doubled, and the quote would end the CMake argument early.
    quoted.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    return '"' + quoted + '"';
}

} // namespace

class TestSkipReporting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyEntryTellsSkipsByItsExitCode();
    void failureIsNeverHiddenBehindASkip_data();
    void failureIsNeverHiddenBehindASkip();
};

void TestSkipReporting::everyEntryTellsSkipsByItsExitCode()
{
    QString error;
    const QJsonArray entries = suiteEntries(&error);
    // Without this check an empty list would pass the loop below with nothing examined.
    QVERIFY2(!entries.isEmpty(), qPrintable(error));
    int sandboxed = 0;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value("name").toString();
        // A skip told by matching output would win over a failed case of the same program, so no
        // entry may set this property.
        QVERIFY2(entryProperty(entry, "SKIP_REGULAR_EXPRESSION").isUndefined(), qPrintable(name));
        // The suite's Qt Test programs run in the sandbox; the other entries
        // (the layer check, the install, the fuzz driver) never skip.
        const QStringList command = entry.value("command").toVariant().toStringList();
        const auto sandbox = std::find_if(command.begin(), command.end(), [](const QString &part) {
            return part.endsWith(QLatin1String("/run-isolated.sh"));
        });
        const bool qtTest = sandbox != command.end()
            && std::any_of(sandbox, command.end(), [](const QString &part) {
                                // Only the last path component counts, and only from the wrapper
                                // script onwards, so a folder named tst_ something does not make
                                // an entry a Qt Test program.
                                return QFileInfo(part).fileName().startsWith(QLatin1String("tst_"));
                            });
        if (!qtTest)
            continue;
        ++sandboxed;
        // A missing property reads as 0 here and fails just as a wrong code does.
        QVERIFY2(entryProperty(entry, "SKIP_RETURN_CODE").toInt() == 77, qPrintable(name));
    }
    // Guards the detection above: if the script or the programs were renamed, the loop would skip
    // every entry and check nothing.
    QVERIFY(sandboxed > 100);
}

void TestSkipReporting::failureIsNeverHiddenBehindASkip_data()
{
    // Each row gives the probe's cases in the order they run, and the word CTest must print for
    // them.
    QTest::addColumn<QStringList>("cases");
    QTest::addColumn<QString>("reported");
    QTest::newRow("all pass") << QStringList {"passes"} << QStringLiteral("Passed");
    QTest::newRow("one skips") << QStringList {"skips"} << QStringLiteral("Skipped");
    QTest::newRow("passes and skips")
        << QStringList {"passes", "skips"} << QStringLiteral("Skipped");
    // Failure and skip are tried in both orders, so that neither the first nor the last case alone
    // can decide the result.
    QTest::newRow("fails, then skips")
        << QStringList {"fails", "skips"} << QStringLiteral("Failed");
    QTest::newRow("skips, then fails")
        << QStringList {"skips", "fails"} << QStringLiteral("Failed");
    // 77 failed cases make Qt Test's exit code the one that tells a skip.
    QTest::newRow("77 failures") << QStringList {"seventySevenFail"} << QStringLiteral("Failed");
    QTest::newRow("77 failures and a skip")
        << QStringList {"skips", "seventySevenFail"} << QStringLiteral("Failed");
}

void TestSkipReporting::failureIsNeverHiddenBehindASkip()
{
    QFETCH(QStringList, cases);
    QFETCH(QString, reported);

    // The probe runs as this program's own entry runs, with its properties.
    QString error;
    const QJsonArray entries = suiteEntries(&error);
    QJsonObject own;
    for (const QJsonValue &value : entries) {
        if (value.toObject().value("name").toString() == QLatin1String("tst_skipreporting"))
            own = value.toObject();
    }
    QVERIFY2(!own.isEmpty(), qPrintable(error));
    QStringList command = own.value("command").toVariant().toStringList();
    // The program must be the last argument: it is replaced by the probe below, and the case names
    // are appended after it. What stands before it, the wrapper included, stays as it is.
    QVERIFY(!command.isEmpty() && command.last().endsWith(QLatin1String("tst_skipreporting")));
    command.last() = QStringLiteral(PROBE);
    command += cases;

    QTemporaryDir project;
    // CTest needs only a CTestTestfile.cmake in its working directory, so no configure step is run
    // for this one-test project.
    QVERIFY(project.isValid());
    QFile testFile(project.filePath(QStringLiteral("CTestTestfile.cmake")));
    QVERIFY(testFile.open(QIODevice::WriteOnly | QIODevice::Text));
    QStringList quoted;
    for (const QString &part : command)
        quoted << cmakeQuoted(part);
    QString text = QStringLiteral("add_test(probe %1)\n").arg(quoted.join(' '));
    // Taken from the real entry instead of being written as 77 here, so the rows test the suite's
    // actual setting.
    const QJsonValue skipCode = entryProperty(own, "SKIP_RETURN_CODE");
    if (!skipCode.isUndefined())
        text += QStringLiteral("set_tests_properties(probe PROPERTIES SKIP_RETURN_CODE %1)\n")
                    .arg(skipCode.toInt());
    QVERIFY(testFile.write(text.toUtf8()) == text.toUtf8().size());
    // Pushes buffered text to disk so that a write error shows here and not as a puzzling CTest
    // result.
    QVERIFY(testFile.flush());
    testFile.close();

    QProcess ctest;
    ctest.setWorkingDirectory(project.path());
    ctest.start(QStringLiteral(CTEST_COMMAND), {QStringLiteral("--output-on-failure")});
    QVERIFY(ctest.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(ctest.readAllStandardOutput());
    // Matches both "Test #1: probe .....   Passed" and "Test #1: probe .....***Skipped". The stars
    // are an optional group of their own, so the word is in group 2 either way.
    const QRegularExpression result(QStringLiteral("Test +#1: probe \\.+(\\*\\*\\*)? *(\\w+)"));
    const QRegularExpressionMatch match = result.match(output);
    QVERIFY2(match.hasMatch(), qPrintable(output));
    QVERIFY2(match.captured(2) == reported, qPrintable(output));
    // The run fails exactly when the entry did.
    QCOMPARE(ctest.exitCode() != 0, reported == QLatin1String("Failed"));
}

QTEST_GUILESS_MAIN(TestSkipReporting)
#include "tst_skipreporting.moc"
