// Writes a run of 2,000 analog scans of 1 to 320 AMU at 10 points per AMU
// and times the spectrum import dialog's step to the last scan against its
// step to the first, both in this run. Prints both and their ratio; exits
// with status 1 when the last scan takes more than 1.5 times as long.

#include "gaslibrary/SpectrumImport.h"
#include "scan/RunDataFile.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScans = 2000;
constexpr int kRounds = 5;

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

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2));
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
    const double toFirst = median(first) / 1e6;
    const double toLast = median(last) / 1e6;
    const double ratio = toLast / toFirst;
    std::printf("step to the first scan: %.1f ms\n", toFirst);
    std::printf("step to the last scan (%d of %d): %.1f ms\n", kScans, kScans, toLast);
    std::printf("ratio last/first: %.2f (target at most 1.5)\n", ratio);
    return ratio <= 1.5 ? 0 : 1;
}
