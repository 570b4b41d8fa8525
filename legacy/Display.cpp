/*
 * Holds the display records of a document: spectra, trends, current-value panels and the split
 * view that combines two displays. A display with a configuration exchanges that reference first,
 * because its data points, active entries or file version can decide how many floats follow; its
 * own values come next and the common CDisplay part last. Counts are checked against the bytes
 * left before buffers grow. The getters widen values to double, and a split view passes requests
 * on to its halves. Halves are owned and deleted by their display, while configurations are only
 * pointed to.
 */
#include "Display.h"

#include "AnalogData.h"
#include "LeakData.h"
#include "MfcConstants.h"
#include "ProgramSettings.h"
#include "Table.h"
#include "Units.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

// Has no factory, so a plain CDisplay cannot be made from a stream; the entry serves as a base and
// as the expected class in exchangeChild.
const CRuntimeClass CDisplay::runtimeClass = {"CDisplay", 1, &CObject::runtimeClass, nullptr};

// The last argument is the schema number, which ReadObject compares with the stored one and
// refuses if it differs. CAudio derives from CObject directly, so it cannot be read as half of a
// display.
TESSEL_IMPLEMENT_SERIAL(CAnalogDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CBarDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CLibDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CLeakDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CPanelDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CTableDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CPvsTDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CSplitDisplay, CDisplay, 1)
TESSEL_IMPLEMENT_SERIAL(CAudio, CObject, 1)

namespace {

// Returns a reference to a function-local static, so that the setter and GetScreenRes share one
// variable that is null until it is set.
Tessel::ScreenSizeProvider &screenSizeProvider()
{
    static Tessel::ScreenSizeProvider provider = nullptr;
    return provider;
}

void setTitle(CDisplayAttributes &attrs, QByteArrayView text)
{
    setText(attrs.title, sizeof attrs.title, text);
}

// The search stops at size, so an array without a terminator is not read past its end. The view
// points into the buffer and must not outlive it.
QByteArrayView textOf(const char *buffer, size_t size)
{
    return QByteArrayView(buffer, qsizetype(strnlen(buffer, size)));
}

template<int n>
QByteArrayView textOf(const char (&buffer)[n])
{
    return textOf(buffer, n);
}

QList<double> widened(const QList<float> &values)
{
    QList<double> out;
    out.reserve(values.size());
    for (float v : values)
        out.append(double(v));
    return out;
}

// A count read from the stream: never negative, and the floats it stands for
// (bytesEach per element, at least a float's worth so that values made
// without bytes behind them stay bounded too) must be in the bytes left.
qint32 readCount(CArchive &ar, qint64 bytesEach)
{
    const qint64 offset = ar.offset();
    qint32 n;
    ar.exchange(n);
    // With 100 bytes left, a bytesEach of 8 accepts at most 12 elements; a bytesEach of 0 is
    // raised to 4 and accepts at most 25.
    if (n < 0 || qint64(n) > ar.bytesLeft() / std::max<qint64>(bytesEach, 4))
        ar.fail(CArchiveException::BadCount, offset);
    return n;
}

// A number of floats that follow without a count of their own.
void requireFloats(CArchive &ar, qint64 n)
{
    // A negative n passes this test, so callers make sure that n is positive first.
    if (n > ar.bytesLeft() / 4)
        ar.fail(CArchiveException::BadCount);
}

// Reading outside the list gives 0, which lets the storing loops write more points than a list
// holds and fill the rest with zeros.
float floatAt(const QList<float> &values, qsizetype i)
{
    return i >= 0 && i < values.size() ? values[i] : 0.0f;
}

// 32-bit differences of the earlier software, wrapping instead of overflowing.
qint32 wrapDiff(qint32 a, qint32 b)
{
    // Unsigned subtraction is defined to wrap, while signed overflow is not: 2147483647 minus -1
    // gives -2147483648.
    return qint32(quint32(a) - quint32(b));
}

// Trend values are stored multiplied by this factor and divided by it on loading. Without units
// they pass unchanged.
float partialFactor(CUnits *units)
{
    return units ? units->GetTorrToPartialUnitsFactor() : 1.0f;
}

qint32 dataPointsOf(CAnalogData *config)
{
    return config ? config->dataPoints : 0;
}

// The analog and histogram displays' data buffer: copied out at the
// configuration's data points, or taken from a data record.
void copyBuffer(QList<float> &data, qint32 dataPoints, void *buffer)
{
    // The buffer must have room for dataPoints floats. The display's own list is resized as well:
    // a shorter one is padded with zeros, a longer one is cut.
    if (dataPoints <= 0)
        return;
    data.resize(dataPoints, 0.0f);
    std::memcpy(buffer, data.constData(), size_t(dataPoints) * sizeof(float));
}

void takeRecord(QList<float> &data, qint32 dataPoints, const void *record)
{
    // A negative number of data points empties the list. Otherwise the record must hold at least
    // that many floats, since its size is not known here.
    const qint32 n = std::max(dataPoints, 0);
    data.resize(n, 0.0f);
    if (n > 0)
        std::memcpy(data.data(), record, size_t(n) * sizeof(float));
}

// Appends n stored values divided by the unit factor.
void readScaled(CArchive &ar, QList<float> &values, qint32 n, float factor)
{
    // Works behind the values already present, so a caller that wants a fresh list clears it
    // first. With a factor of 4, a stored 8 becomes 2.
    const qsizetype start = values.size();
    values.resize(start + n);
    float *out = values.data() + start;
    ar.exchangeFloats(out, n);
    const float scale = 1.0f / factor;
    for (qint32 i = 0; i < n; ++i)
        out[i] *= scale;
}

// Appends n times: the stored ones, or n steps of the interval when the
// file holds none.
void readTimes(CArchive &ar, QList<float> &times, qint32 n, bool timesStored, float interval)
{
    const qsizetype start = times.size();
    times.resize(start + n);
    float *out = times.data() + start;
    if (timesStored) {
        ar.exchangeFloats(out, n);
        return;
    }
    // Each time is computed from its index, so rounding errors do not add up. Three points at an
    // interval of 0.5 give 0, 0.5 and 1.
    for (qint32 i = 0; i < n; ++i)
        out[i] = float(i) * interval;
}

// Brings a display's data buffer to the configuration's data points.
void exchangeDataBuffer(CArchive &ar, QList<float> &data, qint32 dataPoints)
{
    if (dataPoints <= 0)
        return;
    // The data points come from the configuration, not from a checked count, so they are tested
    // here before the list grows.
    if (ar.IsLoading())
        requireFloats(ar, dataPoints);
    // When storing, this pads or cuts the list so that the number of floats written matches the
    // data points, which is all a reader has to go by.
    data.resize(dataPoints, 0.0f);
    ar.exchangeFloats(data.data(), dataPoints);
}
} // namespace

