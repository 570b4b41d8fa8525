// Prints how long the composition fit takes per spectrum (setData + compute)
// with 50 library gases over masses 0..320, next to LAPACK's dgelss solving
// the same weighted least-squares system, measured in the same run, and the
// ratio of the two. The target is a ratio of at most 2; it is reported, not
// enforced.

#include "analysis/AnalysisManager.h"
#include "analysis/LapackRoutines.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kGases = 50;
constexpr int kMaxMass = 320;
constexpr int kSpectra = 200;
constexpr int kRounds = 5;
constexpr int kTorr = 0;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::mt19937 random(20261212);

    // Synthetic gases: 3 to 12 fragments each, the strongest at 1.
    std::vector<MassData> gases(kGases);
    std::uniform_int_distribution<int> fragmentCount(3, 12);
    std::uniform_int_distribution<int> massOf(1, kMaxMass);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int g = 0; g < kGases; ++g) {
        MassData &gas = gases[g];
        gas.name = QStringLiteral("Gas %1").arg(g + 1);
        const int count = fragmentCount(random);
        for (int f = 0; f < count; ++f)
            gas.addFragment(massOf(random), 0.01 + unit(random));
        gas.normalizeIntensities();
    }

    AnalysisManager manager;
    manager.setMaxMass(kMaxMass);
    manager.setDataUnit(kTorr);
    for (const MassData &gas : gases)
        manager.addGas(gas, KvbQtPlot::CurveAttributes());

    // Spectra: a random mixture of about a third of the gases plus noise, in Torr.
    QList<int> masses;
    for (int m = 0; m <= kMaxMass; ++m)
        masses.append(m);
    std::vector<QList<double>> spectra(kSpectra);
    std::normal_distribution<double> noise(0.0, 1e-12);
    for (QList<double> &spectrum : spectra) {
        spectrum = QList<double>(kMaxMass + 1, 0.0);
        for (const MassData &gas : manager.gases()) {
            if (unit(random) > 0.33)
                continue;
            const double amount = 1e-9 * unit(random);
            for (int m = 0; m <= kMaxMass; ++m)
                spectrum[m] += amount * gas.intensities.at(m);
        }
        for (double &value : spectrum)
            value += noise(random);
    }

    // The same weighted systems, column-major, for LAPACK.
    const int rows = kMaxMass + 1;
    const int columns = kGases;
    const double floor = AnalysisManager::unitNoiseFloor(kTorr);
    std::vector<std::vector<double>> matrices(kSpectra);
    std::vector<std::vector<double>> rightSides(kSpectra);
    for (int s = 0; s < kSpectra; ++s) {
        std::vector<double> &a = matrices[s];
        std::vector<double> &b = rightSides[s];
        a.resize(std::size_t(rows) * columns);
        b.resize(rows);
        for (int i = 0; i < rows; ++i) {
            const double y = std::max(spectra[s].at(i), 0.0);
            const double sig = std::sqrt(std::max(floor, y));
            for (int j = 0; j < columns; ++j)
                a[std::size_t(j) * rows + i] = manager.gases().at(j).intensities.at(i) / sig;
            b[i] = y / sig;
        }
    }
    const int nrhs = 1;
    const double rcond = 1e-13;
    int rank = 0;
    int info = 0;
    int lwork = -1;
    double query = 0.0;
    std::vector<double> singular(columns);
    std::vector<double> a(matrices[0]);
    std::vector<double> b(rightSides[0]);
    dgelss_(&rows, &columns, &nrhs, a.data(), &rows, b.data(), &rows, singular.data(), &rcond,
            &rank, &query, &lwork, &info);
    lwork = int(query);
    std::vector<double> work(lwork);

    // Each spectrum's fit and its LAPACK solution are timed back to back, and
    // each keeps its best time over the rounds, so that load from other
    // programs on the machine weighs on both alike.
    std::vector<double> fitSeconds(kSpectra, 1e30);
    std::vector<double> lapackSeconds(kSpectra, 1e30);
    for (int round = 0; round < kRounds; ++round) {
        for (int s = 0; s < kSpectra; ++s) {
            Clock::time_point start = Clock::now();
            manager.setData(masses, spectra[s]);
            manager.compute();
            fitSeconds[s] = std::min(fitSeconds[s], secondsSince(start));

            a = matrices[s];
            b = rightSides[s];
            start = Clock::now();
            dgelss_(&rows, &columns, &nrhs, a.data(), &rows, b.data(), &rows, singular.data(),
                    &rcond, &rank, work.data(), &lwork, &info);
            lapackSeconds[s] = std::min(lapackSeconds[s], secondsSince(start));
            if (info != 0) {
                std::fprintf(stderr, "dgelss failed: info %d\n", info);
                return 1;
            }
        }
    }
    double bestFit = 0.0;
    double bestLapack = 0.0;
    for (int s = 0; s < kSpectra; ++s) {
        bestFit += fitSeconds[s] / kSpectra;
        bestLapack += lapackSeconds[s] / kSpectra;
    }
    double largestDifference = 0.0;

    // Both solve the same system: compare the last spectrum's coefficients.
    manager.setData(masses, spectra.back());
    manager.compute();
    double largest = 0.0;
    for (int j = 0; j < columns; ++j)
        largest = std::max(largest, std::fabs(b[j]));
    for (int j = 0; j < columns; ++j) {
        const double coefficient
            = std::max(b[j], 0.0) / std::max(0.001, manager.gases().at(j).senFactor);
        largestDifference = std::max(
            largestDifference, std::fabs(manager.gases().at(j).partialPressure - coefficient));
    }

    const double ratio = bestFit / bestLapack;
    std::printf(
        "composition fit, %d gases, masses 0..%d, %d spectra, best of %d rounds per spectrum\n",
        kGases, kMaxMass, kSpectra, kRounds);
    std::printf("setData + compute: %.1f us per spectrum\n", bestFit * 1e6);
    std::printf("LAPACK dgelss:     %.1f us per spectrum\n", bestLapack * 1e6);
    std::printf("ratio:             %.2f (target at most 2)\n", ratio);
    std::printf("largest coefficient difference: %.3g of the largest coefficient\n",
                largest > 0 ? largestDifference / largest : largestDifference);
    return 0;
}
