// Save As of a long pressure-versus-time run, after its file stopped taking
// cycles (a full disk) and its writer held them in memory, against its
// plain floor: a copy of a
// file of the same size on the same disk, its source warm, done the simplest
// fast way a save that replaces a file must take: read a megabyte at a time
// into one reused buffer, written to a new file beside the target, synced
// and renamed over the target.
//
// The run: the one-day run's step (20 masses and the auxiliary values,
// records of 112 bytes in single precision) measured for 1,200,000 cycles,
// of which the file took the first 1,000 before a write failed (a file size
// limit stands in for the full disk).
//
// Exits with status 1 when the save takes more than twice the copy. Given a
// folder, it works there (the disk the user saves to); else in a temporary
// folder.

#include "OneDayRun.h"

#include "common/FileSizeLimit.h"
#include "scan/RunDataFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kCycles = 1200000;
constexpr int kWritten = 1000;
constexpr int kRounds = 6; // the first one apart
constexpr qint64 kCopyBlock = 1 << 20;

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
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
        return 2;
    }
    for (int c = 0; c < kCycles; ++c) {
        run.measure(c);
        if (c < kWritten) {
            if (!writer.appendCycle(steps))
                return 2;
            continue;
        }
        if (!writer.hasFailed()) {
            FileSizeLimit full(QFileInfo(runPath).size() + 1);
            if (!full.isActive() || writer.appendCycle(steps) || !writer.hasFailed()) {
                std::fprintf(stderr, "no write failure with a file size limit\n");
                return 2;
            }
        } else {
            writer.appendCycle(steps);
        }
    }
    writer.finish(steps);
    std::printf("measured %d cycles in %lld ms; the file took %d\n", kCycles, clock.elapsed(),
                writer.recordCount());

    QByteArray buffer(kCopyBlock, '\0'); // touched
    std::vector<qint64> copies, saves;
    qint64 savedSize = 0;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        QString error;
        t.start();
        if (!writer.saveWhole(savedPath, &error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 2;
        }
        saves.push_back(t.nsecsElapsed());
        savedSize = QFileInfo(savedPath).size();

        // A file of the same size: the one just saved, warm.
        warm(savedPath, buffer);
        t.restart();
        if (!plainCopy(savedPath, copiedPath, buffer)) {
            std::fprintf(stderr, "copy to %s failed\n", qPrintable(copiedPath));
            return 2;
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
    QFile::remove(runPath);
    QFile::remove(savedPath);
    QFile::remove(copiedPath);
    return ratio <= 2.0 ? 0 : 1;
}
