/*
 * Fills a run file with synthetic scans: a config and a status give the header, then each scan
 * passes through a step object and is appended to the file at once. The step is replaced every 100
 * scans, and the last one also closes the file.
 */
#include "LargeAnalogRun.h"

#include "instrument/RgaZ20Params.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"

#include <memory>

std::unique_ptr<MassRangeCfg> LargeAnalogRun::makeStep()
{
    auto cfg = std::make_unique<MassRangeCfg>(1, nullptr);
    cfg->setStartMass(1);
    cfg->setStopMass(300);
    // 299 AMU times 25, plus the first point, gives the 7,476 of points; the two must change
    // together.
    cfg->setPointsPerAmu(25);
    return cfg;
}

bool LargeAnalogRun::write(const QString &path)
{
    const std::unique_ptr<MassRangeCfg> made = makeStep();
    MassRangeCfg &cfg = *made;
    RgaZ20Params params;
    params.setValues({{"id", "KVBCSQ220VER2.10SN00077"}});
    StatusState status;
    status.setRgaParams(&params);
    status.setCfgs({&cfg});
    RunDataFileWriter writer;
    if (!writer.create(path, runFileHeader(status, 0), true))
        return false;
    ICVector raw(points);
    std::unique_ptr<SpectrumStepData> step;
    for (int c = 0; c < scans; ++c) {
        // A fresh step now and then: the writer needs only the latest scan.
        if (c % 100 == 0)
            step = std::make_unique<SpectrumStepData>(0, &cfg, nullptr);
        // A ramp from 1e-12 to 1e-9 that never reaches zero and shifts by one point per scan.
        for (int i = 0; i < points; ++i)
            raw[i] = float((c + i) % 1000 + 1) * 1e-12f;
        step->onStepStarted();
        step->onScanStarted(qint64(c) * 1000);
        step->onScanFinished(&raw);
        step->onStepEnded();
        if (!writer.appendCycle({step.get()}))
            return false;
    }
    return writer.finish({step.get()});
}
