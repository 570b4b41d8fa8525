#pragma once

// The few reference LAPACK and BLAS routines the program calls (Fortran
// calling convention: every argument by address, matrices column-major,
// and the length of each character argument appended).

#include <cstddef>

extern "C" {
double dlapy2_(const double *x, const double *y);
void dgemv_(const char *trans, const int *m, const int *n, const double *alpha, const double *a,
            const int *lda, const double *x, const int *incx, const double *beta, double *y,
            const int *incy, std::size_t transLength);
void dgelss_(const int *m, const int *n, const int *nrhs, double *a, const int *lda, double *b,
             const int *ldb, double *s, const double *rcond, int *rank, double *work,
             const int *lwork, int *info);
}
