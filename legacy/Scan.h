/*
 * Declares the scan objects of a document: an abstract base with run state, averaging settings,
 * log bookkeeping and time stamps, and seven concrete scans derived from it directly or through a
 * spectral or table base. The base answers many calls with stored flags or fixed defaults, and
 * derived classes override what their own configuration object can answer. Head, display and
 * document are plain pointers handed in from outside, so they must outlive their use here. For log
 * files, ReadHeaderFromLogFile has to succeed before ReadScanLogData, because it fills in the
 * lengths, record count and version that the second call relies on.
 */
#pragma once

#include "Archive.h"

#include <QList>

#include <memory>

class CAnalogData;
class CAudio;
class CDisplay;
class CHead;
class CLeakData;
class CRgaDoc;
class CTable;
class CUnits;
class QFile;

// The scan object of a document: the earlier software's record of the run it
// shows, with averaging settings, log-file name and the run's time stamp.
// Abstract; the seven scan classes below are what a stream holds.
class TESSEL_EXPORT CScan : public CObject
{
public:
    // For class checks only: a bare scan is never made from a stream.
    static const CRuntimeClass runtimeClass;

    CScan();
    CScan(CHead *head, CDisplay *display);
    ~CScan() override;
    // The base part; every scan class stores its own members first.
    void Serialize(CArchive &ar) override;
    void Serialize1(CArchive &ar);

    virtual void AttachHead(CHead *value) { head = value; }
    virtual int PrepareScan() = 0;
    virtual float GetInterval() = 0;
    virtual void SetInterval(float value) = 0;
    virtual int GetIntervalUnit() = 0;
    virtual void SetIntervalUnit(int value) = 0;
    virtual void SetScheduleOption(int value) = 0;
    virtual int GetScheduleOption() = 0;
    virtual void SetScheduleMode(int value) = 0;
    virtual int GetScheduleMode() = 0;
    virtual int GetDisplayKind() = 0;
    virtual int ComputeScanTime(float *out) = 0;
    // Checks the header of an open scan-log file and takes its settings.
    virtual int ReadHeaderFromLogFile(QFile &) { return 0; }
    virtual void RestoreState() { }
    virtual void ResetState() { }
    virtual void SetupAudio() { }
    virtual int InitOnce() { return 1; }
    virtual void UpdateCemStatus(int) { }
    virtual void UpdateCemTable(int) { }
    // Takes a bare pointer and no size, so the caller must provide room for whatever the display
    // may copy.
    virtual int GetScanData(void *buffer);
    virtual void SetDisplayPtr(CDisplay *value) { display = value; }
    virtual void SetParameterPtr(void *) { }
    virtual float FindSegmentPeak(float *values, int first, int count, int mode);
    virtual float FindSegmentPeak(float *values, int first, int count);
    virtual int FindSegmentPeak2(float y1, float y2, float y3, float y4, float y5, float y6,
                                 float y7, float *out);
    // Raises a flag and returns at once, so a caller cannot assume that the run has ended when
    // this comes back.
    virtual void RequestStop() { stopRequest = 1; }
    // The type behind the void pointer depends on the class: CAnalogData for spectral scans,
    // CLeakData for leak scans, CTable for the table family. The split scan keeps this null, so
    // callers must know the kind of scan before casting.
    virtual void *GetParamPointer() { return nullptr; }
    virtual int GetScanPointsNum() { return 1; }
    virtual float GetSingleScanTime() { return 1.0f; }
    virtual void SetSingleScanTime(float) { }
    virtual void SetScanNumbers(int) { }
    virtual int GetScanNumbers() { return 1; }
    virtual void SetSamplePeriod(float) { }
    virtual int IsAnalyseDlgVisible() { return 0; }
    virtual void StopScanLogging() { scanLogging = 0; }
    virtual int ReadScanLogData() { return 0; }
    virtual int GetBackgroundEnabled() { return backgroundFlag; }
    virtual void ClearBackGrndFlag() { backgroundFlag = 0; }
    virtual void SetBackGrndDataMode(int) { }
    virtual void SetDifferenceMode(int value) { differenceMode = value; }
    virtual int SupportsDifference() { return 0; }
    virtual int DifferenceCanBeReset() { return 1; }
    virtual void RequestResetDifference() { resetDifferenceRequest = 1; }
    virtual void ResetDifference() { }
    virtual void SetAverageEnabled(int value) { averageEnabled = value; }
    virtual void SetAverageLimit(int value) { averageLimit = value; }
    virtual void SetExpN(int value) { expN = value; }
    virtual void SetAtLimitAction(int value) { atLimitAction = value; }
    // Folds the value into two modes: 2 stays 2, and anything else, such as 0 or 3, becomes 1. A
    // direct write to the public field bypasses this.
    virtual void SetAverageMode(int value) { averageMode = value == 2 ? 2 : 1; }
    virtual int AverageSupported() { return 0; }
    // With averaging on, a count of 0 gives 0 and a count of 3 gives 1. With averaging off the
    // answer is 0 whatever the count.
    virtual int AverageCanBeReset() { return averageEnabled && averageCount > 0 ? 1 : 0; }
    virtual void RequestResetAccumulator() { resetAccumulatorRequest = 1; }
    // Zeroes the count alone, because the base holds no sums. The analog and histogram scans,
    // which also carry an accumulator list, override it.
    virtual void ResetAccumulator() { averageCount = 0; }
    virtual void SetupScanLogging(CRgaDoc *) { }
    virtual int SupportsNull() { return 0; }
    virtual void RequestNull() { nullRequest = 1; }
    virtual void RequestUnNull() { unNullRequest = 1; }
    virtual int GetScanning() { return scanning; }
    virtual int GetDataValid();
    virtual int GetScanLoggingEnabled() { return scanLogging; }
    virtual int GetLogViewEnabled() { return logViewEnabled; }
    virtual void SetLogViewEnabled(int value) { logViewEnabled = value; }
    virtual int GetServiceNeeded() { return serviceNeeded; }
    virtual void SetServiceNeeded(int value) { serviceNeeded = value; }
    virtual void SetBusy(int) { }
    virtual void SetTimeDateStamp(int value);
    virtual void StampTime();
    virtual int GetAnalysisHeader(CString &) { return 0; }
    virtual int PreparePermanentLogging() { return 0; }
    virtual int StopPermanentLogging() { return 0; }
    // Writes the scan's document to the file (the only writing path).
    virtual int DumpAllToFile(const CString &path);
    virtual int DumpDataAsAsciiToFile(const CString &) { return 0; }

