/*
 * Checks the singular value decomposition and the least-squares fit built on it, by mathematical
 * properties rather than stored results. A decomposition must multiply back to its input, have
 * orthonormal factors and no negative weights, and a fit must agree with LAPACK on the same
 * weighted system. Since svdcmp() overwrites its matrix with U, tests keep a copy or the known
 * input to compare with. Fits get their matrix through a file-level pointer that has to be set
 * before svdFit() and is cleared afterwards. Random input is seeded from the matrix shape, so a
 * failure can be repeated.
 */
#include "analysis/LapackRoutines.h"
#include "analysis/NR.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The design matrix that the test basis function reads row by row; x is the row.
const NR::Mat *design = nullptr;

// The fit takes a plain function that receives only x and the output, so the matrix has to reach
// it through the pointer above. Tests set x[i] = i to make the fit ask for row i.
void rowBasis(double x, NR::Vec &values)
{
    // Adding a half rounds to the nearest row, so an x a little below 2 still selects row 2.
    const int row = int(x + 0.5);
    for (int j = 0; j < values.size(); ++j)
        values[j] = (*design)[row][j];
}

// Draws row by row, so the same generator state and shape give the same matrix.
void fill(NR::Mat &a, std::mt19937 &random)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int i = 0; i < a.rows(); ++i) {
        for (int j = 0; j < a.columns(); ++j)
            a[i][j] = value(random);
    }
}

void copy(const NR::Mat &from, NR::Mat &to)
{
    // Copies the elements as one block, so both matrices must have the same shape.
    std::memcpy(to.data(), from.data(), sizeof(double) * from.rows() * from.columns());
}

// Largest |A - U diag(w) V^T| relative to the largest |A|.
double reconstructionError(const NR::Mat &a, const NR::Mat &u, const NR::Vec &w, const NR::Mat &v)
{
    double error = 0.0;
    double scale = 0.0;
    for (int i = 0; i < a.rows(); ++i) {
        for (int j = 0; j < a.columns(); ++j) {
            double sum = 0.0;
            // v is used untransposed: column k of v belongs to w[k], so the second factor is
            // v[j][k].
            for (int k = 0; k < a.columns(); ++k)
                sum += u[i][k] * w[k] * v[j][k];
            error = std::max(error, std::fabs(sum - a[i][j]));
            scale = std::max(scale, std::fabs(a[i][j]));
        }
    }
    // Needs at least one nonzero element in a, otherwise the scale is zero.
    return error / scale;
}

// Largest |V^T V - I|.
double orthogonalityError(const NR::Mat &v)
{
    // Multiplies each pair of columns and expects 1 on the diagonal and 0 elsewhere. The matrix
    // need not be square, so the same check serves for U.
    double error = 0.0;
    for (int p = 0; p < v.columns(); ++p) {
        for (int q = 0; q < v.columns(); ++q) {
            double sum = 0.0;
            for (int k = 0; k < v.rows(); ++k)
                sum += v[k][p] * v[k][q];
            error = std::max(error, std::fabs(sum - (p == q ? 1.0 : 0.0)));
        }
    }
    return error;
}

} // namespace

class TestNR : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hypotenuse_data();
    void hypotenuse();
    void raisedErrorKeepsItsMessage();
    void oneColumn_data();
    void oneColumn();
    void zeroMatrixSolvesToZero();
    void singularValuesUnsorted();
    void randomMatricesReproduced_data();
    void randomMatricesReproduced();
    void identicalColumnsShareTheWeight();
    void fitAgreesWithLapack_data();
    void fitAgreesWithLapack();
};

void TestNR::hypotenuse_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");

    QTest::newRow("zeros") << 0.0 << 0.0 << 0.0;
    QTest::newRow("3 4") << 3.0 << 4.0 << 5.0;
    QTest::newRow("-3 -4") << -3.0 << -4.0 << 5.0;
    QTest::newRow("one zero") << 0.0 << -2.5 << 2.5;
    // Squaring 1e200 overflows to infinity, so a direct square root of the sum of squares would
    // fail here.
    QTest::newRow("huge") << 1e200 << 1e200 << 1e200 * std::sqrt(2.0);
    // The squares, around 1e-399, underflow to zero; the result must still be 5e-200.
    QTest::newRow("tiny") << 3e-200 << 4e-200 << 5e-200;
}

void TestNR::hypotenuse()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    const double result = NR::hypotenuse(a, b);
    QVERIFY(std::isfinite(result));
    QCOMPARE(result, expected);
}

void TestNR::raisedErrorKeepsItsMessage()
{
    try {
        NR::raiseError("no convergence in 30 svdcmp iterations");
        // Reached only if raiseError() returns, which it must not do: callers count on the
        // exception.
        QFAIL("raiseError returned");
    } catch (const NR::NRException &error) {
        QCOMPARE(error.code, 0);
        QCOMPARE(QByteArray(error.message), QByteArray("no convergence in 30 svdcmp iterations"));
        // The copy must carry the text as well, since exceptions may be copied while being thrown
        // or caught.
        const NR::NRException copied(error);
        QCOMPARE(QByteArray(copied.message), QByteArray(error.message));
    }
    const std::string longText(150, 'x');
    const NR::NRException truncated(3, longText.c_str());
    // Longer texts are cut to 99 characters and stay terminated.
    QCOMPARE(std::strlen(truncated.message), std::size_t(99));
    QCOMPARE(truncated.code, 3);
}

