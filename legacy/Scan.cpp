/*
 * Implements the scan records of a document: their streaming, time stamps, peak search, averaging
 * setup and access to schedules. Each derived Serialize handles its own members first and then
 * calls Serialize1 for the part common to all scans. Schedule values live in the configuration a
 * scan points to, so the accessors pass through to it and fall back to neutral values when it is
 * null. A split scan owns two further scans, forwards calls to them and combines their answers.
 */
#include "Scan.h"

#include "AnalogData.h"
#include "Display.h"
#include "Document.h"
#include "Head.h"
#include "LeakData.h"
#include "MfcConstants.h"
#include "Table.h"
#include "Units.h"

#include <QHash>

#include <QFile>
#include <QString>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <ctime>

// The base kind that readOwnedScan asks for. It is not among the record classes a stream may name,
// so a stored scan has to be one of the derived classes below.
const CRuntimeClass CScan::runtimeClass = {"CScan", 1, &CObject::runtimeClass, nullptr};

TESSEL_IMPLEMENT_SERIAL(CAnalogScan, CScan, 1)
TESSEL_IMPLEMENT_SERIAL(CHistogramScan, CScan, 1)
TESSEL_IMPLEMENT_SERIAL(CLeakScans, CScan, 1)
TESSEL_IMPLEMENT_SERIAL(CPanelScans, CScan, 1)
TESSEL_IMPLEMENT_SERIAL(CTableScans, CScan, 1)
TESSEL_IMPLEMENT_SERIAL(CPvsTScans, CScan, 1)
TESSEL_IMPLEMENT_SERIAL(CSplitScan, CScan, 1)

namespace {
// Month and half-day names of the stamp format, whatever the process locale.
const char *const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Whether a stored schema text announces the block of averaging settings:
// "SCHEMA" followed by what reads as the number 2.
bool hasSchema2Block(const CString &text)
{
    // The number starts after the six letters: "SCHEMA2" is accepted, while "SCHEMA" alone or
    // "SCHEMA3" is not.
    if (text.size() < 1 || !text.startsWith("SCHEMA"))
        return false;
    bool ok = false;
    const int number = text.mid(6).toInt(&ok);
    return ok && number == 2;
}

// A scan slot owned by its holder: only a scan object made right there.
CScan *readOwnedScan(CArchive &ar)
{
    const qint64 offset = ar.offset();
    CObject *object = ar.ReadObject(&CScan::runtimeClass);
    if (!object)
        return nullptr;
    // A reference back to an object read earlier would give it two owners, and both would delete
    // it. The offset was taken before the read so that the failure points at the start of the
    // entry.
    if (!ar.lastObjectWasNew())
        ar.fail(CArchiveException::BadIndex, offset);
    return static_cast<CScan *>(ar.adopt(object).release());
}
} // namespace

CScan::CScan() = default;

CScan::CScan(CHead *head, CDisplay *display)
    : display(display)
    , head(head)
{
}

CScan::~CScan()
{
    doc = nullptr;
}

void CScan::Serialize(CArchive &ar)
{
    Serialize1(ar);
}

// The part that all scan records share, separate from Serialize so that derived classes can stream
// their own members ahead of it. The order of the calls is the stored layout.
void CScan::Serialize1(CArchive &ar)
{
    ar.exchangeObject(display);
    ar.exchangeObject(head);
    ar.exchange(firstStoredFloat);
    ar.exchangeArray(storedInts);
    ar.exchange(logFileName);
    ar.exchangeArray(storedFloats1);
    ar.exchangeArray(storedFloats2);
    ar.exchange(timeStamp);
    ar.exchangeArray(storedTexts);
    // A copy is exchanged so that the text of a loaded file does not replace schemaText, which is
    // what gets written on storing.
    CString schema = schemaText;
    ar.exchange(schema);
    // Storing writes the block unconditionally, so schemaText has to be a text that
    // hasSchema2Block accepts; otherwise a later load would take these six values for whatever
    // follows them. When a loaded file has no block, the averaging members keep the values they
    // had.
    if (ar.IsStoring() || hasSchema2Block(schema)) {
        ar.exchange(averageEnabled);
        ar.exchange(resetAccumulatorRequest);
        ar.exchange(averageLimit);
        ar.exchange(expN);
        ar.exchange(atLimitAction);
        ar.exchange(averageMode);
    }
    // The flag itself is not stored; it is derived from whether the record carries a stamp text.
    if (ar.IsLoading())
        timeDateStamp = timeStamp.isEmpty() ? 0 : 1;
}

