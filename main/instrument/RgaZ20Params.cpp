/*
 * Gives typed read access to a set of instrument values stored as text under mnemonic keys, with
 * the storage and conversion helpers coming from RgaParams. Most getters pass a mnemonic and a
 * fallback to a valueAs helper, so callers must know each fallback to tell a missing value from a
 * real one. A few add logic: truncating to int, picking between two keys, scaling, or turning a
 * status number into text. The clear methods drop live readings or tuning values, and share
 * probeKey() with the probe getter so both work on the same entry.
 */
#include "instrument/RgaZ20Params.h"

#include "foundation/AdvancedSettings.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/StatusEnums.h"
#include "instrument/Z20Mnemonics.h"

#include <limits>

using namespace Z20Cmd;

RgaZ20Params::RgaZ20Params(QObject *parent)
    : RgaParams(parent)
{
    // Data files carry the set; keep the network address and logins out.
    addExcludedKey(ethernetIp);
    for (const char *secret : {ethernetPassword, ethernetLogin, zppw, zpnm})
        addExcludedKey(secret);
}

QString RgaZ20Params::id() const
{
    // The idUpper key wins when both spellings are present; "id" is read only when idUpper is
    // absent.
    return valueAsString(contains(idUpper) ? QByteArray(idUpper) : QByteArray("id"));
}

int RgaZ20Params::massRange() const
{
    const QString identity = id();
    const int range = identity.isEmpty() ? -1 : massRangeFromRgaId(identity);
    // An empty identity skips the parser and yields -1, the same as a negative parser result, so
    // both end at 120 and callers never get a negative range.
    return range < 0 ? 120 : range;
}

int RgaZ20Params::truncatedDouble(const QByteArray &mnemonic, double defaultValue) const
{
    const double value = valueAsDouble(mnemonic, defaultValue);
    // Out of the int range the conversion would be undefined.
    if (value <= double(std::numeric_limits<int>::min()) - 1.0
        || value >= double(std::numeric_limits<int>::max()) + 1.0)
        return int(defaultValue);
    return int(value);
}

int RgaZ20Params::initialMass() const
{
    return valueAsInt(scanMassInitial, -1);
}
int RgaZ20Params::finalMass() const
{
    return valueAsInt(scanMassFinal, -1);
}
int RgaZ20Params::stepsPerAmu() const
{
    return valueAsInt(scanResolution, -1);
}
double RgaZ20Params::scanRate() const
{
    // The Z20Cmd qualifier is required: inside this method the plain name finds the member
    // function, which hides the mnemonic despite the using directive. The same holds for the other
    // qualified keys below.
    return valueAsDouble(Z20Cmd::scanRate, -1.0);
}
int RgaZ20Params::electronEnergy() const
{
    return truncatedDouble(ionizerElectronVolt, -1);
}
double RgaZ20Params::emissionCurrent() const
{
    return valueAsDouble(ionizerEmission, -1.0);
}
int RgaZ20Params::ionEnergy() const
{
    return truncatedDouble(ionizerIonVolt, -1);
}
int RgaZ20Params::focusVoltage() const
{
    return truncatedDouble(ionizerFocusVolt, -1);
}
int RgaZ20Params::cemVoltage() const
{
    // The fallback is 0 here, not -1 as for the ionizer values, so a missing voltage looks the
    // same as a stored 0.
    return truncatedDouble(cemVolt, 0);
}
int RgaZ20Params::cemStoredVoltage() const
{
    return truncatedDouble(Z20Cmd::cemStoredVoltage, 0);
}
double RgaZ20Params::cemStoredGain() const
{
    return valueAsDouble(Z20Cmd::cemStoredGain, 0.0);
}
int RgaZ20Params::cemStoredMass() const
{
    return valueAsInt(Z20Cmd::cemStoredMass, 28);
}
bool RgaZ20Params::cemOption() const
{
    return valueAsBool(Z20Cmd::cemOption);
}
double RgaZ20Params::dcOffset() const
{
    // The four tuning getters fall back to -1000.0, which keeps an absent value distinct from a
    // genuine 0.
    return valueAsDouble(qmfDcOffset, -1000.0);
}
double RgaZ20Params::dcSlope() const
{
    return valueAsDouble(qmfDcSlope, -1000.0);
}
double RgaZ20Params::rfOffset() const
{
    return valueAsDouble(qmfRfOffset, -1000.0);
}
double RgaZ20Params::rfSlope() const
{
    return valueAsDouble(qmfRfSlope, -1000.0);
}

int RgaZ20Params::singleMassReading() const
{
    qint32 reading = 0;
    // The smallest qint32 marks a failed read, so callers must test for it before using the
    // number; 0 and small negative readings stay usable.
    return rawReading(scanSingle, reading) ? reading : std::numeric_limits<qint32>::min();
}