void TestNR::oneColumn_data()
{
    QTest::addColumn<QList<double>>("column");
    // The columns have lengths 5 and 3, from 9 + 16 and 1 + 4 + 4. Both signs of the top element
    // are covered.
    QTest::newRow("positive top") << QList<double> {3.0, -4.0, 0.0};
    QTest::newRow("negative top") << QList<double> {-1.0, 2.0, 2.0};
}

void TestNR::oneColumn()
{
    QFETCH(QList<double>, column);
    const int m = int(column.size());
    NR::Mat a(m, 1);
    for (int i = 0; i < m; ++i)
        a[i][0] = column.at(i);
    NR::Vec w(1);
    NR::Mat v(1, 1);
    NR::svdcmp(a, w, v);

    double norm = 0.0;
    for (double value : column)
        norm += value * value;
    QCOMPARE(w[0], std::sqrt(norm));
    // For a single column V is a single number of size 1; its sign is free, as U can compensate
    // for it.
    QVERIFY(v[0][0] == 1.0 || v[0][0] == -1.0);
    // QCOMPARE compares doubles relatively, which is useless against an expected 0. Adding 1 to
    // both sides turns it into an absolute comparison for such elements.
    for (int i = 0; i < m; ++i)
        QCOMPARE(a[i][0] * w[0] * v[0][0] + 1.0, column.at(i) + 1.0);
}

void TestNR::zeroMatrixSolvesToZero()
{
    NR::Mat a(4, 3);
    std::memset(a.data(), 0, sizeof(double) * 12);
    NR::Vec w(3);
    NR::Mat v(3, 3);
    NR::svdcmp(a, w, v);
    NR::Vec b(4);
    NR::Vec x(3);
    for (int i = 0; i < 4; ++i)
        b[i] = i + 1.0;
    for (int j = 0; j < 3; ++j) {
        QCOMPARE(w[j], 0.0);
        // A value the solver must overwrite, so the zeros below prove that it wrote them.
        x[j] = 99.0;
    }
    // Dividing by these zero weights would give infinities or NaN; a zero weight has to contribute
    // nothing instead.
    NR::svdSolve(a, w, v, b, x);
    for (int j = 0; j < 3; ++j)
        QCOMPARE(x[j], 0.0);
}

void TestNR::singularValuesUnsorted()
{
    // A diagonal matrix keeps its values in place: no sorting.
    const double diagonal[] = {1.0, 3.0, 2.0};
    NR::Mat a(3, 3);
    std::memset(a.data(), 0, sizeof(double) * 9);
    for (int i = 0; i < 3; ++i)
        a[i][i] = diagonal[i];
    NR::Vec w(3);
    NR::Mat v(3, 3);
    NR::svdcmp(a, w, v);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w[i], diagonal[i]);
}

void TestNR::randomMatricesReproduced_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");

    QTest::newRow("square") << 6 << 6;
    QTest::newRow("tall") << 40 << 7;
    QTest::newRow("spectrum sized") << 321 << 50;
    QTest::newRow("wide") << 4 << 9;
    QTest::newRow("one row") << 1 << 5;
}

void TestNR::randomMatricesReproduced()
{
    QFETCH(int, rows);
    QFETCH(int, columns);

    // Each shape gets its own seed, for instance 40007 for 40 by 7.
    std::mt19937 random(rows * 1000 + columns);
    for (int round = 0; round < 5; ++round) {
        NR::Mat original(rows, columns);
        fill(original, random);
        NR::Mat a(rows, columns);
        copy(original, a);
        NR::Vec w(columns);
        NR::Mat v(columns, columns);
        NR::svdcmp(a, w, v);

        double largest = 0.0;
        int negligible = 0;
        for (int j = 0; j < columns; ++j) {
            QVERIFY(w[j] >= 0.0);
            largest = std::max(largest, w[j]);
        }
        // Counts the weights that are zero apart from rounding, measured against the largest.
        for (int j = 0; j < columns; ++j)
            negligible += w[j] < 1e-13 * largest ? 1 : 0;
        QVERIFY2(reconstructionError(original, a, w, v) < 1e-13,
                 qPrintable(QString::number(reconstructionError(original, a, w, v))));
        QVERIFY(orthogonalityError(v) < 1e-13);
        if (rows >= columns) {
            // U has orthonormal columns: U^T U = I.
            QVERIFY(orthogonalityError(a) < 1e-13);
        } else {
            // A wide matrix has at most as many nonzero singular values as rows: with 4 by 9 at
            // least five must vanish. U then has more columns than rows, so they cannot all be
            // orthonormal and that check is skipped.
            QVERIFY(negligible >= columns - rows);
        }
    }
}

