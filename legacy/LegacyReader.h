#pragma once

#include "AnalogData.h"
#include "Display.h"
#include "Head.h"
#include "LeakData.h"
#include "MfcConstants.h"
#include "Scan.h"
#include "Table.h"
#include "TesselGlobal.h"
#include "Units.h"

// The reading interface the main program calls: one document is loaded at a
// time, and every object a getter returns belongs to it until the next read
// that opens a file.
namespace MFC {
// Reads the document at path (local 8-bit text); true when it was read whole.
TESSEL_EXPORT bool ReadFile(const char *path);
// The whole path of the file last read successfully ("" after a failed read).
TESSEL_EXPORT const char *GetLastFileName();
// The text of the last failure, at most 511 characters.
TESSEL_EXPORT const char *GetLastError();
TESSEL_EXPORT CRGAHead *GetRgaHead();
TESSEL_EXPORT CUnits *GetUnits();
TESSEL_EXPORT int GetGraphType(int graphIndex);
TESSEL_EXPORT int GetDisplayMode();
TESSEL_EXPORT CAnalogData *GetSpectralCfg(int graphIndex, int graphType);
TESSEL_EXPORT CTable *GetTableCfg(int graphIndex);
TESSEL_EXPORT CLeakData *GetLeakCfg();
TESSEL_EXPORT CDisplay *GetDisplayObj();
TESSEL_EXPORT CScan *GetScanObj();
} // namespace MFC
