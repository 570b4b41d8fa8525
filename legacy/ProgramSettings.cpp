#include "ProgramSettings.h"

ProgramSettings &ProgramSettings::instance()
{
    // Never deleted: records may ask for it while the library unloads.
    static ProgramSettings *settings = new ProgramSettings;
    return *settings;
}
