// A long analog run through the program's scan data manager, step data, run
// file writer and views: 10,000 cycles of 1 to 300 AMU at 25 points per AMU,
// each cycle written to the run's data file as a run with auto-save does,
// drawn in the step's dock (analog plot, derived trends of three masses,
// mass table) and marked in the run editor, each signalled as the run
// engine signals it. Prints the resident memory after 100 cycles and after
// 10,000 and their ratio, the heap the run keeps per cycle in bytes, then
// the time to show cycle 1 (and 2, in turns, so each is read back) in the
// analog plot, drawn, against the time to show the last cycle, and the step
// data's part of each. Exits with status 1 when memory grows past 1.5
// times, the heap keeps more than 512 bytes a cycle, or showing an old cycle
// takes more than twice showing the last.
#include "cfgeditors/ConfigurationAccordion.h"
#include "common/FakeSecretStores.h"
#include "docks/DockHost.h"
#include "docks/DockManager.h"
#include "docks/PlotDock.h"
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
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kCycles = 10000;
constexpr int kEarly = 100;
constexpr int kRounds = 101;
// A cycle keeps 144 bytes by design (its history entry, its auxiliary
// sample and its time), 24 per derived trend and 8 for the hash the run
// file writer keeps of its record, 224 here; the lists hold room ahead, up
// to as much again.
constexpr double kHeapPerCycleTarget = 512.0;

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

// Bytes the allocator has handed out and not taken back.
double heapBytes()
{
    return double(mallinfo2().uordblks);
}

double medianUs(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2)) / 1e3;
}

void waitExposed(QWidget &widget)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The docks' debug lines would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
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

    // The window's views: the step's dock and the run editor, whose marks
    // follow an editor of its own (the data manager follows the run's).
    QMainWindow window;
    DockManager docks(&data, nullptr);
    DockHost host(&window, &docks);
    DockHost::setInstance(&host);
    ConfigurationManager editor(nullptr, &registry);
    editor.setCfgs(cfgs.cfgs());
    auto *accordion = new ConfigurationAccordion(nullptr, &editor, &window);
    window.setCentralWidget(accordion);
    window.resize(1400, 800);
    window.show();
    waitExposed(window);

    data.onCfgsUpdated();
    FileManager files(nullptr, &status, &registry, &data, nullptr);
    data.setFileManager(&files);
    auto *step = qobject_cast<SpectrumStepData *>(data.stepData(0));
    if (!step || step->pointsPerScan() != 300 * 25 - 24
        || !qobject_cast<PlotDock *>(docks.docks().value(0).data())) {
        std::fprintf(stderr, "the analog step or its dock was not built\n");
        return 2;
    }
    for (int mass : {18, 28, 44})
        step->addDerivedPvst(mass, QString::number(mass), 1.0, KvbQtPlot::CurveAttributes());

    ICVector raw(step->pointsPerScan());
    double early = 0.0;
    double earlyHeap = 0.0;
    data.setCycleCount(0);
    Q_EMIT data.runInitiated();
    for (int c = 0; c < kCycles; ++c) {
        for (qsizetype i = 0; i < raw.size(); ++i)
            raw[i] = float((c + i) % 97 + 1) * 1e-9f;
        Q_EMIT editor.stepStarted(0);
        step->onStepStarted();
        step->onScanStarted(qint64(c) * 3000);
        Q_EMIT data.scanStarted(0);
        const ICVector firstHalf = raw.first(raw.size() / 2);
        step->appendNewPoints(&firstHalf);
        Q_EMIT data.spectrumDataAvailable(0);
        step->onScanFinished(&raw);
        Q_EMIT data.spectrumDataAvailable(0);
        step->onStepEnded();
        Q_EMIT data.stepEnded(0);
        Q_EMIT editor.stepEnded(0);
        data.setCycleCount(c + 1);
        Q_EMIT data.cycleEnded();
        QCoreApplication::processEvents();
        if (c + 1 == kEarly) {
            early = residentMb();
            earlyHeap = heapBytes();
        }
    }
    const double late = residentMb();
    const double heapPerCycle = (heapBytes() - earlyHeap) / (kCycles - kEarly);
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
    waitExposed(plot);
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
    std::printf("heap kept per cycle from cycle %d to %d: %.0f bytes (target at most %.0f)\n",
                kEarly, kCycles, heapPerCycle, kHeapPerCycleTarget);
    std::printf("showing cycle 1 of %d %.0f us, the last %.0f us, ratio %.2f (target at most 2)\n",
                kCycles, showOld, showLast, showOld / showLast);
    // For information: the step data's selection alone, without a plot.
    std::printf("selecting in the step data alone: cycle 1 %.1f us, the last %.1f us\n",
                medianUs(oldData), medianUs(lastData));
    DockHost::setInstance(nullptr);
    return memoryRatio <= 1.5 && heapPerCycle <= kHeapPerCycleTarget && showOld <= 2.0 * showLast
        ? 0
        : 1;
}