// The scan copies no samples itself: the display fills the buffer, which must be large enough for
// what it copies, and its result is passed on.
int CScan::GetScanData(void *buffer)
{
    return display ? display->CopyData(buffer) : 0;
}

int CScan::GetDataValid()
{
    return display ? display->GetDataIsValid() : 0;
}

// Returns the largest value of a run given by start and length: first 10 and count 3 look at
// indices 10, 11 and 12. The value at first is read before count is considered, so it must exist
// even for a count of 0.
float CScan::FindSegmentPeak(float *values, int first, int count)
{
    float peak = values[first];
    for (int i = 1; i < count; ++i)
        peak = std::max(peak, values[first + i]);
    return peak;
}

// Mode 0 compares signed values, any other mode compares magnitudes but returns the value with its
// sign: for -5 and 3, mode 0 gives 3 and mode 1 gives -5. On equal magnitudes the earlier value
// stays.
float CScan::FindSegmentPeak(float *values, int first, int count, int mode)
{
    if (mode == 0)
        return FindSegmentPeak(values, first, count);
    float peak = values[first];
    for (int i = 1; i < count; ++i) {
        if (std::fabs(values[first + i]) > std::fabs(peak))
            peak = values[first + i];
    }
    return peak;
}

// Fits a parabola by least squares to seven equally spaced points, taken as x = -3 to 3, and gives
// its height at the vertex. For -6, 1, 6, 9, 10, 9, 6 the slope a1 is 56/28 = 2 and the curvature
// a2 is -84/84 = -1, so x = 1; the fitted centre is 189/21 = 9 and the result 9 + 2 - 1 = 10.
// Returns 0 and leaves *out untouched when there is no usable peak.
int CScan::FindSegmentPeak2(float y1, float y2, float y3, float y4, float y5, float y6, float y7,
                            float *out)
{
    const float a1 = (-3 * y1 - 2 * y2 - y3 + y5 + 2 * y6 + 3 * y7) / 28.0f;
    const float a2 = (5 * y1 - 3 * y3 - 4 * y4 - 3 * y5 + 5 * y7) / 84.0f;
    // A flat or upward curve has no maximum. Written as a negation so that NaN is rejected too,
    // and passing it guarantees a nonzero divisor below.
    if (!(a2 < 0.0f))
        return 0;
    const float x = -a1 / (2 * a2);
    // A vertex near or beyond the ends of the seven points is not accepted as a peak of this
    // segment.
    if (!(x > -2.25f && x < 2.25f))
        return 0;
    *out = (-2 * y1 + 3 * y2 + 6 * y3 + 7 * y4 + 6 * y5 + 3 * y6 - 2 * y7) / 21.0f + a1 * x
        + a2 * x * x;
    return 1;
}

// The clock is read only when there is no stamp text yet, so a stamp loaded from a file survives
// this call.
void CScan::SetTimeDateStamp(int value)
{
    timeDateStamp = value;
    if (timeStamp.isEmpty())
        StampTime();
}

void CScan::StampTime()
{
    // The clock is read once, so the number and both texts describe the same second.
    const std::time_t now = std::time(nullptr);
    stampTime = qint64(now);
    std::tm local {};
    if (!localtime_r(&now, &local))
        throw CException();
    // Twelve-hour clock: hour 0 becomes 12 AM, 12 becomes 12 PM and 13 becomes 1 PM.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    const char *half = local.tm_hour < 12 ? "AM" : "PM";
    const char *month = monthNames[std::clamp(local.tm_mon, 0, 11)];
    timeStamp = QString::asprintf("%s %02d, %d  %02d:%02d:%02d %s", month, local.tm_mday,
                                  local.tm_year + 1900, hour12, local.tm_min, local.tm_sec, half)
                    .toLatin1()
                    .left(127);
    // The same stamp without spaces, commas or colons, so that it can be part of a file name.
    fileNameTimeStamp = QString::asprintf("%s_%02d_%d_%02d-%02d-%02d_%s", month, local.tm_mday,
                                          local.tm_year + 1900, hour12, local.tm_min, local.tm_sec,
                                          half)
                            .toLatin1();
}

