/*
 * Declares the display objects that a document reads from a stream, keeps and asks for plot data.
 * CDisplay holds the common state and the shared set of queries, and the derived classes override
 * those their kind of plot answers: lists of values by index, series over a time axis, or, for a
 * split display, two further displays held in the base's child pointers. The config pointers are
 * not owned, so the records behind them must stay alive while a display uses them. After a read
 * the document files the display by its display type.
 */
#pragma once

#include "Archive.h"

#include <QList>

#include <cstddef>

class CAnalogData;
class CLeakData;
class CRgaDoc;
class CTable;

// The plot attributes a display hands to the main program, which allocates
// the structure and reads its members by their offsets: character arrays and
// one-byte flags only, without gaps.
struct TESSEL_EXPORT CDisplayAttributes
{
    CDisplayAttributes();
    ~CDisplayAttributes();
    CDisplayAttributes &operator=(const CDisplayAttributes &other);

    // Offsets follow from the sizes: the two texts take 50 bytes each, so title starts at 100 and
    // the flags at 250 to 253.
    char text1[50];
    char text2[50];
    char title[150];
    unsigned char tableFlag;
    unsigned char panelFlag;
    unsigned char trendFlag;
    unsigned char leakFlag;
};
// These checks stop the build when a member is added, resized or moved, since the main program
// would then read the wrong bytes.
static_assert(sizeof(CDisplayAttributes) == 254);
static_assert(offsetof(CDisplayAttributes, title) == 100);
static_assert(offsetof(CDisplayAttributes, tableFlag) == 250);
static_assert(offsetof(CDisplayAttributes, leakFlag) == 253);

namespace Tessel {
// Tessel has no windows: the screen size comes from the main program when it
// sets a provider; without one 800 x 600 is assumed.
using ScreenSizeProvider = void (*)(int *width, int *height);
// The provider is a plain function pointer without a context argument, so a lambda with captures
// cannot be passed.
TESSEL_EXPORT void setScreenSizeProvider(ScreenSizeProvider provider);
} // namespace Tessel

// The display object of a document: the plot window the earlier software
// showed, with the data it last displayed. Abstract; the eight display
// classes below are what a stream holds.
class TESSEL_EXPORT CDisplay : public CObject
{
public:
    // For class checks only: a bare display is never made from a stream.
    static const CRuntimeClass runtimeClass;

    CDisplay();
    ~CDisplay() override;
    // The display part: the two halves of a split display, screen size, graph
    // position and data valid.
    void Serialize(CArchive &ar) override;

    // The two overloads share a name, so a derived class that overrides one hides the other unless
    // it repeats the name with a using declaration.
    virtual void GetSpectralData(QList<double> &data, int index);
    virtual QList<double> GetSpectralData(int index);
    virtual void GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index);
    virtual void GetDisplayAttrs(CDisplayAttributes &attrs, int index);
    virtual void SetParentDoc(CRgaDoc *doc);
    virtual int UpdateDisplay();
    // The pure virtual functions here keep CDisplay abstract; a new display class must define
    // Reserved1, CopyData, Reserved2 and CreateDisplay before it can be made.
    virtual int Reserved1() = 0;
    virtual int CopyData(void *buffer) = 0;
    virtual int Reserved2(int a, int b) = 0;
    virtual int GetTimeData(void **data);
    virtual int GetBufSize();
    virtual float GetBufData(int i);
    virtual float GetBufTimeData(int i);
    virtual int GetDataIsValid();
    virtual float CurrentData();
    virtual int GetAxisScale();
    virtual int SaveDataRecord(void *record);
    virtual int GetLastData(void *buffer);
    virtual int IsTotalPressureOn();
    virtual int GetPointsInTimeGraph();
    virtual int CreateDisplay() = 0;
    virtual int Recreate();
    virtual int IsCursorOn();
    virtual int Scroll(int a, int b);
    virtual int GetHistoryMode();
    virtual void Show(int show);
    virtual int GetGraphType(int i);
    virtual void UpdateLocals();
    virtual void SetDisplayRegion(int a, int b);

protected:
    virtual int DetermineLogRange(float low, float high, float *rangeLow, float *rangeHigh,
                                  int minExponent);
    virtual int DeleteDisplay();

public:
    virtual int GetAutoScale();

    // The document picks the pointer and graph type for a display it has read from this value, so
    // it must be right by the time reading ends.
    unsigned getDisplayType() { return displayType; }
    void setDisplayType(unsigned type) { displayType = type; }
    // Stores the value as it is, and NeedUnitUpdate returns it without clearing it. A request of 1
    // is therefore reported on every call until another value, such as 0, is stored.
    void RequestUnitUpdate(int value) { unitUpdateRequest = value; }
    int NeedUnitUpdate() { return unitUpdateRequest; }
    void UpdateIndex(int value) { index = value; }
    void SetGraphPosition(int value) { graphPosition = value; }

    // The halves of a split display, owned; null in every other display.
    CDisplay *firstChild = nullptr;
    // Both halves are owned by this object, so the same display must not be put in both or be kept
    // by another owner as well.
    CDisplay *secondChild = nullptr;
    qint32 screenWidth = 0;
    qint32 screenHeight = 0;
    qint32 graphPosition = 0;
    qint32 dataValid = 0;
    qint32 cursorOn = 1;
    qint32 index = 0;
    qint32 displayRegion[2] = {};
    // Points back to the document and does not own it; the document is the one that destroys the
    // displays it keeps.
    CRgaDoc *parentDoc = nullptr;
    quint32 displayType = 0;
    qint32 unitUpdateRequest = 0;
    qint32 autoScale = 0;