CDisplayAttributes::CDisplayAttributes()
{
    text1[0] = '\0';
    text2[0] = '\0';
    title[0] = '\0';
    tableFlag = 0;
    panelFlag = 0;
    trendFlag = 0;
    leakFlag = 0;
}

CDisplayAttributes::~CDisplayAttributes() = default;

CDisplayAttributes &CDisplayAttributes::operator=(const CDisplayAttributes &other)
{
    // A byte copy is right only while the members own no memory; a string or list member would end
    // up shared and freed twice. The cast keeps compilers from warning about memcpy into a class
    // type.
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
    return *this;
}

void Tessel::setScreenSizeProvider(ScreenSizeProvider provider)
{
    screenSizeProvider() = provider;
}

CDisplay::CDisplay() = default;

// Deleting a half also deletes that half's own halves. exchangeChild has released them from the
// archive, so the archive does not delete them too.
CDisplay::~CDisplay()
{
    delete firstChild;
    delete secondChild;
}

void CDisplay::exchangeChild(CArchive &ar, CDisplay *&child)
{
    if (ar.IsStoring()) {
        ar.WriteObject(child);
        return;
    }
    // Kept so that an error below points at the reference and not behind the object.
    const qint64 offset = ar.offset();
    CObject *object = ar.ReadObject(&CDisplay::runtimeClass);
    if (!object) {
        child = nullptr;
        return;
    }
    // A half belongs to its display: only a display made here may fill it.
    if (!ar.lastObjectWasNew())
        ar.fail(CArchiveException::BadIndex, offset);
    // ReadObject has checked the class, so the static cast holds. The old pointer is replaced
    // without a delete, so loading expects a display that has no halves yet.
    child = static_cast<CDisplay *>(ar.adopt(object).release());
}

