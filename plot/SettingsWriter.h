#pragma once

#include "GraphoraGlobal.h"

#include <functional>

class QSettings;

namespace Graphora {

// How the library's writes reach the application's settings store: write
// puts the values into settings, the writer brings them to the file and
// tells whether they got there. The program installs one that takes turns
// with its other writes of the store; by default write runs and settings is
// synced at once. Installing an empty function restores the default.
using SettingsWriter
    = std::function<bool(QSettings &settings, const std::function<void()> &write)>;
GRAPHORA_EXPORT void setSettingsWriter(SettingsWriter writer);
GRAPHORA_EXPORT bool writeSettings(QSettings &settings, const std::function<void()> &write);

} // namespace Graphora
