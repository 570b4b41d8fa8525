// The sandbox lays text out in the font set VAPOMON_TEST_FONTS names
// (DejaVu unless it names Noto), whatever fonts the machine's desktop has:
// a test that measures text measures the same on every machine.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

class TestSandboxFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textInTheNamedSet_data();
    void textInTheNamedSet();
};

void TestSandboxFonts::textInTheNamedSet_data()
{
    const bool noto = qEnvironmentVariable("VAPOMON_TEST_FONTS") == QLatin1String("noto");
    const QString sans = noto ? QStringLiteral("Noto Sans") : QStringLiteral("DejaVu Sans");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("family");
    QTest::newRow("the program's text") << QApplication::font() << sans;
    // Noto has no fixed-width face of its own.
    QTest::newRow("fixed-width text") << QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                      << QStringLiteral("DejaVu Sans Mono");
    QTest::newRow("a family the set lacks") << QFont(QStringLiteral("Arial")) << sans;
}

void TestSandboxFonts::textInTheNamedSet()
{
    QFETCH(QFont, font);
    QFETCH(QString, family);
    QCOMPARE(QFontInfo(font).family(), family);
}

QTEST_MAIN(TestSandboxFonts)
#include "tst_sandboxfonts.moc"
