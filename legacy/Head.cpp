/*
 * Serialises the instrument head in two stream forms, estimates scan durations from the timing
 * table and tests sensitivity factors against limits. Both forms begin with exchangeLeadingItems,
 * whose last item is the version number that decides whether some later values are replaced, and
 * both end a load with repairRanges. The control-unit type then selects the sensitivity limits,
 * the lowest mass and the points-per-amu range. The simulated head overrides several defaults in
 * its constructor, partly from the profile, and stores simulator values instead of storedInts and
 * the two sensitivity factors.
 */
#include "Head.h"

#include "Profile.h"

#include <QString>

#include <algorithm>
#include <cstring>

TESSEL_IMPLEMENT_SERIAL(CHead, CObject, 1)
TESSEL_IMPLEMENT_SERIAL(CRGADummyHead, CHead, 1)

namespace {
// Heads older than this stored no sensitivity factors of their own.
constexpr qint32 firstVersionWithFactors = 5;
// Simulated heads older than this stored no simulator values.
constexpr qint32 firstVersionWithSimulatorValues = 4;
constexpr int profilePortDefault = -1000;

// 32-bit integer arithmetic of the earlier software, wrapping instead of
// overflowing.
qint32 wrapSub(qint32 a, qint32 b)
{
    // Unsigned subtraction wraps modulo 2^32 where signed overflow would be undefined behaviour:
    // 2147483647 minus -1 gives -2147483648.
    return qint32(quint32(a) - quint32(b));
}

qint32 wrapMul(qint32 a, qint32 b)
{
    return qint32(quint32(a) * quint32(b));
}

struct SensitivityLimits
{
    float high;
    float low;
};
} // namespace

CHead::CHead() = default;

CHead::~CHead() = default;

// The order is the file layout shared by both stream forms, so an item inserted here would shift
// everything read after it.
void CHead::exchangeLeadingItems(CArchive &ar)
{
    ar.exchange(comPortNumber);
    ar.exchange(cemGainMass);
    ar.exchange(savedCemState);
    ar.exchange(operatingMode);
    ar.exchange(ecuType);
    ar.exchange(versionNumber);
}

// A stored mode of 7 becomes 4. The initial type 3 is written unchanged, but reads back as 0.
void CHead::repairRanges()
{
    if (operatingMode < 0 || operatingMode > 4)
        operatingMode = 4;
    if (ecuType < 0 || ecuType > 2)
        ecuType = 0;
}

void CHead::Serialize(CArchive &ar)
{
    // When loading, the exchange overwrites this with the stored flag, while cemOn itself keeps
    // its value.
    savedCemState = cemOn;
    exchangeLeadingItems(ar);
    ar.exchangeArray(storedInts);
    // The two factors have a place in the stream at every version, so they must be read before
    // older versions replace them.
    ar.exchange(totPresSensFactor);
    ar.exchange(partPresSensFactor);
    if (ar.IsLoading() && versionNumber < firstVersionWithFactors) {
        totPresSensFactor = 1e-5f;
        partPresSensFactor = 1e-4f;
    }
    ar.exchangeArray(storedFloats);
    ar.exchangeArray(texts);
    if (ar.IsLoading())
        repairRanges();
}

int CHead::GetHeadIsPresentFlag()
{
    return headPresent;
}

int CHead::GetHeadStatusText(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // QString::asprintf formats in the C locale whatever the process locale is.
    const QByteArray text
        = QString::asprintf("Focus Voltage, %d, Volts \n%s \nElectron Energy, %d, eV \nCEM Voltage, "
                            "%d, Volts\nCEM Gain, %1.2E \nSensitivity Factor, %1.2E \nFilament "
                            "Current, %.2f, mAmps\n",
                            focusVoltage, ionEnergyHigh ? "Ion Energy, HIGH" : "Ion Energy, LOW",
                            electronEnergy, cemVoltage, double(cemGain),
                            double(GetPartPresSensFact()), double(filamentCurrent))
              .toLatin1();
    // Leaves room for the terminator: a size of 1 gives an empty string, and a shortened text
    // still returns 1.
    const qsizetype n = std::min<qsizetype>(text.size(), size - 1);
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
    return 1;
}

int CHead::GetECUtype()
{
    return ecuType;
}

float CHead::GetPartPresSensFact()
{
    return partPresSensFactor;
}

int CHead::timingFor(int noiseFloor) const
{
    // Elements 8 to 11 are not noise-floor timings; a stored noise floor can be
    // anything, so it never indexes past them.
    return timing[std::clamp(noiseFloor, 0, 7)];
}

int CHead::ComputeAnalogScanTime(float *result, int startMass, int stopMass, int noiseFloor,
                                 int pointsPerAmu)
{
    const float t = float(timingFor(noiseFloor));
    // The extra 1 counts the sample at the stop mass as well as the one at the start.
    const float samples = float(qint32(quint32(wrapMul(wrapSub(stopMass, startMass), pointsPerAmu)) + 1u));
    const float perSample = t / float(pointsPerAmu) + 0.5f;
    *result = (samples * perSample + t + 1.0f) / 675.0f + float(timing[8]) / 1000.0f;
    return 1;
}