// The result is the length of the text now in destination, which can be less than that of the
// stamp when size is small. A null destination or a size below 1 gives 0.
int CScan::CopyTimeStampString(char *destination, int size)
{
    if (!destination || size <= 0)
        return 0;
    setText(destination, size, timeStamp);
    return int(strnlen(destination, size_t(size)));
}

void CScan::GetFileErrorString(int cause, CString *text)
{
    // The string resources 300 to 311, by cause; cause 7 (removing the current
    // folder) and 12 (lock violation) have none.
    static const QHash<int, const char *> texts = {
        {1, "An unspecified error occurred while accessing the file."},        // 300
        {2, "The file could not be found."},                                  // 301
        {3, "All or part of the path is invalid."},                           // 302
        {4, "Too many files are open."},                                      // 303
        {5, "Access to the file was denied."},                                // 304
        {6, "The file handle is invalid."},                                   // 305
        {8, "The directory is full."},                                        // 310
        {9, "The file position could not be set."},                           // 306
        {10, "A hardware error occurred while accessing the file."},          // 307
        {11, "The file is in use by another program."},                       // 311
        {13, "The disk is full."},                                            // 308
        {14, "The end of the file was reached unexpectedly."},                // 309
    };
    // A cause without an entry, such as 0, 7 or 12, leaves the text as it was, so a caller that
    // needs a message for those must set one beforehand.
    const char *found = texts.value(cause, nullptr);
    if (found && text)
        *text = CString(found);
}

// Both factors are first set afresh from the units record, so repeated calls do not multiply the
// reduction factor in again. The units pointer must not be null.
int CScan::CalcScalingFactors(CUnits *units)
{
    totalScalingFactor = units->GetTotalScaleFactor();
    partialScalingFactor = units->GetRawDataScalFctr();
    if (units->GetPressRedOn()) {
        totalScalingFactor *= units->GetPressRedFactor();
        partialScalingFactor *= units->GetPressRedFactor();
    }
    return 1;
}

// Writes the document this scan is attached to, replacing the content of an existing file. The
// stream is built in memory and written in one call, and 1 is returned only when the full length
// was written and flushed. Without a document no file is opened.
int CScan::DumpAllToFile(const CString &path)
{
    if (!doc)
        return 0;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    CArchive ar;
    doc->Serialize(ar);
    const bool written = file.write(ar.storedBytes()) == ar.storedBytes().size() && file.flush();
    file.close();
    return written ? 1 : 0;
}

// Finds by bisection the weight a for which the n + 1 terms a(1 - a)^k, k from 0 to n, add up to
// 0.95. For n = 1 it tries 0.5 (sum 0.75), then 0.75 (0.9375), then 0.875 (0.984), and stops at
// about 0.777. A smaller n needs a larger weight: n = 0 ends near 0.95.
float CScan::exponentialFactor(int n)
{
    auto sum = [n](float a) {
        if (n < 0)
            return 0.0f;
        // From the highest power down, in single precision.
        float s = 0.0f;
        for (int k = n; k >= 0; --k)
            s += std::pow(1.0f - a, float(k));
        return a * s;
    };
    float low = 0.0f;
    float high = 1.0f;
    float a = 0.5f;
    float d = 0.95f - sum(a);
    // Ends within 0.0005 of the target. For a negative n the sum stays 0 and the target cannot be
    // met, so the step limit is what ends the loop, with a at 1.
    for (int step = 0; std::fabs(d) > 0.0005f && step < 1000; ++step) {
        // The sum grows with a, so a positive difference means that a is still too small.
        if (d > 0)
            low = a;
        else
            high = a;
        a = (low + high) / 2.0f;
        d = 0.95f - sum(a);
    }
    return a;
}

// Analog and histogram scans.

void CSpectralScanBase::Serialize(CArchive &ar)
{
    ar.exchangeObject(config);
    Serialize1(ar);
}

// The configuration gets the same head, so that the scan and its configuration refer to one
// instrument.
void CSpectralScanBase::AttachHead(CHead *value)
{
    CScan::AttachHead(value);
    if (config)
        config->SetHead(value);
}

float CSpectralScanBase::GetInterval()
{
    return config ? config->interval : 0.0f;
}

// Writes to the configuration, not to the scan, so other holders of the same configuration see the
// change. Without a configuration the value is dropped; the setters below work the same way.
void CSpectralScanBase::SetInterval(float value)
{
    if (config)
        config->interval = value;
}

int CSpectralScanBase::GetIntervalUnit()
{
    return config ? config->intervalUnit : 0;
}