// Derived classes call this after their own members, and that order is part of the stream. Each
// half is read in full, with its own values and halves, before the screen fields of this display.
void CDisplay::Serialize(CArchive &ar)
{
    exchangeChild(ar, firstChild);
    exchangeChild(ar, secondChild);
    ar.exchange(screenWidth);
    ar.exchange(screenHeight);
    ar.exchange(graphPosition);
    ar.exchange(dataValid);
}

// The base getters with an output argument leave it untouched, so a caller asking an unsuitable
// kind of display keeps what it passed in.
void CDisplay::GetSpectralData(QList<double> &, int) { }

QList<double> CDisplay::GetSpectralData(int)
{
    return {};
}

void CDisplay::GetTimeSeriesData(QList<QList<double>> &, QList<double> &, int) { }

void CDisplay::GetDisplayAttrs(CDisplayAttributes &, int) { }

void CDisplay::SetParentDoc(CRgaDoc *doc)
{
    parentDoc = doc;
}

int CDisplay::UpdateDisplay()
{
    return 0;
}

int CDisplay::GetTimeData(void **data)
{
    *data = nullptr;
    return 0;
}

int CDisplay::GetBufSize()
{
    return 0;
}

float CDisplay::GetBufData(int)
{
    return 0.0f;
}

float CDisplay::GetBufTimeData(int)
{
    return 0.0f;
}

int CDisplay::GetDataIsValid()
{
    return dataValid;
}

float CDisplay::CurrentData()
{
    return 0.0f;
}

// Also the fallback of the derived displays when they have no configuration.
int CDisplay::GetAxisScale()
{
    return 1;
}

// The result 1 does not mean that data was taken: this version ignores the record, and the derived
// ones return 1 for a null record too.
int CDisplay::SaveDataRecord(void *)
{
    return 1;
}

int CDisplay::GetLastData(void *)
{
    return 1;
}

int CDisplay::IsTotalPressureOn()
{
    return 0;
}

int CDisplay::GetPointsInTimeGraph()
{
    return 0;
}

int CDisplay::Recreate()
{
    // The old display goes first and its result is ignored; the caller gets that of CreateDisplay.
    DeleteDisplay();
    return CreateDisplay();
}

int CDisplay::IsCursorOn()
{
    return cursorOn;
}

int CDisplay::Scroll(int, int)
{
    return 1;
}

int CDisplay::GetHistoryMode()
{
    return 1;
}

void CDisplay::Show(int) { }

int CDisplay::GetGraphType(int)
{
    return MFC::GTYPE_NONE;
}

void CDisplay::UpdateLocals() { }

void CDisplay::SetDisplayRegion(int a, int b)
{
    displayRegion[0] = a;
    displayRegion[1] = b;
}

int CDisplay::DetermineLogRange(float low, float high, float *rangeLow, float *rangeHigh,
                                int minExponent)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(high > 0.0f) || !std::isfinite(high))
        return 0;
    const int top = int(std::ceil(std::log10(high)));
    // A low value without a usable logarithm gives six decades below the top: with top at -4,
    // bottom becomes -10.
    int bottom = low > 0.0f && std::isfinite(low) ? int(std::floor(std::log10(low))) : top - 6;
    if (bottom < minExponent)
        bottom = minExponent;
    *rangeLow = float(std::pow(10.0, bottom));
    *rangeHigh = float(std::pow(10.0, top));
    return 1;
}

int CDisplay::DeleteDisplay()
{
    return 1;
}

int CDisplay::GetAutoScale()
{
    return autoScale;
}

void CDisplay::GetScreenRes()
{
    // These values stand when no provider is set, and a provider may overwrite them.
    int width = 800;
    int height = 600;
    if (screenSizeProvider())
        screenSizeProvider()(&width, &height);
    // The listed widths get a fixed height whatever height was reported. Other widths take eight
    // tenths of it, so 1920 by 1080 gives 864; the 64-bit constant keeps the product from
    // overflowing.
    switch (width) {
    case 640:
        screenWidth = 640;
        screenHeight = 397;
        break;
    case 800:
        screenWidth = 800;
        screenHeight = 517;
        break;
    case 1024:
        screenWidth = 1024;
        screenHeight = 685;
        break;
    case 1280:
        screenWidth = 1280;
        screenHeight = 940;
        break;
    default:
        screenWidth = width;
        screenHeight = int(8LL * height / 10);
        break;
    }
}

