// Prints how long the gas library table takes to come up (load, rows, sort,
// row fit) for a library file of 2,000 gases with 20 fragments each, next to
// GasLibrary::load plus a plain QTableWidget filled with the same five texts
// per row, sorted and row-fitted, measured in the same run, and the ratio of
// the two. The target is a ratio of at most 1.5; it is reported, not
// enforced. Also prints the mass filter (three masses, principal only) and
// the name filter on the loaded table.

#include "GasLibrary.h"
#include "MassLibTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr int kGases = 2000;
constexpr int kFragments = 20;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool writeLibrary(const QString &path)
{
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> massOf(1, 300);
    std::uniform_real_distribution<double> unit(0.001, 1.0);
    std::uniform_real_distribution<double> weight(1.0, 400.0);
    GasLibrary library(path);
    for (int g = 0; g < kGases; ++g) {
        MassData gas;
        gas.name = QStringLiteral("Gas %1").arg(g + 1);
        gas.formula = QStringLiteral("C%1H%2").arg(g % 17 + 1).arg(g % 31 + 2);
        // Every tenth gas has no molecular weight and sorts last.
        gas.mw = g % 10 == 0 ? 0.0 : weight(random);
        gas.senFactor = 0.5 + unit(random);
        while (gas.masses.size() < kFragments)
            gas.addFragment(massOf(random), unit(random));
        gas.normalizeIntensities();
        library.appendSpecies(gas);
    }
    return library.save() == kGases;
}

// The plain table: the same texts as MassLibTable's five columns.
double plainTable(const QString &path)
{
    const Clock::time_point start = Clock::now();
    GasLibrary library(path);
    library.load();
    QTableWidget table;
    table.setColumnCount(5);
    table.setColumnHidden(0, true);
    table.verticalHeader()->setVisible(false);
    table.verticalHeader()->setDefaultSectionSize(16);
    table.horizontalHeader()->setStretchLastSection(true);
    const QLocale locale;
    const QList<MassData *> &species = library.species();
    table.setRowCount(int(species.size()));
    for (int i = 0; i < species.size(); ++i) {
        const MassData &gas = *species.at(i);
        table.setItem(i, 0, new QTableWidgetItem(QString::number(i)));
        table.setItem(i, 1, new QTableWidgetItem(gas.name));
        table.setItem(
            i, 2, new QTableWidgetItem(gas.mw > 0.0 ? locale.toString(gas.mw, 'g', 6) : QString()));
        table.setItem(i, 3, new QTableWidgetItem(gas.formula));
        table.setItem(i, 4, new QTableWidgetItem(locale.toString(gas.senFactor, 'f', 3)));
    }
    table.resizeColumnToContents(2);
    table.resizeRowsToContents();
    table.sortItems(2, Qt::AscendingOrder);
    return millisecondsSince(start);
}

double libraryTable(const QString &path, double *massFilter, double *nameFilter)
{
    const Clock::time_point start = Clock::now();
    MassLibTable table(path, MassLibTable::SingleSelection);
    const double built = millisecondsSince(start);

    Clock::time_point filterStart = Clock::now();
    table.filterByMasses({14, 28, 44}, true);
    *massFilter = millisecondsSince(filterStart);
    table.filterByMasses({}, true);
    filterStart = Clock::now();
    table.filterByName(QStringLiteral("gas 1"));
    *nameFilter = millisecondsSince(filterStart);
    return built;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gaslib.json"));
    if (!writeLibrary(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    // Best of several rounds, the two alternating, after one warm-up each.
    double massFilter = 0.0;
    double nameFilter = 0.0;
    plainTable(path);
    libraryTable(path, &massFilter, &nameFilter);
    double bestPlain = 1e300;
    double bestTable = 1e300;
    double bestMass = 1e300;
    double bestName = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        bestPlain = std::min(bestPlain, plainTable(path));
        bestTable = std::min(bestTable, libraryTable(path, &massFilter, &nameFilter));
        bestMass = std::min(bestMass, massFilter);
        bestName = std::min(bestName, nameFilter);
    }

    std::printf("gas library table, %d gases x %d fragments (best of %d)\n", kGases, kFragments,
                kRounds);
    std::printf("  MassLibTable construction:             %8.1f ms\n", bestTable);
    std::printf("  GasLibrary::load + plain QTableWidget: %8.1f ms\n", bestPlain);
    std::printf("  ratio: %.2f (target at most 1.5)\n", bestTable / bestPlain);
    std::printf("  filterByMasses (14, 28, 44; principal only): %6.2f ms\n", bestMass);
    std::printf("  filterByName (\"gas 1\"):                      %6.2f ms\n", bestName);
    return 0;
}
