// Opens a one-day pressure-versus-time run file (OneDayRun) and prints the
// open against a warm read of the same bytes, both measured in this run:
// each round reads the file into one buffer, touched beforehand and reused,
// and the open decodes and builds the run's step data from those bytes
// after the same read. Both sides work in memory the process already holds:
// the read in its buffer, the open in what the allocator kept from the
// round before (the first open, into memory newly taken from the system,
// is printed apart). Exits with status 1 when the open takes more than four
// times the read. Given a folder, it leaves the file it wrote there.

#include "OneDayRun.h"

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

#include <malloc.h>

namespace {

constexpr int kRounds = 8; // the first one apart

// Reads the whole file into the buffer, which already has its size.
bool readInto(const QString &path, QByteArray &buffer)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && file.read(buffer.data(), buffer.size()) == buffer.size();
}

double medianMs(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2)) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString path = QDir(folder).filePath("one-day.rgadata");
    QElapsedTimer clock;
    clock.start();
    if (!OneDayRun::write(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    std::printf("wrote %s in %lld ms\n", qPrintable(path), clock.elapsed());

    // From here freed blocks stay with the process for the next round
    // rather than going back to the system, as the read's buffer does.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    QByteArray buffer(QFileInfo(path).size(), '\0'); // every page touched
    std::vector<qint64> reads, opens;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        if (!readInto(path, buffer))
            return 2;
        reads.push_back(t.nsecsElapsed());

        t.restart();
        if (!readInto(path, buffer))
            return 2;
        OpenedRun run;
        const int result = openRunBytes(buffer, 0, run);
        opens.push_back(t.nsecsElapsed());
        if (result != 0 || run.recordCount != OneDayRun::cycles) {
            std::fprintf(stderr, "open gave %d with %d records\n", result, run.recordCount);
            return 2;
        }
    }
    const double first = double(opens.front()) / 1e6;
    opens.erase(opens.begin());
    reads.erase(reads.begin());
    const double read = medianMs(reads);
    const double open = medianMs(opens);
    std::printf("first open %.2f ms, its memory newly taken from the system\n", first);
    std::printf("file %lld bytes: warm read %.2f ms, open %.2f ms (the same read, then decode "
                "and build), ratio %.2f (target at most 4)\n",
                qint64(buffer.size()), read, open, open / read);
    return open <= 4.0 * read ? 0 : 1;
}