// Analog spectrum.

CAnalogDisplay::CAnalogDisplay()
{
    displayType = MFC::CDISPLAY_ANALOG;
    autoScale = 1;
}

CAnalogDisplay::~CAnalogDisplay() = default;

void CAnalogDisplay::Serialize(CArchive &ar)
{
    ar.exchangeObject(config);
    // Has to follow the configuration, which supplies the number. Without a configuration it is 0
    // and the stored count alone decides how much is read.
    const qint32 dataPoints = dataPointsOf(config);
    if (ar.IsLoading()) {
        const qint32 count = readCount(ar, 0);
        storedCount = count;
        // The larger number wins: a count of 200 with 300 data points reads 300 floats. readCount
        // has bounded only the count, so the result is checked again before the list is resized.
        const qint32 n = std::max(count, dataPoints);
        if (n > 0) {
            requireFloats(ar, n);
            data.resize(n, 0.0f);
            ar.exchangeFloats(data.data(), n);
        }
    } else {
        qint32 count = validCount;
        ar.exchange(count);
        storedCount = count;
        exchangeDataBuffer(ar, data, dataPoints);
    }
    CDisplay::Serialize(ar);
}

void CAnalogDisplay::GetSpectralData(QList<double> &out, int)
{
    out = widened(data);
}

QList<double> CAnalogDisplay::GetSpectralData(int index)
{
    QList<double> out;
    GetSpectralData(out, index);
    return out;
}

void CAnalogDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    // Without a configuration the attributes stay as the caller passed them. A title longer than
    // the target is cut by setText.
    if (config)
        setTitle(attrs, textOf(config->chartTitle));
}

int CAnalogDisplay::CopyData(void *buffer)
{
    copyBuffer(data, dataPointsOf(config), buffer);
    // The result is not the number of floats copied; that is the configuration's data points, and
    // the buffer must be sized by it.
    return validCount;
}

float CAnalogDisplay::CurrentData()
{
    return floatAt(data, currentIndex);
}

int CAnalogDisplay::GetAxisScale()
{
    return config ? config->axisScale : CDisplay::GetAxisScale();
}

// Replaces the whole buffer by one scan. The record must hold as many floats as the configuration
// has data points; a null record changes nothing.
int CAnalogDisplay::SaveDataRecord(void *record)
{
    if (!record)
        return 1;
    takeRecord(data, dataPointsOf(config), record);
    validCount = qint32(data.size());
    currentIndex = 0;
    dataValid = 1;
    return 1;
}

int CAnalogDisplay::IsTotalPressureOn()
{
    return config ? config->totalPressureFlag : 0;
}

void CAnalogDisplay::UpdateLocals()
{
    if (!config)
        return;
    // Refreshes the configuration's ticks too, so this call changes the shared record and not just
    // the display.
    config->SetXAxisTicks();
    // n points span n - 1 steps: masses 1 to 50 with 491 points give 49 / 490 = 0.1. Both
    // differences become floats before the division, so no fraction is lost.
    massStep = float(wrapDiff(config->stopMass, config->startMass))
        / float(wrapDiff(config->dataPoints, 1));
}

// Histogram.

CBarDisplay::CBarDisplay()
{
    displayType = MFC::CDISPLAY_HISTOGRAM;
    autoScale = 1;
}

CBarDisplay::~CBarDisplay() = default;

// Unlike the analog display, no count is stored here. The configuration's data points alone say
// how many floats follow, and without a configuration none do.
void CBarDisplay::Serialize(CArchive &ar)
{
    ar.exchangeObject(config);
    exchangeDataBuffer(ar, data, dataPointsOf(config));
    CDisplay::Serialize(ar);
}

void CBarDisplay::GetSpectralData(QList<double> &out, int)
{
    out = widened(data);
}

