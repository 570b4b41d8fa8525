/*
 * Names the series Z20 mnemonics, whose levels are separated by colons, so that code need not
 * repeat the texts. The spelling matters, mixed case included: QByteArray compares
 * case-sensitively, so a text used as a key must have the same form wherever the value is stored
 * or read.
 */
#pragma once

// Series Z20 mnemonics that code refers to by name. Tables hold the full
// long form of every level.
namespace Z20Cmd {
inline constexpr char idUpper[] = "ID";
inline constexpr char initialize[] = "INITialize";
// This and massLock0 carry an argument after a blank. They are complete lines to send, not
// mnemonics that could serve as keys.
inline constexpr char initialize0[] = "INITialize 0";
inline constexpr char massLock0[] = "QMF:MASS:LOCK 0";
inline constexpr char idle[] = "IDLE";
// The address, login and password entries fall under the rule stated at RgaZ20Params that such
// values never go into JSON.
inline constexpr char ethernetIp[] = "ETHernet:IP";
inline constexpr char ethernetLogin[] = "ETHernet:LOGIN";
inline constexpr char ethernetPassword[] = "ETHernet:PASSWORD";
inline constexpr char ethernetName[] = "ETHernet:NAME";
inline constexpr char scanRate[] = "SCAN:RATE";
inline constexpr char scanMassInitial[] = "SCAN:MASS:INITial";
inline constexpr char scanMassFinal[] = "SCAN:MASS:FINAL";
inline constexpr char scanResolution[] = "SCAN:RESolution";
inline constexpr char scanAnalog[] = "SCAN:ANAlog";
inline constexpr char scanHistogram[] = "SCAN:HISTogram";
inline constexpr char scanSingle[] = "SCAN:SINGLE";
inline constexpr char scanOffsetAuto[] = "SCAN:OFFSET:AUTO";
inline constexpr char scanFilterEnable[] = "SCAN:FILTER:ENable";
inline constexpr char ionizerElectronVolt[] = "IONIZER:ELECTRON:VOLT";
inline constexpr char ionizerIonVolt[] = "IONIZER:ION:VOLT";
inline constexpr char ionizerFocusVolt[] = "IONIZER:FOCUS:VOLT";
inline constexpr char ionizerEmission[] = "IONIZER:EMISsion";
// Extends the mnemonic above by one level, so telling the two apart takes a comparison of the
// whole text, not of its start. The same holds for tpSensitivity and tpSensitivityOffset.
inline constexpr char ionizerEmissionStored[] = "IONIZER:EMISsion:STORED";
inline constexpr char cemVolt[] = "CEM:VOLT";
inline constexpr char cemStoredGain[] = "CEM:STORED:GAIN";
// Spelled "VOLTage" here but "VOLT" in cemVolt; the two forms are not interchangeable as text.
inline constexpr char cemStoredVoltage[] = "CEM:STORED:VOLTage";
inline constexpr char cemStoredMass[] = "CEM:STORED:MASS";
inline constexpr char cemOption[] = "CEM:OPTION";
inline constexpr char qmfDcOffset[] = "QMF:DC:OFFSET";
inline constexpr char qmfDcSlope[] = "QMF:DC:SLOPE";
inline constexpr char qmfRfOffset[] = "QMF:RF:OFFSET";
inline constexpr char qmfRfSlope[] = "QMF:RF:SLOPE";
inline constexpr char qmfTuneWidth[] = "QMF:TUNE:WIDTH";
inline constexpr char pressureTotal[] = "PRESsure:TOTAL";
inline constexpr char ppSensitivity[] = "PRESsure:SENSitivity:PARTIAL";
inline constexpr char tpSensitivity[] = "PRESsure:SENSitivity:TOTAL";
inline constexpr char tpSensitivityOffset[] = "PRESsure:SENSitivity:TOTAL:OFFSET";
// The stem without a number; the five entries below are this text plus a colon and 1 to 5.
inline constexpr char cisParameter[] = "CIS:PARAMeter";
inline constexpr char cisParameter1[] = "CIS:PARAMeter:1";
inline constexpr char cisParameter2[] = "CIS:PARAMeter:2";
inline constexpr char cisParameter3[] = "CIS:PARAMeter:3";
inline constexpr char cisParameter4[] = "CIS:PARAMeter:4";
inline constexpr char cisParameter5[] = "CIS:PARAMeter:5";
inline constexpr char rtdStatus[] = "RTD:STATUS";
inline constexpr char rtdTemperature[] = "RTD:TEMPerature";
// RgaZ20Params::probeKey() falls back to this key when no auxiliary command is set and held.
inline constexpr char adcTempProbe[] = "ADC:TEMP:PROBE";
inline constexpr char triggerScanEnable[] = "TRIGger:SCAN:ENable";
inline constexpr char triggerScanMode[] = "TRIGger:SCAN:MODE";
inline constexpr char triggerSoftwareEnable[] = "TRIGger:SOFTware:ENable";
inline constexpr char triggerSoftwareMode[] = "TRIGger:SOFTware:MODE";
inline constexpr char triggerSoftwareState[] = "TRIGger:SOFTware:STATE";
inline constexpr char triggerSoftwareFired[] = "TRIGger:SOFTware:FIRED";
// GlobalStatus in StatusEnums.h names the bits of the global status word.
inline constexpr char statusGlobal[] = "STATus:GLOBal";
inline constexpr char statusEvent[] = "STATus:EVent";
inline constexpr char statusCondition[] = "STATus:CONDition";
inline constexpr char vinputValue[] = "VINput:VALue";
inline constexpr char iinputValue[] = "IINput:VALue";
inline constexpr char gpioValue[] = "GPIO:VALue";
inline constexpr char electrometerCalibrate[] = "ELECtrometer:CALibrate";
inline constexpr char calibrate[] = "CALIBRATE";
inline constexpr char zpnm[] = "ZPNM";
inline constexpr char zppw[] = "ZPPW";
} // namespace Z20Cmd
