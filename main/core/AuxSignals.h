#pragma once

// Ids of the auxiliary signals sampled once per finished scan; masses use
// ids 1 to 320.
enum AuxSignalId {
    AuxSignal_TotalPressure = 1000,
    AuxSignal_RtdTemperature = 1100,
    AuxSignal_FlangeTemperature = 1200,
    AuxSignal_AnalogInVoltage = 1300,
    AuxSignal_AnalogInCurrent = 1400,
    AuxSignal_GpioInput = 1500
};
// Returned by a lookup that finds no such signal.
inline constexpr double noSignalValue = -99999.0;
inline constexpr double missingTotalPressure = 0.0;
inline constexpr double missingAuxReading = -1000.0;
inline constexpr double missingGpioInput = -1.0;

// The six auxiliary values of one finished scan.
struct AuxSample
{
    double totalPressure = missingTotalPressure;
    double rtdTemperature = missingAuxReading;
    double flangeTemperature = missingAuxReading;
    double analogInVoltage = missingAuxReading;
    double analogInCurrent = missingAuxReading;
    double gpioInput = missingGpioInput;
};
