// Prints how long the analysis dock takes to import 1,000 stored analog
// scans of 1 to 320 AMU at 10 points per AMU for 20 library gases with the
// log saved (importScans(0, 999)), next to setData and compute of the same
// whole-mass spectra in a bare loop, measured in the same run, and the ratio
// of the two. The target is a ratio of at most 1.5; it is reported, not
// enforced.

#include "analysis/AnalysisDock.h"
#include "analysis/AnalysisManager.h"
#include "common/ScanPlotFixtures.h"
#include "foundation/Preferences.h"
#include "gaslibrary/GasLibrary.h"
#include "scan/ConfigurationManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr int kGases = 20;
constexpr int kScans = 1000;
constexpr int kStart = 1;
constexpr int kStop = 320;
constexpr int kPointsPerAmu = 10;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    std::mt19937 random(20261213);
    QTemporaryDir dir;

    // Synthetic gases of 3 to 8 fragments, written as the library.
    std::uniform_int_distribution<int> fragmentCount(3, 8);
    std::uniform_int_distribution<int> massOf(kStart, kStop);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QString libraryPath = QDir(dir.path()).filePath(QStringLiteral("gaslib.json"));
    GasLibrary library(libraryPath);
    QJsonArray chosen;
    for (int g = 0; g < kGases; ++g) {
        MassData gas;
        gas.name = QStringLiteral("Gas %1").arg(g + 1);
        gas.mw = 2.0 + g;
        const int count = fragmentCount(random);
        for (int f = 0; f < count; ++f)
            gas.addFragment(massOf(random), 1.0 + 99.0 * unit(random));
        library.appendSpecies(gas);
        chosen.append(QJsonObject {{QStringLiteral("title"), gas.name}});
    }
    library.save();

    Preferences prefs(nullptr);
    prefs.rgaData.gasLibFile = libraryPath;
    prefs.rgaData.fileLocation = dir.path();
    StandInHost host;
    host.prefs = &prefs;
    ConfigurationManager cfgs(nullptr, nullptr);
    QList<BaseCfg *> list {analogCfg(kStart, kStop, kPointsPerAmu).release()};
    cfgs.setCfgs(list);
    qDeleteAll(list);
    ScanDataManager data(nullptr, &cfgs, &prefs);
    data.onCfgsUpdated();
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));

    // Spectra of all gases at random weights over a noise floor.
    std::uniform_real_distribution<double> weight(1e-11, 1e-8);
    for (int s = 0; s < kScans; ++s) {
        auto scan = std::make_unique<SpectrumScan>();
        scan->time = 1000LL * s;
        scan->values = QList<double>(step->pointsPerScan(), 0.0);
        for (double &value : scan->values)
            value = 1e-13 * (1.0 + unit(random));
        for (const MassData *gas : library.species()) {
            const double w = weight(random);
            for (qsizetype f = 0; f < gas->masses.size(); ++f)
                scan->values[(gas->masses.at(f) - kStart) * kPointsPerAmu] += w * gas->intensities.at(f);
        }
        step->appendStoredScan(*scan);
    }

    AnalysisDock dock(&data, step);
    dock.analysis()->setMaxMass(kStop);
    dock.fromJson(QJsonObject {{QStringLiteral("scanAnalysis"),
                                QJsonObject {{QStringLiteral("compTable"),
                                              QJsonObject {{QStringLiteral("gases"), chosen}}}}}});
    dock.logDirEdit()->setText(dir.path());
    dock.logAutoSaveBox()->setChecked(true);

    // The bare fit over the same whole-mass spectra.
    QList<QList<double>> wholeMass;
    for (int s = 0; s < kScans; ++s) {
        QList<double> values;
        step->integerMassValues(step->scanAt(s)->values, values);
        wholeMass.append(values);
    }
    AnalysisManager bare;
    bare.setMaxMass(kStop);
    bare.setDataUnit(step->dataUnit());
    for (const MassData *gas : library.species())
        bare.addGas(*gas, KvbQtPlot::CurveAttributes());

    // Each measured twice, alternately; the faster run of each counts.
    double importSeconds = 1e9;
    double bareSeconds = 1e9;
    for (int round = 0; round < 2; ++round) {
        Clock::time_point start = Clock::now();
        dock.importScans(0, kScans - 1);
        importSeconds = std::min(importSeconds, secondsSince(start));
        start = Clock::now();
        for (const QList<double> &values : std::as_const(wholeMass)) {
            bare.setData(step->masses(), values);
            bare.compute();
        }
        bareSeconds = std::min(bareSeconds, secondsSince(start));
    }
    if (dock.analysis()->times().size() != kScans) {
        std::fprintf(stderr, "import analysed %lld scans, not %d\n", qlonglong(dock.analysis()->times().size()),
                     kScans);
        return 1;
    }
    const int logs = int(QDir(dir.path()).entryList({QStringLiteral("Analysis-*.txt")}, QDir::Files).size());
    std::printf("importScans(0, %d), %d gases, log saved (%d files): %.3f s (%.3f ms per scan)\n", kScans - 1,
                kGases, logs, importSeconds, 1000.0 * importSeconds / kScans);
    std::printf("bare setData + compute of the same spectra: %.3f s (%.3f ms per scan)\n", bareSeconds,
                1000.0 * bareSeconds / kScans);
    std::printf("ratio: %.2f (target at most 1.5)\n", importSeconds / bareSeconds);
    return 0;
}