    CString GetTimeStampString() const { return timeStamp; }
    // Copies the time stamp into the caller's buffer of size characters, cut
    // to size - 1 and terminated; returns the characters copied.
    int CopyTimeStampString(char *destination, int size);
    CString GetLogFileName() const { return logFileName; }
    void SetLogFileName(const CString &name) { logFileName = name; }
    void SetDoc(CRgaDoc *value) { doc = value; }
    void SetParentScan(CScan *value) { parentScan = value; }
    void SetChildPos(int value) { childPosition = value; }
    CHead *GetHead() { return head; }
    int CheckReady() { return 0; }
    // Both limits belong to the range: with 0 and 10, the value 10 gives 1 and 10.5 gives 0. A NaN
    // gives 0, as does any value when low is above high.
    int CheckDataValue(float low, float high, float value) { return low <= value && value <= high; }
    int CalcScalingFactors(CUnits *units);
    // The text of a file-error cause (the causes of the earlier software's
    // file exceptions, 1 to 14); any other cause leaves the text unchanged.
    static void GetFileErrorString(int cause, CString *text);
    int GetTimeDateStamp() { return timeDateStamp; }
    int GetScanEndedNormally() { return endedNormally; }
    void SetEndedNormally(int value) { endedNormally = value; }
    int GetAverageEnabled() { return averageEnabled; }
    int GetAverageCount() { return averageCount; }
    int GetAverageLimit() { return averageLimit; }
    int GetAtLimitAction() { return atLimitAction; }
    int GetAverageMode() { return averageMode; }
    int GetExpN() { return expN; }

    // The exponential-average factor whose newest n + 1 weights add up to 0.95.
    static float exponentialFactor(int n);
    // Seconds from 1 January 1990, 00:00 to the time a stamp-format text names.
    static qint32 ParseTimeStamp(const char *text, int length);

