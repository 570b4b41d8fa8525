#pragma once

#include <QString>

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

// Reads the file into the process-wide values, with their limits.
void loadAdvancedIni();