void CSpectralScanBase::SetIntervalUnit(int value)
{
    if (config)
        config->intervalUnit = value;
}

void CSpectralScanBase::SetScheduleOption(int value)
{
    if (config)
        config->scheduleOption = value;
}

int CSpectralScanBase::GetScheduleOption()
{
    return config ? config->scheduleOption : 0;
}

void CSpectralScanBase::SetScheduleMode(int value)
{
    if (config)
        config->scheduleMode = value;
}

int CSpectralScanBase::GetScheduleMode()
{
    return config ? config->scheduleMode : 0;
}

// The configuration is asked to compute for its own sake; the time given to the caller is the
// fixed 3.0, with or without a configuration.
int CSpectralScanBase::ComputeScanTime(float *out)
{
    if (config)
        config->ComputeSingleScanTime();
    *out = 3.0f;
    return 1;
}

void CSpectralScanBase::ResetState()
{
    // Has to come before the clearing, or it would find stateValue already 0.
    SaveState();
    stateValue = 0;
}

// The untyped pointer must be a CAnalogData or null, since the cast cannot check it. The table
// scans take a CTable through the same call.
void CSpectralScanBase::SetParameterPtr(void *value)
{
    config = static_cast<CAnalogData *>(value);
}

float CSpectralScanBase::GetSingleScanTime()
{
    return config ? config->singleScanTime : 1.0f;
}

void CSpectralScanBase::SetSingleScanTime(float value)
{
    if (config)
        config->singleScanTime = value;
}

void CSpectralScanBase::SetScanNumbers(int value)
{
    if (config)
        config->numberOfScans = value;
}

int CSpectralScanBase::GetScanNumbers()
{
    return config ? config->numberOfScans : 1;
}

void CSpectralScanBase::SetBackGrndDataMode(int value)
{
    if (config)
        config->optionValue = value;
}

// Works out the matching weight at once, so that the bisection runs when n changes and
// exponentialFactorValue stays in step with it.
void CSpectralScanBase::SetExpN(int value)
{
    CScan::SetExpN(value);
    exponentialFactorValue = exponentialFactor(value);
}

CAnalogScan::CAnalogScan() = default;

CAnalogScan::~CAnalogScan() = default;

int CAnalogScan::GetDisplayKind()
{
    return int(MFC::CDISPLAY_ANALOG);
}

// Switching averaging on discards the old sums and makes one zeroed slot for each data point of
// the configuration. Switching it off just clears the flag and leaves the sums in place.
void CAnalogScan::SetAverageEnabled(int value)
{
    if (!value) {
        averageEnabled = 0;
        return;
    }
    accumulator.clear();
    const qint32 n = config ? config->dataPoints : 0;
    // A negative point count cannot size the accumulator, so averaging stays off. A missing
    // configuration counts as 0 points and averaging is enabled with an empty accumulator.
    if (n < 0) {
        averageEnabled = 0;
        return;
    }
    accumulator.resize(n, 0.0f);
    averageEnabled = 1;
    ResetAccumulator();
}

// Zeroes the sums but keeps their number, so averaging can go on without sizing the accumulator
// again.
void CAnalogScan::ResetAccumulator()
{
    CScan::ResetAccumulator();
    accumulator.fill(0.0f);
}

CHistogramScan::CHistogramScan() = default;

CHistogramScan::~CHistogramScan() = default;

int CHistogramScan::GetDisplayKind()
{
    return int(MFC::CDISPLAY_HISTOGRAM);
}

// Answers 1 when the head can reach the end of the configured mass range. With a head limit of
// 100, a stop mass of 100 passes and 101 fails; a missing configuration or head fails too.
int CHistogramScan::InitOnce()
{
    if (!config || !head)
        return 0;
    return config->stopMass <= head->GetMaxHeadMass() ? 1 : 0;
}

void CHistogramScan::ResetAccumulator()
{
    CScan::ResetAccumulator();
    accumulator.fill(0.0f);
}

// Leak-test scan.

CLeakScans::CLeakScans() = default;

// The audio record belongs to this scan; the leak configuration is a reference and is left alone.
CLeakScans::~CLeakScans()
{
    delete audio;
}

