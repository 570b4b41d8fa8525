#pragma once

class DeviceProxy;

// Conversion of raw ion currents (units of 1e-16 A) and of stored values
// between pressure units. Sensitivities are in mA/Torr.
namespace PressureUnits {
// Factor from Torr to the unit; for Amps the total-pressure sensitivity
// decides (1 without one).
double unitScale(int unit, double tpSensitivity);
// Raw reading to the unit. For partial pressures the CEM gain of the
// device divides it when the CEM is on.
double ionCurrentFactor(double sensitivity, int unit, bool totalPressure,
                        const DeviceProxy *device);
// A value in the from unit is multiplied by this to be in the to unit.
// Where no conversion exists (see convertible) the factor is 1.
double conversionFactor(int toUnit, int fromUnit, double sensitivity);
// Whether values in the from unit can be expressed in the to unit: pressures
// convert among themselves, ion currents and pressures only through a
// sensitivity above 0.
bool convertible(int toUnit, int fromUnit, double sensitivity);
} // namespace PressureUnits
