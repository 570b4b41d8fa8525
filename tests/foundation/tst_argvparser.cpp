/*
 * Feeds made-up command lines to the argument parser and compares what its static getters return.
 * The parser is a single shared instance, so each test destroys it before and after use to keep
 * options from leaking into the next row.
 */
#include "foundation/ArgvParser.h"

#include <QtTest>

#include <vector>

class TestArgvParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void unparsedInstanceAnswersEmpty();
};

void TestArgvParser::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("hyv");
    QTest::addColumn<bool>("cis");
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<QString>("file");
    // Contains spaces but is passed as one argument, and it must come back as the same text.
    const QString rect = QStringLiteral("@Rect(10 20 300 400)");
    QTest::newRow("none") << QStringList{} << false << false << QString() << QString();
    QTest::newRow("-y") << QStringList{"-y"} << true << false << QString() << QString();
    QTest::newRow("--hyv") << QStringList{"--hyv"} << true << false << QString() << QString();
    QTest::newRow("--cis") << QStringList{"--cis"} << false << true << QString() << QString();
    // A value may follow an equals sign or, as in the next row, be the next argument.
    QTest::newRow("-g=") << QStringList{"-g=" + rect} << false << false << rect << QString();
    QTest::newRow("--geometry next") << QStringList{"--geometry", rect} << false << false << rect
                                     << QString();
    QTest::newRow("-f= and --hyv") << QStringList{"-f=/tmp/a.rgadata", "--hyv"} << true << false
                                   << QString() << "/tmp/a.rgadata";
    QTest::newRow("non-option ignored") << QStringList{"stray"} << false << false << QString()
                                        << QString();
}

void TestArgvParser::options()
{
    QFETCH(QStringList, arguments);
    // The first entry of argv is the program name, not an option.
    arguments.prepend(QStringLiteral("vapomon"));
    // Owns the bytes that argv points into, so it is filled completely before any pointer is taken
    // and lives until parsing is done.
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        storage.push_back(argument.toUtf8());
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());

    ArgvParser::destroyInstance();
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    QTEST(ArgvParser::isHyv(), "hyv");
    QTEST(ArgvParser::isCis(), "cis");
    QTEST(ArgvParser::geometry(), "geometry");
    QTEST(ArgvParser::file(), "file");
    ArgvParser::destroyInstance();
}

// Before any parse() the getters must return false or empty text, and do so without a Qt warning.
void TestArgvParser::unparsedInstanceAnswersEmpty()
{
    ArgvParser::destroyInstance();
    // The pattern matches any text, so a single warning fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!ArgvParser::isHyv());
    QVERIFY(ArgvParser::file().isEmpty());
    QVERIFY(ArgvParser::geometry().isEmpty());
    ArgvParser::destroyInstance();
}

QTEST_GUILESS_MAIN(TestArgvParser)
#include "tst_argvparser.moc"
