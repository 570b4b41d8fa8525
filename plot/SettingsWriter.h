#pragma once

#include "GraphoraGlobal.h"

#include <functional>

class QSettings;

namespace Graphora {

// How the library's writes reach the application's settings store: write
// puts the values into the settings object it is given, which holds the
// store as it stands; the writer brings them to the file of settings and
// tells whether they got there, settings then reading the file. The program
// installs one that takes turns with its other writes of the store and
// hands write a settings object of its own; by default write gets settings
// itself, which is synced at once. Installing an empty function restores the
// default.
using SettingsWrite = std::function<void(QSettings &store)>;
using SettingsWriter = std::function<bool(QSettings &settings, const SettingsWrite &write)>;
GRAPHORA_EXPORT void setSettingsWriter(SettingsWriter writer);
GRAPHORA_EXPORT bool writeSettings(QSettings &settings, const SettingsWrite &write);

} // namespace Graphora