double RgaZ20Params::totalPressure() const
{
    return valueAsDouble(pressureTotal, -1000000.0);
}

double RgaZ20Params::ppSensitivity() const
{
    // With a CIS head the value comes from cisSensitivity() and the stored ppSensitivity entry is
    // ignored.
    return isCisHead() ? cisSensitivity() : valueAsDouble(Z20Cmd::ppSensitivity, 0.0);
}

double RgaZ20Params::tpSensitivity() const
{
    return valueAsDouble(Z20Cmd::tpSensitivity, 0.0);
}

double RgaZ20Params::tpSensitivityOffset() const
{
    return valueAsDouble(Z20Cmd::tpSensitivityOffset, 0.0);
}

double RgaZ20Params::cisParameter(int index) const
{
    static const char *const keys[] = {cisParameter1, cisParameter2, cisParameter3, cisParameter4};
    // The index is zero-based: 0 reads cisParameter1 and 3 reads cisParameter4. Anything outside 0
    // to 3 also falls back to cisParameter1, so the array is never overrun.
    const char *key = index >= 1 && index <= 3 ? keys[index] : cisParameter1;
    // The stored number is scaled by a thousandth, so 1500 is returned as 1.5.
    return valueAsDouble(key, 0.0) * 0.001;
}

int RgaZ20Params::cisParameter5() const
{
    // Unlike the first four parameters this one is a mode, so it goes through cisModeFrom without
    // the 0.001 scaling.
    return cisModeFrom(valueAsDouble(Z20Cmd::cisParameter5, 0.0));
}

void RgaZ20Params::clearQmfTuning()
{
    for (const char *key : {qmfDcOffset, qmfDcSlope, qmfRfOffset, qmfRfSlope})
        clearValue(key);
}

void RgaZ20Params::clearTotalPressure()
{
    clearValue(pressureTotal);
}

// Drops the total pressure, temperatures and input readings together; the QMF tuning values are
// left alone and need clearQmfTuning().
void RgaZ20Params::clearReadings()
{
    clearTotalPressure();
    clearTemperatures();
    clearIoReadings();
}

void RgaZ20Params::clearTemperatures()
{
    insertValue(Z20Cmd::rtdTemperature, QByteArray());
    // Going through probeKey() blanks the entry that probeTemperature() reads, whichever key is in
    // use.
    insertValue(probeKey(), QByteArray());
}

void RgaZ20Params::clearIoReadings()
{
    for (const char *key : {vinputValue, iinputValue, Z20Cmd::gpioValue})
        insertValue(key, QByteArray());
}

QString RgaZ20Params::deviceName() const
{
    return valueAsString(ethernetName);
}

int RgaZ20Params::rtdStatus() const
{
    return valueAsInt(Z20Cmd::rtdStatus, std::numeric_limits<int>::min());
}

double RgaZ20Params::rtdTemperature() const
{
    return valueAsDouble(Z20Cmd::rtdTemperature, -1000.0);
}

double RgaZ20Params::probeTemperature() const
{
    return valueAsDouble(probeKey(), -1000.0);
}

QByteArray RgaZ20Params::probeKey() const
{
    // The auxCmd key is chosen only when it is set and has an entry; otherwise the probe is read
    // from adcTempProbe. The choice is made afresh on each call, so it can change as entries
    // arrive.
    if (!auxCmd.isEmpty() && contains(auxCmd))
        return auxCmd;
    return adcTempProbe;
}

bool RgaZ20Params::triggerScanEnabled() const
{
    return valueAsBool(triggerScanEnable);
}
int RgaZ20Params::triggerScanMode() const
{
    return valueAsInt(Z20Cmd::triggerScanMode, -1);
}
bool RgaZ20Params::softwareTriggerEnabled() const
{
    return valueAsBool(triggerSoftwareEnable);
}
int RgaZ20Params::softwareTriggerMode() const
{
    return valueAsInt(triggerSoftwareMode, -1);
}
int RgaZ20Params::softwareTriggerState() const
{
    return valueAsInt(triggerSoftwareState, 0);
}
bool RgaZ20Params::softwareTriggerFired() const
{
    return valueAsBool(triggerSoftwareFired);
}

