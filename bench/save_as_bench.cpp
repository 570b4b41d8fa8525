// Save As of long runs, each against its plain floor: a copy of a file of
// the same size on the same disk, done the simplest fast way a save that
// replaces a file must take: read a megabyte at a time into one reused
// buffer, written to a new file beside the target, synced and renamed over
// the target.
//
// First the run file writer alone: a pressure-versus-time run (the one-day
// run's step: 20 masses and the auxiliary values, records of 112 bytes in
// single precision) measured for 1,200,000 cycles, of which the file took
// the first 1,000 before a write failed (a file size limit stands in for the
// full disk); the writer saves it whole, against a copy whose source is
// warm, as the cycles the writer holds are. Target: at most twice the copy.
//
// Then File > Save As as the window does it, through the file manager, of a
// finished run the window holds, built as the scan engine feeds it, cycle by
// cycle (about 200 MB each):
// - the same pressure-versus-time step, 1,870,000 cycles, and an analog run
//   of 1 to 300 AMU at 25 points per AMU (records of 30 KB), 7,000 cycles;
//   each with auto-save on (the run's file is copied: at most twice the
//   copy) and off (the temporary file is moved: at most 0.3 times the copy,
//   a rename);
// - the pressure-versus-time run, auto-save on, whose file took all but its
//   last 10,000 cycles before a write failed, and which was removed after
//   the run's end: the run is saved from what the program holds (the removed
//   file through the descriptor the writer holds, the rest from the
//   writer's memory): at most three times the copy.
// Each save is of a run built anew for it (a save makes its file the
// window's, a move takes the run's file away). The run's file is read from
// the disk, not from memory, as after a long run on a busy machine, and so
// is the floor's source, the file saved; the disk is synced before each
// timing, so no write-back falls into it.
//
// Medians of the rounds after the first, which is printed apart. Exits with
// status 1 when a target is missed. Given a folder, it works there (the
// disk the user saves to); else in a temporary folder.

#include "LargeAnalogRun.h"
#include "OneDayRun.h"

#include "common/FakeSecretStores.h"
#include "common/FileSizeLimit.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "instrument/RgaZ20Params.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kCycles = 1200000;
constexpr int kWritten = 1000;
constexpr int kRounds = 6; // the first one apart
constexpr qint64 kCopyBlock = 1 << 20;

constexpr int kPvstCycles = 1870000;
constexpr int kHeldCycles = 10000;
// The first one apart; a run of fewer, larger cycles is built fast and
// gets more rounds.
constexpr int kLongRunRounds = 4;
constexpr int kShortRunRounds = 8;

double medianMs(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2)) / 1e6;
}

// The floor: the source's bytes through one buffer into a new file, synced,
// then put in place of the target.
bool plainCopy(const QString &source, const QString &target, QByteArray &buffer)
{
    QFile in(source);
    const QString fresh = target + QStringLiteral(".new");
    QFile out(fresh);
    if (!in.open(QIODevice::ReadOnly)
        || !out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    if (::fdatasync(out.handle()) != 0)
        return false;
    out.close();
    return ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData())
        == 0;
}

// Reads the file once, so that the copy starts warm.
void warm(const QString &path, QByteArray &buffer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (qint64 n = 1; n > 0;)
        n = file.read(buffer.data(), buffer.size());
}

// Writes back what the disk is owed and drops the file's pages from memory,
// as a long run's file leaves memory on a busy machine: what is read of it
// then comes from the disk, and no write-back falls into a timing.
bool fromDisk(const QString &path)
{
    ::sync();
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED) == 0;
}

// A window holding a run: the file manager and the managers it works with,
// the run's one step fed cycle by cycle as the scan engine feeds it.
class WindowRun
{
public:
    WindowRun(const QString &folder, BaseCfg &step, bool autoSave)
        : m_registry(std::make_unique<MemorySecretStore>(&m_vault))
        , m_cfgs(nullptr, &m_registry)
        , m_data(nullptr, &m_cfgs, m_registry.preferences())
        , m_files(nullptr, &m_status, &m_registry, &m_data, nullptr)
    {
        Pref::RgaData &prefs = m_registry.preferences()->rgaData;
        prefs.fileLocation = folder;
        prefs.autoSave = Pref::DataAutoSave();
        prefs.autoSave.enabled = autoSave;
        prefs.pressureUnit = PressureUnit_Torr;
        m_params.setValues({{"id", "KVBCSQ220VER2.10SN00077"}});
        m_status.setRgaParams(&m_params);
        m_cfgs.setCfgs({&step}); // copied
        m_status.setCfgs(m_cfgs.cfgs());
        m_status.setSchedule(m_cfgs.schedule());
        m_data.setStatusManager(&m_status);
        m_data.onCfgsUpdated();
        m_data.setFileManager(&m_files);
    }

    FileManager &files() { return m_files; }

