/*
 * Checks how a mass spectrum is split into the amounts of chosen gases, and what is kept when that
 * fails. A test adds gases, hands over masses with intensities, calls compute() and reads partial
 * pressures and percentages from the manager's own gas records. Time points, bar samples and the
 * display range are derived from those records in separate calls. Each test builds its own
 * manager, but the fit lock, its timeout and minLogValue are shared by the process, so tests that
 * touch them must put them back.
 */
#include "analysis/AnalysisManager.h"
#include "common/MessageCapture.h"
#include "foundation/AdvancedSettings.h"

#include "ColorUtility.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using KvbQtPlot::CurveAttributes;

namespace {

// The two lists run in parallel, one intensity per mass. Masses must ascend, because the first and
// last entries are taken as the pattern's range. renormalize() comes last, once the pattern is
// filled in.
MassData gas(const QString &name, const QList<int> &masses, const QList<double> &intensities,
             double senFactor = 1.0)
{
    MassData record;
    record.name = name;
    record.masses = masses;
    record.intensities = intensities;
    record.fragmentCount = int(masses.size());
    record.firstMass = masses.isEmpty() ? 0 : masses.first();
    record.lastMass = masses.isEmpty() ? 0 : masses.last();
    record.senFactor = senFactor;
    record.renormalize(0.0);
    return record;
}

// Compares relative to the expected value, since pressures near 1e-10 would pass any ordinary
// absolute tolerance. The 1e-300 keeps the tolerance above zero when 0 is expected, but so small
// that in effect only 0 passes. A result that is not a number fails.
bool near(double actual, double expected)
{
    return std::fabs(actual - expected) <= 1e-9 * std::max(std::fabs(expected), 1e-300);
}

} // namespace

class TestAnalysisManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void unitFloors_data();
    void unitFloors();
    void twoGasesInTorr();
    void negativeCoefficientAndZeroSpectrum();
    void tinySensitivityFactors_data();
    void tinySensitivityFactors();
    void densePatternsAndDuplicates();
    void massesBeyondPatternsAndLengthMismatch();
    void nothingToFit();
    void colours();
    void barSamples();
    void displayRange_data();
    void displayRange();
    void timePointsAndClearing();
    void lockTimeOutKeepsResults();
    void numericalFailureKeepsResults();
};

// Runs after each test, even a failed one. The timeout is static, so the short wait set by
// lockTimeOutKeepsResults() would otherwise carry over to later tests.
void TestAnalysisManager::cleanup()
{
    AnalysisManager::setFitLockTimeout(300000);
}

void TestAnalysisManager::unitFloors_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("floor");

    // The pressure floors are one level in different units: 1e-12 Torr is 1e-9 mTorr, and about
    // 1.33e-10 Pa. The long literals for bar and mbar name the exact double, as the test allows no
    // rounding difference.
    QTest::newRow("Torr") << 0 << 1e-12;
    QTest::newRow("mTorr") << 1 << 1e-9;
    QTest::newRow("bar") << 2 << 1.3300000000000001e-15;
    QTest::newRow("mbar") << 3 << 1.3300000000000002e-12;
    QTest::newRow("Amps") << 4 << 1e-15;
    QTest::newRow("Pa") << 5 << 1.33e-10;
    // Unit codes outside the known ones, negative ones included, get the same floor as Amps.
    QTest::newRow("unknown 7") << 7 << 1e-15;
    QTest::newRow("unknown -1") << -1 << 1e-15;
}

void TestAnalysisManager::unitFloors()
{
    QFETCH(int, unit);
    QFETCH(double, floor);
    // Exact doubles: the weights of a fit follow from them.
    QVERIFY(AnalysisManager::unitNoiseFloor(unit) == floor);
}

void TestAnalysisManager::twoGasesInTorr()
{
    AnalysisManager manager;
    QVERIFY(manager.addGas(gas("A", {2}, {1.0}, 1.0), CurveAttributes()));
    QVERIFY(manager.addGas(gas("B", {5}, {1.0}, 2.0), CurveAttributes()));
    QSignalSpy computed(&manager, &AnalysisManager::massSpectraComputed);
    manager.setData({1, 2, 3, 4, 5}, {0.0, 2e-10, 0.0, 0.0, 6e-10});
    manager.setDataUnit(0);
    manager.compute();
    QCOMPARE(computed.size(), 1);
    // The fitted amount is divided by the sensitivity factor: 2e-10 / 1 for A and 6e-10 / 2 =
    // 3e-10 for B. Percentages are shares of these pressures, 2 of 5 and 3 of 5. Shares of the raw
    // amounts would be 25 and 75.
    QVERIFY(near(manager.gases().at(0).partialPressure, 2e-10));
    QVERIFY(near(manager.gases().at(1).partialPressure, 3e-10));
    QVERIFY(near(manager.gases().at(0).percentage, 40.0));
    QVERIFY(near(manager.gases().at(1).percentage, 60.0));
}