    CDisplay *display = nullptr; // not owned
    qint32 nullRequest = 0;
    qint32 unNullRequest = 0;
    // The analog text export returns 0 before it opens its file when this is null.
    CHead *head = nullptr; // not owned
    qint32 scanning = 0;
    qint32 endedNormally = 0;
    qint32 serviceNeeded = 0;
    qint32 scansRemaining = 0;
    qint32 timeDateStamp = 0;
    qint32 stopRequest = 0;
    qint32 averageEnabled = 0;
    qint32 averageCount = 0;
    qint32 averageLimit = 12;
    qint32 atLimitAction = 1;
    qint32 averageMode = 1;
    qint32 expN = 5;
    float partialScalingFactor = 0.0f;
    float totalScalingFactor = 0.0f;
    qint32 globalCemState = 0;
    float firstStoredFloat = 1.0f;
    qint32 backgroundFlag = 0;
    qint32 differenceMode = 0;
    qint32 storedInts[3] = {};
    qint32 scanLogging = 0;
    qint32 stateValue = 0;
    // ReadScanLogData opens this name itself, while ReadHeaderFromLogFile works on a file its
    // caller opened. Both must be the same file, or records are read with the lengths of another
    // one.
    CString logFileName;
    // ReadScanLogData returns 0 while this is 0. A refused header clears it, but an accepted one
    // does not set it, so the caller has to turn it on.
    qint32 logViewEnabled = 0;
    qint32 logRecordCount = 0;
    // Bytes before the first record: 50 or 60 for histogram files and 52 or 64 for analog ones,
    // depending on the field width of the header.
    qint32 logHeaderLength = 0;
    // A record has 50 bytes of head plus 4 for each data point, so 491 points give 2014.
    qint32 logRecordLength = 0;
    qint32 resetDifferenceRequest = 0;
    qint32 resetAccumulatorRequest = 0;
    float storedFloats1[5] = {};
    float storedFloats2[5] = {};
    // ReadScanLogData overwrites this with the stamp of each record, so afterwards it holds that
    // of the last record read. The analog text export begins with it.
    CString timeStamp;
    CString fileNameTimeStamp;
    CString storedTexts[3];
    CString schemaText = "SCHEMA2";
    // May be null while a header is read; the legacy unit factor then stays as it was.
    // ReadScanLogData needs it, since the values go to the document's scanLogs.
    CRgaDoc *doc = nullptr;
    CScan *parentScan = nullptr;
    qint32 childPosition = -1;
    qint64 stampTime = 0;
    // Combined as first * 100 + second, so 4 and 1 make 401, which decides the record layout. A
    // header without a version mark leaves zeros and selects the older layout.
    qint32 logFileVersion[3] = {};
};

// A spectral scan: analog or histogram, tied to a spectral configuration.
class TESSEL_EXPORT CSpectralScanBase : public CScan
{
public:
    void AttachHead(CHead *value) override;
    float GetInterval() override;
    void SetInterval(float value) override;
    int GetIntervalUnit() override;
    void SetIntervalUnit(int value) override;
    void SetScheduleOption(int value) override;
    int GetScheduleOption() override;
    void SetScheduleMode(int value) override;
    int GetScheduleMode() override;
    int ComputeScanTime(float *out) override;
    // There is a single saved slot: a second SaveState overwrites the first, and restoring without
    // a save puts back the initial 0.
    void RestoreState() override { stateValue = savedStateValue; }
    void ResetState() override;
    void SetParameterPtr(void *value) override;
    void *GetParamPointer() override { return config; }
    int GetScanPointsNum() override { return 0; }
    float GetSingleScanTime() override;
    void SetSingleScanTime(float value) override;
    void SetScanNumbers(int value) override;
    int GetScanNumbers() override;
    void SetBackGrndDataMode(int value) override;
    void SetExpN(int value) override;
    int AverageSupported() override { return 1; }
    int GetScanLoggingEnabled() override { return 0; }
    int GetAnalysisHeader(CString &) override { return 1; }
    int PreparePermanentLogging() override { return 1; }
    void Serialize(CArchive &ar) override;
    virtual void SaveState() { savedStateValue = stateValue; }
    // The caller passes the file open and positioned at its start. It is closed on return whether
    // the header is accepted (1) or refused (0). A refusal leaves the configuration, units and
    // stored lengths unchanged.
    int ReadHeaderFromLogFile(QFile &file) override;
    // Picks one value per record for each table entry switched on and hands the lists to the
    // document. Returns 0 with the document's block untouched if a record is cut short.
    int ReadScanLogData() override;

protected:
    // The kind text that opens the scan's log files, and whether records carry
    // points per AMU (analog) or one value per mass (histogram).
    virtual bool isAnalogLog() const = 0;

public:

    QList<float> accumulator;
    float exponentialFactorValue = 0.0f;
    // An accepted header that differs from it writes its mass range, point count, noise floor and
    // CEM flag into this object, so other users of the same configuration see the change.
    CAnalogData *config = nullptr; // not owned
    qint32 savedStateValue = 0;
};

// Its log header has a points-per-AMU field, and its log values go to entry 0 of the document's
// scanLogs.
class TESSEL_EXPORT CAnalogScan : public CSpectralScanBase
{
    TESSEL_DECLARE_SERIAL(CAnalogScan)

public:
    CAnalogScan();
    ~CAnalogScan() override;
    int PrepareScan() override { return 0; }
    int GetDisplayKind() override;
    void SetAverageEnabled(int value) override;
    void ResetAccumulator() override;
    int DumpDataAsAsciiToFile(const CString &path) override;
    virtual void ReapplyAveraging() { SetAverageEnabled(averageEnabled); }

protected:
    bool isAnalogLog() const override { return true; }
};

// Holds one value per whole mass, so masses 1 to 50 make 50 points. Its log values go to entry 1
// of the document's scanLogs.
class TESSEL_EXPORT CHistogramScan : public CSpectralScanBase
{
    TESSEL_DECLARE_SERIAL(CHistogramScan)

public:
    CHistogramScan();
    ~CHistogramScan() override;
    int PrepareScan() override { return 1; }
    int GetDisplayKind() override;
    int InitOnce() override;
    void SetAverageEnabled(int) override { }
    void ResetAccumulator() override;
    int DumpDataAsAsciiToFile(const CString &) override { return 1; }
    // Does nothing in this class itself, because the setter it calls is empty; averageEnabled
    // cannot be changed through that setter either.
    virtual void ReapplyAveraging() { SetAverageEnabled(averageEnabled); }

protected:
    bool isAnalogLog() const override { return false; }
};

// The one scan class here that reports support for nulling. It inherits the base log readers,
// which return 0 without reading.
class TESSEL_EXPORT CLeakScans : public CScan
{
    TESSEL_DECLARE_SERIAL(CLeakScans)

public:
    CLeakScans();
    ~CLeakScans() override;
    void Serialize(CArchive &ar) override;
    int PrepareScan() override { return 1; }
    float GetInterval() override;
    void SetInterval(float value) override;
    int GetIntervalUnit() override;
    void SetIntervalUnit(int value) override;
    void SetScheduleOption(int value) override;
    int GetScheduleOption() override;
    void SetScheduleMode(int value) override;
    int GetScheduleMode() override;
    int GetDisplayKind() override;
    int ComputeScanTime(float *out) override;
    int InitOnce() override { return 0; }
    void *GetParamPointer() override { return leak; }
    float GetSingleScanTime() override;
    void SetSingleScanTime(float value) override;
    void SetSamplePeriod(float value) override;
    int SupportsNull() override { return 1; }
    int GetScanLoggingEnabled() override { return 0; }
    int PreparePermanentLogging() override { return 1; }
    int DumpDataAsAsciiToFile(const CString &) override { return 1; }

    CLeakData *leak = nullptr; // not owned
    CAudio *audio = nullptr;   // owned
};

