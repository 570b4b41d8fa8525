// The record classes that a stream may name, and nothing else: a stored class
// name makes an object only when it is one of these.

#include "AnalogData.h"
#include "Archive.h"
#include "Display.h"
#include "Head.h"
#include "LeakData.h"
#include "Scan.h"
#include "Library.h"
#include "Table.h"
#include "Units.h"

namespace {
const CRuntimeClass *const recordClasses[] = {
    &CHead::runtimeClass,
    &CRGADummyHead::runtimeClass,
    &CUnits::runtimeClass,
    &CAnalogData::runtimeClass,
    &CLeakData::runtimeClass,
    &CTableData::runtimeClass,
    &CTable::runtimeClass,
    &CAnalogDisplay::runtimeClass,
    &CBarDisplay::runtimeClass,
    &CLeakDisplay::runtimeClass,
    &CLibDisplay::runtimeClass,
    &CPanelDisplay::runtimeClass,
    &CPvsTDisplay::runtimeClass,
    &CSplitDisplay::runtimeClass,
    &CTableDisplay::runtimeClass,
    &CAudio::runtimeClass,
    &CLibrary::runtimeClass,
    &CGas::runtimeClass,
    &CAnalogScan::runtimeClass,
    &CHistogramScan::runtimeClass,
    &CLeakScans::runtimeClass,
    &CPanelScans::runtimeClass,
    &CPvsTScans::runtimeClass,
    &CSplitScan::runtimeClass,
    &CTableScans::runtimeClass,
};
} // namespace

const CRuntimeClass *CRuntimeClass::FromName(QByteArrayView storedName)
{
    for (const CRuntimeClass *cls : recordClasses) {
        if (storedName == QByteArrayView(cls->name))
            return cls;
    }
    return nullptr;
}
