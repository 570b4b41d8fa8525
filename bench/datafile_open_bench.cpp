// Opens a one-day pressure-versus-time run file (OneDayRun) and prints the
// open against a warm read of the same bytes, both measured in this run:
// each round reads the file into one buffer, touched beforehand and reused,
// and the open decodes and builds the run's step data from those bytes
// after the same read. Both sides work in memory the process already holds:
// the read in its buffer, the open in what the allocator kept from the
// round before (the first open, into memory newly taken from the system,
// is printed apart).
//
// Then opens a large analog run file (LargeAnalogRun, about 210 MB) from
// disk as the program does, against its plain floor: the file read into a
// reused buffer and every value converted into a preallocated array of
// doubles, both touched beforehand.
//
// Exits with status 1 when the one-day open takes more than four times the
// read or the large open more than twice its floor. Given a folder, it
// leaves the files it wrote there.

#include "LargeAnalogRun.h"
#include "OneDayRun.h"

#include "scan/RunDataFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <malloc.h>

namespace {

constexpr int kRounds = 8; // the first one apart
constexpr int kLargeRounds = 6; // the first one apart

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

// Where the records of a run file lie and how large each is.
struct RecordPlace
{
    qint64 start = 0;
    qint64 size = 0;
};

bool placeRecords(const QString &path, RecordPlace &place)
{
    RunDataFileReader reader;
    RunFileHeader header;
    if (reader.open(path) != 0 || reader.readHeader(header, 0) != 0)
        return false;
    place.start = header.index.dataStart;
    place.size = header.index.firstRecordSize;
    return place.start > 0 && place.size > 0;
}

// The floor of the large open: the file's bytes read, then every value of
// every scan converted into its place in one array.
bool readAndConvert(const QString &path, const RecordPlace &place, QByteArray &buffer,
                    std::vector<double> &values)
{
    if (!readInto(path, buffer))
        return false;
    // Past the auxiliary block, the scan's time and its point count.
    const char *scan = buffer.constData() + place.start + 24 + 12;
    double *out = values.data();
    for (int s = 0; s < LargeAnalogRun::scans; ++s, scan += place.size) {
        for (int i = 0; i < LargeAnalogRun::points; ++i)
            *out++ = double(qFromLittleEndian<float>(scan + 4 * i));
    }
    return true;
}

// The large analog run opened from disk against its floor; the ratio, or a
// negative value on failure.
double largeAnalogRatio(const QString &folder)
{
    const QString path = QDir(folder).filePath("large-analog.rgadata");
    QElapsedTimer clock;
    clock.start();
    RecordPlace place;
    if (!LargeAnalogRun::write(path) || !placeRecords(path, place)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return -1.0;
    }
    std::printf("wrote %s in %lld ms\n", qPrintable(path), clock.elapsed());
    QByteArray buffer(QFileInfo(path).size(), '\0'); // every page touched
    std::vector<double> values(qsizetype(LargeAnalogRun::scans) * LargeAnalogRun::points, 0.0);
    std::vector<qint64> floors, opens;
    for (int r = 0; r < kLargeRounds; ++r) {
        QElapsedTimer t;
        t.start();
        if (!readAndConvert(path, place, buffer, values))
            return -1.0;
        floors.push_back(t.nsecsElapsed());

        t.restart();
        OpenedRun run;
        const int result = openRunFile(path, 0, run);
        opens.push_back(t.nsecsElapsed());
        if (result != 0 || run.recordCount != LargeAnalogRun::scans) {
            std::fprintf(stderr, "large open gave %d with %d records\n", result, run.recordCount);
            return -1.0;
        }
    }
    std::printf("first large open %.2f ms, its memory newly taken from the system\n",
                double(opens.front()) / 1e6);
    floors.erase(floors.begin());
    opens.erase(opens.begin());
    const double floor = medianMs(floors);
    const double open = medianMs(opens);
    std::printf("large analog file %lld bytes (%d scans of %d points): floor %.2f ms (read, "
                "then every value converted into a preallocated array), open %.2f ms (from "
                "disk, as the program opens it), ratio %.2f (target at most 2)\n",
                qint64(buffer.size()), LargeAnalogRun::scans, LargeAnalogRun::points, floor, open,
                open / floor);
    return open / floor;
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
    buffer = QByteArray();

    const double large = largeAnalogRatio(folder);
    if (large < 0.0)
        return 2;
    return open <= 4.0 * read && large <= 2.0 ? 0 : 1;
}
