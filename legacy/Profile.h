#pragma once

#include "TesselGlobal.h"

#include <QString>

// The user profile of the reader: an ini file of our own in place of the
// earlier software's profile. Absent entries give the caller's default.
namespace Tessel {
// The ini file read; by default "Tessel.ini" in the user's configuration folder.
TESSEL_EXPORT QString profileFileName();
// Points the profile at another file (an empty name restores the default).
TESSEL_EXPORT void setProfileFileName(const QString &fileName);

// An integer entry read like the earlier software did: leading digits with an
// optional sign, 0 when the entry holds no number.
TESSEL_EXPORT int profileInt(const QString &section, const QString &entry, int defaultValue);
TESSEL_EXPORT QString profileString(const QString &section, const QString &entry,
                                    const QString &defaultValue);
} // namespace Tessel