protected:
    void GetScreenRes();
    // Empty because there is no window to prepare; the argument is ignored.
    void PrepareWindowForCreation(int) { }

private:
    // Takes the pointer by reference, so one function serves both halves and can replace the
    // member itself.
    void exchangeChild(CArchive &ar, CDisplay *&child);
};

// A display of one list of floats, handed out as doubles through GetSpectralData. Its counters are
// separate members and are not tied to data.size() by the type, so code that changes the list must
// keep them in step.
class TESSEL_EXPORT CAnalogDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CAnalogDisplay)

public:
    CAnalogDisplay();
    ~CAnalogDisplay() override;
    void Serialize(CArchive &ar) override;
    using CDisplay::GetSpectralData;
    void GetSpectralData(QList<double> &data, int index) override;
    QList<double> GetSpectralData(int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int Reserved1() override { return 1; }
    int CopyData(void *buffer) override;
    int Reserved2(int, int) override { return 1; }
    float CurrentData() override;
    int GetAxisScale() override;
    int SaveDataRecord(void *record) override;
    int IsTotalPressureOn() override;
    // Reports 1 at once, as there is no window that could fail to be made.
    int CreateDisplay() override { return 1; }
    void UpdateLocals() override;

    // Refers to a settings record kept elsewhere; destroying the display must leave it alone.
    CAnalogData *config = nullptr; // not owned
    QList<float> data;
    qint32 validCount = 0;
    qint32 currentIndex = 0;
    qint32 storedCount = 0;
    float massStep = 0.0f;
};

// Close to CAnalogDisplay, but without a stored count or mass step, and with a DeleteDisplay that
// does nothing and returns 0. The two classes are siblings, so a change to the shared queries has
// to be made in both.
class TESSEL_EXPORT CBarDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CBarDisplay)

public:
    CBarDisplay();
    ~CBarDisplay() override;
    void Serialize(CArchive &ar) override;
    using CDisplay::GetSpectralData;
    void GetSpectralData(QList<double> &data, int index) override;
    QList<double> GetSpectralData(int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int Reserved1() override { return 1; }
    int CopyData(void *buffer) override;
    int Reserved2(int, int) override { return 1; }
    float CurrentData() override;
    int GetAxisScale() override;
    int SaveDataRecord(void *record) override;
    int IsTotalPressureOn() override;
    int CreateDisplay() override { return 1; }

protected:
    int DeleteDisplay() override { return 0; }

public:
    CAnalogData *config = nullptr; // not owned
    QList<float> data;
    qint32 currentIndex = 0;
    qint32 validCount = 0;
};

// Unlike the other displays it keeps its values in a fixed array inside the object. Reserved1 and
// Reserved2 return 0 here, where the other classes' Reserved1 returns 1.
class TESSEL_EXPORT CLibDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CLibDisplay)

public:
    // Bounds the values array: valid indices run from 0 to 299, and a count taken from outside
    // must be checked against it before it is used to fill the array.
    static constexpr int maxValues = 300;

    CLibDisplay();
    ~CLibDisplay() override;
    void Serialize(CArchive &ar) override;
    using CDisplay::GetSpectralData;
    void GetSpectralData(QList<double> &data, int index) override;
    QList<double> GetSpectralData(int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int Reserved1() override { return 0; }
    int CopyData(void *buffer) override;
    int Reserved2(int, int) override { return 0; }
    int GetAxisScale() override;
    int CreateDisplay() override { return 1; }

    CAnalogData *config = nullptr; // not owned
    float values[maxValues] = {};
};

// A display of one quantity over time, with values and times as parallel lists: values[i] belongs
// to times[i], so both must grow and shrink together.
class TESSEL_EXPORT CLeakDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CLeakDisplay)

public:
    CLeakDisplay();
    ~CLeakDisplay() override;
    void Serialize(CArchive &ar) override;
    void GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int UpdateDisplay() override { return 1; }
    int Reserved1() override { return 1; }
    // Returns 0 and leaves the buffer untouched, so a caller must not expect data in it.
    int CopyData(void *) override { return 0; }
    int Reserved2(int, int) override { return 1; }
    // Does not write through its argument; the caller's pointer keeps the value it had before the
    // call.
    int GetTimeData(void **) override { return 1; }
    // Counts the entries really held in values, whereas GetPointsInTimeGraph returns the separate
    // member points. Use this one to bound an index for GetBufData.
    int GetBufSize() override { return int(values.size()); }
    float GetBufData(int i) override;
    float GetBufTimeData(int i) override;
    int GetAxisScale() override;
    int GetPointsInTimeGraph() override { return points; }
    int CreateDisplay() override { return 1; }
    int Scroll(int, int) override { return 0; }
    int GetHistoryMode() override { return historyMode; }

    CLeakData *config = nullptr; // not owned
    QList<float> values; // partial pressures in Torr
    QList<float> times;  // seconds
    qint32 points = 0;
    qint32 historyMode = 0;
    qint32 storedCount = 0;
};

