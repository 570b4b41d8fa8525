#include "OneDayRun.h"

#include "instrument/RgaZ20Params.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

bool OneDayRun::write(const QString &path)
{
    MultiMassCfg cfg(3, nullptr);
    for (int m = 1; m <= masses; ++m) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m * 2);
        cfg.addGas(gas);
    }
    RgaZ20Params params;
    params.setValues({{"id", "KVBCSQ220VER2.10SN00077"}});
    StatusState status;
    status.setRgaParams(&params);
    status.setCfgs({&cfg});
    PvstStepData step(0, &cfg, nullptr);
    RunDataFileWriter writer;
    if (!writer.create(path, runFileHeader(status, 0), true))
        return false;
    ICVector raw(masses);
    QList<BaseStepData *> steps {&step};
    for (int c = 0; c < cycles; ++c) {
        for (int m = 0; m < masses; ++m)
            raw[m] = float(c % 1000 + m) * 1e-9f;
        step.onScanStarted(qint64(c) * 1000);
        step.onScanFinished(&raw);
        if (!writer.appendCycle(steps))
            return false;
    }
    return writer.finish(steps);
}
