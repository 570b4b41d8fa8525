#pragma once

#include <QString>

// A one-day pressure-versus-time run (86,400 cycles of 20 masses and the
// auxiliary values) written by the program's own run file writer with the
// header the program writes for a series Z20 RGA, so that the program
// opens it as one of its own.
namespace OneDayRun {

constexpr int cycles = 86400;
constexpr int masses = 20;

bool write(const QString &path);

} // namespace OneDayRun
