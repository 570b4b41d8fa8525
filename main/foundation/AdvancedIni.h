#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The advanced settings file "rgacfg.ini": expert options edited by hand and
// never written by the program. The values land in the variables of
// AdvancedSettings.h.

// Path of the file in the application data folder.
QString advancedIniPath();

// First run: copies the default file from the program's own folder into the
// application data folder, never over an existing file.
void ensureAdvancedIni();
// The same with the default file taken from sourceFolder.
void ensureAdvancedIni(const QString &sourceFolder);

// Whether an instrument command may stand in as the auxiliary command; the
// instrument layer knows its command tables, this file does not.
using AuxCmdCheck = std::function<bool(const QByteArray &)>;

// Reads the file into the process-wide values, with their limits. Without a
// check every auxiliary command is refused.
void loadAdvancedIni(const AuxCmdCheck &isUsableAuxCmd);
