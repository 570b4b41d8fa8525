/*
 * Solves weighted linear least-squares problems through the singular value decomposition. svdFit()
 * builds the weighted design matrix, has svdcmp() factor it in place into U, W and V, sets tiny
 * singular values to zero and lets svdSolve() turn the factors into coefficients, skipping those
 * zeros. The caller provides the vectors and matrices already sized to match. Failure to converge
 * is reported by an exception from raiseError().
 */
#include "NR.h"

#include "LapackRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace NR {

namespace {

// |a| carrying the sign of b (b >= 0 counts as positive).
inline double withSignOf(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// Negligible against the matrix norm in double arithmetic; no epsilon.
inline bool negligible(double value, double anorm)
{
    // With anorm 1, a value of 1e-17 vanishes in the sum and counts as negligible, while 1e-15
    // does not. With anorm 0 only an exact zero passes.
    return std::fabs(value) + anorm == anorm;
}

// A matrix held column by column while its columns are rotated, so that each
// rotation runs along two contiguous arrays; every element goes through the
// same arithmetic as in the row-major block.
class ColumnCopy
{
public:
    // The elements start uninitialised, so load() must run before any rotation.
    ColumnCopy(int rows, int columns)
        : m_rows(rows)
        , m_columns(columns)
        , m_data(new double[std::size_t(rows) * columns])
    {
    }

    void load(const Mat &a)
    {
        for (int r = 0; r < m_rows; ++r) {
            const double *row = a[r];
            for (int c = 0; c < m_columns; ++c)
                m_data[std::size_t(c) * m_rows + r] = row[c];
        }
    }

    void store(Mat &a) const
    {
        for (int r = 0; r < m_rows; ++r) {
            double *row = a[r];
            for (int c = 0; c < m_columns; ++c)
                row[c] = m_data[std::size_t(c) * m_rows + r];
        }
    }

    // Columns p and q turned by the rotation (c, s).
    void rotate(int p, int q, double c, double s)
    {
        double *x = column(p);
        double *y = column(q);
        for (int r = 0; r < m_rows; ++r) {
            // Both old values are read before either is written, since each new element needs the
            // two of them.
            const double xr = x[r];
            const double yr = y[r];
            x[r] = xr * c + yr * s;
            y[r] = yr * c - xr * s;
        }
    }

    void negate(int p)
    {
        double *x = column(p);
        for (int r = 0; r < m_rows; ++r)
            x[r] = -x[r];
    }

private:
    // Element (r, c) lies at c * rows + r: with 3 rows, element (2, 1) is at 1 * 3 + 2 = 5.
    double *column(int c) { return m_data.get() + std::size_t(c) * m_rows; }

    int m_rows;
    int m_columns;
    std::unique_ptr<double[]> m_data;
};

} // namespace

Mat::Mat(int rows, int columns)
    : m_rows(rows)
    , m_columns(columns)
{
    // Negative sizes are treated as zero for the allocation only; rows() and columns() still
    // return what was passed.
    const int r = std::max(rows, 0);
    const int c = std::max(columns, 0);
    // The smart pointer keeps the block until the second allocation has succeeded, because the
    // destructor does not run for an object whose constructor throws.
    std::unique_ptr<double[]> block(new double[std::size_t(r) * c]);
    m_rowPointers = new double *[r > 0 ? r : 1];
    m_block = block.release();
    for (int i = 0; i < r; ++i)
        m_rowPointers[i] = m_block + std::size_t(i) * c;
}

Mat::~Mat()
{
    delete[] m_block;
    delete[] m_rowPointers;
}

NRException::NRException(int code, const char *text)
    : code(code)
{
    // Clearing the whole buffer supplies the terminator, which strncpy() leaves out when the text
    // fills its 99 characters.
    std::memset(message, 0, sizeof message);
    if (text)
        std::strncpy(message, text, 99);
}

NRException::NRException(const NRException &other)
    : code(other.code)
{
    std::memcpy(message, other.message, sizeof message);
    message[sizeof message - 1] = '\0';
}

// Failures raised here carry code 0, so only the text tells them apart.
void raiseError(const char *text)
{
    throw NRException(0, text);
}

// Computes sqrt(a * a + b * b) with scaling, so that the squares do not overflow: two sides of
// 1e200 give about 1.41e200 instead of infinity.
double hypotenuse(double a, double b)
{
    return dlapy2_(&a, &b);
}

// Works in three stages: reflections make A bidiagonal, the stored reflections are expanded into U
// and V, and shifted QR passes shrink the superdiagonal to nothing. The matrix v must be n x n and
// w must hold n elements. If it throws, a and v lack the rotations of the last stage, since these
// are stored only at the end, while w has already been changed.
void svdcmp(Mat &a, Vec &w, Mat &v)
{
    const int m = a.rows();
    const int n = a.columns();
    if (n <= 0)
        return;
    // e holds the superdiagonal; sums gathers one dot product per column so
    // that the row-major block is walked along its rows.
    std::unique_ptr<double[]> e(new double[n]);
    std::unique_ptr<double[]> sums(new double[n]);
    double g = 0.0;
    double scale = 0.0;
    double anorm = 0.0;
    int l = 0;

    // Householder reduction to upper bidiagonal form.
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        // Here scale and g still come from the row step of the previous round, which found the
        // superdiagonal element of column i. In the first round both are zero, so e[0] is 0; the
        // split search below depends on that.
        e[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        double s = 0.0;
        if (i < m) {
            // Dividing by the sum of magnitudes keeps the squares from overflowing or
            // underflowing. A column of zeros is skipped and gets w[i] = 0.
            for (int k = i; k < m; ++k)
                scale += std::fabs(a[k][i]);
            if (scale != 0.0) {
                for (int k = i; k < m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const double f = a[i][i];
                // The sign opposes the pivot, so that f - g adds magnitudes and loses no digits.
                // For the column (3, 4), scale is 7, g is -5/7 and w[i] becomes -5; the pivot ends
                // as 8 once scaled back.
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][i] = f - g;
                std::fill(sums.get() + l, sums.get() + n, 0.0);
                for (int k = i; k < m; ++k) {
                    const double aki = a[k][i];
                    const double *row = a[k];
                    for (int j = l; j < n; ++j)
                        sums[j] += aki * row[j];
                }
                for (int j = l; j < n; ++j)
                    sums[j] /= h;
                for (int k = i; k < m; ++k) {
                    const double aki = a[k][i];
                    double *row = a[k];
                    for (int j = l; j < n; ++j)
                        row[j] += sums[j] * aki;
                }
                for (int k = i; k < m; ++k)
                    a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The same reflection for the part of row i right of the diagonal. The last column has
        // nothing to its right, and rows from m on do not exist.
        if (i + 1 <= m && i + 1 != n) {
            double *rowI = a[i];
            for (int k = l; k < n; ++k)
                scale += std::fabs(rowI[k]);
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    rowI[k] /= scale;
                    s += rowI[k] * rowI[k];
                }
                const double f = rowI[l];
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                rowI[l] = f - g;
                // From l on, e serves as scratch space here; the following rounds overwrite these
                // elements with the real superdiagonal.
                for (int k = l; k < n; ++k)
                    e[k] = rowI[k] / h;
                for (int j = l; j < m; ++j) {
                    double *rowJ = a[j];
                    double dot = 0.0;
                    for (int k = l; k < n; ++k)
                        dot += rowJ[k] * rowI[k];
                    for (int k = l; k < n; ++k)
                        rowJ[k] += dot * e[k];
                }
                for (int k = l; k < n; ++k)
                    rowI[k] *= scale;
            }
        }
        // The largest sum of a diagonal element and its superdiagonal neighbour is the yardstick
        // for negligible().
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
    }

    // Right-hand transformations into V.
    for (int i = n - 1; i >= 0; --i) {
        // The last column needs no reflection, only its unit diagonal. Going backwards lets each
        // step work on just the part of V already built.
        if (i < n - 1) {
            if (g != 0.0) {
                const double *rowI = a[i];
                // Divided twice so that no underflow occurs.
                for (int j = l; j < n; ++j)
                    v[j][i] = (rowI[j] / rowI[l]) / g;
                std::fill(sums.get() + l, sums.get() + n, 0.0);
                for (int k = l; k < n; ++k) {
                    const double aik = rowI[k];
                    const double *rowK = v[k];
                    for (int j = l; j < n; ++j)
                        sums[j] += aik * rowK[j];
                }
                for (int k = l; k < n; ++k) {
                    const double vki = v[k][i];
                    double *rowK = v[k];
                    for (int j = l; j < n; ++j)
                        rowK[j] += sums[j] * vki;
                }
            }
            for (int j = l; j < n; ++j) {
                v[i][j] = 0.0;
                v[j][i] = 0.0;
            }
        }
        v[i][i] = 1.0;
        // Handed to the next round, which treats row i - 1: g is that row's superdiagonal element
        // and l its first column right of the diagonal.
        g = e[i];
        l = i;
    }

    // Left-hand transformations into U; min(m, n) also covers m < n.
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j)
            a[i][j] = 0.0;
        // A zero diagonal element has no reflection to expand and would be a division by zero, so
        // its column is cleared instead.
        if (g != 0.0) {
            g = 1.0 / g;
            std::fill(sums.get() + l, sums.get() + n, 0.0);
            for (int k = l; k < m; ++k) {
                const double aki = a[k][i];
                const double *row = a[k];
                for (int j = l; j < n; ++j)
                    sums[j] += aki * row[j];
            }
            for (int j = l; j < n; ++j)
                sums[j] = (sums[j] / a[i][i]) * g;
            for (int k = i; k < m; ++k) {
                const double aki = a[k][i];
                double *row = a[k];
                for (int j = l; j < n; ++j)
                    row[j] += sums[j] * aki;
            }
            for (int j = i; j < m; ++j)
                a[j][i] *= g;
        } else {
            for (int j = i; j < m; ++j)
                a[j][i] = 0.0;
        }
        // Adds the identity's share of the reflection. In the example (3, 4), the stored (8, 4)
        // times -1/5 gives (-1.6, -0.8), and adding 1 gives (-0.6, -0.8), which is the column
        // divided by -5.
        ++a[i][i];
    }

    // Diagonalisation of the bidiagonal form by implicitly shifted QR.
    ColumnCopy uColumns(m, n);
    ColumnCopy vColumns(n, n);
    uColumns.load(a);
    vColumns.load(v);
    // Settles the singular values from the last to the first, with at most 30 passes for each.
    for (int k = n - 1; k >= 0; --k) {
        for (int pass = 1; pass <= 30; ++pass) {
            bool cancel = true;
            int nm = 0;
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                // A negligible superdiagonal element splits the matrix, so rows l to k can be
                // treated alone. As e[0] is zero, the search stops here at l = 0 at the latest,
                // before w[nm] would be read at index -1.
                if (negligible(e[l], anorm)) {
                    cancel = false;
                    break;
                }
                // A negligible diagonal element above a superdiagonal one that is not: the latter
                // must first be rotated away, hence cancel stays true.
                if (negligible(w[nm], anorm))
                    break;
            }
            if (cancel) {
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    // The first round takes e[l] as f and sets it to zero; the later ones push the
                    // remainder along the row until it is negligible or passes column k.
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (negligible(f, anorm))
                        break;
                    g = w[i];
                    double h = hypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    uColumns.rotate(nm, i, c, s);
                }
            }
            double z = w[k];
            // The block is down to one element, so w[k] has converged. A negative value is flipped
            // together with its column of V, which leaves the product unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    vColumns.negate(k);
                }
                break;
            }
            if (pass == 30)
                raiseError("no convergence in 30 svdcmp iterations");
            // Shift from the trailing 2 x 2 minor.
            double x = w[l];
            // Since l < k, the search found e[k], w[k - 1] and w[l] not negligible; they are
            // divisors in the shift formulas below.
            nm = k - 1;
            double y = w[nm];
            g = e[nm];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
            double c = 1.0;
            double s = 1.0;
            // Chases the bulge down the block: each round's first rotation acts on columns of V,
            // its second on columns of U, and together they move the stray element one place
            // further until it drops out.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                e[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                vColumns.rotate(j, i, c, s);
                z = hypotenuse(f, h);
                w[j] = z;
                // A zero length keeps the previous rotation.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                uColumns.rotate(j, i, c, s);
            }
            // The chase's first round wrote into e[l], which lies outside the block; clearing it
            // keeps the split, and keeps e[0] zero.
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    uColumns.store(a);
    vColumns.store(v);
}