// A display over a CTable record with ten floats of its own. The spectral queries are not
// overridden and keep the base behaviour.
class TESSEL_EXPORT CPanelDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CPanelDisplay)

public:
    CPanelDisplay();
    ~CPanelDisplay() override;
    void Serialize(CArchive &ar) override;
    void GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int Reserved1() override { return 1; }
    int CopyData(void *) override { return 1; }
    int Reserved2(int, int) override { return 1; }
    int CreateDisplay() override { return 1; }

    CTable *config = nullptr; // not owned
    // Fixed at ten entries, so valid indices are 0 to 9.
    float values[10] = {};
};

// Built like CPanelDisplay, with the same ten floats and CTable pointer, but it also answers
// IsTotalPressureOn itself.
class TESSEL_EXPORT CTableDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CTableDisplay)

public:
    CTableDisplay();
    ~CTableDisplay() override;
    void Serialize(CArchive &ar) override;
    void GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int Reserved1() override { return 1; }
    int CopyData(void *) override { return 1; }
    int Reserved2(int, int) override { return 1; }
    int IsTotalPressureOn() override;
    int CreateDisplay() override { return 1; }

    CTable *config = nullptr; // not owned
    float values[10] = {};
};

// A display of several quantities over one shared time axis. GetBufTimeData is overridden, while
// GetBufSize and GetBufData stay those of the base, so the values are to be fetched with
// GetTimeSeriesData.
class TESSEL_EXPORT CPvsTDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CPvsTDisplay)

public:
    CPvsTDisplay();
    ~CPvsTDisplay() override;
    void Serialize(CArchive &ar) override;
    void GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int Reserved1() override { return 1; }
    int CopyData(void *) override { return 0; }
    int Reserved2(int, int) override { return 1; }
    float GetBufTimeData(int i) override;
    int GetAxisScale() override;
    int GetLastData(void *) override { return 0; }
    int IsTotalPressureOn() override;
    int GetPointsInTimeGraph() override { return points; }
    int CreateDisplay() override { return 1; }
    int Scroll(int, int) override { return 0; }
    int GetHistoryMode() override { return historyMode; }
    void UpdateLocals() override;
    // Introduced in this class, so it cannot be called through a CDisplay pointer. The table stays
    // the caller's, as config does not own it.
    virtual void SetTableCfg(CTable *table);

    CTable *config = nullptr; // not owned
    qint32 points = 0;
    qint32 historyMode = 0;
    float timeStep = 0.0f;
    qint32 storedCount = 0;
    // The outer index picks the entry, the inner one the moment: channels[2][5] is the third
    // entry's value at times[5].
    QList<QList<float>> channels; // one per active entry, Torr
    QList<float> times;           // seconds
};

// Shows two displays side by side in one object. The halves are the base's firstChild and
// secondChild, reached through half(), which can give null, so each use of its result needs a
// check.
class TESSEL_EXPORT CSplitDisplay : public CDisplay
{
    TESSEL_DECLARE_SERIAL(CSplitDisplay)

public:
    CSplitDisplay();
    ~CSplitDisplay() override;
    void Serialize(CArchive &ar) override;
    using CDisplay::GetSpectralData;
    // This is the single overload overridden here; the using declaration keeps the list-returning
    // one visible beside it.
    void GetSpectralData(QList<double> &data, int index) override;
    void GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index) override;
    void GetDisplayAttrs(CDisplayAttributes &attrs, int index) override;
    int UpdateDisplay() override;
    int Reserved1() override { return 1; }
    int CopyData(void *) override { return 1; }
    int Reserved2(int a, int b) override;
    int GetDataIsValid() override;
    int GetAxisScale() override;
    int GetPointsInTimeGraph() override;
    int CreateDisplay() override;
    int GetGraphType(int i) override;
    void UpdateLocals() override;

    // The half of a graph index, or null.
    CDisplay *half(int index) const;

    // One entry for each half, so valid indices are 0 and 1. For a split display the document
    // leaves its own pair of graph types as the stream gave them.
    qint32 graphTypes[2] = {8, 8};
};

// A record without members of its own that the leak-test scan stores.
class TESSEL_EXPORT CAudio : public CObject
{
    TESSEL_DECLARE_SERIAL(CAudio)

public:
    CAudio();
    ~CAudio() override;
    // Reads and writes no bytes of its own. A field added here would shift whatever follows the
    // record in existing streams.
    void Serialize(CArchive &) override { }
};