// Both end masses count. With noise floor 0, x is 1350 / 10 + 0.5 = 135.5, so each mass costs (17
// + 7) * 135.5 = 3252 units, and masses 1 to 50 take about 240.9 seconds.
int CHead::ComputeHistogramScanTime(float *result, int startMass, int stopMass, int noiseFloor)
{
    const float p = float(timing[9]);
    const float q = float(timing[10]);
    const float x = float(timingFor(noiseFloor)) / p + 0.5f;
    const float masses = float(qint32(quint32(wrapSub(stopMass, startMass)) + 1u));
    *result = ((float(timing[10] + timing[9])) * x + q * x) * masses / 675.0f;
    return 1;
}

int CHead::ComputeSinglePointScanTime(float *result, int noiseFloor)
{
    const float t = float(timingFor(noiseFloor));
    const float p = float(timing[9]);
    const float q = float(timing[10]);
    *result = (q * (t / p + 0.5f) + 0.5f * t + 1.0f) / 675.0f + float(timing[11]) / 1000.0f
        + 0.002f;
    return 1;
}

// Types 0 and 2 choose by selector and ignore the mode; type 1 chooses by mode and ignores the
// selector. Unmatched combinations get zero limits, so there a positive factor counts as high and
// a negative one as low.
static SensitivityLimits sensitivityLimits(int ecuType, int operatingMode, int selector)
{
    switch (ecuType) {
    case 0:
    case 2:
        if (selector == 0)
            return {0.0003f, 1e-5f};
        if (selector == 1)
            return {1e-4f, 2e-7f};
        return {0.0f, 0.0f};
    case 1:
        if (operatingMode == 0 || operatingMode == 1)
            return {1e-5f, 1e-7f};
        if (operatingMode >= 2 && operatingMode <= 4)
            return {1e-4f, 1e-6f};
        return {0.0f, 0.0f};
    default:
        return {0.0f, 0.0f};
    }
}

// The comparison is strict, so a factor equal to the limit is not high.
int CHead::IsSensitivityHigh(int selector, float factor)
{
    return factor > sensitivityLimits(ecuType, operatingMode, selector).high ? 1 : 0;
}

int CHead::IsSensitivityLow(int selector, float factor)
{
    return factor < sensitivityLimits(ecuType, operatingMode, selector).low ? 1 : 0;
}

int CHead::GetMinHeadMass()
{
    return ecuType == 2 ? 0 : 1;
}

// Type 2 scales the range by highResMultiplier: with its initial 35, the minimum is 350 and the
// maximum 875.
int CHead::GetMinPointsPerAmu()
{
    return ecuType == 2 ? wrapMul(10, highResMultiplier) : 10;
}

int CHead::GetMaxPointsPerAmu()
{
    return ecuType == 2 ? wrapMul(25, highResMultiplier) : 25;
}

void CHead::ReadPresets()
{
    defaultElectronEnergy = 70;
    defaultEmissionCurrent = 1.0f;
    defaultFocusVoltage = 90;
    defaultIonizer = 1;
}

// With reporting off this returns normally, so the caller carries on after the call.
void CHead::Exception(int code)
{
    if (exceptionReporting)
        throw CRgaException(code);
}

CRGADummyHead::CRGADummyHead()
{
    cemVoltage = 20;
    cemGain = 50.0f;
    totPresSensFactor = 0.02f;
    partPresSensFactor = 0.0001009f;
    maxHeadMass = 200;
    cemPresent = 1;
    cemOn = 1;
    simulatedFloat = 0.1f;

    // A profile value of 0 means the same as a missing one: the inherited default stays.
    const int factor = Tessel::profileInt(QStringLiteral("Debug"), QStringLiteral("HRQI"), 0);
    if (factor != 0)
        highResFactor = factor;
    const int multiplier = Tessel::profileInt(QStringLiteral("Debug"), QStringLiteral("HRQS"), 0);
    if (multiplier != 0)
        highResMultiplier = multiplier;
    const int port = Tessel::profileInt(QStringLiteral("Last Port Used"), QStringLiteral("Com Port"),
                                        profilePortDefault);
    // The unsigned cast turns negative ports into huge numbers, so one comparison rejects both
    // ends: -1 and 16 become 1, while 3 is kept.
    comPortNumber = (port == profilePortDefault || unsigned(port) >= 16) ? 1 : port;
}

CRGADummyHead::~CRGADummyHead()
{
    pending.clear();
}

void CRGADummyHead::Serialize(CArchive &ar)
{
    // Taken before the first item, so that a bad port is reported at the start of this record's
    // data.
    const qint64 start = ar.offset();
    savedCemState = cemOn;
    exchangeLeadingItems(ar);
    ar.exchange(simulatedFloat);
    ar.exchange(simulatedInt);
    if (ar.IsLoading() && versionNumber < firstVersionWithSimulatorValues) {
        simulatedFloat = 0.0f;
        simulatedInt = 0;
    }
    // The sensitivity factors are not part of this form, so after a load they keep the values they
    // had before it.
    ar.exchangeArray(simulatedFloats);
    ar.exchangeArray(storedFloats);
    ar.exchangeArray(texts);
    if (ar.IsLoading()) {
        if (unsigned(comPortNumber) > 9)
            ar.fail(CArchiveException::BadIndex, start);
        repairRanges();
    }
}

int CRGADummyHead::GetHeadStatusText(char *buffer, int size)
{
    return CHead::GetHeadStatusText(buffer, size);
}
