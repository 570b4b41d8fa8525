#pragma once

#include "scan/RunDataFile.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Data files written by the scan engine's own writer, for the spectrum
// import: a list of steps (owned here once given) and one record per cycle.

inline MassRangeCfg *spectrumStep(int mode, int start, int stop, int pointsPerAmu)
{
    auto *step = new MassRangeCfg(mode, nullptr);
    step->setStartMass(start);
    step->setStopMass(stop);
    step->setPointsPerAmu(pointsPerAmu);
    return step;
}

inline MultiMassCfg *pvstStepOf(const QList<int> &masses)
{
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int mass : masses) {
        auto *gas = new SingleMassCfg;
        gas->setMass(mass);
        pvst->addGas(gas);
    }
    return pvst;
}

// Value of a point of a cycle's spectrum, or of a mass of a series.
using PointValue = std::function<float(int cycle, int point)>;

// False when the file could not be written.
inline bool writeRunFile(const QString &path, QList<BaseCfg *> steps, int cycles,
                         const PointValue &value, int dataUnit = 0)
{
    QJsonObject header;
    header.insert("connection", QJsonObject {{"deviceName", "rga"}});
    header.insert("schedule", QJsonObject());
    header.insert("rgaParams", QJsonObject {{"rtti", 102}, {"ID", "KVBMSQ200VER0.00SN12345"}});
    header.insert("cfgs", writeStepList(steps));
    header.insert("dataUnit", dataUnit);
    QList<BaseStepData *> data;
    for (int i = 0; i < steps.size(); ++i)
        data.append(createStepData(i, steps.at(i), nullptr, nullptr));
    bool ok = true;
    {
        RunDataFileWriter writer;
        ok = writer.create(path, header, true);
        for (int c = 0; ok && c < cycles; ++c) {
            for (BaseStepData *step : data) {
                if (step->dataMode() == 0 || step->isDisabled())
                    continue;
                ICVector raw;
                if (auto *spectrum = qobject_cast<SpectrumStepData *>(step)) {
                    for (int i = 0; i < spectrum->pointsPerScan(); ++i)
                        raw.append(value(c, i));
                } else {
                    for (int i = 0; i < qobject_cast<PvstStepData *>(step)->massSeriesCount(); ++i)
                        raw.append(value(c, i));
                }
                step->onStepStarted();
                step->onScanStarted(1000 * c);
                step->onScanFinished(&raw);
                step->onStepEnded();
            }
            ok = writer.appendCycle(data);
        }
        ok = ok && writer.finish(data);
    }
    qDeleteAll(data);
    qDeleteAll(steps);
    return ok;
}
