// Writes a one-day pressure-versus-time run (86,400 cycles of 20 masses and
// the auxiliary values), opens it and prints the open time against reading
// the file's raw bytes, both measured in this run. Exits with status 1 when
// opening takes more than three times as long. Given a folder, it leaves
// the file it wrote there.

#include "scan/RunDataFile.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCycles = 86400;
constexpr int kMasses = 20;
constexpr int kRounds = 7;

bool writeRun(const QString &path)
{
    MultiMassCfg cfg(3, nullptr);
    for (int m = 1; m <= kMasses; ++m) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m * 2);
        cfg.addGas(gas);
    }
    QList<BaseCfg *> cfgs {&cfg};
    QJsonObject header;
    header.insert("rgaParams", QJsonObject {{"rtti", 102}});
    header.insert("cfgs", writeStepList(cfgs));
    header.insert("dataUnit", 0);
    PvstStepData step(0, &cfg, nullptr);
    RunDataFileWriter writer;
    if (!writer.create(path, header, true))
        return false;
    ICVector raw(kMasses);
    QList<BaseStepData *> steps {&step};
    for (int c = 0; c < kCycles; ++c) {
        for (int m = 0; m < kMasses; ++m)
            raw[m] = float(c % 1000 + m);
        step.onScanStarted(qint64(c) * 1000);
        step.onScanFinished(&raw);
        if (!writer.appendCycle(steps))
            return false;
    }
    return writer.finish(steps);
}

qint64 rawRead(const QString &path, qint64 *size)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    *size = bytes.size();
    return clock.nsecsElapsed();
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
    if (!writeRun(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    std::printf("wrote %s in %lld ms\n", qPrintable(path), clock.elapsed());

    std::vector<qint64> raws, reads, opens;
    qint64 size = 0;
    for (int r = 0; r < kRounds; ++r) {
        raws.push_back(rawRead(path, &size));
        QElapsedTimer t;
        t.start();
        RunDataFileReader reader;
        if (reader.open(path) != 0)
            return 2;
        reads.push_back(t.nsecsElapsed());
        OpenedRun run;
        t.restart();
        const int result = openRunBytes(reader.bytes(), 0, run);
        if (result != 0 || run.recordCount != kCycles) {
            std::fprintf(stderr, "open gave %d with %d records\n", result, run.recordCount);
            return 2;
        }
        opens.push_back(reads.back() + t.nsecsElapsed());
    }
    auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double raw = median(raws) / 1e6;
    const double read = median(reads) / 1e6;
    const double open = median(opens) / 1e6;
    std::printf("file %lld bytes: raw read %.2f ms, open %.2f ms (read %.2f, decode and build %.2f), "
                "ratio %.2f\n",
                size, raw, open, read, open - read, open / raw);
    return open <= 3.0 * raw ? 0 : 1;
}
