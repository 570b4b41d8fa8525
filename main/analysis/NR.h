#pragma once

// Least-squares routines of the composition fit: a vector and a row-major
// matrix of doubles, the singular value decomposition, the back-substitution
// and a weighted linear fit with singular-value editing. They report failures
// by throwing NRException and never log.

namespace NR {

class Vec
{
public:
    explicit Vec(int size)
        : m_size(size)
        , m_data(new double[size > 0 ? size : 0])
    {
    }
    ~Vec() { delete[] m_data; }
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;

    int size() const { return m_size; }
    double &operator[](int i) { return m_data[i]; }
    double operator[](int i) const { return m_data[i]; }
    double *data() { return m_data; }
    const double *data() const { return m_data; }

private:
    int m_size;
    double *m_data;
};

// Row i points into one contiguous row-major block.
class Mat
{
public:
    Mat(int rows, int columns);
    ~Mat();
    Mat(const Mat &) = delete;
    Mat &operator=(const Mat &) = delete;

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    double *operator[](int i) { return m_rowPointers[i]; }
    const double *operator[](int i) const { return m_rowPointers[i]; }
    double *data() { return m_block; }
    const double *data() const { return m_block; }

private:
    int m_rows;
    int m_columns;
    double *m_block;
    double **m_rowPointers;
};

class NRException
{
public:
    NRException(int code, const char *text);
    NRException(const NRException &other);
    virtual ~NRException() = default;

    int code;
    // At most 99 characters of text, always terminated.
    char message[101];
};

// Writes f_j(x) into element j of the vector.
using BasisFunction = void (*)(double x, Vec &values);

[[noreturn]] void raiseError(const char *text);
double hypotenuse(double a, double b);
// A (m x n) becomes U; w gets the n singular values, unsorted; v gets V.
void svdcmp(Mat &a, Vec &w, Mat &v);
void svdSolve(const Mat &u, const Vec &w, const Mat &v, const Vec &b, Vec &x);
void svdFit(const Vec &x, const Vec &y, const Vec &sig, Vec &a, Mat &u, Mat &v, Vec &w,
            double &chisq, BasisFunction funcs);

} // namespace NR
