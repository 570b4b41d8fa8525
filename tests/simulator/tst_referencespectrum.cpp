/*
 * Checks a table of values that stand 0.05 mass units apart from 1.00 to 320.00 and are read by
 * mass through valueAt() or by position through valueAtIndex(). Tests of single masses use at(),
 * while tests that walk a range first turn its ends into positions with indexOf(). The functions
 * ending in _data fill the rows for the test they are named after. The tests only read the tables,
 * so they may run in any order.
 */
#include "simulator/ReferenceSpectrum.h"

#include <QtTest>

#include <cmath>

using sim::ReferenceSpectrum;

// The reference spectrum holds every value and statistic its description gives.
class TestReferenceSpectrum : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shape();
    void quotedEntries_data();
    void quotedEntries();
    void peakTops_data();
    void peakTops();
    void argonPeakShape();
    void floorAndSigns();
    void repeatedBlocksAboveMass121();
    void echoliteTable();

private:
    static const ReferenceSpectrum &table() { return ReferenceSpectrum::full(); }
    static double at(double mass) { return table().valueAt(mass); }
    // Twenty steps make one mass unit and mass 1.00 has position 0, so 90.10 gives 89.10 * 20 =
    // 1782. The product may land just beside the whole number in binary, so it is rounded rather
    // than cut off.
    static qsizetype indexOf(double mass) { return qsizetype(std::lround((mass - 1) * 20)); }
};

void TestReferenceSpectrum::shape()
{
    // 319 mass units of 20 steps each, plus the entry at 1.00, make 6381.
    QCOMPARE(table().size(), 6381);
    const QList<double> keys = table().keys();
    QCOMPARE(keys.first(), 1.00);
    QCOMPARE(keys.last(), 320.00);
    QCOMPARE(keys.at(1), 1.05);
    QCOMPARE(keys.at(indexOf(90.10)), 90.10);
    for (qsizetype k = 1; k < keys.size(); ++k)
        QVERIFY(keys.at(k) > keys.at(k - 1));

    // Both start values lie far beyond the table on the opposite side, so the first entry replaces
    // them.
    double lowest = 1;
    double highest = -1;
    for (qsizetype k = 0; k < table().size(); ++k) {
        const double v = table().valueAtIndex(k);
        // Zero is the answer for a mass that has no entry, so a stored zero could not be told from
        // a miss.
        QVERIFY2(v != 0, qPrintable(QString::number(keys.at(k))));
        // At most five significant digits.
        QCOMPARE(QByteArray::number(v, 'g', 5).toDouble(), v);
        lowest = qMin(lowest, v);
        highest = qMax(highest, v);
    }
    QCOMPARE(lowest, -2.2605e-14);
    QCOMPARE(highest, 1.0644e-07);

    // A mass outside the table or between two entries gives zero, without interpolation: 28.0001
    // does not fall back to 28.00. QCOMPARE allows a relative difference only, so against 0.0 just
    // an exact zero passes.
    QCOMPARE(at(0), 0.0);
    QCOMPARE(at(321), 0.0);
    QCOMPARE(at(28.0001), 0.0);
    // The last valid position is 6380; one step beyond either end gives zero too.
    QCOMPARE(table().valueAtIndex(-1), 0.0);
    QCOMPARE(table().valueAtIndex(6381), 0.0);
}

void TestReferenceSpectrum::quotedEntries_data()
{
    QTest::addColumn<double>("mass");
    QTest::addColumn<double>("value");
    // Some values come twice because the upper part of the table repeats the lower: 162.00 equals
    // 121.00, 203.00 equals 103.00 and 320.00 equals 220.00.
    const QList<QPair<double, double>> quoted {
        {1.00, 8.5338e-09},   {1.05, 7.8198e-09},   {1.10, 6.6659e-09},   {1.60, 6.1015e-10},
        {2, 2.1756e-09},      {3.00, 4.9298e-13},   {4, 2.2237e-12},      {12, 1.9182e-11},
        {13, 7.5073e-12},     {14, 5.9738e-09},     {15, 3.0180e-11},     {16, 1.9581e-09},
        {17, 1.1286e-09},     {18, 4.6121e-09},     {19, 3.7607e-11},     {20, 1.0282e-10},
        {21.05, 2.6989e-14},  {22, 2.6482e-12},     {25, 9.6664e-13},     {26, 5.5127e-12},
        {27, 8.0485e-11},     {28, 1.0401e-07},     {28.55, 1.325e-10},   {29, 6.5382e-10},
        {30, 5.0135e-11},     {31, 2.3486e-11},     {32, 2.2960e-08},     {33, 1.5005e-11},
        {34, 7.6176e-11},     {36, 3.8505e-12},     {38, 1.0755e-12},     {39, 2.7139e-12},
        {40, 9.3781e-10},     {41, 1.6641e-12},     {42, 1.2187e-12},     {43, 2.1615e-12},
        {44, 2.5909e-10},     {45, 3.1658e-12},     {46, 1.1185e-12},     {46.55, 1.0919e-14},
        {48.40, -8.4725e-15}, {64, 1.0726e-12},     {78, 2.8820e-13},     {88, -8.6047e-15},
        {90.10, -2.2605e-14}, {103.00, 3.506e-14},  {121.00, 5.5181e-15}, {162.00, 5.5181e-15},
        {203.00, 3.506e-14},  {220.00, 5.4315e-15}, {319.90, 8.5042e-15}, {319.95, 4.0871e-15},
        {320.00, 5.4315e-15}};
    for (const auto &[mass, value] : quoted)
        QTest::newRow(qPrintable(QString::number(mass, 'f', 2))) << mass << value;
}

