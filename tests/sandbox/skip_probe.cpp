// A test program whose cases pass, fail or skip on purpose, named on its
// command line: what tst_skipreporting runs through CTest to see how each
// mix is reported.
#include <QtTest>

class SkipProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passes() { QVERIFY(true); }
    void fails() { QFAIL("fails on purpose"); }
    void skips() { QSKIP("skips on purpose, as for what a machine lacks"); }
    // Qt Test exits with the number of failed cases.
    void seventySevenFail_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 1; row <= 77; ++row)
            QTest::addRow("row %d", row) << row;
    }
    void seventySevenFail()
    {
        QFETCH(int, row);
        QVERIFY2(row == 0, "fails on purpose");
    }
};

QTEST_GUILESS_MAIN(SkipProbe)
#include "skip_probe.moc"