void CLeakScans::Serialize(CArchive &ar)
{
    ar.exchangeObject(leak);
    if (ar.IsStoring()) {
        ar.WriteObject(audio);
    } else {
        const qint64 offset = ar.offset();
        CObject *object = ar.ReadObject(&CAudio::runtimeClass);
        // The audio record belongs to the scan.
        if (object && !ar.lastObjectWasNew())
            ar.fail(CArchiveException::BadIndex, offset);
        // The old record goes only after the new one has been read and accepted, so a failure
        // above leaves audio pointing at a live object.
        delete audio;
        audio = object ? static_cast<CAudio *>(ar.adopt(object).release()) : nullptr;
    }
    Serialize1(ar);
}

float CLeakScans::GetInterval()
{
    return leak ? leak->interval : 0.0f;
}

void CLeakScans::SetInterval(float value)
{
    if (leak)
        leak->interval = value;
}

int CLeakScans::GetIntervalUnit()
{
    return leak ? leak->intervalUnit : 0;
}

void CLeakScans::SetIntervalUnit(int value)
{
    if (leak)
        leak->intervalUnit = value;
}

void CLeakScans::SetScheduleOption(int value)
{
    if (leak)
        leak->scheduleOption = value;
}

int CLeakScans::GetScheduleOption()
{
    return leak ? leak->scheduleOption : 0;
}

void CLeakScans::SetScheduleMode(int value)
{
    if (leak)
        leak->scheduleMode = value;
}

int CLeakScans::GetScheduleMode()
{
    return leak ? leak->scheduleMode : 0;
}

int CLeakScans::GetDisplayKind()
{
    return int(MFC::CDISPLAY_LEAK);
}

// Without a leak configuration the result is still 1 but *out is not written, so callers should
// give it a value first, as CSplitScan::ComputeScanTime does. The table scans behave the same way.
int CLeakScans::ComputeScanTime(float *out)
{
    if (!leak)
        return 1;
    leak->ComputeSingleScanTime();
    *out = leak->singleScanTime;
    return 1;
}

float CLeakScans::GetSingleScanTime()
{
    return leak ? leak->singleScanTime : 1.0f;
}

void CLeakScans::SetSingleScanTime(float value)
{
    if (leak)
        leak->singleScanTime = value;
}

void CLeakScans::SetSamplePeriod(float value)
{
    if (leak)
        leak->samplePeriod = value;
}

// Scans of the table configuration. A table is required by the stream of
// these scans, so the operations below take it as present.

float CTableScanBase::GetInterval()
{
    return table ? table->interval : 0.0f;
}

void CTableScanBase::SetInterval(float value)
{
    if (table)
        table->interval = value;
}

int CTableScanBase::GetIntervalUnit()
{
    return table ? table->intervalUnit : 0;
}

void CTableScanBase::SetIntervalUnit(int value)
{
    if (table)
        table->intervalUnit = value;
}

void CTableScanBase::SetScheduleOption(int value)
{
    if (table)
        table->scheduleOption = value;
}

int CTableScanBase::GetScheduleOption()
{
    return table ? table->scheduleOption : 0;
}

void CTableScanBase::SetScheduleMode(int value)
{
    if (table)
        table->scheduleMode = value;
}

int CTableScanBase::GetScheduleMode()
{
    return table ? table->scheduleMode : 0;
}

int CTableScanBase::ComputeScanTime(float *out)
{
    if (!table)
        return 1;
    table->ComputeSingleScanTime();
    *out = table->singleScanTime;
    return 1;
}

// Checks that the head reaches the mass of each table entry that is switched on. With a head limit
// of 100, an entry at 150 makes this 0 if it is on and is ignored if it is off.
int CTableScanBase::InitOnce()
{
    if (!table || !head)
        return 0;
    for (const CTableData &entry : table->activeEntries) {
        if (entry.onFlag && entry.mass > head->GetMaxHeadMass())
            return 0;
    }
    return 1;
}

void CTableScanBase::SetParameterPtr(void *value)
{
    table = static_cast<CTable *>(value);
}

void CTableScanBase::SetScanNumbers(int value)
{
    if (table)
        table->numberOfScans = value;
}

int CTableScanBase::GetScanNumbers()
{
    return table ? table->numberOfScans : 1;
}

namespace {
// The stored layout that panel and table scans have in common. The parameters are references
// because loading fills the caller's members through them.
void exchangeTableScan(CArchive &ar, CTable *&table, qint32 (&values)[10], qint32 &setting)
{
    ar.exchangeObject(table);
    ar.exchangeArray(values);
    ar.exchange(setting);
}
} // namespace