QList<double> CBarDisplay::GetSpectralData(int index)
{
    QList<double> out;
    GetSpectralData(out, index);
    return out;
}

void CBarDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    if (config)
        setTitle(attrs, textOf(config->chartTitle));
}

int CBarDisplay::CopyData(void *buffer)
{
    copyBuffer(data, dataPointsOf(config), buffer);
    // As with the analog display, the buffer size follows from the data points and not from this
    // result.
    return validCount;
}

float CBarDisplay::CurrentData()
{
    return floatAt(data, currentIndex);
}

int CBarDisplay::GetAxisScale()
{
    return config ? config->axisScale : CDisplay::GetAxisScale();
}

int CBarDisplay::SaveDataRecord(void *record)
{
    if (!record)
        return 1;
    takeRecord(data, dataPointsOf(config), record);
    // Taken from the list after takeRecord has sized it, so a negative number of data points
    // counts as 0.
    validCount = qint32(data.size());
    currentIndex = 0;
    dataValid = 1;
    return 1;
}

int CBarDisplay::IsTotalPressureOn()
{
    return config ? config->totalPressureFlag : 0;
}

// Library spectrum.

CLibDisplay::CLibDisplay()
{
    displayType = MFC::CDISPLAY_LIBRARY;
}

CLibDisplay::~CLibDisplay() = default;

void CLibDisplay::Serialize(CArchive &ar)
{
    ar.exchangeObject(config);
    const qint32 n = dataPointsOf(config);
    if (n > 0) {
        if (ar.IsLoading())
            requireFloats(ar, n);
        // The display holds 300 values; further stored values are read and
        // dropped, and stored back as 0.
        for (qint32 i = 0; i < n; ++i) {
            // One variable serves both directions. With 350 data points, the last 50 pass through
            // v alone, which keeps the stream in step for the base part that follows.
            float v = i < maxValues ? values[i] : 0.0f;
            ar.exchange(v);
            if (i < maxValues)
                values[i] = v;
        }
    }
    CDisplay::Serialize(ar);
}

void CLibDisplay::GetSpectralData(QList<double> &out, int)
{
    // The number of values follows the stop mass, not the data points: a stop mass of 100 gives
    // values[0] to values[99]. Without a configuration a single value is returned.
    const int k = config ? std::min(config->stopMass, maxValues) : 1;
    out.clear();
    for (int i = 0; i < k; ++i)
        out.append(double(values[i]));
}

QList<double> CLibDisplay::GetSpectralData(int index)
{
    QList<double> out;
    GetSpectralData(out, index);
    return out;
}

void CLibDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    if (!config)
        return;
    // Joined in full first and cut to the title's size afterwards, so a long chart title can push
    // out the library title.
    const QByteArray title = textOf(config->chartTitle).toByteArray() + " - "
        + textOf(config->libraryTitle).toByteArray();
    setTitle(attrs, title);
}

int CLibDisplay::CopyData(void *buffer)
{
    // Copies no more than the fixed array holds, even when the configuration has more data points.
    // The result is 1 in either case and says nothing about the number copied.
    const qint32 n = std::min(dataPointsOf(config), qint32(maxValues));
    if (n >= 1)
        std::memcpy(buffer, values, size_t(n) * sizeof(float));
    return 1;
}

int CLibDisplay::GetAxisScale()
{
    return config ? config->axisScale : CDisplay::GetAxisScale();
}

// Leak-test trend.

CLeakDisplay::CLeakDisplay()
{
    displayType = MFC::CDISPLAY_LEAK;
}

CLeakDisplay::~CLeakDisplay() = default;

