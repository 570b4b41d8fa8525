#pragma once

#include <functional>

// What the run controller needs of the main window without depending on it:
// the main window installs its filament switch, and the window that the
// prompts are parented to (Prompts::window) shows a stop in progress with its
// cursor. The run's boxes go through the prompts.
namespace RunHooks {

// Switches the filament the way the user would (the side bar's toggle).
using FilamentSwitch = std::function<void(bool on)>;
void setFilamentSwitch(FilamentSwitch filamentSwitch);
void setFilamentOn(bool on);

void setBusyCursor(bool busy);

} // namespace RunHooks
