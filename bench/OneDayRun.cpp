/*
 * Generates a run of computed readings and streams it to disk: Measured feeds each cycle into its
 * one step, and write() appends that step after every cycle and passes it again to finish the
 * file.
 */
#include "OneDayRun.h"

#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"

std::unique_ptr<MultiMassCfg> OneDayRun::makeStep()
{
    auto cfg = std::make_unique<MultiMassCfg>(3, nullptr);
    for (int m = 1; m <= OneDayRun::masses; ++m) {
        auto *gas = new SingleMassCfg;
        gas->setMass(m * 2);
        cfg->addGas(gas);
    }
    return cfg;
}

// The step is built on the raw config pointer, so m_cfg has to stay declared ahead of m_step.
OneDayRun::Measured::Measured()
    : m_cfg(makeStep())
    , m_step(0, m_cfg.get(), nullptr)
    , m_raw(masses)
{
    m_params.setValues({{"id", "KVBCSQ220VER2.10SN00077"}});
    m_status.setRgaParams(&m_params);
    m_status.setCfgs({m_cfg.get()});
}

void OneDayRun::Measured::measure(int c)
{
    // Index 3 in cycle 1002 gives 5e-9, as the ramp restarts every 1,000 cycles.
    for (int m = 0; m < masses; ++m)
        m_raw[m] = float(c % 1000 + m) * 1e-9f;
    m_step.onScanStarted(qint64(c) * 1000);
    m_step.onScanFinished(&m_raw);
}

QJsonObject OneDayRun::Measured::header() const
{
    return runFileHeader(m_status, 0);
}

bool OneDayRun::write(const QString &path)
{
    Measured run;
    RunDataFileWriter writer;
    if (!writer.create(path, run.header(), true))
        return false;
    const QList<BaseStepData *> steps {&run.step()};
    for (int c = 0; c < cycles; ++c) {
        run.measure(c);
        if (!writer.appendCycle(steps))
            return false;
    }
    return writer.finish(steps);
}