void CLeakDisplay::Serialize(CArchive &ar)
{
    // Remembered because a missing configuration is noticed only after its reference has been
    // read.
    const qint64 configOffset = ar.offset();
    ar.exchangeObject(config);
    // How much follows depends on the configuration's file version and units.
    if (ar.IsLoading() && !config)
        ar.fail(CArchiveException::MissingObject, configOffset);
    const float factor = config ? partialFactor(config->units) : 1.0f;
    if (ar.IsLoading()) {
        const bool timesStored = config->fileVersion >= 2;
        // A point takes 4 bytes for its value and, from file version 2 on, 4 more for its time.
        // Older files get their times from the interval instead.
        const qint32 n = readCount(ar, timesStored ? 8 : 4);
        storedCount = n;
        if (n >= 1) {
            // The read helpers append, so old points have to go first. A count of 0 skips this and
            // leaves both lists as they were.
            values.clear();
            times.clear();
            readScaled(ar, values, n, factor);
            readTimes(ar, times, n, timesStored, config->interval);
        }
    } else {
        qint32 n = points;
        ar.exchange(n);
        storedCount = n;
        if (n >= 1) {
            // Padding or cutting to n makes the number of values match the count just written. The
            // times follow the values, the layout that loading expects from file version 2 on.
            values.resize(n, 0.0f);
            for (float v : values) {
                // Scaled in a copy, so the values in memory keep their units.
                float stored = v * factor;
                ar.exchange(stored);
            }
            for (qint32 i = 0; i < n; ++i) {
                float t = floatAt(times, i);
                ar.exchange(t);
            }
        }
    }
    CDisplay::Serialize(ar);
}

void CLeakDisplay::GetTimeSeriesData(QList<QList<double>> &series, QList<double> &timesOut, int)
{
    // The series is added to what the caller already has, while the times are replaced.
    series.append(widened(values));
    timesOut = widened(times);
}

void CLeakDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    if (!config)
        return;
    setTitle(attrs, textOf(config->chartTitle));
    attrs.leakFlag = 1;
}

float CLeakDisplay::GetBufData(int i)
{
    return floatAt(values, i);
}

float CLeakDisplay::GetBufTimeData(int i)
{
    return floatAt(times, i);
}

int CLeakDisplay::GetAxisScale()
{
    return config ? config->axisScale : CDisplay::GetAxisScale();
}

// Annunciator panel and table.

namespace {
// Ten floats are exchanged whatever the number of active entries, so the layout does not depend on
// the table and a null reference can be accepted here.
void exchangeCurrentValues(CArchive &ar, CTable *&config, float (&values)[10])
{
    ar.exchangeObject(config);
    ar.exchangeArray(values);
}

void appendCurrentValues(CTable *config, const float (&values)[10], QList<QList<double>> &series,
                         QList<double> &times)
{
    if (!config)
        return;
    // Three active entries give three series of one value each and a single time of 0. The active
    // count must stay within the ten slots of values.
    const int count = config->activeCount();
    for (int k = 0; k < count; ++k)
        series.append(QList<double>{double(values[k])});
    times.append(0.0);
}
} // namespace

CPanelDisplay::CPanelDisplay()
{
    displayType = MFC::CDISPLAY_PANEL;
}

CPanelDisplay::~CPanelDisplay() = default;

void CPanelDisplay::Serialize(CArchive &ar)
{
    exchangeCurrentValues(ar, config, values);
    CDisplay::Serialize(ar);
}

void CPanelDisplay::GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int)
{
    appendCurrentValues(config, values, series, times);
}

void CPanelDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    if (config)
        attrs.panelFlag = 1;
}

CTableDisplay::CTableDisplay()
{
    displayType = MFC::CDISPLAY_TABLE;
}

CTableDisplay::~CTableDisplay() = default;

void CTableDisplay::Serialize(CArchive &ar)
{
    exchangeCurrentValues(ar, config, values);
    CDisplay::Serialize(ar);
}

void CTableDisplay::GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int)
{
    appendCurrentValues(config, values, series, times);
}

void CTableDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    if (config)
        attrs.tableFlag = 1;
}

int CTableDisplay::IsTotalPressureOn()
{
    return config ? config->totalPressureFlag : 0;
}

// Pressure-versus-time trend.

CPvsTDisplay::CPvsTDisplay()
{
    displayType = MFC::CDISPLAY_PVST;
    autoScale = 1;
}

CPvsTDisplay::~CPvsTDisplay() = default;