// Turns a status number into text by finding the enum that matches the mnemonic. The global status
// has its own enum; event and condition mnemonics pick theirs by the number after the last colon,
// so one ending in ":2" uses QMFReg. Other mnemonics give an empty string.
QString RgaZ20Params::statusErrorTexts(const QByteArray &mnemonic, int value) const
{
    // The position in this array is the register number from the mnemonic, so the order must not
    // change.
    static const char *const registerEnums[]
        = {"RemoteCommsReg", "FilamentReg",    "QMFReg",     "CEMReg",         "AuxiliaryIOReg",
           "DetectorReg",    "PowerSupplyReg", "IonizerReg", "ElectronicsReg", "PressureReg"};
    const QMetaObject &ns = FW::RgaZ20::staticMetaObject;
    if (mnemonic == statusGlobal)
        return statusKeysTextReversed(statusEnum(ns, "GlobalStatus"), value);
    if (!mnemonic.contains(statusEvent) && !mnemonic.contains(statusCondition))
        return QString();
    bool ok = false;
    const int index = mnemonic.split(':').last().toInt(&ok, 10);
    // The limit of 9 matches the ten names above and must move with them if a register is added.
    if (!ok || index < 0 || index > 9)
        return QString();
    return statusKeysTextReversed(statusEnum(ns, registerEnums[index]), value);
}

double RgaZ20Params::iinOverpressureThreshold() const
{
    return valueAsDouble("IINput:OVERPRESSURE:THRESHOLD", -1000.0);
}
bool RgaZ20Params::isIinOverpressureEnabled() const
{
    return valueAsBool("IINput:OVERPRESSURE:ENable");
}
double RgaZ20Params::iinLoop() const
{
    return valueAsDouble("IINput:LOOP", 0.0);
}
double RgaZ20Params::iinValue() const
{
    return valueAsDouble(iinputValue, -1000.0);
}
bool RgaZ20Params::isIoutEnabled() const
{
    return valueAsBool("IOUTput:ENable");
}
double RgaZ20Params::ioutManual() const
{
    // The largest double stands for a missing setting here and in voutManual(), so it must not be
    // shown or sent as a real output level.
    return valueAsDouble("IOUTput:MANual", std::numeric_limits<double>::max());
}
int RgaZ20Params::ioutSelection() const
{
    return valueAsInt("IOUTput:SELection", -1);
}
double RgaZ20Params::vinOverpressureThreshold() const
{
    return valueAsDouble("VINput:OVERPRESSURE:THRESHOLD", -1000.0);
}
bool RgaZ20Params::isVinOverpressureEnabled() const
{
    return valueAsBool("VINput:OVERPRESSURE:ENable");
}
double RgaZ20Params::vinValue() const
{
    return valueAsDouble(vinputValue, -1000.0);
}
bool RgaZ20Params::isVoutEnabled() const
{
    return valueAsBool("VOUTput:ENable");
}
double RgaZ20Params::voutManual() const
{
    return valueAsDouble("VOUTput:MANual", std::numeric_limits<double>::max());
}
int RgaZ20Params::voutSelection() const
{
    return valueAsInt("VOUTput:SELection", -1);
}
int RgaZ20Params::autoScanOffset() const
{
    return valueAsInt(scanOffsetAuto, std::numeric_limits<int>::min());
}
int RgaZ20Params::gpioDirection() const
{
    return valueAsInt("GPIO:DIRection", 0);
}
int RgaZ20Params::gpioValue() const
{
    // A non-zero direction gives -1 whatever value is stored. A missing direction counts as 0, so
    // the stored value is then returned, or -1 if there is none.
    return gpioDirection() != 0 ? -1 : valueAsInt(Z20Cmd::gpioValue, -1);
}
double RgaZ20Params::gpioThreshold() const
{
    return valueAsDouble("GPIO:THRESHOLD", 0.0);
}
int RgaZ20Params::gpioEventEnable() const
{
    return valueAsInt("GPIO:EVENT:ENable", 0);
}
int RgaZ20Params::gpioForce() const
{
    return valueAsInt("GPIO:FORCE", -1);
}
int RgaZ20Params::relayEventEnable() const
{
    return valueAsInt("RELAY:EVENT:ENable", 0);
}
int RgaZ20Params::relayForce() const
{
    return valueAsInt("RELAY:FORCE", -1);
}
bool RgaZ20Params::isElectrometerAutoCalEnabled() const
{
    return valueAsBool("ELECtrometer:CALibrate:AUTO");
}
int RgaZ20Params::scanFilter() const
{
    // The smallest int marks a missing entry, leaving 0 and -1 free as stored values;
    // autoScanOffset() does the same.
    return valueAsInt(scanFilterEnable, std::numeric_limits<int>::min());
}
int RgaZ20Params::globalStatus() const
{
    return valueAsInt(statusGlobal, -1);
}
double RgaZ20Params::tuneFwhmWidth() const
{
    return valueAsDouble(qmfTuneWidth, -1000.0);
}
