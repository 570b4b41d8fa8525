/*
 * Holds one data file format version for the whole process, initially -1.
 */
#include "scan/RunDataFile.h"

namespace {

int s_formatVersion = -1;

} // namespace

int RunDataFile::formatVersion()
{
    return s_formatVersion;
}

void RunDataFile::setFormatVersion(int version)
{
    s_formatVersion = version;
}