void CPvsTDisplay::Serialize(CArchive &ar)
{
    const qint64 configOffset = ar.offset();
    ar.exchangeObject(config);
    // How much follows depends on the table's active entries and file version.
    if (ar.IsLoading() && !config)
        ar.fail(CArchiveException::MissingObject, configOffset);
    const float factor = config ? partialFactor(config->units) : 1.0f;
    const int entries = config ? config->activeCount() : 0;
    if (ar.IsLoading()) {
        // readCount cannot be used here: the bytes per point depend on the file version, which may
        // still be replaced below.
        const qint64 countOffset = ar.offset();
        qint32 n;
        ar.exchange(n);
        storedCount = n;
        if (n < 0)
            ar.fail(CArchiveException::BadCount, countOffset);
        if (n >= 1) {
            // A version outside 1 to 1000 is replaced by the last one kept in the program
            // settings. This must come before the test for stored times, and it changes the table
            // itself.
            if (config->fileVersion < 1 || config->fileVersion > 1000)
                config->fileVersion = ProgramSettings::instance().lastFileVersion;
            const bool timesStored = config->fileVersion >= 3;
            // Four entries with stored times take 20 bytes per point, so 100 bytes left allow 5
            // points. With no entries and no times the divisor is raised to 4, which avoids a
            // division by zero.
            const qint64 bytesEach = 4 * (entries + (timesStored ? 1 : 0));
            if (qint64(n) > ar.bytesLeft() / std::max<qint64>(bytesEach, 4))
                ar.fail(CArchiveException::BadCount, countOffset);

            // Clearing before resizing leaves each channel empty, as readScaled appends. The
            // stream holds all points of one channel before the next channel starts.
            channels.clear();
            channels.resize(entries);
            for (QList<float> &channel : channels)
                readScaled(ar, channel, n, factor);
            readTimes(ar, times, n, timesStored, config->interval);

            // The table's time axis follows the trend read.
            if (n > config->timeAxisPoints)
                config->timeAxisPoints = n;
            config->timeAxisMin = 0.0f;
            // 100 axis points at an interval of 2 put the end of the axis at 200.
            config->timeAxisMax = float(config->timeAxisPoints) * config->interval;
            config->rgaMinTime = 0.0f;
            config->rgaMaxTime = 0.0f;
            if (times.size() == n)
                config->rgaMaxTime = times[n - 1];
            // Stored times can run past points times interval; the axis is then stretched to the
            // last one.
            if (config->rgaMaxTime > config->timeAxisMax)
                config->timeAxisMax = config->rgaMaxTime;
        }
    } else {
        qint32 n = points;
        ar.exchange(n);
        storedCount = n;
        if (n >= 1) {
            for (int k = 0; k < entries; ++k) {
                // Stands in for an active entry without a channel, which is then written as zeros
                // so that the stream still holds n floats per entry.
                const QList<float> none;
                const QList<float> &channel = k < channels.size() ? channels[k] : none;
                for (qint32 i = 0; i < n; ++i) {
                    float v = floatAt(channel, i) * factor;
                    ar.exchange(v);
                }
            }
            for (qint32 i = 0; i < n; ++i) {
                float t = floatAt(times, i);
                ar.exchange(t);
            }
        }
    }
    CDisplay::Serialize(ar);
}

void CPvsTDisplay::GetTimeSeriesData(QList<QList<double>> &series, QList<double> &timesOut, int)
{
    // No more series than the display holds values for.
    const qsizetype count = config ? std::min<qsizetype>(config->activeCount(), channels.size()) : 0;
    for (qsizetype k = 0; k < count; ++k)
        series.append(widened(channels[k]));
    timesOut = widened(times);
}

void CPvsTDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int)
{
    if (!config)
        return;
    setTitle(attrs, textOf(config->note1));
    attrs.trendFlag = 1;
}

float CPvsTDisplay::GetBufTimeData(int i)
{
    return floatAt(times, i);
}

int CPvsTDisplay::GetAxisScale()
{
    return config ? config->axisScale : CDisplay::GetAxisScale();
}

int CPvsTDisplay::IsTotalPressureOn()
{
    return config ? config->totalPressureFlag : 0;
}

void CPvsTDisplay::UpdateLocals()
{
    // As with the mass step, n points span n - 1 steps: an axis from 0 to 200 with 101 points
    // gives 2.
    if (config)
        timeStep = (config->timeAxisMax - config->timeAxisMin)
            / float(wrapDiff(config->timeAxisPoints, 1));
}