CPanelScans::CPanelScans() = default;

CPanelScans::~CPanelScans() = default;

void CPanelScans::Serialize(CArchive &ar)
{
    exchangeTableScan(ar, table, entryValues, scanSetting1);
    Serialize1(ar);
}

int CPanelScans::GetDisplayKind()
{
    return int(MFC::CDISPLAY_PANEL);
}

CTableScans::CTableScans() = default;

CTableScans::~CTableScans() = default;

void CTableScans::Serialize(CArchive &ar)
{
    exchangeTableScan(ar, table, entryValues, scanSetting1);
    Serialize1(ar);
}

int CTableScans::GetDisplayKind()
{
    return int(MFC::CDISPLAY_TABLE);
}

void CTableScans::AttachHead(CHead *value)
{
    CScan::AttachHead(value);
    if (table)
        table->SetHead(value);
}

float CTableScans::GetSingleScanTime()
{
    return table ? table->singleScanTime : 1.0f;
}

void CTableScans::SetSingleScanTime(float value)
{
    if (table)
        table->singleScanTime = value;
}

void CTableScans::SetBackGrndDataMode(int value)
{
    if (table)
        table->backgroundDataMode = value;
}

CPvsTScans::CPvsTScans() = default;

CPvsTScans::~CPvsTScans() = default;

void CPvsTScans::Serialize(CArchive &ar)
{
    // The trend scan has its own layout, with a setting on each side of the ten values, so
    // exchangeTableScan cannot be used here.
    ar.exchangeObject(table);
    ar.exchange(scanSetting1);
    ar.exchangeArray(entryValues);
    ar.exchange(scanSetting2);
    Serialize1(ar);
}

int CPvsTScans::GetDisplayKind()
{
    return int(MFC::CDISPLAY_PVST);
}

// Hands the head on to the table as well, so that both refer to the same one.
void CPvsTScans::AttachHead(CHead *value)
{
    CScan::AttachHead(value);
    if (table)
        table->SetHead(value);
}

float CPvsTScans::GetSingleScanTime()
{
    return table ? table->singleScanTime : 1.0f;
}

void CPvsTScans::SetSingleScanTime(float value)
{
    if (table)
        table->singleScanTime = value;
}

void CPvsTScans::SetSamplePeriod(float value)
{
    if (table)
        table->samplePeriod = value;
}

void CPvsTScans::SetBackGrndDataMode(int value)
{
    if (table)
        table->backgroundDataMode = value;
}

// Split scan.

CSplitScan::CSplitScan() = default;

// The two halves are owned by the split scan, which is why Serialize insists on objects made in
// their own slots.
CSplitScan::~CSplitScan()
{
    delete first;
    delete second;
}

void CSplitScan::Serialize(CArchive &ar)
{
    ar.exchange(splitMode);
    if (ar.IsStoring()) {
        ar.WriteObject(first);
        ar.WriteObject(second);
    } else {
        // Each pointer is cleared before its read because the read may throw; the destructor would
        // otherwise delete the old half a second time.
        delete first;
        first = nullptr;
        first = readOwnedScan(ar);
        delete second;
        second = nullptr;
        second = readOwnedScan(ar);
    }
    ar.exchange(firstGraphType);
    ar.exchange(secondGraphType);
    Serialize1(ar);
}

void CSplitScan::AttachHead(CHead *value)
{
    both([value](CScan *s) { s->AttachHead(value); });
}

int CSplitScan::PrepareScan()
{
    both([](CScan *s) { s->PrepareScan(); });
    return 1;
}

// The first half answers for both in the schedule getters. The matching setter writes one value to
// both halves, but if they differ after loading, the first one counts.
float CSplitScan::GetInterval()
{
    return first ? first->GetInterval() : 0.0f;
}

void CSplitScan::SetInterval(float value)
{
    both([value](CScan *s) { s->SetInterval(value); });
}

int CSplitScan::GetIntervalUnit()
{
    return first ? first->GetIntervalUnit() : 0;
}

void CSplitScan::SetIntervalUnit(int value)
{
    both([value](CScan *s) { s->SetIntervalUnit(value); });
}

void CSplitScan::SetScheduleOption(int value)
{
    both([value](CScan *s) { s->SetScheduleOption(value); });
}

int CSplitScan::GetScheduleOption()
{
    return first ? first->GetScheduleOption() : 0;
}

