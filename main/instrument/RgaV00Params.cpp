#include "instrument/RgaV00Params.h"

#include "instrument/InstrumentIdentity.h"
#include "instrument/StatusEnums.h"
#include "instrument/V00Mnemonics.h"

#include <limits>

using namespace V00Cmd;

RgaV00Params::RgaV00Params(QObject *parent)
    : RgaParams(parent)
{
}

QString RgaV00Params::id() const
{
    return valueAsString(V00Cmd::id);
}

int RgaV00Params::massRange() const
{
    const QString identity = id();
    const int range = identity.isEmpty() ? -1 : massRangeFromRgaId(identity);
    return range < 0 ? 100 : range;
}

int RgaV00Params::initialMass() const
{
    return valueAsInt(mi, -1);
}
int RgaV00Params::finalMass() const
{
    return valueAsInt(mf, -1);
}
int RgaV00Params::stepsPerAmu() const
{
    return valueAsInt(sa, -1);
}
int RgaV00Params::noiseFloor() const
{
    return valueAsInt(nf, -1);
}

double RgaV00Params::scanRate() const
{
    const int index = noiseFloor();
    return index < 0 || index >= scanRateTable.size() ? -1.0 : scanRateTable.at(index);
}

int RgaV00Params::electronEnergy() const
{
    return valueAsInt(ee, -1);
}
double RgaV00Params::emissionCurrent() const
{
    return valueAsDouble(fl, -1.0);
}

int RgaV00Params::ionEnergy() const
{
    // "ie" selects one of two ion energies, which depend on the head.
    const int selector = valueAsInt(ie, -1);
    if (selector < 0)
        return selector;
    if (isCisHead())
        return selector != 0 ? 8 : 4;
    return selector != 0 ? 12 : 8;
}

int RgaV00Params::focusVoltage() const
{
    return valueAsInt(vf, -1);
}
int RgaV00Params::cemVoltage() const
{
    return valueAsInt(hv, 0);
}
int RgaV00Params::cemStoredVoltage() const
{
    return valueAsInt(mv, 0);
}
double RgaV00Params::cemStoredGain() const
{
    return valueAsDouble(mg, 0.0);
}
bool RgaV00Params::cemOption() const
{
    return valueAsBool(mo);
}
double RgaV00Params::dcOffset() const
{
    return valueAsInt(di, -1000);
}
double RgaV00Params::dcSlope() const
{
    return valueAsDouble(ds, -1000.0);
}
double RgaV00Params::rfOffset() const
{
    return valueAsDouble(ri, -1000.0);
}
double RgaV00Params::rfSlope() const
{
    return valueAsDouble(rs, -1000.0);
}
int RgaV00Params::ceValue() const
{
    return valueAsInt(ce, -1);
}

int RgaV00Params::singleMassReading() const
{
    qint32 reading = 0;
    return rawReading(mr, reading) ? reading : std::numeric_limits<qint32>::min();
}

double RgaV00Params::totalPressure() const
{
    qint32 reading = 0;
    return rawReading(tp, reading) ? double(reading) : -1000000.0;
}

double RgaV00Params::ppSensitivity() const
{
    return isCisHead() ? cisSensitivity() : valueAsDouble(sp, 0.0);
}

double RgaV00Params::tpSensitivity() const
{
    return valueAsDouble(st, 0.0);
}

double RgaV00Params::cisParameter(int index) const
{
    static const char *const keys[] = {xv1, xv2, xv3, xv4};
    const char *key = index >= 1 && index <= 3 ? keys[index] : xv1;
    return valueAsDouble(key, 0.0) * 0.001;
}

int RgaV00Params::cisParameter5() const
{
    return cisModeFrom(valueAsDouble(xv5, 0.0));
}

void RgaV00Params::clearQmfTuning()
{
    for (const char *key : {di, ds, ri, rs})
        clearValue(key);
}

void RgaV00Params::clearTotalPressure()
{
    insertValue(tp, QByteArray());
}

void RgaV00Params::clearReadings()
{
    clearTotalPressure();
}

void RgaV00Params::storePpSensitivity(double sensitivity)
{
    insertValue(sp, QByteArray::number(sensitivity, 'g', 6));
}

void RgaV00Params::storeTpSensitivity(double sensitivity)
{
    insertValue(st, QByteArray::number(sensitivity, 'g', 6));
}

QString RgaV00Params::statusErrorTexts(const QByteArray &mnemonic, int value) const
{
    static const QMap<QByteArray, const char *> enumNames = {
        {er, "StatusErrorByte"}, {ec, "RS232ErrorByte"}, {ef, "FilamentErrorByte"},
        {em, "CemErrorByte"},    {eq, "QmfErrorByte"},   {ed, "DetErrorByte"},
        {ep, "PsErrorByte"},
    };
    const char *name = enumNames.value(mnemonic, nullptr);
    if (!name)
        return QString();
    return statusKeysTextReversed(statusEnum(FW::RgaV00::staticMetaObject, name), value);
}

int RgaV00Params::statusErrorByte() const
{
    return valueAsInt(er, -1);
}
int RgaV00Params::rs232ErrorByte() const
{
    return valueAsInt(ec, -1);
}