void TestAnalysisManager::negativeCoefficientAndZeroSpectrum()
{
    AnalysisManager manager;
    manager.addGas(gas("A", {2, 3}, {1.0, 1.0}), CurveAttributes());
    manager.addGas(gas("B", {2}, {1.0}), CurveAttributes());
    // A explains mass 3 alone; B would need a negative amount at mass 2.
    manager.setData({2, 3}, {1e-10, 5e-10});
    manager.compute();
    // The exact solution is A = 5e-10 and B = -4e-10. B is set to 0 after the fit and A keeps its
    // value; a new fit without B would give A less, as mass 2 shows only 1e-10.
    QVERIFY(near(manager.gases().at(0).partialPressure, 5e-10));
    QCOMPARE(manager.gases().at(1).partialPressure, 0.0);
    QCOMPARE(manager.gases().at(1).percentage, 0.0);
    QVERIFY(near(manager.gases().at(0).percentage, 100.0));

    // Negative intensities count as 0; a spectrum of zeros gives zeros.
    manager.setData({2, 3}, {0.0, -4e-10});
    manager.compute();
    // The pressures add up to 0 here, so the percentages must be set to 0 and not come from
    // dividing by that sum.
    for (const MassData &result : manager.gases()) {
        QCOMPARE(result.partialPressure, 0.0);
        QCOMPARE(result.percentage, 0.0);
    }
}

void TestAnalysisManager::tinySensitivityFactors_data()
{
    QTest::addColumn<double>("senFactor");
    QTest::addColumn<double>("divisor");

    QTest::newRow("zero") << 0.0 << 0.001;
    QTest::newRow("below the limit") << 0.0005 << 0.001;
    // A negative factor is replaced by the limit, not by its absolute value, which would give a
    // divisor of 2.
    QTest::newRow("negative") << -2.0 << 0.001;
    QTest::newRow("at the limit") << 0.001 << 0.001;
    QTest::newRow("ordinary") << 2.5 << 2.5;
}

void TestAnalysisManager::tinySensitivityFactors()
{
    QFETCH(double, senFactor);
    QFETCH(double, divisor);

    AnalysisManager manager;
    manager.addGas(gas("A", {4}, {0.5}, senFactor), CurveAttributes());
    manager.setData({4}, {1e-9});
    manager.compute();
    // Coefficient 2e-9 (the pattern holds 0.5 at mass 4).
    QVERIFY(near(manager.gases().at(0).partialPressure, 2e-9 / divisor));
    QCOMPARE(manager.gases().at(0).percentage, 100.0);
}