// Unlike the setters around it, this one changes the first half alone, which is also the half that
// GetScheduleMode reads.
void CSplitScan::SetScheduleMode(int value)
{
    if (first)
        first->SetScheduleMode(value);
}

int CSplitScan::GetScheduleMode()
{
    return first ? first->GetScheduleMode() : 0;
}

int CSplitScan::GetDisplayKind()
{
    return int(MFC::CDISPLAY_SPLIT);
}

// Combines the times of the halves according to splitMode. With 3.0 for each half, mode 0 gives
// 7.0 (both plus 1), modes 1 and 2 give 4.0 (the first plus 1) and mode 3 gives 3.0. Another mode
// leaves *out unwritten although the result is 1.
int CSplitScan::ComputeScanTime(float *out)
{
    // Starting from zero makes a missing half, or one that does not write its time, count as no
    // time.
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (first)
        first->ComputeScanTime(&t1);
    if (second)
        second->ComputeScanTime(&t2);
    switch (splitMode) {
    case 0:
        *out = t1 + t2 + 1.0f;
        break;
    case 1:
    case 2:
        *out = t1 + 1.0f;
        break;
    case 3:
        *out = t1;
        break;
    default:
        break;
    }
    return 1;
}

// Both halves have to exist and pass. The second is not asked when the first fails.
int CSplitScan::InitOnce()
{
    if (!first || first->InitOnce() == 0)
        return 0;
    return second && second->InitOnce() != 0 ? 1 : 0;
}

void CSplitScan::UpdateCemStatus(int value)
{
    if (second)
        second->UpdateCemTable(value);
}

// Takes the time from a trend half, trying the first before the second, and gives 1.0 when neither
// half is a trend.
float CSplitScan::GetSingleScanTime()
{
    if (firstGraphType == MFC::GTYPE_PVST && first)
        return first->GetSingleScanTime();
    if (secondGraphType == MFC::GTYPE_PVST && second)
        return second->GetSingleScanTime();
    return 1.0f;
}

void CSplitScan::SetSingleScanTime(float value)
{
    both([value](CScan *s) { s->SetSingleScanTime(value); });
}

void CSplitScan::SetScanNumbers(int value)
{
    both([value](CScan *s) { s->SetScanNumbers(value); });
}

int CSplitScan::GetScanNumbers()
{
    return first ? first->GetScanNumbers() : 1;
}

void CSplitScan::SetSamplePeriod(float value)
{
    both([value](CScan *s) { s->SetSamplePeriod(value); });
}

// The split scan stops its own logging through the base class before the halves stop theirs.
void CSplitScan::StopScanLogging()
{
    CScan::StopScanLogging();
    both([](CScan *s) { s->StopScanLogging(); });
}

// One half with background enabled is enough, whereas GetDataValid below needs valid data in both.
int CSplitScan::GetBackgroundEnabled()
{
    if (first && first->GetBackgroundEnabled() != 0)
        return 1;
    return second ? second->GetBackgroundEnabled() : 0;
}

void CSplitScan::ClearBackGrndFlag()
{
    both([](CScan *s) { s->ClearBackGrndFlag(); });
}

void CSplitScan::SetBackGrndDataMode(int value)
{
    both([value](CScan *s) { s->SetBackGrndDataMode(value); });
}

// A missing half counts as invalid data, so a split scan is valid only when it is complete.
int CSplitScan::GetDataValid()
{
    if (!first || first->GetDataValid() == 0)
        return 0;
    return second ? second->GetDataValid() : 0;
}

int CSplitScan::GetLogViewEnabled()
{
    if (first && first->GetLogViewEnabled() != 0)
        return 1;
    return second ? second->GetLogViewEnabled() : 0;
}

void CSplitScan::SetBusy(int value)
{
    both([value](CScan *s) { s->SetBusy(value); });
}

// Sets the split scan's own flag without making a stamp text for it; each half decides for itself
// whether it still needs one.
void CSplitScan::SetTimeDateStamp(int value)
{
    timeDateStamp = value;
    both([value](CScan *s) { s->SetTimeDateStamp(value); });
}

// Stamps the halves and not the split scan itself. Trend halves are passed over and keep the stamp
// they have; SetTimeDateStamp forwards to both halves without this test.
void CSplitScan::StampTime()
{
    if (first && firstGraphType != MFC::GTYPE_PVST)
        first->StampTime();
    if (second && secondGraphType != MFC::GTYPE_PVST)
        second->StampTime();
}