void TestReferenceSpectrum::quotedEntries()
{
    QFETCH(double, mass);
    QTEST(at(mass), "value");
}

void TestReferenceSpectrum::peakTops_data()
{
    QTest::addColumn<int>("mass");
    QTest::addColumn<double>("topAt");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("percentOf28");
    // Each row holds the whole mass, the mass where the highest entry near it stands, that entry,
    // and its share of the entry at 28.05. For mass 2 this is 2.4966e-09 / 1.0644e-07, or 2.35 per
    // cent.
    const QList<std::tuple<int, double, double, double>> tops {
        {1, 1.00, 8.5338e-09, 8.02},     {2, 2.15, 2.4966e-09, 2.35},
        {4, 4.00, 2.2237e-12, 0.0021},   {12, 12.00, 1.9182e-11, 0.018},
        {14, 14.05, 6.0085e-09, 5.64},   {15, 15.10, 3.1306e-11, 0.029},
        {16, 16.05, 1.9718e-09, 1.85},   {17, 17.05, 1.1400e-09, 1.07},
        {18, 18.05, 4.6652e-09, 4.38},   {19, 19.05, 3.7717e-11, 0.035},
        {20, 20.05, 1.0308e-10, 0.097},  {22, 22.05, 2.6662e-12, 0.0025},
        {25, 25.20, 1.0589e-12, 0.0010}, {28, 28.05, 1.0644e-07, 100},
        {29, 29.05, 6.5874e-10, 0.619},  {30, 30.05, 5.0545e-11, 0.047},
        {32, 32.05, 2.3025e-08, 21.6},   {33, 33.05, 1.5220e-11, 0.014},
        {34, 34.05, 7.6342e-11, 0.072},  {36, 36.00, 3.8505e-12, 0.0036},
        {38, 38.00, 1.0755e-12, 0.0010}, {40, 40.00, 9.3781e-10, 0.881},
        {41, 41.05, 1.7338e-12, 0.0016}, {42, 42.10, 1.2650e-12, 0.0012},
        {44, 44.05, 2.5984e-10, 0.244},  {45, 45.00, 3.1658e-12, 0.0030},
        {46, 46.00, 1.1185e-12, 0.0011}, {64, 64.00, 1.0726e-12, 0.0010},
        {78, 78.10, 3.2221e-13, 0.0003}};
    for (const auto &[mass, topAt, top, percent] : tops)
        QTest::newRow(qPrintable(QString::number(mass))) << mass << topAt << top << percent;
}

void TestReferenceSpectrum::peakTops()
{
    QFETCH(int, mass);
    QFETCH(double, topAt);
    QFETCH(double, top);
    QFETCH(double, percentOf28);
    // The highest entry within 0.25 AMU of the integer mass.
    qsizetype best = indexOf(qMax(1.0, mass - 0.25));
    // For mass 28 the search covers positions 535 to 545, that is 27.75 to 28.25. At mass 1 the
    // lower end is held at 1.00, as the position would otherwise be negative.
    for (qsizetype k = best; k <= indexOf(mass + 0.25); ++k) {
        // The strict comparison keeps the lower mass when two entries are equal.
        if (table().valueAtIndex(k) > table().valueAtIndex(best))
            best = k;
    }
    QCOMPARE(ReferenceSpectrum::keyAt(best), topAt);
    QCOMPARE(table().valueAtIndex(best), top);
    const double percent = 100 * top / 1.0644e-07;
    // Quoted with three significant digits, or two below 0.1 per cent.
    const int significant = percentOf28 >= 0.1 ? 3 : 2;
    // The size of one unit in the last quoted digit. For 21.6 the logarithm rounds down to 1, less
    // 2 gives 10^-1, so the computed 21.63 may differ by up to 0.05. The tiny addition below
    // absorbs rounding errors at the edge.
    const double lastDigit = std::pow(10, std::floor(std::log10(percentOf28)) - (significant - 1));
    QVERIFY2(std::fabs(percent - percentOf28) <= 0.5 * lastDigit + 1e-12,
             qPrintable(QString::number(percent)));
}

