/*
 * Keeps one process-wide filament callback and sets the wait cursor on the prompts' window; with
 * no callback installed, or no window, the calls do nothing, so callers need no check.
 */
#include "scan/RunHooks.h"

#include "foundation/Prompts.h"

#include <QWidget>

namespace RunHooks {

namespace {
FilamentSwitch s_filamentSwitch;
} // namespace

void setFilamentSwitch(FilamentSwitch filamentSwitch)
{
    s_filamentSwitch = std::move(filamentSwitch);
}

void setFilamentOn(bool on)
{
    if (s_filamentSwitch)
        s_filamentSwitch(on);
}

void setBusyCursor(bool busy)
{
    QWidget *window = Prompts::window();
    if (!window)
        return;
    if (busy)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

} // namespace RunHooks
