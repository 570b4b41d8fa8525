/*
 * Works out multipliers between pressure units and ion current, with Torr as the common step. Unit
 * code 4 is current and meets the pressures only through a sensitivity; no state is kept, and only
 * the raw-reading factor asks the device.
 */
#include "PressureUnits.h"

#include "DeviceProxy.h"

namespace {
constexpr double barPerTorr = 0.001333223684;
constexpr double paPerTorr = 133.3223684;

// Value of one unit in Torr, for the pressure units (not Amps).
double torrPerUnit(int unit)
{
    switch (unit) {
    case 0: return 1.0;
    case 1: return 0.001;
    case 2: return 1.0 / barPerTorr;
    case 3: return 1.0 / (barPerTorr * 1000.0);
    case 5: return 1.0 / paPerTorr;
    default: return 0.0;
    }
}

double unitPerTorr(int unit)
{
    switch (unit) {
    case 0: return 1.0;
    case 1: return 1000.0;
    case 2: return barPerTorr;
    case 3: return barPerTorr * 1000.0;
    case 5: return paPerTorr;
    default: return 0.0;
    }
}

bool isPressure(int unit)
{
    // A code let through here needs a case in both switches above: their default of 0 would wipe
    // out the value.
    return unit >= 0 && unit <= 5 && unit != 4;
}
} // namespace

namespace PressureUnits {

double unitScale(int unit, double tpSensitivity)
{
    if (unit == 4)
        return tpSensitivity > 0.0 ? tpSensitivity * 0.001 : 1.0;
    return isPressure(unit) ? unitPerTorr(unit) : 1.0;
}

double ionCurrentFactor(double s, int unit, bool totalPressure, const DeviceProxy *device)
{
    double factor = 1.0;
    // A raw count of 1e-16 A is 1e-13 mA, which divided by mA/Torr gives Torr.
    if (unit == 4)
        factor = 1e-16;
    else if (isPressure(unit) && s > 0.0)
        factor = 1e-13 * unitPerTorr(unit) / s;
    if (!totalPressure && device && device->isCemOn()) {
        // The stored gain counts in thousands: 2 divides the factor by 2000.
        const double gain = device->cemStoredGain();
        if (gain > 0.0)
            factor /= gain * 1000.0;
    }
    return factor;
}

double conversionFactor(int to, int from, double s)
{
    if (to == from)
        return 1.0;
    const bool toOk = isPressure(to) || to == 4;
    const bool fromOk = isPressure(from) || from == 4;
    if (!toOk || !fromOk)
        return 1.0;
    // From 1 mTorr at s = 0.1: 0.1 * 0.001 * 0.001 = 1e-7 A.
    if (to == 4)
        return s > 0.0 ? s * 0.001 * torrPerUnit(from) : 1.0;
    if (from == 4)
        return s > 0.0 ? 1000.0 / s * unitPerTorr(to) : 1.0;
    return torrPerUnit(from) * unitPerTorr(to);
}

bool convertible(int to, int from, double s)
{
    // Equal codes pass even if unknown, matching the factor of 1 they get.
    if (to == from)
        return true;
    if (isPressure(to) && isPressure(from))
        return true;
    const bool toOk = isPressure(to) || to == 4;
    const bool fromOk = isPressure(from) || from == 4;
    return toOk && fromOk && s > 0.0;
}

} // namespace PressureUnits
