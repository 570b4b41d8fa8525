/*
 * Turns stored RGA parameter values into report lines, ionizer presets and decoded readings. The
 * methods are const and read through the getters, so a result reflects what is stored at the time
 * of the call. The value of CIS parameter 5 selects both the mode text in the report and the
 * sensitivity.
 */
#include "instrument/RgaParams.h"

#include "foundation/EnumTexts.h"
#include "instrument/InstrumentIdentity.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

RgaParams::RgaParams(QObject *parent)
    : DeviceParams(parent)
{
}

void RgaParams::settingsReport(QStringList &lines) const
{
    static const QRegularExpression cisPattern(QStringLiteral("KVBCSQ\\d\\d0VER"));
    const bool cis = cisPattern.match(id()).hasMatch();
    if (cis)
        lines << tr("Ionizer Mode, %1").arg(cisIonizerModeText(cisParameter5()));
    lines << tr("Focus Voltage, %1, V").arg(focusVoltage());
    lines << tr("Ion Energy, %1, eV").arg(ionEnergy());
    lines << tr("Electron Energy, %1, eV").arg(electronEnergy());
    lines << tr("CEM Voltage, %1, V").arg(cemVoltage());
    lines << tr("CEM Gain, %1")
                 .arg(QString::number(cemStoredGain(), 'g', QLocale::FloatingPointShortest));
    lines << tr("Partial Pressure Sensitivity Factor, %1, mA/Torr")
                 .arg(QString::number(ppSensitivity(), 'g', 4));
    // Left out for a CIS head, whose report has the ionizer mode line instead.
    if (!cis)
        lines << tr("Total Pressure Sensitivity Factor, %1, mA/Torr")
                     .arg(QString::number(tpSensitivity(), 'g', 4));
    lines << tr("Filament Current, %1, mA").arg(QString::number(emissionCurrent(), 'f', 2));
}

void RgaParams::cisModeSettings(int mode, int &electronEnergy, int &ionEnergy, int &focusVoltage,
                                double &emissionCurrent) const
{
    // Zeroed first so that a mode outside 0 to 3 yields zeros, not the caller's old values.
    electronEnergy = ionEnergy = focusVoltage = 0;
    emissionCurrent = 0.0;
    switch (mode) {
    case 0:
    case 1:
    case 2:
        electronEnergy = mode == 1 ? 35 : 70;
        ionEnergy = 8;
        focusVoltage = 50;
        emissionCurrent = mode == 2 ? 0.5 : 0.05;
        break;
    case 3:
        // The parameters hide the getters of the same name, hence this->.
        electronEnergy = this->electronEnergy();
        ionEnergy = this->ionEnergy();
        focusVoltage = this->focusVoltage();
        emissionCurrent = this->emissionCurrent();
        break;
    default:
        break;
    }
}

QString RgaParams::rtdStatusText() const
{
    return rtdStateText(rtdStatus());
}

bool RgaParams::isCisHead() const
{
    return isCisId(id());
}

bool RgaParams::rawReading(const QByteArray &mnemonic, qint32 &reading) const
{
    const QByteArray raw = value(mnemonic);
    // A short value leaves reading untouched; bytes past the fourth are ignored.
    if (raw.size() < 4)
        return false;
    reading = qFromLittleEndian<qint32>(raw.constData());
    return true;
}

double RgaParams::cisSensitivity() const
{
    // Parameter 5 holds the index of the parameter to read: 2 there returns parameter 2.
    return cisParameter(cisParameter5());
}

int RgaParams::cisModeFrom(double storedValue)
{
    // Clamping precedes rounding, so 1.6 gives 2, 7 gives 3 and -2 gives 0.
    return int(std::clamp(storedValue, 0.0, 3.0) + 0.5);
}