    // The run's start; false when its file could not be made.
    bool start(int cycles)
    {
        m_data.onRunInitiated();
        if (auto *pvst = qobject_cast<PvstStepData *>(m_data.stepData(0))) {
            pvst->reserveCycles(cycles);
            m_raw.resize(pvst->massSeriesCount());
        } else if (auto *spectrum = qobject_cast<SpectrumStepData *>(m_data.stepData(0))) {
            m_raw.resize(spectrum->pointsPerScan());
        }
        return !m_raw.isEmpty() && QFileInfo::exists(m_files.dataFileName());
    }

    // Cycle c (from 0) of the step, then the cycle's end.
    void feed(int c)
    {
        const qsizetype n = m_raw.size();
        for (qsizetype i = 0; i < n; ++i)
            m_raw[i] = float((c + i) % 1000 + 1) * 1e-9f;
        BaseStepData *step = m_data.stepData(0);
        step->onStepStarted();
        step->onScanStarted(qint64(c) * 1000);
        step->onScanFinished(&m_raw);
        step->onStepEnded();
        m_data.setCycleCount(c + 1);
        Q_EMIT m_data.cycleEnded();
    }

    void end() { Q_EMIT m_data.runEnded(); }

private:
    SecretVault m_vault;
    RegistryManager m_registry;
    RgaZ20Params m_params;
    StatusState m_status;
    ConfigurationManager m_cfgs;
    ScanDataManager m_data;
    FileManager m_files;
    ICVector m_raw;
};

// What becomes of a finished run before its Save As.
enum class Road { Copy, Move, Removed };

// Times Save As of a run of the step, built anew in its own folder under
// folder, and the floor: a plain copy of the file saved. False when the run
// could not be built as asked or the save failed.
bool timeSaveAs(const QString &folder, BaseCfg &step, int cycles, Road road, QByteArray &buffer,
                qint64 &save, qint64 &floor, qint64 &size)
{
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("round-XXXXXX")));
    int failures = 0;
    Prompts::setCriticalMessage([&](QWidget *, const QString &, const QString &text) {
        ++failures;
        if (road != Road::Removed)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const bool built = [&] {
        WindowRun run(dir.path(), step, road != Road::Move);
        if (!run.start(cycles))
            return false;
        const int written = road == Road::Removed ? cycles - kHeldCycles : cycles;
        for (int c = 0; c < written; ++c)
            run.feed(c);
        if (road == Road::Removed) {
            // The disk is full: the file takes no more cycles.
            {
                FileSizeLimit full(QFileInfo(run.files().dataFileName()).size() + 1);
                if (!full.isActive())
                    return false;
                run.feed(written);
            }
            for (int c = written + 1; c < cycles; ++c)
                run.feed(c);
        }
        run.end();
        // Only a temporary file or held cycles are left unsaved.
        if (failures != (road == Road::Removed ? 1 : 0)
            || run.files().holdsUnsavedRun() == (road == Road::Copy))
            return false;
        if (!fromDisk(run.files().dataFileName()))
            return false;
        if (road == Road::Removed && !QFile::remove(run.files().dataFileName()))
            return false;
        const QString saved = dir.filePath(QStringLiteral("saved-as.rgadata"));
        QElapsedTimer clock;
        clock.start();
        if (!run.files().saveDataFileAs(saved)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(run.files().lastError()));
            return false;
        }
        save = clock.nsecsElapsed();
        size = QFileInfo(saved).size();

        if (!fromDisk(saved))
            return false;
        clock.restart();
        if (!plainCopy(saved, dir.filePath(QStringLiteral("copied.rgadata")), buffer))
            return false;
        floor = clock.nsecsElapsed();
        return true;
    }();
    Prompts::setCriticalMessage({});
    return built;
}

// Prints the median of the rounds of a road against its floor; false when a
// round failed or the target was missed.
bool reportSaveAs(const char *what, const QString &folder, BaseCfg &step, int cycles, Road road,
                  double target, QByteArray &buffer)
{
    std::vector<qint64> saves, floors;
    qint64 size = 0;
    QElapsedTimer clock;
    clock.start();
    const int rounds = cycles > 100000 ? kLongRunRounds : kShortRunRounds;
    for (int r = 0; r < rounds; ++r) {
        qint64 save = 0;
        qint64 floor = 0;
        if (!timeSaveAs(folder, step, cycles, road, buffer, save, floor, size)) {
            std::fprintf(stderr, "%s: the run could not be built or saved\n", what);
            return false;
        }
        saves.push_back(save);
        floors.push_back(floor);
    }
    const double firstSave = double(saves.front()) / 1e6;
    const double firstFloor = double(floors.front()) / 1e6;
    saves.erase(saves.begin());
    floors.erase(floors.begin());
    const double floor = medianMs(floors);
    const double save = medianMs(saves);
    const double ratio = save / floor;
    std::printf("save as of %s (%lld bytes, %d cycles): floor %.2f ms, save %.2f ms, ratio %.3f "
                "(target at most %.1f); first round save %.2f ms, floor %.2f ms; %d rounds in "
                "%.0f s\n",
                what, size, cycles, floor, save, ratio, target, firstSave, firstFloor, rounds,
                double(clock.elapsed()) / 1e3);
    std::fflush(stdout);
    return ratio <= target;
}

