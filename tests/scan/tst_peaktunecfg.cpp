/*
 * Checks how a peak-tune step derives its scan range from its target masses, and how a model
 * number set afterwards changes both. One test pins the values of a new step; the other builds a
 * fresh step for each data row, applies the row's inputs and compares masses, range and signal
 * count.
 */
#include "scan/PeakTuneCfg.h"

#include <QSignalSpy>
#include <QtTest>

// The step of a peak-tune scan: its target masses, the mass range derived
// from them and their fit to a new model number.
class TestPeakTuneCfg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newStep();
    void massesAndRange_data();
    void massesAndRange();
};

void TestPeakTuneCfg::newStep()
{
    PeakTuneCfg cfg(1, nullptr);
    QCOMPARE(cfg.rtti(), 110);
    QCOMPARE(cfg.mode(), 1);
    QCOMPARE(cfg.tuneMode(), 1);
    QCOMPARE(cfg.masses(), QList<int>({84}));
    QCOMPARE(cfg.rgaModel(), 320);
    // A single target is scanned 5 either side: 84 - 5 = 79 and 84 + 5 = 89.
    QCOMPARE(cfg.startMass(), 79);
    QCOMPARE(cfg.stopMass(), 89);
    QCOMPARE(cfg.pointsPerAmu(), 20);
    QCOMPARE(cfg.scanRate(), 1.0);
    QCOMPARE(cfg.detector(), 0);
}

// Steps applied in order: setMasses(list) when not empty, setMass(single)
// when set, addMass of each added mass, then the model number when set.
void TestPeakTuneCfg::massesAndRange_data()
{
    QTest::addColumn<int>("single");
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<QList<int>>("added");
    QTest::addColumn<int>("model");
    QTest::addColumn<QList<int>>("masses");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("adjusted");

    using L = QList<int>;
    // Several targets get wider margins: here 8 below 28 and 13 above 84.
    QTest::newRow("28, 84") << 0 << L {28, 84} << L {} << 0 << L {28, 84} << 20 << 97 << false;
    // 4 - 5 falls below 1, so the start is held at 1.
    QTest::newRow("single 4") << 4 << L {} << L {} << 0 << L {4} << 1 << 9 << false;
    QTest::newRow("single 3 starts at 1") << 3 << L {} << L {} << 0 << L {3} << 1 << 8 << false;
    QTest::newRow("setMass drops a list")
        << 44 << L {28, 84} << L {} << 0 << L {44} << 39 << 49 << false;
    // With no list and no single mass, the 84 already there is the new step's default.
    QTest::newRow("addMass of a listed mass")
        << 0 << L {} << L {84} << 0 << L {84} << 79 << 89 << false;
    QTest::newRow("insertion order kept")
        << 0 << L {28, 84, 44} << L {} << 0 << L {28, 84, 44} << 20 << 97 << false;
    QTest::newRow("added mass appended")
        << 0 << L {28, 84} << L {44, 28} << 0 << L {28, 84, 44} << 20 << 97 << false;
    QTest::newRow("model 100 drops 150")
        << 0 << L {28, 84, 150} << L {} << 100 << L {28, 84} << 20 << 97 << true;
    // No target fits, so the model number becomes the only one, and the stop is held at 100
    // instead of 105.
    QTest::newRow("model 100 drops all")
        << 0 << L {150, 200} << L {} << 100 << L {100} << 95 << 100 << true;
    QTest::newRow("model 100 lowers one")
        << 150 << L {} << L {} << 100 << L {100} << 95 << 100 << true;
    // Both masses fit, so the stop may stay above the model number.
    QTest::newRow("model 220 keeps the range")
        << 0 << L {28, 200} << L {} << 220 << L {28, 200} << 20 << 225 << false;
    QTest::newRow("model 220 sorts silently")
        << 0 << L {84, 28} << L {} << 220 << L {28, 84} << 20 << 97 << false;
}

void TestPeakTuneCfg::massesAndRange()
{
    QFETCH(int, single);
    QFETCH(QList<int>, list);
    QFETCH(QList<int>, added);
    QFETCH(int, model);
    QFETCH(QList<int>, masses);
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(bool, adjusted);

    PeakTuneCfg cfg(0, nullptr);
    // Attached before the first setter, so a signal from any step counts.
    QSignalSpy adjustedSpy(&cfg, &PeakTuneCfg::massesAdjusted);
    if (!list.isEmpty())
        cfg.setMasses(list);
    if (single > 0)
        cfg.setMass(single);
    for (int mass : added)
        cfg.addMass(mass);
    if (model > 0)
        cfg.setRgaModel(model);

    QCOMPARE(cfg.masses(), masses);
    QCOMPARE(cfg.startMass(), start);
    QCOMPARE(cfg.stopMass(), stop);
    // One signal covers the whole change: losing both 150 and 200 still gives 1.
    QCOMPARE(adjustedSpy.size(), adjusted ? 1 : 0);
}

QTEST_MAIN(TestPeakTuneCfg)
#include "tst_peaktunecfg.moc"