void TestNR::identicalColumnsShareTheWeight()
{
    // Two identical basis columns: one singular value is edited away and the
    // minimum-norm solution splits the weight equally.
    NR::Mat basis(3, 2);
    const double column[] = {1.0, 2.0, 3.0};
    for (int i = 0; i < 3; ++i)
        basis[i][0] = basis[i][1] = column[i];
    design = &basis;
    NR::Vec x(3), y(3), sig(3), a(2), w(2);
    NR::Mat u(3, 2), v(2, 2);
    for (int i = 0; i < 3; ++i) {
        x[i] = i;
        // The data is four times the column, so any a[0] + a[1] = 4 fits exactly. The shortest
        // such solution is 2 and 2.
        y[i] = 4.0 * column[i];
        sig[i] = 1.0;
    }
    // A sum of squares cannot be negative, so the start value shows whether the fit has written
    // its result.
    double chisq = -1.0;
    NR::svdFit(x, y, sig, a, u, v, w, chisq, &rowBasis);
    // The edited weight must be exactly zero, not just small; which of the two it is does not
    // matter.
    QVERIFY(w[0] == 0.0 || w[1] == 0.0);
    QVERIFY(std::fabs(a[0] - 2.0) < 1e-12);
    QVERIFY(std::fabs(a[1] - 2.0) < 1e-12);
    QVERIFY(chisq < 1e-20);
    // basis is about to go out of scope, so the pointer must not keep its address.
    design = nullptr;
}

void TestNR::fitAgreesWithLapack_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("coefficients");

    QTest::newRow("spectrum sized") << 321 << 50;
    QTest::newRow("few gases") << 100 << 3;
    QTest::newRow("square") << 8 << 8;
    QTest::newRow("under-determined") << 5 << 12;
}

void TestNR::fitAgreesWithLapack()
{
    QFETCH(int, points);
    QFETCH(int, coefficients);

    std::mt19937 random(points + 7 * coefficients);
    std::uniform_real_distribution<double> positive(0.1, 2.0);
    NR::Mat basis(points, coefficients);
    fill(basis, random);
    design = &basis;
    NR::Vec x(points), y(points), sig(points), a(coefficients), w(coefficients);
    NR::Mat u(points, coefficients), v(coefficients, coefficients);
    for (int i = 0; i < points; ++i) {
        x[i] = i;
        y[i] = positive(random) - 1.0;
        // At least 0.1, so dividing by it below is harmless.
        sig[i] = positive(random);
    }
    double chisq = -1.0;
    NR::svdFit(x, y, sig, a, u, v, w, chisq, &rowBasis);
    design = nullptr;

    // The same weighted system, column-major, through LAPACK.
    const int ldb = std::max(points, coefficients);
    std::vector<double> matrix(std::size_t(points) * coefficients);
    // dgelss_ returns the solution in the right-hand side, so this needs room for the larger of
    // points and coefficients: 12 entries for 5 points and 12 coefficients.
    std::vector<double> rhs(ldb, 0.0);
    for (int i = 0; i < points; ++i) {
        for (int j = 0; j < coefficients; ++j)
            matrix[std::size_t(j) * points + i] = basis[i][j] / sig[i];
        rhs[i] = y[i] / sig[i];
    }
    std::vector<double> singular(std::min(points, coefficients));
    const int nrhs = 1;
    // Singular values below this fraction of the largest are treated as zero.
    const double rcond = 1e-13;
    int rank = 0;
    int info = 0;
    // A work size of -1 makes the first call only report the best size in query; the second call
    // solves the system.
    int lwork = -1;
    double query = 0.0;
    dgelss_(&points, &coefficients, &nrhs, matrix.data(), &points, rhs.data(), &ldb,
            singular.data(), &rcond, &rank, &query, &lwork, &info);
    lwork = int(query);
    std::vector<double> work(lwork);
    dgelss_(&points, &coefficients, &nrhs, matrix.data(), &points, rhs.data(), &ldb,
            singular.data(), &rcond, &rank, work.data(), &lwork, &info);
    QCOMPARE(info, 0);

    double largest = 0.0;
    for (int j = 0; j < coefficients; ++j)
        largest = std::max(largest, std::fabs(rhs[j]));
    // The tolerance is relative to the largest coefficient, so one that happens to be near zero is
    // not held to its own size.
    for (int j = 0; j < coefficients; ++j)
        QVERIFY2(std::fabs(a[j] - rhs[j]) <= 1e-9 * largest,
                 qPrintable(QStringLiteral("a[%1] = %2, LAPACK %3").arg(j).arg(a[j]).arg(rhs[j])));
    if (points > coefficients) {
        double residual = 0.0;
        // With more points than coefficients and full rank, the entries after the solution hold
        // the residual: their squares, 50 to 320 for 321 by 50, add up to chi-square.
        for (int i = coefficients; i < points; ++i)
            residual += rhs[i] * rhs[i];
        QVERIFY(std::fabs(chisq - residual) <= 1e-9 * residual);
    } else {
        // With no more points than coefficients the fit passes through the points, leaving only
        // rounding.
        QVERIFY(chisq < 1e-18);
    }
}

// Nothing here needs a display, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestNR)
#include "tst_nr.moc"