// Computes x = V * W^-1 * U^T * b from the factors left by svdcmp().
void svdSolve(const Mat &u, const Vec &w, const Mat &v, const Vec &b, Vec &x)
{
    const int m = u.rows();
    const int n = u.columns();
    if (n <= 0)
        return;
    std::unique_ptr<double[]> t(new double[n]);
    const double one = 1.0;
    const double zero = 0.0;
    const int step = 1;
    // The row-major blocks read column-major are the transposes: t = U^T b.
    if (m > 0) {
        dgemv_("N", &n, &m, &one, u.data(), &n, b.data(), &step, &zero, t.get(), &step, 1);
    } else {
        std::fill(t.get(), t.get() + n, 0.0);
    }
    // Directions with a zero singular value are dropped, not divided: w = (4, 0) and t = (8, 3)
    // give (2, 0). svdFit() relies on this.
    for (int j = 0; j < n; ++j)
        t[j] = w[j] != 0.0 ? t[j] / w[j] : 0.0;
    const int ldv = v.columns();
    // x = V t.
    dgemv_("T", &n, &n, &one, v.data(), &ldv, t.get(), &step, &zero, x.data(), &step, 1);
}

// Needs u as ndata x ma, v as ma x ma, w with ma elements and no zero in sig. On return u, v and w
// hold the decomposition, with the small singular values already zeroed.
void svdFit(const Vec &x, const Vec &y, const Vec &sig, Vec &a, Mat &u, Mat &v, Vec &w,
            double &chisq, BasisFunction funcs)
{
    const int ndata = x.size();
    const int ma = a.size();
    Vec b(ndata);
    Vec afunc(ma);
    for (int i = 0; i < ndata; ++i) {
        funcs(x[i], afunc);
        // Weights each equation by its error: with sig 0.5 and y 3, the row is doubled and the
        // right side becomes 6.
        const double tmp = 1.0 / sig[i];
        double *row = u[i];
        for (int j = 0; j < ma; ++j)
            row[j] = afunc[j] * tmp;
        b[i] = y[i] * tmp;
    }
    svdcmp(u, w, v);
    double wmax = 0.0;
    for (int j = 0; j < ma; ++j)
        wmax = std::max(wmax, w[j]);
    // The limit is relative to the largest value: with wmax 10, anything below 1e-12 is zeroed, so
    // that nearly dependent basis functions do not blow up the coefficients.
    const double threshold = 1e-13 * wmax;
    for (int j = 0; j < ma; ++j) {
        if (w[j] < threshold)
            w[j] = 0.0;
    }
    svdSolve(u, w, v, b, a);
    chisq = 0.0;
    // The basis is evaluated again because the decomposition has overwritten the design matrix. A
    // y of 3 against a fitted 2 with sig 0.5 adds 2 * 2 = 4.
    for (int i = 0; i < ndata; ++i) {
        funcs(x[i], afunc);
        double sum = 0.0;
        for (int j = 0; j < ma; ++j)
            sum += a[j] * afunc[j];
        const double residual = (y[i] - sum) / sig[i];
        chisq += residual * residual;
    }
}

} // namespace NR