void TestAnalysisManager::densePatternsAndDuplicates()
{
    AnalysisManager manager;
    // Set before addGas(), because a gas gets its pattern laid out up to the maximum in force when
    // it is added.
    manager.setMaxMass(10);
    MassData species = gas("N2", {0, 14, 28}, {0.2, 0.07, 1.0});
    // Values unlike the defaults, to show which of them the copy takes over: the percentage stays
    // 12.5, while the partial pressure starts at 1.0.
    species.percentage = 12.5;
    species.partialPressure = 7.0;
    QVERIFY(manager.addGas(species, CurveAttributes()));
    // The name alone decides: a second "N2" is refused although its pattern differs, and neither
    // list grows. Names are compared with regard to case, so "n2" is not found.
    QVERIFY(!manager.addGas(gas("N2", {2}, {1.0}), CurveAttributes()));
    QCOMPARE(manager.gases().size(), 1);
    QCOMPARE(manager.series().size(), 1);
    QCOMPARE(manager.indexOfGas("N2"), 0);
    QCOMPARE(manager.indexOfGas("n2"), -1);
    // An index outside the list gives a null pointer, so callers can test the result instead of
    // the index.
    QVERIFY(!manager.gasAt(1));
    QVERIFY(!manager.gasAt(-1));

    const MassData *copy = manager.gasAt(0);
    // The copy holds one entry for each mass from 0 to the maximum, so that a mass is also its
    // index. Masses 14 and 28 lie above 10 and drop out of the pattern.
    QCOMPARE(copy->masses, (QList<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(copy->intensities, (QList<double> {0.2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(copy->partialPressure, 1.0);
    QCOMPARE(copy->percentage, 12.5);
    // The library's own pattern facts stay.
    QCOMPARE(copy->firstMass, 0);
    QCOMPARE(copy->lastMass, 28);
    QCOMPARE(copy->principalMass, 28);
    QCOMPARE(copy->normalized, species.normalized);
    // The library record is untouched.
    QCOMPARE(species.masses, (QList<int> {0, 14, 28}));

    // Edits reach the copy only.
    manager.gasAt(0)->senFactor = 4.0;
    QCOMPARE(species.senFactor, 1.0);
}

void TestAnalysisManager::massesBeyondPatternsAndLengthMismatch()
{
    AnalysisManager manager;
    manager.setMaxMass(20);
    manager.addGas(gas("A", {5}, {1.0}), CurveAttributes());
    MessageCapture capture;
    // Mass 50 lies beyond every pattern; the extra mass has no intensity.
    manager.setData({5, 50, 60}, {3e-10, 9e-10});
    manager.compute();
    QVERIFY(MessageCapture::contains(QtWarningMsg, QStringLiteral("fitting the first")));
    QVERIFY(near(manager.gases().at(0).partialPressure, 3e-10));

    // The opposite mismatch: one mass and three intensities leave one pair, so the result is
    // 2e-10.
    manager.setData({5}, {2e-10, 9e-10, 9e-10});
    manager.compute();
    QVERIFY(near(manager.gases().at(0).partialPressure, 2e-10));
}

void TestAnalysisManager::nothingToFit()
{
    AnalysisManager manager;
    QSignalSpy computed(&manager, &AnalysisManager::massSpectraComputed);
    MessageCapture capture;
    manager.setData({1, 2}, {1e-10, 1e-10});
    manager.compute();
    QVERIFY(MessageCapture::contains(QtDebugMsg, QStringLiteral("no compound selected")));

    manager.addGas(gas("A", {1}, {1.0}), CurveAttributes());
    manager.setData({}, {});
    // An empty spectrum is passed over in silence, unlike a missing gas, which leaves a debug
    // message.
    const auto before = MessageCapture::messages().size();
    manager.compute();
    QCOMPARE(MessageCapture::messages().size(), before);
    QCOMPARE(computed.size(), 0);
    // Still the starting value from addGas(): a fit that did not run writes no result and emits no
    // signal.
    QCOMPARE(manager.gases().at(0).partialPressure, 1.0);
}

void TestAnalysisManager::colours()
{
    AnalysisManager manager;
    CurveAttributes attributes;
    attributes.lineWidth = 3;
    // Only the line colour is replaced by the manager; the width of 3 has to reach every series.
    attributes.lineColor = Qt::black;
    manager.addGas(gas("A", {1}, {1.0}), attributes);
    manager.addGas(gas("B", {2}, {1.0}), attributes);
    MassData coloured = gas("C", {3}, {1.0});
    // A colour the gas brings along wins over the automatic one, and the next gas continues from
    // it.
    coloured.color = QColor(10, 200, 30);
    manager.addGas(coloured, attributes);
    manager.addGas(gas("D", {4}, {1.0}), attributes);

    // The first gas gets a fixed colour, and each later one without its own gets the complement of
    // the colour before it. So D follows from C, not from B.
    const QColor first(60, 0, 255, 255);
    const QColor second = ColorUtility::getComplementColor(first);
    const QList<QColor> expected {first, second, QColor(10, 200, 30),
                                  ColorUtility::getComplementColor(QColor(10, 200, 30))};
    QCOMPARE(manager.gasColors(), expected);
    // Makes sure that the complement is really another colour, as the list above would otherwise
    // prove little.
    QVERIFY(second != first);
    for (int i = 0; i < expected.size(); ++i) {
        const CompvstSeries *series = manager.series().at(i);
        QCOMPARE(series->name, manager.gases().at(i).name);
        QCOMPARE(series->attributes.lineColor, expected.at(i));
        QCOMPARE(series->attributes.lineWidth, 3);
    }
    const QList<QwtText> titles = manager.gasTitles();
    QCOMPARE(titles.size(), 4);
    QCOMPARE(titles.at(2).text(), QStringLiteral("C"));
}

void TestAnalysisManager::barSamples()
{
    // minLogValue is global and is changed only while the manager is constructed. It is put back
    // before the first check, so a failure cannot leave it altered.
    const double savedMinLog = minLogValue;
    minLogValue = 1e-30;
    AnalysisManager manager;
    minLogValue = savedMinLog;
    // The floor does not follow minLogValue down to 1e-30.
    QCOMPARE(manager.barFloor(), 1e-20);

    // Without gases there are no bars, and the call must cope with the empty list.
    manager.computeBarSamples();
    QVERIFY(manager.barSamples().isEmpty());

    // The maximum is raised between the two gases, so A's pattern has 7 entries (masses 0 to 6)
    // and B's has 9 (0 to 8).
    manager.setMaxMass(6);
    manager.addGas(gas("A", {2, 4}, {1.0, 0.5}, 2.0), CurveAttributes());
    manager.setMaxMass(8);
    manager.addGas(gas("B", {7}, {1.0}), CurveAttributes());
    manager.setData({2, 4, 7}, {4e-10, 2e-10, 3e-10});
    manager.compute();
    manager.computeBarSamples();

    const QVector<QwtSetSample> &samples = manager.barSamples();
    // One sample for each mass from 0 to the maximum of 8, each holding a value for every gas.
    QCOMPARE(samples.size(), 9);
    for (int m = 0; m < samples.size(); ++m) {
        QCOMPARE(samples.at(m).value, double(m));
        QCOMPARE(samples.at(m).set.size(), 2);
    }
    // A's contribution in the data unit: intensity x partial pressure x factor.
    QVERIFY(near(samples.at(2).set.at(0), 4e-10));
    QVERIFY(near(samples.at(4).set.at(0), 2e-10));
    // Within a pattern a mass without a peak gives 0, not the floor.
    QCOMPARE(samples.at(3).set.at(0), 0.0);
    // A's pattern ends at its own mass range (6); above it the floor stays.
    QCOMPARE(samples.at(7).set.at(0), 1e-20);
    QCOMPARE(samples.at(8).set.at(0), 1e-20);
    QVERIFY(near(samples.at(7).set.at(1), 3e-10));
    QCOMPARE(samples.at(2).set.at(1), 0.0);

    // A lower maximum skips the longer pattern's tail.
    manager.setMaxMass(5);
    manager.computeBarSamples();
    QCOMPARE(manager.barSamples().size(), 6);
}

void TestAnalysisManager::displayRange_data()
{
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("last");
    QTest::addColumn<QList<int>>("spectrum");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    // The range covers gases and spectrum together and is widened to tens, as 12 to 33 becomes 10
    // to 40 below. At the bottom it comes out as 1, not 0.
    QTest::newRow("gases 2..44, spectrum 1..100")
        << QList<int> {2} << QList<int> {44} << QList<int> {1, 50, 100} << 1 << 100;
    QTest::newRow("gases 12..33, no spectrum")
        << QList<int> {12, 20} << QList<int> {20, 33} << QList<int> {} << 10 << 40;
    // A single mass does not make a range: if 90 counted, the upper end could not be 40.
    QTest::newRow("one spectrum mass is ignored")
        << QList<int> {12} << QList<int> {33} << QList<int> {90} << 10 << 40;
    // 140 is cut to the maximum mass, which this test leaves at its default, while 55 is still
    // widened down to 50.
    QTest::newRow("above the maximum")
        << QList<int> {55} << QList<int> {140} << QList<int> {} << 50 << 100;
}

void TestAnalysisManager::displayRange()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, last);
    QFETCH(QList<int>, spectrum);
    QFETCH(int, low);
    QFETCH(int, high);

    AnalysisManager manager;
    for (int i = 0; i < first.size(); ++i) {
        // The index serves as the name, since a repeated name would be refused.
        manager.addGas(gas(QString::number(i), {first.at(i), last.at(i)}, {1.0, 0.5}),
                       CurveAttributes());
    }
    manager.setData(spectrum, QList<double>(spectrum.size(), 1e-10));
    manager.updateDisplayRange();
    QCOMPARE(manager.rangeLow(), low);
    QCOMPARE(manager.rangeHigh(), high);
}

void TestAnalysisManager::timePointsAndClearing()
{
    AnalysisManager manager;
    // With no gases the time is not recorded, so times and series cannot get out of step.
    manager.appendTimePoint(1.0);
    QVERIFY(manager.times().isEmpty());

    manager.addGas(gas("A", {2}, {1.0}), CurveAttributes());
    manager.addGas(gas("B", {3}, {1.0}), CurveAttributes());
    manager.setData({2, 3}, {1e-10, 3e-10});
    manager.compute();
    // Adds the latest results to every series under this time. It does not fit by itself, so
    // compute() has to come first.
    manager.appendTimePoint(10.0);
    manager.setData({2, 3}, {3e-10, 1e-10});
    manager.compute();
    manager.appendTimePoint(20.0);
    QCOMPARE(manager.times(), (QList<double> {10.0, 20.0}));
    QCOMPARE(manager.series().at(0)->percentages.size(), 2);
    // Intensities of 1 and 3 give 25 percent for A, and after the swap 75 percent.
    QVERIFY(near(manager.series().at(0)->percentages.at(0), 25.0));
    QVERIFY(near(manager.series().at(0)->percentages.at(1), 75.0));
    QVERIFY(near(manager.series().at(1)->partialPressures.at(0), 3e-10));

    manager.clearResults();
    QVERIFY(manager.times().isEmpty());
    QVERIFY(manager.masses().isEmpty());
    QVERIFY(manager.intensities().isEmpty());
    QVERIFY(manager.series().at(0)->percentages.isEmpty());
    // Clearing the results drops the spectrum, the times and the series' history, but the gas
    // records keep their last fitted values.
    QVERIFY(near(manager.gases().at(0).percentage, 75.0));

    // Gives clearGases() a time to remove, since the list has just been emptied.
    manager.appendTimePoint(30.0);
    manager.clearGases();
    QVERIFY(manager.gases().isEmpty());
    QVERIFY(manager.series().isEmpty());
    QVERIFY(manager.times().isEmpty());
}

void TestAnalysisManager::lockTimeOutKeepsResults()
{
    AnalysisManager manager;
    manager.addGas(gas("A", {2}, {1.0}), CurveAttributes());
    manager.setData({2}, {5e-10});
    manager.compute();
    QVERIFY(near(manager.gases().at(0).partialPressure, 5e-10));

    QSignalSpy computed(&manager, &AnalysisManager::massSpectraComputed);
    AnalysisManager::setFitLockTimeout(50);
    MessageCapture capture;
    {
        // Another fit holds the lock for longer than this one waits.
        QMutexLocker busy(&analysisFitLock);
        manager.setData({2}, {9e-10});
        manager.compute();
    }
    QVERIFY(MessageCapture::contains(
        QtCriticalMsg, QStringLiteral("Mutex trylock timed out for analysis fitting computation")));
    QCOMPARE(computed.size(), 0);
    QVERIFY(near(manager.gases().at(0).partialPressure, 5e-10));

    // No new setData() is needed: the spectrum handed over during the wait was kept, and only its
    // fit was skipped. That is why the result is now 9e-10.
    manager.compute();
    QCOMPARE(computed.size(), 1);
    QVERIFY(near(manager.gases().at(0).partialPressure, 9e-10));
}

void TestAnalysisManager::numericalFailureKeepsResults()
{
    AnalysisManager manager;
    manager.addGas(gas("A", {2}, {1.0}), CurveAttributes());
    manager.addGas(gas("B", {3, 4}, {1.0, 0.5}), CurveAttributes());
    manager.setData({2, 3, 4}, {1e-10, 2e-10, 1e-10});
    manager.compute();
    // Kept to compare with after the failed fit, which must leave the earlier results in place.
    const double before = manager.gases().at(0).partialPressure;
    QVERIFY(near(before, 1e-10));

    // A pattern value that is not a number keeps the decomposition from
    // converging.
    manager.gasAt(1)->intensities[3] = std::numeric_limits<double>::quiet_NaN();
    QSignalSpy computed(&manager, &AnalysisManager::massSpectraComputed);
    MessageCapture capture;
    manager.compute();
    QVERIFY(MessageCapture::contains(QtCriticalMsg,
                                     QStringLiteral("no convergence in 30 svdcmp iterations")));
    QCOMPARE(computed.size(), 0);
    QCOMPARE(manager.gases().at(0).partialPressure, before);
    // The lock was given back on the way out.
    QVERIFY(analysisFitLock.tryLock());
    analysisFitLock.unlock();
}

// No widget is made here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestAnalysisManager)
#include "tst_analysismanager.moc"