// Save As of a run whose file stopped early, by the run file writer alone;
// false when the target was missed.
bool reportSaveWhole(const QString &folder, QByteArray &buffer)
{
    const QString runPath = QDir(folder).filePath("full-disk-run.rgadata");
    const QString savedPath = QDir(folder).filePath("saved-as.rgadata");
    const QString copiedPath = QDir(folder).filePath("copied.rgadata");

    // The one-day run's step, measured for longer.
    OneDayRun::Measured run;
    run.step().reserveCycles(kCycles);
    const QList<BaseStepData *> steps {&run.step()};

    // The run: its file takes the first cycles, then the disk is full.
    QElapsedTimer clock;
    clock.start();
    RunDataFileWriter writer;
    if (!writer.create(runPath, run.header(), true)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(runPath));
        return false;
    }
    for (int c = 0; c < kCycles; ++c) {
        run.measure(c);
        if (c < kWritten) {
            if (!writer.appendCycle(steps))
                return false;
            continue;
        }
        if (!writer.hasFailed()) {
            FileSizeLimit full(QFileInfo(runPath).size() + 1);
            if (!full.isActive() || writer.appendCycle(steps) || !writer.hasFailed()) {
                std::fprintf(stderr, "no write failure with a file size limit\n");
                return false;
            }
        } else {
            writer.appendCycle(steps);
        }
    }
    writer.finish(steps);
    std::printf("measured %d cycles in %lld ms; the file took %d\n", kCycles, clock.elapsed(),
                writer.recordCount());

    std::vector<qint64> copies, saves;
    qint64 savedSize = 0;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        QString error;
        t.start();
        if (!writer.saveWhole(savedPath, &error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return false;
        }
        saves.push_back(t.nsecsElapsed());
        savedSize = QFileInfo(savedPath).size();

        // A file of the same size: the one just saved, warm.
        warm(savedPath, buffer);
        t.restart();
        if (!plainCopy(savedPath, copiedPath, buffer)) {
            std::fprintf(stderr, "copy to %s failed\n", qPrintable(copiedPath));
            return false;
        }
        copies.push_back(t.nsecsElapsed());
    }
    std::printf("first round: save %.2f ms, copy %.2f ms\n", double(saves.front()) / 1e6,
                double(copies.front()) / 1e6);
    saves.erase(saves.begin());
    copies.erase(copies.begin());
    const double floor = medianMs(copies);
    const double save = medianMs(saves);
    const double ratio = save / floor;
    std::printf("save as of %d cycles (%lld bytes, %d from the run's file, the rest from "
                "memory): floor %.2f ms (plain copy of a file of that size: a megabyte at a "
                "time through one buffer, synced, renamed over the target), save %.2f ms, ratio "
                "%.2f (target at most 2)\n",
                kCycles, savedSize, kWritten, floor, save, ratio);
    std::fflush(stdout);
    QFile::remove(runPath);
    QFile::remove(savedPath);
    QFile::remove(copiedPath);
    return ratio <= 2.0;
}

} // namespace

int main(int argc, char **argv)
{
    // The file manager's boxes are answered here; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QByteArray buffer(kCopyBlock, '\0'); // touched
    // The loss box of a damaged run's Save As is read and closed.
    Prompts::setChoiceBox([](QWidget *, Prompts::Choice &) { return 0; });

    bool met = reportSaveWhole(folder, buffer);

    const std::unique_ptr<MultiMassCfg> pvst = OneDayRun::makeStep();
    const std::unique_ptr<MassRangeCfg> analog = LargeAnalogRun::makeStep();
    const struct
    {
        const char *what;
        BaseCfg &step;
        int cycles;
        Road road;
        double target;
    } roads[] {
        {"a finished pressure-versus-time run, auto-save on (its file copied)", *pvst, kPvstCycles,
         Road::Copy, 2.0},
        {"a finished pressure-versus-time run, auto-save off (its temporary file moved)", *pvst,
         kPvstCycles, Road::Move, 0.3},
        {"a finished analog run, auto-save on (its file copied)", *analog, LargeAnalogRun::scans,
         Road::Copy, 2.0},
        {"a finished analog run, auto-save off (its temporary file moved)", *analog,
         LargeAnalogRun::scans, Road::Move, 0.3},
        {"a pressure-versus-time run, auto-save on, whose file failed a write 10,000 cycles "
         "before the end and was removed after the run (saved from what the program holds)",
         *pvst, kPvstCycles, Road::Removed, 3.0},
    };
    for (const auto &road : roads)
        met = reportSaveAs(road.what, folder, road.step, road.cycles, road.road, road.target,
                           buffer)
            && met;
    return met ? 0 : 1;
}
