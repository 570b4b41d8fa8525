#pragma once

#include "instrument/RgaZ20Params.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QJsonObject>
#include <QString>

#include <memory>

// A one-day pressure-versus-time run (86,400 cycles of 20 masses and the
// auxiliary values) written by the program's own run file writer with the
// header the program writes for a series Z20 RGA, so that the program
// opens it as one of its own.
namespace OneDayRun {

constexpr int cycles = 86400;
constexpr int masses = 20;

// The run's step: masses 2 to 40 in steps of 2.
std::unique_ptr<MultiMassCfg> makeStep();

// The run's one step with its measured cycles, and the header its file
// begins with.
class Measured
{
public:
    Measured();
    // Measures cycle c (from 0) into the step.
    void measure(int c);
    QJsonObject header() const;
    PvstStepData &step() { return m_step; }

private:
    std::unique_ptr<MultiMassCfg> m_cfg;
    RgaZ20Params m_params;
    StatusState m_status;
    PvstStepData m_step;
    ICVector m_raw;
};

bool write(const QString &path);

} // namespace OneDayRun
