#pragma once

#include <QString>

#include <memory>

class MassRangeCfg;

// A large analog run (7,000 scans of 1-300 AMU at 25 points per AMU, about
// 210 MB) written by the program's own run file writer with the header the
// program writes for a series Z20 RGA, so that the program opens it as one
// of its own.
namespace LargeAnalogRun {

constexpr int scans = 7000;
constexpr int points = 7476;

// The run's step: 1 to 300 AMU at 25 points per AMU.
std::unique_ptr<MassRangeCfg> makeStep();

bool write(const QString &path);

} // namespace LargeAnalogRun