// The three scans of the table configuration: panel, pressure versus time
// and table.
class TESSEL_EXPORT CTableScanBase : public CScan
{
public:
    int PrepareScan() override { return 1; }
    float GetInterval() override;
    void SetInterval(float value) override;
    int GetIntervalUnit() override;
    void SetIntervalUnit(int value) override;
    void SetScheduleOption(int value) override;
    int GetScheduleOption() override;
    void SetScheduleMode(int value) override;
    int GetScheduleMode() override;
    int ComputeScanTime(float *out) override;
    int InitOnce() override;
    void SetParameterPtr(void *value) override;
    void *GetParamPointer() override { return table; }
    void SetScanNumbers(int value) override;
    int GetScanNumbers() override;
    int GetScanLoggingEnabled() override { return 0; }
    int PreparePermanentLogging() override { return 1; }
    int StopPermanentLogging() override { return 1; }

    CTable *table = nullptr; // not owned
    qint32 entryValues[10] = {};
    qint32 scanSetting1 = 0;
    qint32 scanSetting2 = 0;
};

// Neither this class nor the table base overrides the single scan time or the sample period, so
// the time reads as 1 and setting either has no effect.
class TESSEL_EXPORT CPanelScans : public CTableScanBase
{
    TESSEL_DECLARE_SERIAL(CPanelScans)

public:
    CPanelScans();
    ~CPanelScans() override;
    void Serialize(CArchive &ar) override;
    int GetDisplayKind() override;
};

// Has its own single scan time, unlike the panel scan, but SetSamplePeriod is still the empty base
// method.
class TESSEL_EXPORT CTableScans : public CTableScanBase
{
    TESSEL_DECLARE_SERIAL(CTableScans)

public:
    CTableScans();
    ~CTableScans() override;
    void Serialize(CArchive &ar) override;
    int GetDisplayKind() override;
    void AttachHead(CHead *value) override;
    float GetSingleScanTime() override;
    void SetSingleScanTime(float value) override;
    void SetBackGrndDataMode(int value) override;
};

// Overrides the same calls as the table scan and SetSamplePeriod as well.
class TESSEL_EXPORT CPvsTScans : public CTableScanBase
{
    TESSEL_DECLARE_SERIAL(CPvsTScans)

public:
    CPvsTScans();
    ~CPvsTScans() override;
    void Serialize(CArchive &ar) override;
    int GetDisplayKind() override;
    void AttachHead(CHead *value) override;
    float GetSingleScanTime() override;
    void SetSingleScanTime(float value) override;
    void SetSamplePeriod(float value) override;
    void SetBackGrndDataMode(int value) override;
};

// Two runs side by side: two child scans, owned.
class TESSEL_EXPORT CSplitScan : public CScan
{
    TESSEL_DECLARE_SERIAL(CSplitScan)

public:
    CSplitScan();
    ~CSplitScan() override;
    void Serialize(CArchive &ar) override;
    void AttachHead(CHead *value) override;
    int PrepareScan() override;
    float GetInterval() override;
    void SetInterval(float value) override;
    int GetIntervalUnit() override;
    void SetIntervalUnit(int value) override;
    void SetScheduleOption(int value) override;
    int GetScheduleOption() override;
    void SetScheduleMode(int value) override;
    int GetScheduleMode() override;
    int GetDisplayKind() override;
    int ComputeScanTime(float *out) override;
    int InitOnce() override;
    void UpdateCemStatus(int value) override;
    float GetSingleScanTime() override;
    void SetSingleScanTime(float value) override;
    void SetScanNumbers(int value) override;
    int GetScanNumbers() override;
    void SetSamplePeriod(float value) override;
    void StopScanLogging() override;
    int GetBackgroundEnabled() override;
    void ClearBackGrndFlag() override;
    void SetBackGrndDataMode(int value) override;
    int GetDataValid() override;
    int GetScanLoggingEnabled() override { return 0; }
    int GetLogViewEnabled() override;
    void SetBusy(int value) override;
    void SetTimeDateStamp(int value) override;
    void StampTime() override;

    qint32 splitMode = 0;
    // Either child may be null, so code that does not go through both() must check before using
    // one.
    CScan *first = nullptr;  // owned
    CScan *second = nullptr; // owned
    qint32 firstGraphType = 0;
    qint32 secondGraphType = 0;

private:
    // Runs f on the first child and then the second, passing over a null one. The return value of
    // f is dropped, so a caller that needs a combined result must collect it in a captured
    // variable.
    template<typename F>
    void both(F f)
    {
        if (first)
            f(first);
        if (second)
            f(second);
    }
};
