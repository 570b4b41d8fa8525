#pragma once

#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QString>

// Status bits and codes reported by the instruments. The key names are the
// texts users see; the declaration order is the order of decoded texts.
namespace FW {

namespace RgaV00 {
Q_NAMESPACE

// Bits of the status byte, the answer to "er".
enum StatusErrorByte {
    RS232_ERR = 1,
    FIL_ERR = 2,
    CEM_ERR = 8,
    QMF_ERR = 16,
    DET_ERR = 32,
    PS_ERR = 64,
};
Q_ENUM_NS(StatusErrorByte)

enum RS232ErrorByte {
    Bad_Command_Received = 1,
    Bad_Parameter_Received = 2,
    Command_Too_Long = 4,
    Overwrite_in_Receiving = 8,
    Transmit_Buffer_Overwrite = 16,
    Jumper_Protection_Violation = 32,
    Parameter_Conflict = 64,
};
Q_ENUM_NS(RS232ErrorByte)

enum FilamentErrorByte {
    FL0_Single_Filament_Operation = 1,
    FL5_Vacuum_Chamber_Pressure_Too_High = 32,
    FL6_Unable_to_Set_Emission_Current = 64,
    FL7_No_Filament_Detected = 128,
};
Q_ENUM_NS(FilamentErrorByte)

enum CemErrorByte {
    EM7_No_Electron_Multiplier = 128,
};
Q_ENUM_NS(CemErrorByte)

enum QmfErrorByte {
    RF4_Power_Supply_in_Current_Limited_Mode = 16,
    RF6_Primary_Current_Exceeds_2A = 64,
    RF7_RF_CT_Exceeds_V_Ext_at_M_MAX = 128,
};
Q_ENUM_NS(QmfErrorByte)

enum DetErrorByte {
    DET1_OP_AMP_Input_Offset_Voltage_Out_of_Range = 2,
    DET3_COMPENSATE_Fails_to_Read_Neg_5nA_Input_Current = 8,
    DET4_COMPENSATE_Fails_to_Read_5nA_Input_Current = 16,
    DET5_DETECT_Fails_to_Read_Neg_5nA_Input_Current = 32,
    DET6_DETECT_Fails_to_Read_5nA_Input_Current = 64,
    DET7_ADC16_Test_Failure = 128,
};
Q_ENUM_NS(DetErrorByte)

enum PsErrorByte {
    PS6_External_24V_PS_Votage_Below_22V = 64,
    PS7_External_24V_PS_Voltage_Above_26V = 128,
};
Q_ENUM_NS(PsErrorByte)

} // namespace RgaV00

namespace RgaZ20 {
Q_NAMESPACE

// Bits of the global status word; bit i names status register i.
enum GlobalStatus {
    Communications = 1,
    Filament = 2,
    QMF = 4,
    CEM = 8,
    Auxiliary_IO = 16,
    Detector = 32,
    Power_Supply = 64,
    Ionizer = 128,
    Electronics = 256,
    Overpressure = 512,
};
Q_ENUM_NS(GlobalStatus)

enum RemoteCommsReg {
    Invalid_Command = 1,
    Invalid_Parameter = 2,
    Invalid_String = 4,
    Parameter_Missing = 8,
    Extra_Parameter = 16,
    Command_Timeout = 32,
    Command_Too_Long = 64,
    Output_Buffer_Overflow = 128,
    Execution_Error = 256,
    Command_Locked = 512,
    Connection_Lost = 1024,
    Command_Interrupted = 2048,
    Procedure_Running = 4096,
    Procedure_Fail = 8192,
};
Q_ENUM_NS(RemoteCommsReg)

enum FilamentReg {
    Single_Filament_Detected = 1,
    Cannot_Set_Emission = 2,
    Pirani_Test_Failure__Unknown_Error = 4,
    Pirani_Test_Failure__Cool_Down_Error = 8,
    Pirani_Test_Failure__Timeout = 16,
    Unknown_Filament_Emission_Error = 32,
    Cannot_Set_Emission__Timeout = 64,
    No_Filament = 128,
    Internal_Emission_Measurement_Failure = 256,
    Degas_Failure = 512,
    Control_Voltage_Imbalance = 1024,
    Filament_Emission_Unstable = 16384,
    Filament_Emission_Runaway = 32768,
};
Q_ENUM_NS(FilamentReg)

enum QMFReg {
    RF_Amplitude_Mismatch = 1,
    RF_Drive_Current_Too_High = 2,
    RF_Drive_Voltage_Too_High = 4,
    RF_Frequency_Range_Error = 8,
};
Q_ENUM_NS(QMFReg)

enum CEMReg {
    Cannot_Set_CEM_Voltage = 1,
    No_CEM_Detected = 128,
};
Q_ENUM_NS(CEMReg)

enum AuxiliaryIOReg {
    Input_Current_Loop_Voltage_Power_Error = 1,
    Output_Voltage_Failure = 2,
    Output_Current_UnderOverCurrent = 4,
    Input_Undercurrent = 8,
    Input_Overcurrent = 16,
    RTD_Connection = 32,
    HV_Disabled = 64,
};
Q_ENUM_NS(AuxiliaryIOReg)

enum DetectorReg {
    Probe_Not_Present = 1,
    Detector_Offset_Out_of_Range = 2,
    Electrometer_ADC_Overflow = 4,
    Detector_Latchup = 8,
    ADC_Test_Failure = 128,
};
Q_ENUM_NS(DetectorReg)

enum PowerSupplyReg {
    Power_Supply_Overcurrent = 32,
    Power_Supply_Undervoltage = 64,
    Power_Supply_Overvoltage = 128,
};
Q_ENUM_NS(PowerSupplyReg)

enum IonizerReg {
    Repeller_Thermal_Limit = 1,
    Repeller_Overcurrent = 2,
    Focus_Plate_Thermal_Limit = 4,
    Focus_Plate_Overcurrent = 8,
    Repeller_Undervoltage = 16,
};
Q_ENUM_NS(IonizerReg)

enum ElectronicsReg {
    Instrument_Shutdown_Detected = 1,
    Instrument_Overtemperature = 2,
    Shift_Register_Error = 4,
    Flash_Memory_Error = 8,
    SPI_Transfer_Error = 32,
    Watchdog_Reset = 64,
    Unexpected_Instrument_Reset = 128,
    Power_On_Reset = 256,
    Unknown_Instrument_Error = 32768,
};
Q_ENUM_NS(ElectronicsReg)

enum PressureReg {
    Filament_Drive_Overvoltage = 1,
    Filament_Emission_Undercurrent = 2,
    Pirani_Test_Fail = 4,
    Analog_Input_Voltage_Over_Limit = 8,
    Analog_Input_Current_Over_Limit = 16,
    Focus_Plate_Overpressure = 32,
};
Q_ENUM_NS(PressureReg)

// A code, not bits.
enum PressureReadingStatus {
    No_Error = 0,
    Focus_Disabled = 1,
    RF_Enabled = 2,
    Filament_Off = 3,
    Inverted_Voltage = 4,
    Underload = 5,
    Overload = 6,
};
Q_ENUM_NS(PressureReadingStatus)

} // namespace RgaZ20

namespace Calibration {
Q_NAMESPACE

// Electronics calibration procedures in dialog order; the value is the
// expected run time in ms. Values repeat, so look up by index.
enum ProcRunTime {
    Repeller_Offset = 2000,
    Grid_Offset = 1500,
    Analog_Scan_High_Mass_Offset = 8000,
    RF_Phase_Tracker = 3000,
    Low_Mass_RF_Frequency = 2000,
    Ion_Detector_Offset = 1500,
    RF_Detector_Offset = 1500,
};
Q_ENUM_NS(ProcRunTime)

} // namespace Calibration

namespace HYV {
Q_NAMESPACE

enum SystemMode {
    SystemMode_Off = 1,
    SystemMode_Start = 3,
    SystemMode_Stop = 4,
    SystemMode_Ready = 6,
    SystemMode_Sleep = 7,
    SystemMode_Idle = 8,
    SystemMode_LeakTest = 10,
    SystemMode_TurnOnSysBake = 11,
    SystemMode_SystemBake = 12,
    SystemMode_Manual = 13,
};
Q_ENUM_NS(SystemMode)

// Power state of the RGA built into the analyzer.
enum RgaState {
    Rga_Off = 0,
    Rga_On = 1,
    Rga_LeakTestMode = 2,
    Rga_TurningOn1 = 3,
    Rga_TurningOn2 = 4,
    Rga_TurningOff1 = 6,
    Rga_TurningOff2 = 7,
    Rga_GoingIntoLeakTest1 = 8,
    Rga_GoingIntoLeakTest2 = 9,
};
Q_ENUM_NS(RgaState)

// States of the bypass, roughing and turbo pumps; a numbered state is a
// step of a transition.
enum PumpState {
    Pump_Off = 0,
    Pump_On = 1,
    Pump_Idle = 2,
    Pump_TurningOn1 = 3,
    Pump_TurningOn2 = 4,
    Pump_TurningOn3 = 5,
    Pump_TurningOff1 = 6,
    Pump_TurningOff2 = 7,
    Pump_TurningIdle1 = 8,
    Pump_TurningIdle2 = 9,
    Pump_TurningIdle3 = 10,
    Pump_Error = 12,
};
Q_ENUM_NS(PumpState)

// States of the sample, bypass (multi-line sample) and vent valves.
enum ValveState {
    Valve_Closed = 0,
    Valve_Open = 1,
    Valve_Opening1 = 3,
    Valve_Opening2 = 4,
    Valve_Closing1 = 6,
    Valve_Closing2 = 7,
    Valve_NotInstalled = 12,
};
Q_ENUM_NS(ValveState)

enum IonGaugeState {
    IonGauge_Off = 0,
    IonGauge_On = 1,
    IonGauge_Degas = 2,
    IonGauge_TurningOn1 = 3,
    IonGauge_TurningOn2 = 4,
    IonGauge_TurningOn3 = 5,
    IonGauge_TurningOff1 = 6,
    IonGauge_TurningOff2 = 7,
    IonGauge_GoingIntoDegas1 = 8,
    IonGauge_GoingIntoDegas2 = 9,
};
Q_ENUM_NS(IonGaugeState)

// States of the sample-line heaters; the analyzer steps through unnamed
// values between them.
enum HeaterState {
    Heater_AllOff = 0,
    Heater_BakeOn = 1,
    Heater_SampleOn = 2,
    Heater_Error = 12,
};
Q_ENUM_NS(HeaterState)

} // namespace HYV

} // namespace FW

// All ten global status bits of series Z20.
extern const int z20GlobalStatusMask;
// Event enables every status register keeps, indexed by GlobalStatus key index.
extern const QList<int> z20RequiredEventEnables;
// The event-enable mask of each series Z20 register as last written at
// start-up; the defaults until then.
extern QList<int> currentEventEnableMasks;
// GlobalStatus bits after whose events the CEM voltage, respectively the
// emission current, is read back.
extern const QList<int> z20CemVoltageReadBackBits;
extern const QList<int> z20EmissionReadBackBits;

// The enumeration of that name in a namespace's meta-object; invalid when absent.
QMetaEnum statusEnum(const QMetaObject &ns, const char *name);

// Keys of a bit enumeration whose bits are all set in the value, joined by
// "|", in declaration order. Keys of value 0 never match.
QString statusKeysText(const QMetaEnum &enumeration, int value);
// The same keys, last declared first.
QString statusKeysTextReversed(const QMetaEnum &enumeration, int value);
// Sum of all values of an enumeration.
int statusEnumSum(const QMetaEnum &enumeration);
