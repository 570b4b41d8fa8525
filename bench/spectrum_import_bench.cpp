// Writes a run of 2,000 analog scans of 1 to 320 AMU at 10 points per AMU
// and times a step of the spectrum import: the reader's step to one scan
// against opening the file and reading that scan's record bytes into a
// reused buffer, and the dialog's step to the last scan against its step to
// the first, all in this run. Prints the figures and both ratios; exits with
// status 1 when a reader's step takes more than twice the read of its bytes
// or the last scan more than 1.2 times the first.

#include "gaslibrary/SpectrumImport.h"
#include "scan/FileManager.h"
#include "scan/RunDataFile.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kScans = 2000;
constexpr int kRounds = 41;

bool writeRun(const QString &path)
{
    MassRangeCfg cfg(1, nullptr);
    cfg.setStartMass(1);
    cfg.setStopMass(320);
    cfg.setPointsPerAmu(10);
    QList<BaseCfg *> cfgs {&cfg};
    QJsonObject header;
    header.insert("rgaParams", QJsonObject {{"rtti", 102}});
    header.insert("cfgs", writeStepList(cfgs));
    header.insert("dataUnit", 0);
    SpectrumStepData step(0, &cfg, nullptr);
    RunDataFileWriter writer;
    if (!writer.create(path, header, true))
        return false;
    QList<BaseStepData *> steps {&step};
    ICVector raw(step.pointsPerScan());
    for (int c = 0; c < kScans; ++c) {
        for (qsizetype i = 0; i < raw.size(); ++i)
            raw[i] = float((c + i) % 97) * 1e-9f;
        step.onStepStarted();
        step.onScanStarted(qint64(c) * 1000);
        step.onScanFinished(&raw);
        step.onStepEnded();
        if (!writer.appendCycle(steps))
            return false;
    }
    return writer.finish(steps);
}

double medianMs(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2)) / 1e6;
}

// Where each record lies, from the program's reader.
bool recordPlace(const QString &path, qint64 record, qint64 *offset, qint64 *size)
{
    RunFileHeader header;
    RunRecordReader records;
    if (records.open(path, header, 0) != 0)
        return false;
    QList<BaseStepData *> steps;
    for (qsizetype i = 0; i < header.cfgs.size(); ++i)
        steps.append(createStepData(int(i), header.cfgs.at(i), nullptr, nullptr));
    const bool located = records.locateRecords(header, steps) == 0;
    qDeleteAll(steps);
    *offset = records.recordOffset(record);
    *size = records.recordSize();
    return located && records.recordCount() == kScans;
}

// The floor: open the file, seek to the record and read its bytes.
qint64 readRecordBytes(const QString &path, qint64 offset, QByteArray &buffer)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)
        || file.read(buffer.data(), buffer.size()) != buffer.size())
        return -1;
    return clock.nsecsElapsed();
}

qint64 readerStep(const QString &path, int index, SpectrumScan &scan)
{
    QElapsedTimer clock;
    clock.start();
    BaseCfg *cfg = nullptr;
    int count = 0;
    int unit = 0;
    const int result = RunDataFileReader::readSpectrumScan(path, &cfg, scan, &count, &unit, index);
    delete cfg;
    if (result != 0 || count != kScans || scan.time != qint64(index) * 1000)
        return -1;
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("import.rgadata");
    if (!writeRun(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    const int probe = kScans / 2;
    qint64 offset = 0;
    qint64 size = 0;
    if (!recordPlace(path, probe, &offset, &size)) {
        std::fprintf(stderr, "cannot locate the records of %s\n", qPrintable(path));
        return 2;
    }

    // The reader's step against the read of the same record's bytes, in
    // turns, into buffers reused on both sides.
    QByteArray buffer(size, '\0');
    SpectrumScan scan;
    std::vector<qint64> reads;
    std::vector<qint64> steps;
    for (int round = 0; round < kRounds; ++round) {
        reads.push_back(readRecordBytes(path, offset, buffer));
        steps.push_back(readerStep(path, probe, scan));
        if (reads.back() < 0 || steps.back() < 0) {
            std::fprintf(stderr, "a read of record %d failed\n", probe);
            return 2;
        }
    }

    SpectrumImport dialog(path);
    dialog.show();
    QElapsedTimer wait;
    wait.start();
    while (!dialog.isLoaded() && wait.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (dialog.scanCount() != kScans) {
        std::fprintf(stderr, "the dialog read %d scans\n", dialog.scanCount());
        return 2;
    }
    std::vector<qint64> first;
    std::vector<qint64> last;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        dialog.onNavJumpedTo(0);
        first.push_back(timer.nsecsElapsed());
        timer.restart();
        dialog.onNavJumpedTo(kScans - 1);
        last.push_back(timer.nsecsElapsed());
        if (dialog.currentScanIndex() != kScans - 1)
            return 2;
    }
    const double read = medianMs(reads);
    const double step = medianMs(steps);
    const double toFirst = medianMs(first);
    const double toLast = medianMs(last);
    std::printf("record of %lld bytes: read %.3f ms, reader's step %.3f ms, ratio %.2f "
                "(target at most 2)\n",
                size, read, step, step / read);
    std::printf("dialog's step to the first scan %.2f ms, to the last (%d of %d) %.2f ms, "
                "ratio last/first %.2f (target at most 1.2)\n",
                toFirst, kScans, kScans, toLast, toLast / toFirst);
    return step <= 2.0 * read && toLast <= 1.2 * toFirst ? 0 : 1;
}
