/*
 * Sends settings writes through one process-wide function, or by default writes directly between
 * two syncs.
 */
#include "SettingsWriter.h"

#include <QSettings>

namespace Graphora {

namespace {

SettingsWriter &installedWriter()
{
    static SettingsWriter writer;
    return writer;
}

} // namespace

void setSettingsWriter(SettingsWriter writer)
{
    installedWriter() = std::move(writer);
}

bool writeSettings(QSettings &settings, const SettingsWrite &write)
{
    if (const SettingsWriter &writer = installedWriter())
        return writer(settings, write);
    // Syncing first loads changes other processes made, so write starts from the current file.
    settings.sync();
    write(settings);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace Graphora
