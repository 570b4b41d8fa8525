// A long analog run through the program's scan data manager, step data and
// run file writer: 10,000 cycles of 1 to 300 AMU at 25 points per AMU, each
// cycle written to the run's data file as a run with auto-save does.
// Prints the resident memory after 100 cycles and after 10,000 and their
// ratio, then the time to show cycle 1 (and 2, in turns, so each is read
// back) in the analog plot, drawn, against the time to show the last cycle,
// and the step data's part of each. Exits with status 1 when memory grows
// past 1.5 times or showing an old cycle takes more than twice showing the
// last.
#include "common/FakeSecretStores.h"
#include "foundation/Preferences.h"
#include "foundation/RegistryManager.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scanplots/AnalogPlot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kCycles = 10000;
constexpr int kEarly = 100;
constexpr int kRounds = 101;

// Resident set size in MB, from the kernel's count of resident pages.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1.0;
    return double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double medianUs(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2)) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    Pref::RgaData &prefs = registry.preferences()->rgaData;
    prefs.fileLocation = dir.path();
    prefs.autoSave = Pref::DataAutoSave();
    prefs.autoSave.enabled = true;
    prefs.pressureUnit = PressureUnit_Torr;
    RgaZ20Params params;
    params.setValues({{"id", "KVBCSQ220VER2.10SN00077"}});
    StatusState status;
    status.setRgaParams(&params);
    ConfigurationManager cfgs(nullptr, &registry);
    auto *analog = new MassRangeCfg(1, nullptr);
    analog->setStartMass(1);
    analog->setStopMass(300);
    analog->setPointsPerAmu(25);
    cfgs.setCfgs({analog});
    delete analog;
    status.setCfgs(cfgs.cfgs());
    status.setSchedule(cfgs.schedule());
    ScanDataManager data(nullptr, &cfgs, registry.preferences());
    data.setStatusManager(&status);
    data.onCfgsUpdated();
    FileManager files(nullptr, &status, &registry, &data, nullptr);
    data.setFileManager(&files);
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));
    if (!step || step->pointsPerScan() != 300 * 25 - 24) {
        std::fprintf(stderr, "the analog step was not built\n");
        return 2;
    }

    ICVector raw(step->pointsPerScan());
    double early = 0.0;
    data.setCycleCount(0);
    Q_EMIT data.runInitiated();
    for (int c = 0; c < kCycles; ++c) {
        for (qsizetype i = 0; i < raw.size(); ++i)
            raw[i] = float((c + i) % 97 + 1) * 1e-9f;
        step->onStepStarted();
        step->onScanStarted(qint64(c) * 3000);
        step->onScanFinished(&raw);
        step->onStepEnded();
        data.setCycleCount(c + 1);
        Q_EMIT data.cycleEnded();
        if (c + 1 == kEarly)
            early = residentMb();
    }
    const double late = residentMb();
    if (files.recordsWritten() != kCycles || step->cycleCount() != kCycles) {
        std::fprintf(stderr, "%d cycles written, %d stored\n", files.recordsWritten(),
                     step->cycleCount());
        return 2;
    }

    Q_EMIT data.runEnded();

    // Showing cycles 1 and 2 in turns reads each back from the file;
    // showing the last takes it from memory. Shown means drawn in the
    // analog plot, as the user's navigation does.
    std::vector<qint64> oldData;
    std::vector<qint64> lastData;
    const auto select = [&](int cycle, std::vector<qint64> &times) {
        QElapsedTimer clock;
        clock.start();
        step->selectScanSpectrumData(cycle);
        times.push_back(clock.nsecsElapsed());
        return step->shownScan()->time == qint64(cycle) * 3000;
    };
    for (int round = 0; round < kRounds; ++round) {
        if (!select(round % 2, oldData) || !select(kCycles - 1, lastData))
            return 2;
    }
    AnalogPlot plot(step);
    plot.resize(1200, 700);
    plot.show();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 && !(plot.windowHandle() && plot.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    plot.initializeData();
    std::vector<qint64> old;
    std::vector<qint64> last;
    const auto show = [&](int cycle, std::vector<qint64> &times) {
        QElapsedTimer clock;
        clock.start();
        step->selectScanSpectrumData(cycle);
        plot.repaint();
        times.push_back(clock.nsecsElapsed());
        return step->shownScan()->time == qint64(cycle) * 3000;
    };
    for (int round = 0; round < kRounds; ++round) {
        if (!show(round % 2, old) || !show(kCycles - 1, last))
            return 2;
    }

    const double memoryRatio = late / early;
    const double showOld = medianUs(old);
    const double showLast = medianUs(last);
    std::printf("resident memory after %d cycles %.1f MB, after %d %.1f MB, ratio %.2f "
                "(target at most 1.5)\n",
                kEarly, early, kCycles, late, memoryRatio);
    std::printf("showing cycle 1 of %d %.0f us, the last %.0f us, ratio %.2f (target at most 2)\n",
                kCycles, showOld, showLast, showOld / showLast);
    // For information: the step data's selection alone, without a plot.
    std::printf("selecting in the step data alone: cycle 1 %.1f us, the last %.1f us\n",
                medianUs(oldData), medianUs(lastData));
    return memoryRatio <= 1.5 && showOld <= 2.0 * showLast ? 0 : 1;
}
