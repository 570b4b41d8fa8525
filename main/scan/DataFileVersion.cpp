// The format version of the data file last read or written lives with the
// file format, so that the step and schedule readers below the file manager
// can consult it.
#include "scan/FileManager.h"

namespace {

int s_dataFileVersion = -1;

} // namespace

int FileManager::dataFileVersion()
{
    return s_dataFileVersion;
}

void FileManager::setDataFileVersion(int version)
{
    s_dataFileVersion = version;
}
