/*
 * Reads the analyzer's stored replies as numbers and text, and classifies its error codes. The
 * numeric getters each pair one HyvCmd key with the default that valueAsInt() gives when no usable
 * number is stored. Most defaults are -1, which lets a caller tell an unknown state from a real 0.
 * The error functions are static and need no parameter set.
 */
#include "hyv/HyvParams.h"

#include "hyv/HyvErrorTexts.h"
#include "hyv/HyvMnemonics.h"

#include <QCoreApplication>

using namespace HyvCmd;

HyvParams::HyvParams(int family, QObject *parent)
    : DeviceParams(parent)
    , m_family(family)
{
    // The analyzer's login never goes into a file.
    addExcludedKey(zpnm);
    addExcludedKey(zppw);
}

int HyvParams::systemMode() const
{
    return valueAsInt(zmod, -1);
}
int HyvParams::rgaState() const
{
    return valueAsInt(zcrg, -1);
}
int HyvParams::bpState() const
{
    return valueAsInt(zcbp, -1);
}
int HyvParams::rpState() const
{
    return valueAsInt(zcrp, -1);
}
int HyvParams::tpState() const
{
    return valueAsInt(zctp, -1);
}
int HyvParams::bvState() const
{
    return valueAsInt(zcbv, -1);
}
int HyvParams::svState() const
{
    return valueAsInt(zcsv, -1);
}
int HyvParams::vvState() const
{
    return valueAsInt(zcvv, -1);
}
int HyvParams::igState() const
{
    return valueAsInt(zcig, -1);
}
int HyvParams::igFilament() const
{
    return valueAsInt(zpfl, -1);
}
int HyvParams::heaterState() const
{
    return valueAsInt(zcht, -1);
}
int HyvParams::pressureInterlockState() const
{
    return valueAsInt(zcpc, -1);
}
int HyvParams::msvSafetyInterlockState() const
{
    return valueAsInt(zcmc, -1);
}
int HyvParams::inletChannel() const
{
    return valueAsInt(zcmi, -1);
}
int HyvParams::userInterlockEnabled() const
{
    // The default is 0 here, so an interlock setting that has not been read counts as not enabled.
    return valueAsInt(zcie, 0);
}
int HyvParams::autoVentValve() const
{
    return valueAsInt(zpav, -1);
}
int HyvParams::autoSampleValve() const
{
    return valueAsInt(zpas, -1);
}
int HyvParams::extCMPressureRange() const
{
    return valueAsInt(zpcr, -1);
}
int HyvParams::systemBakeState() const
{
    return valueAsInt(zmbk, -1);
}
int HyvParams::systemBakeTime() const
{
    return valueAsInt(zpbt, -1);
}
int HyvParams::remainingBakeTime() const
{
    // With 0 as default, no reply and no time left look the same to the caller.
    return valueAsInt(zqbr, 0);
}
int HyvParams::bakeTempElbow() const
{
    return valueAsInt(zptb0, -1);
}
int HyvParams::bakeTempChamber() const
{
    return valueAsInt(zptb1, -1);
}
int HyvParams::sampleTempElbow() const
{
    return valueAsInt(zpth0, -1);
}
int HyvParams::sampleTempChamber() const
{
    return valueAsInt(zpth1, -1);
}
int HyvParams::sampleTempSampleLine() const
{
    return valueAsInt(zpth2, -1);
}
int HyvParams::sampleTempCapillary() const
{
    return valueAsInt(zpth3, -1);
}
int HyvParams::sampleLineTemp() const
{
    // An unread temperature gives 0, as in capillaryTemp(), and not the -1 of the sampleTemp
    // getters.
    return valueAsInt(zqtc, 0);
}
int HyvParams::capillaryTemp() const
{
    return valueAsInt(zqtd, 0);
}

bool HyvParams::isRgaOn() const
{
    // Only the value 1 counts as on; an unknown state (-1) and other codes give false.
    return valueAsInt(zcrg, -1) == 1;
}

QString HyvParams::id() const
{
    // Uses ZQID, the analyzer's own identification, and not HyvCmd::id, which queries the built-in
    // RGA.
    return QString::fromLatin1(value(zqid));
}

QString HyvParams::errorText(int code)
{
    if (code == 0)
        return QCoreApplication::translate("HyvParams", "No errors");
    // QMap::value() gives an empty string for a code outside the table and adds no entry.
    return hyvErrorTexts().value(code);
}

bool HyvParams::isHardwareError(int code)
{
    // Both ends of the range count: 61 and 120 are hardware errors, 60 and 121 to 125 are not, and
    // 126 is added singly.
    return (code >= 61 && code <= 120) || code == 126;
}