void CPvsTDisplay::SetTableCfg(CTable *table)
{
    // The table is only pointed to: the former one is not deleted, and the new one must outlive
    // its use here.
    config = table;
}

// Split view.

CSplitDisplay::CSplitDisplay()
{
    displayType = MFC::CDISPLAY_SPLIT;
}

CSplitDisplay::~CSplitDisplay() = default;

void CSplitDisplay::Serialize(CArchive &ar)
{
    // The halves travel in the base part, and graphTypes is not stored.
    CDisplay::Serialize(ar);
}

CDisplay *CSplitDisplay::half(int index) const
{
    if (index == 0)
        return firstChild;
    if (index == 1)
        return secondChild;
    // Any other index gives no half, which the getters below treat as nothing to do.
    return nullptr;
}

void CSplitDisplay::GetSpectralData(QList<double> &data, int index)
{
    CDisplay *h = half(index);
    // dynamic_cast of a null pointer gives null, so an empty half needs no test of its own. Halves
    // that are not spectra leave data untouched.
    if (dynamic_cast<CAnalogDisplay *>(h) || dynamic_cast<CBarDisplay *>(h)
        || dynamic_cast<CLibDisplay *>(h))
        h->GetSpectralData(data, -1);
}

void CSplitDisplay::GetTimeSeriesData(QList<QList<double>> &series, QList<double> &times, int index)
{
    CDisplay *h = half(index);
    // Only these three kinds are asked; another kind, such as a leak test, adds nothing.
    if (dynamic_cast<CPvsTDisplay *>(h) || dynamic_cast<CPanelDisplay *>(h)
        || dynamic_cast<CTableDisplay *>(h))
        h->GetTimeSeriesData(series, times, -1);
}

void CSplitDisplay::GetDisplayAttrs(CDisplayAttributes &attrs, int index)
{
    // The index passed on is -1, so a split view nested as a half finds no half for it and leaves
    // the attributes unchanged.
    if (CDisplay *h = half(index))
        h->GetDisplayAttrs(attrs, -1);
}

int CSplitDisplay::UpdateDisplay()
{
    // The first half is handled before the second, an empty one is skipped, and the results of the
    // halves are dropped.
    for (CDisplay *h : {firstChild, secondChild}) {
        if (h)
            h->UpdateDisplay();
    }
    return 1;
}

int CSplitDisplay::Reserved2(int a, int b)
{
    for (CDisplay *h : {firstChild, secondChild}) {
        if (h)
            h->Reserved2(a, b);
    }
    return 1;
}

int CSplitDisplay::GetDataIsValid()
{
    // One valid half is enough. A nonzero answer of the first becomes 1, while the second's answer
    // is passed on as it is.
    if (firstChild && firstChild->GetDataIsValid() != 0)
        return 1;
    return secondChild ? secondChild->GetDataIsValid() : 0;
}

int CSplitDisplay::GetAxisScale()
{
    // A table in the first half hands the question to the second. If the chosen half is empty, the
    // default of 1 applies, even when the other half is present.
    CDisplay *h = dynamic_cast<CTableDisplay *>(firstChild) ? secondChild : firstChild;
    return h ? h->GetAxisScale() : CDisplay::GetAxisScale();
}

int CSplitDisplay::GetPointsInTimeGraph()
{
    // When both halves are trends, the first one answers.
    if (dynamic_cast<CPvsTDisplay *>(firstChild))
        return firstChild->GetPointsInTimeGraph();
    if (dynamic_cast<CPvsTDisplay *>(secondChild))
        return secondChild->GetPointsInTimeGraph();
    return 0;
}

int CSplitDisplay::CreateDisplay()
{
    for (CDisplay *h : {firstChild, secondChild}) {
        if (h)
            h->CreateDisplay();
    }
    return 1;
}

int CSplitDisplay::GetGraphType(int i)
{
    // The index is tested before the array is read, so other values give GTYPE_NONE.
    return i == 0 || i == 1 ? graphTypes[i] : MFC::GTYPE_NONE;
}

void CSplitDisplay::UpdateLocals()
{
    for (CDisplay *h : {firstChild, secondChild}) {
        if (h)
            h->UpdateLocals();
    }
}

CAudio::CAudio() = default;

CAudio::~CAudio() = default;