void TestReferenceSpectrum::argonPeakShape()
{
    // Offsets from mass 40.00 with the share of the value there. The peak is lopsided: 0.30 below
    // the top 0.591 is left, 0.30 above it only 0.158.
    const QList<QPair<double, double>> fractions {
        {-0.60, 0.055}, {-0.55, 0.090}, {-0.50, 0.143}, {-0.45, 0.225}, {-0.40, 0.336},
        {-0.35, 0.464}, {-0.30, 0.591}, {-0.25, 0.704}, {-0.20, 0.799}, {-0.15, 0.877},
        {-0.10, 0.939}, {-0.05, 0.984}, {0.00, 1.000},  {0.05, 0.975},  {0.10, 0.898},
        {0.15, 0.760},  {0.20, 0.564},  {0.25, 0.343},  {0.30, 0.158},  {0.35, 0.050},
        {0.40, 0.0094}, {0.45, 0.0013}, {0.50, 0.0004}};
    const double top = at(40.00);
    for (const auto &[offset, fraction] : fractions) {
        // Read by position, since 40.00 plus an offset need not equal a stored key bit for bit.
        const double ratio = table().valueAtIndex(indexOf(40.00 + offset)) / top;
        // Shares under 0.01 are quoted to four decimals and the others to three; half a unit of
        // the last decimal is allowed.
        const double halfDigit = fraction < 0.01 ? 0.00005 : 0.0005;
        QVERIFY2(std::fabs(ratio - fraction) <= halfDigit,
                 qPrintable(QStringLiteral("%1: %2").arg(offset).arg(ratio)));
    }
}

void TestReferenceSpectrum::floorAndSigns()
{
    int negatives = 0;
    for (qsizetype k = 0; k < table().size(); ++k) {
        if (table().valueAtIndex(k) < 0)
            ++negatives;
    }
    QCOMPARE(negatives, 1698);

    // Positive below 48.40, with the lowest entry below 47.5 AMU at 46.55.
    qsizetype lowest = 0;
    // The loop ends just before 48.40, whose own value is negative.
    for (qsizetype k = 0; k < indexOf(48.40); ++k) {
        QVERIFY(table().valueAtIndex(k) > 0);
        // The search for the lowest entry stops at 47.45; the entries from 47.50 to 48.35 are
        // checked for their sign only.
        if (k <= indexOf(47.45) && table().valueAtIndex(k) < table().valueAtIndex(lowest))
            lowest = k;
    }
    QCOMPARE(ReferenceSpectrum::keyAt(lowest), 46.55);

    // Noise about zero from 80 AMU on, where no peak stands.
    double sum = 0;
    double squares = 0;
    int count = 0;
    int negativeNoise = 0;
    // Collects the sum and the sum of squares in one pass over the 4800 entries from 80.05 on. The
    // variance is then the mean square less the square of the mean.
    for (qsizetype k = indexOf(80.05); k < table().size(); ++k) {
        const double v = table().valueAtIndex(k);
        QVERIFY(v >= -2.2605e-14 && v <= 9e-14);
        sum += v;
        squares += v * v;
        ++count;
        negativeNoise += v < 0;
    }
    const double mean = sum / count;
    const double sigma = std::sqrt(squares / count - mean * mean);
    QVERIFY2(mean > 5e-15 && mean < 9e-15, qPrintable(QString::number(mean)));
    QVERIFY2(sigma > 1.1e-14 && sigma < 1.7e-14, qPrintable(QString::number(sigma)));
    // With 4800 entries, more than 1200 and fewer than 1920 must be negative.
    QVERIFY(negativeNoise > count / 4 && negativeNoise < count * 2 / 5);
}

void TestReferenceSpectrum::repeatedBlocksAboveMass121()
{
    // Forty-one mass units are 820 positions. The range is longer than that, so its upper part
    // repeats entries that are repeats themselves: 202.95 equals 161.95, which equals 120.95.
    for (qsizetype k = indexOf(121.05); k <= indexOf(202.95); ++k)
        QCOMPARE(table().valueAtIndex(k), table().valueAtIndex(k - 41 * 20));
    // One hundred mass units are 2000 positions. Here too the end refers back twice: 320.00 to
    // 220.00 and that to 120.00.
    for (qsizetype k = indexOf(203.00); k <= indexOf(320.00); ++k)
        QCOMPARE(table().valueAtIndex(k), table().valueAtIndex(k - 100 * 20));
}

void TestReferenceSpectrum::echoliteTable()
{
    const ReferenceSpectrum &lite = ReferenceSpectrum::upTo101();
    // 100 mass units of 20 steps plus the first entry. Both tables start at 1.00 with the same
    // step, so equal positions mean equal masses.
    QCOMPARE(lite.size(), 2001);
    QCOMPARE(lite.keys().last(), 101.00);
    for (qsizetype k = 0; k < lite.size(); ++k)
        QCOMPARE(lite.valueAtIndex(k), table().valueAtIndex(k));
    QCOMPARE(lite.valueAt(100.90), 1.0001e-14);
    QCOMPARE(lite.valueAt(100.95), 6.6467e-15);
    QCOMPARE(lite.valueAt(101), 4.6182e-15);
    // The full table has an entry at 102, so this shows that the short one does not reach into it.
    QCOMPARE(lite.valueAt(102), 0.0);
    QCOMPARE(lite.valueAtIndex(2001), 0.0);
}

// The table needs no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestReferenceSpectrum)
#include "tst_referencespectrum.moc"
