/*
 * Holds the command vocabulary of the series as data, along with the lookups that read it. Builder
 * functions add families of rows; commonRows() gathers what both kinds of head share, and
 * standardTable() and cisTable() turn that into the two constant tables that commandTableFor()
 * hands out. canonicalMnemonic() and resolveKeyword() turn typed text into a table key, level by
 * level. The parameter groups are kept apart from the tables and can change at run time:
 * updateIonizerGroup() edits them and commandsInCategory() shows the edit, but allCommands() keeps
 * the lists as they stood at its first call, so the order of those calls matters.
 */
#include "instrument/RgaZ20.h"

#include "foundation/EnumTexts.h"
#include "instrument/CommandRows.h"
#include "instrument/Z20Mnemonics.h"

using namespace CommandRows;

namespace {

// Short names for the blank styles, so that a row fits on a line. Each family passes its own: V
// for the two-letter commands, T for the colon-separated tree and Z for the commands that start
// with Z.
constexpr int V = CmdInfo::Appended;
constexpr int T = CmdInfo::TreeBlank;
constexpr int Z = CmdInfo::ZBlank;

void addLegacyRows(CommandTable &t)
{
    // Fixes the style V for the whole family and leaves both trailing flags false unless a row
    // sets them. Of the rows below, "mr" sets answers without status; the others that set flags
    // set both.
    auto add = [&t](const char *key, double min, double max, double def, Access access, int arg,
                    int reply, const char *text, bool answers = false, bool status = false) {
        t.insert(key, entry(min, max, def, access, arg, reply, V, text, answers, status));
    };
    add("ap", 0, 0, 0, Q, Nil, Int, "Analog Scan Points");
    add("ce", 0, 0, 0, Q, Nil, Int, "Calibration Enable");
    add("hp", 0, 0, 0, Q, Nil, Int, "Histogram Scan Points");
    add("er", 0, 255, 0, Q, Nil, Int, "STATUS Byte");
    add("ec", 0, 255, 0, Q, Nil, Int, "RS232_ERR Byte");
    add("ed", 0, 255, 0, Q, Nil, Int, "DET_ERR Byte");
    add("ef", 0, 255, 0, Q, Nil, Int, "FIL_ERR Byte");
    add("em", 0, 255, 0, Q, Nil, Int, "CEM_ERR Byte");
    add("ep", 0, 255, 0, Q, Nil, Int, "PS_ERR Byte");
    add("eq", 0, 255, 0, Q, Nil, Int, "QMF_ERR Byte");
    add("mo", 0, 1, 0, Q, Nil, Int, "Multiplier Option");
    add("di", 0, 255, 115, SQ, Int, Int, "DI Parameter(Peak Width Tuning)");
    add("ds", -2.55, 2.55, 0, SQ, Real, Real, "DS Parameter(Peak Width Tuning)");
    add("ri", -86, 86, 0, SQ, Real, Real, "RF Driver @ 0 AMU (Peak Position Tuning)");
    add("rs", 600, 1600, 1000, SQ, Real, Real, "RF Driver @ 128 AMU (Peak Position Tuning)");
    add("ee", 12, 148, 70, SQ, Int, Int, "Electron Energy", true, true);
    add("ie", 0, 1, 1, SQ, Int, Int, "Ion Energy", true, true);
    add("vf", 0, 150, 90, SQ, Int, Int, "Focus Plate Voltage", true, true);
    add("fl", 0, 4, 1, SQ, Real, Real, "Electron Emission Current", true, true);
    add("hv", 0, 2490, 1400, SQ, Int, Int, "CDEM High Voltage", true, true);
    // Carries an integer reply type and both flags, whereas its tree counterpart INITialize has
    // the reply type Nil. The two forms therefore cannot share one row.
    add("in", 0, 2, 0, S, Int, Int, "Initialization", true, true);
    // The stored value is in thousands: an entry of 2 stands for a gain of 2000, and the upper
    // limit of 2000 for two million.
    add("mg", 0, 2000, 0, SQ, Real, Real, "CDEM Gain Storage (x1000)");
    add("mv", 0, 2490, 0, SQ, Int, Int, "CDEM Bias Voltage Storage");
    add("mi", 1, 320, 1, SQ, Int, Int, "Initial Mass");
    add("mf", 1, 320, 0, SQ, Int, Int, "Final Mass");
    add("sa", 10, 25, 10, SQ, Int, Int, "Steps per AMU");
    add("nf", 0, 7, 4, SQ, Int, Int, "Noise Floor");
    add("ml", 0, 320, 0, S, Real, Nil, "Mass Lock");
    add("mr", 0, 320, 0, S, Int, Int, "Single Mass Measurement", true, false);
    add("sp", 0, 10, 0, SQ, Real, Real, "Partial Pressure Sensitivity");
    add("st", 0, 100, 0, SQ, Real, Real, "Total Pressure Sensitivity");
    add("tp", 0, 1, 0, SQ, Int, Int, "Total Pressure Measurement");
}

void addIdentityAndNetworkRows(CommandTable &t)
{
    // Three keys for the same information. The texts are listed in the order of the keys, which is
    // why the same text is given three times.
    addRows(t, {"*IDN", "ID", "INSTrument:ID"}, 0, 0, 0, Q, Nil, Txt, T,
            {"Identification", "Identification", "Identification"});
    addRows(t, {"INITialize"}, 0, 2, 0, S, Int, Nil, T);
    // The value is an integer from 0 to 3, not the rate in bps that the text speaks of. The USB
    // row differs only in its text and its default of 3, but one addRows call has one default for
    // all its keys, so it needs a call of its own.
    addRows(t, {"BAUD:SERIAL"}, 0, 3, 0, SQ, Int, Int, T, {"RS232 Baud Rate (bps)"});
    addRows(t, {"BAUD:USB"}, 0, 3, 3, SQ, Int, Int, T, {"USB Baud Rate (bps)"});

    addRows(
        t,
        {"ETHernet:IP", "ETHernet:LOGIN", "ETHernet:PASSWORD", "ETHernet:NAME", "ETHernet:GATEWAY",
         "ETHernet:NETMASK", "ETHernet:DNS"},
        0, 0, 0, SQ, Txt, Txt, T,
        {"IP Address", "Login Name", "Password", "Device Name", "Gateway", "Subnet Mask", "DNS"});
    // Marks rows that were added just above, so it has to follow them. The constants must spell
    // the same keys as the literals in that list, or the mark misses its row. The Z commands for
    // user name and password carry the same mark in addZRows().
    markSecret(t, {Z20Cmd::ethernetLogin, Z20Cmd::ethernetPassword});
    addRows(t, {"ETHernet:TIMEOUT"}, 30, 86400, 30, SQ, Int, Int, T, {"Ethernet Idle Timeout"});
    addRows(t, {"ETHernet:CONFIG", "ETHernet:DHCP:ENable"}, 0, 1, 0, SQ, Int, Int, T,
            {"SICP Config Mode", "DHCP Mode Enable"});
    // Covers the address, login, naming, configuration and DHCP settings. The idle timeout above
    // and the telemetry rows below stay unmarked.
    markReach(t, {"ETHernet:IP", Z20Cmd::ethernetLogin, Z20Cmd::ethernetPassword, "ETHernet:NAME",
                  "ETHernet:GATEWAY", "ETHernet:NETMASK", "ETHernet:DNS", "ETHernet:CONFIG",
                  "ETHernet:DHCP:ENable"});
    addRows(t, {"ETHernet:TELemetry:ENable"}, 0, 1, 0, SQ, Int, Int, T, {"UDP Telemetry Enable"});
    addRows(t, {"ETHernet:TELemetry:RATE"}, 1, 2147483647, 0, SQ, Int, Int, T,
            {"UDP Telemetry Update Rate"});
    addRows(t, {"ETHernet:MAC"}, 0, 0, 0, Q, Nil, Txt, T, {"MAC Address"});
    addRows(t,
            {"ETHernet:STATUS", "ETHernet:PERFormance", "ETHernet:TXSTATUS", "ETHernet:RXSTATUS",
             "ETHernet:TXSTATISTICS", "ETHernet:RXSTATISTICS", "ETHernet:PHYREGisters",
             "ETHernet:TIMERREGisters"},
            0, 0, 0, Q, Nil, Txt, T,
            {"Ethernet Status", "Ethernet Performance", "Ethernet TX Status", "Ethernet RX Status",
             "Ethernet TX Statistics", "Ethernet RX Statistics", "Ethernet PhyRegisters",
             "Ethernet Timer Registers"});
}

void addMassFilterRows(CommandTable &t)
{
    addRows(t, {"QMF:RF:SLOPE"}, -F, F, 3.35, SQ, Real, Real, T, {"RF Slope"});
    addRows(t, {"QMF:RF:OFFSET"}, -F, F, -10.3, SQ, Real, Real, T, {"RF Offset"});
    addRows(t, {"QMF:DC:SLOPE"}, -F, F, 0.59, SQ, Real, Real, T, {"DC Slope"});
    addRows(t, {"QMF:DC:OFFSET"}, -F, F, -0.7, SQ, Real, Real, T, {"DC Offset"});
    addRows(t, {"QMF:RF:QUADratic", "QMF:DC:QUADratic"}, -F, F, 0, SQ, Real, Real, T,
            {"RF Quadratic Correction", "DC Quadratic Correction"});
    addRows(t, {"QMF:RF:AKNEE", "QMF:RF:BKNEE"}, -F, F, 0, SQ, Real, Real, T);
    addRows(t, {"QMF:MASS:LOCK"}, 0, 320, 0, S, Nil, Nil, T);
    addRows(t, {"QMF:RF:ENable"}, 0, 1, 1, SQ, Int, Int, T);
    addRows(t, {"QMF:RF:VOLT", "QMF:DC:VOLT"}, -9999.9, 9999.9, 0, SQ, Real, Real, T);
    addRows(t, {"QMF:RF:DAC:VOLT", "QMF:DC:DAC:VOLT"}, 0, 4.52, 0, SQ, Real, Real, T);
    addRows(t, {"QMF:TUNE:TABLE"}, 0, 0, 0, SQ, Txt, Txt, T);
    addRows(t, {"QMF:TUNE:WIDTH"}, 0.4, 1, 0.6, SQ, Real, Real, T);
    addRows(t, {"QMF:TUNE:AUTO:ENable"}, 0, 1, 0, SQ, Int, Int, T);
    addRows(t, {"QMF:TUNE:RESULTS"}, 0, 0, 0, Q, Nil, Txt, T);
    // The four shift rows take a number and have the reply type Nil. Slopes share the limit of
    // 0.05 either way, but the offsets are split because position allows 4 and width only 0.5. All
    // four are also named in restrictedCommands().
    addRows(t, {"QMF:SHIFT:POSition:SLOPE", "QMF:SHIFT:WIDTH:SLOPE"}, -0.05, 0.05, 0, S, Real, Nil,
            T);
    addRows(t, {"QMF:SHIFT:POSition:OFFSET"}, -4, 4, 0, S, Real, Nil, T);
    addRows(t, {"QMF:SHIFT:WIDTH:OFFSET"}, -0.5, 0.5, 0, S, Real, Nil, T);
    addRows(t, {"DDS:FREQuency"}, 0, 2147483647, 3.35, SQ, Real, Real, T, {"DDS Frequency (Hz)"});
    addRows(t,
            {"DDS:FREQuency:EXclusion:CENTER", "DDS:FREQuency:EXclusion:WIDTH",
             "DDS:FREQuency:EXclusion:SECondary:WIDTH", "DDS:FREQuency:TRACKing:SCALE",
             "DDS:FREQuency:TRACKing:MINMASS:FREQuency"},
            -F, F, 0, SQ, Real, Real, T);
    addRows(t, {"DDS:FREQuency:TRACKing:ENable"}, 0, 1, 0, SQ, Int, Int, T);
    addRows(t, {"DDS:FREQuency:TRACKing:MINMASS"}, 1, 320, 1, SQ, Int, Int, T);
    // This key is a row of its own and also the first level of CALIBRATE:STARTUP. It is a
    // different level from CAL, under which the rows below sit, and resolveKeyword() has to keep
    // the two apart.
    addRows(t, {"CALIBRATE"}, 1, 7, 1, S, Int, Nil, T, {"Calibrate"});
    addRows(t, {"CALIBRATE:STARTUP"}, 0, 1, 1, SQ, Int, Int, T);
    // Plain actions with neither argument nor reply. Each is listed in restrictedCommands() too,
    // and that list is kept by hand, so a new action of this kind has to be entered in both
    // places.
    addRows(
        t,
        {"CAL:SAVE", "CAL:LOAD", "CAL:FACTORY:TUNE:LOAD", "CAL:FACTORY:LOAD", "CAL:DEFAULT:LOAD"},
        0, 0, 0, S, Nil, Nil, T);
    addRows(t, {"CAL:RESTORE"}, 0, 2147483647, 0, S, Int, Nil, T);
    addRows(t, {"CAL:VALue"}, -F, F, 0, SQ, List, Real, T);
}

void addIonizerRows(CommandTable &t)
{
    // The voltage is given as a positive amount from 0 to 110 although the plate is negative, as
    // the text says. The older "vf" has its own range up to 150, so 120 fits that row but not this
    // one.
    addRows(t, {"IONIZER:FOCUS:VOLT"}, 0, 110, 90, SQ, Real, Real, T,
            {"Focus Plate Voltage (V, negative)"});
    addRows(t, {"IONIZER:ELECTRON:VOLT"}, 25, 110, 70, SQ, Real, Real, T, {"Electron Energy (eV)"});
    // These are the limits of the standard head. cisTable() lowers the maximum and the default of
    // this row to 8, so a change here must still make sense after that edit.
    addRows(t, {"IONIZER:ION:VOLT"}, 4, 16, 12, SQ, Real, Real, T, {"Ion Energy (eV)"});
    addRows(t, {"IONIZER:EMISsion"}, 0, 4, 1, SQ, Real, Real, T, {"Emission Current (mA)"});
    // Kept apart from the row above because zero is outside its range: the live emission current
    // may be 0, the stored one starts at 0.01 mA.
    addRows(t, {"IONIZER:EMISsion:STORED"}, 0.01, 4, 1, SQ, Real, Real, T,
            {"Stored Emission Current (mA)"});
    addRows(t, {"IONIZER:POTENTIALs:AUTOmode"}, 0, 1, 1, SQ, Int, Int, T);
    addRows(t, {"CEM:ENable"}, 0, 1, 0, SQ, Int, Int, T);
    addRows(t, {"CEM:VOLT"}, 0, 2490, 1400, SQ, Real, Real, T, {"CEM Voltage (V)"});
    addRows(t, {"CEM:STORED:GAIN"}, 0, 2000, 0, SQ, Real, Real, T, {"CEM Stored Gain (x1000)"});
    addRows(t, {"CEM:STORED:VOLTage"}, 0, 2490, 0, SQ, Real, Real, T, {"CEM Stored Voltage (V)"});
    addRows(t, {"CEM:STORED:MASS"}, 1, 320, 28, SQ, Int, Int, T, {"CEM Stored Mass (AMU)"});
    addRows(t, {"CEM:OPTION"}, 0, 1, 0, Q, Int, Int, T, {"CEM Option"});
    addRows(t, {"FILament:ENable", "FILament:CONTROL:ENable", "FILament:CONTROL:PARAMeter"}, 0, 1,
            0, SQ, Int, Int, T);
    // The lower limit of -0.1 keeps a value just under zero within range; the measured
    // FILament:EMISsion below has the same limits.
    addRows(t, {"FILament:CONTROL:EMISsion"}, -0.1, 3.5, 0, SQ, Real, Real, T);
    addRows(t,
            {"FILament:CONTROL:SETTLING", "FILament:FL:TIMEOUT", "FILament:CONTROL:CURRent:MAX",
             "FILament:CONTROL:CT:TOLerance"},
            0, 999999, 0, SQ, Real, Real, T);
    addRows(t, {"FILament:EMISsion"}, -0.1, 3.5, 0, Q, Nil, Real, T, {"Filament Emission Current"});
    addRows(t, {"FILament:VOLTage"}, -9999, 9999, 0, Q, Nil, Real, T);
    addRows(t, {"FILament:CURRent"}, 0, 9999, 0, Q, Nil, Real, T);
}

void addScanRows(CommandTable &t)
{
    // The only one of the three rate rows that is marked SQ; the ANALOG and HISTogram rows below
    // it are marked Q.
    addRows(t, {"SCAN:RATE"}, 0.08, 260.4, 8, SQ, Real, Real, T, {"Scan Rate (AMU/s)"});
    addRows(t, {"SCAN:RATE:ANALOG", "SCAN:RATE:HISTogram"}, 0.08, 260.4, 5, Q, Nil, Real, T);
    addRows(t, {"SCAN:MASS:INITial"}, 1, 320, 1, SQ, Int, Int, T, {"Initial Mass (AMU)"});
    addRows(t, {"SCAN:MASS:FINAL"}, 1, 320, 320, SQ, Int, Int, T, {"Final Mass (AMU)"});
    addRows(t, {"SCAN:RESolution"}, 10, 25, 20, SQ, Int, Int, T, {"Steps per AMU"});
    // The spelling of a level depends on its place: it is ANAlog here but ANALOG under SCAN:RATE.
    // Keys are case-sensitive, so code that looks a row up must use the spelling of that very row.
    addRows(t, {"SCAN:ANAlog", "SCAN:HISTogram"}, 0, 0, 0, Q, Nil, Txt, T);
    addRows(t, {"SCAN:ANAlog:POINTS", "SCAN:HISTogram:POINTS"}, 0, 0, 0, Q, Nil, Int, T);
    // The range of 1 to 320 can only concern the argument, since the reply is text.
    addRows(t, {"SCAN:SINGLE"}, 1, 320, 1, Q, List, Txt, T);
    addRows(t, {"SCAN:FILTER:ENable"}, 0, 1, 1, SQ, Int, Int, T);
    addRows(t, {"SCAN:OFFSET:FC", "SCAN:OFFSET:CEM"}, -F, F, 0, SQ, Real, Real, T,
            {"Scan Offset (Faraday Cup)", "Scan Offset (CEM)"});
    addRows(t, {"SCAN:OFFSET:MASS"}, 1, 320, 10, SQ, Int, Int, T);
    addRows(t, {"SCAN:OFFSET:ALGORITHM"}, 0, 2, 0, SQ, Int, Int, T);
    addRows(t, {"SCAN:OFFSET:AUTO"}, 0, 1, 1, SQ, Int, Int, T, {"Auto Scan Offset"});
    addRows(t, {"SCAN:OFFSET:AVERAGE"}, 1, 100, 3, SQ, Int, Int, T);
    addRows(t, {"SCAN:RFOFFSET"}, -F, F, 0, SQ, Real, Real, T);
    addRows(t, {"SCAN:RFOFFSET:AUTO"}, 0, 1, 1, SQ, Int, Int, T);
    addRows(t, {"SCAN:RFOFFSET:AVERAGE"}, 1, 100, 1, SQ, Int, Int, T);
    addRows(t, {"SCAN:SETTLING"}, 0, 2000, 20, SQ, Real, Real, T);
}

// Total pressure and degas: no closed-ion-source head has them.
void addPressureAndDegasRows(CommandTable &t)
{
    // These rows are added by standardTable() alone. The related two-letter rows "sp", "st" and
    // "tp" come from addLegacyRows() instead, which is why cisTable() has to take those out again.
    addRows(t, {"PRESsure:TOTAL:ENable"}, 0, 1, 1, SQ, Int, Int, T, {"Total Pressure Enable"});
    addRows(t, {"PRESsure:TOTAL"}, -F, F, 0, Q, Nil, Real, T, {"Total Pressure"});
    addRows(t, {"PRESsure:SENSitivity:PARTIAL"}, 0, 10, 0.1, SQ, Real, Real, T,
            {"Partial Pressure Sensitivity (mA/Torr)"});
    addRows(t, {"PRESsure:SENSitivity:TOTAL"}, 0, 100, 0.01, SQ, Real, Real, T,
            {"Total Pressure Sensitivity (mA/Torr)"});
    addRows(t, {"PRESsure:SENSitivity:TOTAL:OFFSET"}, -F, F, 0, SQ, Real, Real, T,
            {"Total Pressure Sensitivity Offset (0.1fA)"});
    addRows(t, {"DEGAS:ENable"}, 0, 1, 0, SQ, Int, Int, T);
    addRows(t, {"DEGAS:TIME"}, 1, 20, 3, SQ, Int, Int, T);
    addRows(t, {"DEGAS:START", "DEGAS:STOP"}, 0, 0, 0, S, Nil, Nil, T);
    addRows(t, {"DEGAS:RUNNING"}, 0, 1, 0, Q, Nil, Int, T);
}

void addTriggerRows(CommandTable &t)
{
    addRows(t, {"TRIGger:SCAN:ENable", "TRIGger:SOFTware:ENable"}, 0, 1, 0, SQ, Int, Int, T,
            {"Trigger Scan Enable", "Trigger SW Enable"});
    addRows(t, {"TRIGger:SCAN:MODE", "TRIGger:SOFTware:MODE"}, 0, 3, 0, SQ, Int, Int, T,
            {"Trigger Scan Mode", "Trigger SW Mode"});
    // Arming and resetting have the reply type Nil, so their effect has to be read through the
    // FIRED and STATE rows below.
    addRows(t, {"TRIGger:SOFTware:ARM"}, 0, 1, 0, S, Nil, Nil, T, {"Trigger SW Arm"});
    addRows(t, {"TRIGger:SOFTware:RESET"}, 0, 0, 0, S, Nil, Nil, T, {"Trigger SW Reset"});
    addRows(t, {"TRIGger:SOFTware:FIRED"}, 0, 1, 0, Q, Nil, Int, T, {"Trigger SW Fired"});
    addRows(t, {"TRIGger:SOFTware:STATE"}, 0, 3, 0, Q, Nil, Int, T, {"Trigger SW State"});
    addRows(t, {"TRIGger:THRESHOLD", "HVENable:THRESHOLD"}, 0, 3.3, 1.65, SQ, Real, Real, T);
    addRows(t, {"TRIGger:VALue", "HVENable:VALue"}, 0, 1, 1, Q, Nil, Int, T);
}

void addInputOutputRows(CommandTable &t)
{
    addRows(t, {"VOUTput:ENable", "IOUTput:ENable"}, 0, 1, 0, SQ, Int, Int, T,
            {"Analog Vout Enable", "Analog Iout Enable"});
    addRows(t, {"VOUTput:MANual", "VOUTput:MINout"}, 0, 10, 0, SQ, Real, Real, T);
    addRows(t, {"VOUTput:MAXout"}, 0, 10, 10, SQ, Real, Real, T);
    addRows(t, {"VOUTput:VALue"}, 0, 10, 0, Q, Nil, Real, T);
    // The current output runs from 4 to 20 where the voltage output runs from 0 to 10, so its
    // lowest value and its defaults are 4 and not 0.
    addRows(t, {"IOUTput:MANual", "IOUTput:MINout"}, 4, 20, 4, SQ, Real, Real, T);
    addRows(t, {"IOUTput:MAXout"}, 4, 20, 20, SQ, Real, Real, T);
    addRows(t, {"IOUTput:VALue"}, 4, 20, 4, Q, Nil, Real, T);
    addRows(t, {"VOUTput:SELection", "IOUTput:SELection"}, -1, 5, -1, SQ, Int, Int, T);
    addRows(t,
            {"VOUTput:SELection:MIN", "VOUTput:SELection:MAX", "IOUTput:SELection:MIN",
             "IOUTput:SELection:MAX"},
            0, 10000000000.0, 0, SQ, List, Real, T);
    addRows(t, {"VOUTput:SELection:LOG", "IOUTput:SELection:LOG"}, 0, 1, 0, SQ, List, Int, T);
    addRows(t, {"VOUTput:MASSreading:AMU", "IOUTput:MASSreading:AMU"}, 0, 320, 0, SQ, Int, Int, T);
    addRows(t, {"VINput:VALue"}, -999999, 999999, 0, Q, Nil, Real, T);
    addRows(t, {"IINput:VALue"}, 0, 999999, 0, Q, Nil, Real, T);
    addRows(t, {"IINput:LOOP"}, 0, 20, 0, SQ, Real, Real, T);
    addRows(t, {"VINput:OVERPRESSURE:ENable", "IINput:OVERPRESSURE:ENable"}, 0, 1, 0, SQ, Int, Int,
            T);
    addRows(t, {"VINput:OVERPRESSURE:THRESHOLD"}, 0, 12, 5, SQ, Real, Real, T);
    addRows(t, {"IINput:OVERPRESSURE:THRESHOLD"}, 0, 24, 12, SQ, Real, Real, T);
    addRows(t, {"RELAY:EVENT:ENable", "GPIO:EVENT:ENable"}, 0, 65535, 0, SQ, Int, Int, T);
    addRows(t, {"RELAY:EVENT:CONDition", "GPIO:EVENT:CONDition"}, 0, 65535, 0, Q, Nil, Int, T);
    addRows(t, {"RELAY:FORCE", "GPIO:FORCE"}, -1, 1, -1, SQ, Int, Int, T);
    addRows(t, {"RELAY:VALue"}, 0, 1, 0, Q, Nil, Int, T);
    addRows(t, {"GPIO:VALue"}, 0, 1, 1, Q, Nil, Int, T);
    addRows(t, {"GPIO:DIRection"}, 0, 1, 0, SQ, Int, Int, T, {"GPIO Output Enable"});
    addRows(t, {"GPIO:THRESHOLD"}, 0, 3.3, 1.65, SQ, Real, Real, T);

    addRows(t,
            {"RELAY:LIMits:VINput:HYSTEResis", "RELAY:LIMits:IINput:HYSTEResis",
             "RELAY:LIMits:MASSreading:HYSTEResis", "GPIO:LIMits:VINput:HYSTEResis",
             "GPIO:LIMits:IINput:HYSTEResis", "GPIO:LIMits:MASSreading:HYSTEResis"},
            -F, F, 0, SQ, Real, Real, T);
    addRows(t,
            {"RELAY:LIMits:VINput:HI:ENable", "RELAY:LIMits:VINput:LO:ENable",
             "RELAY:LIMits:IINput:HI:ENable", "RELAY:LIMits:IINput:LO:ENable",
             "RELAY:LIMits:MASSreading:HI:ENable", "RELAY:LIMits:MASSreading:LO:ENable",
             "GPIO:LIMits:VINput:HI:ENable", "GPIO:LIMits:VINput:LO:ENable",
             "GPIO:LIMits:IINput:HI:ENable", "GPIO:LIMits:IINput:LO:ENable",
             "GPIO:LIMits:MASSreading:HI:ENable", "GPIO:LIMits:MASSreading:LO:ENable"},
            0, 1, 0, SQ, Int, Int, T);
    // The high limits start at the top of their range and the low limits below at the bottom, so
    // with the defaults no value within the range lies beyond a limit. They need separate calls
    // because one call gives all its keys the same default.
    addRows(t,
            {"RELAY:LIMits:VINput:HI:VALue", "RELAY:LIMits:IINput:HI:VALue",
             "RELAY:LIMits:MASSreading:HI:VALue", "GPIO:LIMits:MASSreading:HI:VALue"},
            -F, F, F, SQ, Real, Real, T);
    addRows(t,
            {"RELAY:LIMits:VINput:LO:VALue", "RELAY:LIMits:IINput:LO:VALue",
             "RELAY:LIMits:MASSreading:LO:VALue", "GPIO:LIMits:MASSreading:LO:VALue"},
            -F, F, -F, SQ, Real, Real, T);
    // The voltage limits of the GPIO do not follow the relay pattern: both default to 0 here. The
    // current limits below differ again, with 0 as the lower end of the range.
    addRows(t, {"GPIO:LIMits:VINput:HI:VALue", "GPIO:LIMits:VINput:LO:VALue"}, -F, F, 0, SQ, Real,
            Real, T);
    addRows(t, {"GPIO:LIMits:IINput:HI:VALue"}, 0, F, F, SQ, Real, Real, T);
    addRows(t, {"GPIO:LIMits:IINput:LO:VALue"}, 0, F, 0, SQ, Real, Real, T);
    addRows(t, {"RELAY:LIMits:MASSreading:AMU"}, 0, 320, 1, SQ, Int, Int, T);
    addRows(t, {"GPIO:LIMits:MASSreading:AMU"}, 0, 320, 0, SQ, Int, Int, T);
    addRows(t, {"RELAY:LIMits:COMM:IDLE", "GPIO:LIMits:COMM:IDLE"}, 1, 2147483647, 60, SQ, Int, Int,
            T);
}

void addStatusRows(CommandTable &t)
{
    // The upper limit of 65535 is the largest value of a 16-bit register, and the register rows
    // below use it too.
    addRows(t, {"STATus:GLOBal"}, 0, 65535, 0, Q, Int, Int, T, {"Status Summary"});
    addRows(t, {"STATus:GLOBal:TEXT"}, 0, 0, 0, Q, Nil, Txt, T);
    addRows(t, {"STATus:GLOBal:SERVicemask"}, 0, 65535, 482, SQ, Int, Int, T);
    addRows(t, {"STATus:CONDition", "STATus:EVent"}, 0, 65535, 0, Q, List, Int, T);
    addRows(t, {"STATus:EVent:TEXT", "STATus:EVent:ENable:TEXT"}, 0, 65535, 0, Q, List, Txt, T);
    addRows(t, {"STATus:EVent:ENable"}, 0, 65535, 0, SQ, List, Int, T);
    addRows(t, {"STATus:CONDition:ASSERT", "STATus:DEFaultmask"}, 0, 0, 0, S, Nil, Nil, T);
    addRows(t, {"STATus:SET"}, 0, 0, 0, S, List, Nil, T);

    // The position in this array is the register number, so reordering the names would relabel the
    // registers. The loop below reads exactly ten entries; if their number changes, its bound has
    // to change too, as must the loop in categories() that lists the event registers.
    static const char *const registers[]
        = {"Communications", "Filament",     "QMF",     "CEM",         "Auxiliary I/O",
           "Detector",       "Power Supply", "Ionizer", "Electronics", "Overpressure"};
    for (int n = 0; n < 10; ++n) {
        const QByteArray number = QByteArray::number(n);
        const QString name = QString::fromLatin1(registers[n]);
        // One row is reused for three keys, with only the description changed in between. For n =
        // 1 this gives "Filament" under STATus:EVent:1, "Filament Enable" under
        // STATus:EVent:ENable:1 and "(Cond) Filament" under STATus:CONDition:1. These are the keys
        // that registerKey() names for a query with an index, so each register needs its row even
        // though the command sent has the index as its argument.
        CmdInfo row = entry(0, 65535, 0, Q, Int, Int, T);
        row.description = name;
        t.insert("STATus:EVent:" + number, row);
        row.description = name + QLatin1String(" Enable");
        t.insert("STATus:EVent:ENable:" + number, row);
        row.description = QLatin1String("(Cond) ") + name;
        t.insert("STATus:CONDition:" + number, row);
    }
}

void addTemperatureRows(CommandTable &t)
{
    addRows(t, {"RTD:STATUS"}, -5, 4, 0, Q, Nil, Int, T, {"RTD Status"});
    addRows(t, {"RTD:TEMPerature"}, -1000, 1000, 25, Q, Nil, Real, T, {"RTD Temperature"});
    addRows(t, {"RTD:RESistance"}, 0, F, 0, Q, Nil, Real, T, {"RTD Resistance"});
    addRows(t, {"RTD:CORRection:SLOPE"}, -F, F, 1, SQ, Real, Real, T, {"RTD Correction Slope"});
    addRows(t, {"RTD:CORRection:OFFSET"}, -F, F, 0, SQ, Real, Real, T, {"RTD Correction Offset"});
    addRows(t, {"TEMPerature:HVboard", "TEMPerature:FLANGE", "TEMPerature:CPU"}, -1000, 1000, 25, Q,
            Nil, Real, T, {"HV Board Temperature", "Flange Temperature", "CPU Temperature"});
    // Every interlock defaults to enabled. FILAMENTSINGLE has an enable row only; the list of
    // states that follows has no entry for it.
    addRows(t,
            {"INTERLOCK:PROBEpresent:ENable", "INTERLOCK:TEMPerature:ENable",
             "INTERLOCK:PIRANI:ENable", "INTERLOCK:FILament:ENable",
             "INTERLOCK:FILAMENTSINGLE:ENable", "INTERLOCK:CEMprotect:ENable"},
            0, 1, 1, SQ, Int, Int, T);
    addRows(t,
            {"INTERLOCK:PROBEpresent", "INTERLOCK:TEMPerature", "INTERLOCK:PIRANI",
             "INTERLOCK:FILament", "INTERLOCK:CEMprotect"},
            0, 1, 0, Q, Nil, Int, T);
}

void addServiceRows(CommandTable &t)
{
    addRows(t, {"ADC:RF:PHASE:SCALE"}, 0, 999999, 1330, SQ, Int, Int, T);
    // Carries the same three texts as the TEMPerature rows, for example "Flange Temperature" for
    // both TEMPerature:FLANGE and ADC:TEMP:PROBE. A description therefore does not identify a row;
    // only the key does.
    addRows(t, {"ADC:TEMP:HV", "ADC:TEMP:PROBE", "ADC:TEMP:MCU"}, -1000, 1000, 25, Q, Nil, Real, T,
            {"HV Board Temperature", "Flange Temperature", "CPU Temperature"});
    addRows(t,
            {"ADC:PS:CURRent", "ADC:FILament:CURRent", "ADC:FOCus:IONS", "ADC:FOCus:ELECtrons",
             "ADC:GRID:CURRent"},
            0, 999999, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:PS:VOLTage", "ADC:FILament:VOLTage"}, -999999, 999999, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:FILament:CURRent:GAIN", "ADC:FILament:VOLTage:GAIN"}, -999999, 999999, 0, SQ,
            Nil, Real, T);
    addRows(t, {"ADC:FILament:EMISsion"}, -0.1, 3.5, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:RF:AMPlitude"}, -F, F, 0, Q, Nil, Real, T, {"Measured RF Amplitude"});
    addRows(t, {"ADC:RF:PHASE", "ADC:RF:PHASE:NORMalized"}, -F, F, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:FILament:CT:VOLTage"}, -999, 999, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:FILament:CT:CURRent"}, -1, 999, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:CEM:CT", "ADC:CEM:VOLTS", "ADC:RF:CT:VOLTage"}, -99999, 99999, 0, Q, Nil, Real,
            T);
    addRows(t, {"ADC:RF:CT:CURRent"}, -1, 99999, 0, Q, Nil, Real, T);
    addRows(t, {"ADC:RF:DETector"}, 0, 3, 0, Q, Nil, Real, T);
    addRows(t,
            {"DAC:OCTAL:RODCOMMON", "DAC:OCTAL:FILament:CT", "DAC:OCTAL:REPELLer", "DAC:OCTAL:GRID",
             "DAC:OCTAL:FP", "DAC:OCTAL:CEM", "DAC:OCTAL:UNUSED", "DAC:OCTAL:LOOPBIAS"},
            -F, F, 0, SQ, Real, Real, T);
    addRows(t,
            {"DAC:OCTAL:RAW:RODCOMMON", "DAC:OCTAL:RAW:FILament:CT", "DAC:OCTAL:RAW:REPELLer",
             "DAC:OCTAL:RAW:GRID", "DAC:OCTAL:RAW:FP", "DAC:OCTAL:RAW:CEM", "DAC:OCTAL:RAW:UNUSED",
             "DAC:OCTAL:RAW:LOOPBIAS"},
            -F, F, 0, Q, Nil, Real, T);
    addRows(t,
            {"DEBUG:DC:AOFFSET", "DEBUG:DC:BSLOPE", "DEBUG:RF:AOFFSET", "DEBUG:RF:BSLOPE",
             "DEBUG:RF:Cquadratic", "DEBUG:RF:VDEToffset"},
            -F, F, 0, SQ, Real, Real, T);
    addRows(t, {"ELECtrometer:STATus"}, 0, 255, 0, Q, Nil, Int, T);
    addRows(t, {"ELECtrometer:CALibrate", "ELECtrometer:RESET", "ELECtrometer:INIT"}, 0, 0, 0, S,
            Nil, Nil, T);
    addRows(t, {"ELECtrometer:CALibrate:AUTO"}, 0, 1, 1, SQ, Int, Int, T,
            {"Electrometer Auto Calibration"});
    addRows(t, {"ELECtrometer:TEMPerature"}, -1000, 1000, 0, Q, List, Real, T);
    addRows(t, {"ELECtrometer:DETECTOR", "ELECtrometer:TEMPerature:SWITCH"}, 0, 2, 0, SQ, Int, Int,
            T);
    addRows(t, {"ELECtrometer:SOURCE", "ELECtrometer:TEMPerature:AUTO"}, 0, 1, 0, SQ, Int, Int, T);
    addRows(t, {"ELECtrometer:SAMPle"}, 0, F, 0, Q, Nil, Real, T);
    // The range is that of a 32-bit signed integer. The lower limit is written as a floating-point
    // number because 2147483648, taken before the minus sign applies, does not fit such an
    // integer.
    addRows(t, {"ELECtrometer:TEMPerature:AVERAGE"}, -2147483648.0, 2147483647, 0, SQ, Int, Int, T);
    addRows(t,
            {"ELECtrometer:TEMPerature:DERIVATIVE", "ELECtrometer:CORRECTION",
             "ELECtrometer:CURRent:RESistor", "ELECtrometer:CURRent:DIODE",
             "ELECtrometer:CURRent:SATuration", "ELECtrometer:VOLT", "ELECtrometer:OFFSET",
             "ELECtrometer:RFOFFSET"},
            -F, F, 0, Q, Nil, Real, T);
    addRows(t, {"ELECtrometer:FILTer:DECimation"}, 1, 16383, 1, SQ, Int, Int, T);
    // These filter and buffer settings, like the two rows after them, have the reply type Nil, so
    // the table offers no way to read them back. All six are in restrictedCommands(), unlike
    // FILTer:DECimation above.
    addRows(t,
            {"ELECtrometer:BUFFER:ENable", "ELECtrometer:FILTer:ENHANCED:ENable",
             "ELECtrometer:FILTer:ORDER", "ELECtrometer:SETTLING:ENable"},
            0, 1, 0, S, Int, Nil, T);
    addRows(t, {"ELECtrometer:FILTer:ENHANCED:SETTING"}, 0, 3, 0, S, Int, Nil, T);
    addRows(t, {"ELECtrometer:FILTer:RATE"}, 0, 22, 0, S, Int, Nil, T);
    addRows(t, {"PIRANI:CALIBRATE", "PIRANI:FIT:START"}, 0, 0, 0, S, Nil, Nil, T);
    addRows(t, {"PIRANI:VOLTage", "PIRANI:REFerence"}, -F, F, 0, SQ, Real, Real, T);
    addRows(t, {"PIRANI:FIT"}, 0, 5, 0, Q, List, Txt, T);
    addRows(t, {"SETUP:SAVE", "SETUP:LOAD", "SETUP:DEFault"}, 0, 1, 0, S, Nil, Nil, T);
    addRows(t, {"SETUP:VALue", "PARam:VALue"}, -F, F, 0, SQ, List, Real, T);
    addRows(t, {"SYStem:BUILD:DATE"}, 0, 0, 0, Q, Nil, Txt, T, {"Firmware Build Date"});
    addRows(t, {"SYStem:ERRor", "SYStem:ERRor:NEXT", "SYStem:LOG", "SYStem:PARAM"}, 0, 0, 0, Q, Nil,
            Txt, T);
    addRows(t, {"SYStem:UPTIME"}, 0, F, 0, Q, Nil, Real, T);
    addRows(t, {"SYStem:DIAGnostic", "SYStem:LED:MANual:ENable"}, 0, 1, 0, SQ, Int, Int, T);
    addRows(t, {"SYStem:LED"}, 0, 1, 0, SQ, List, Int, T);
    addRows(t, {"SYStem:LOG:LEVEL"}, 0, 100, 0, SQ, Int, Int, T);
    // The dollar sign belongs to the first level, so a typed command has to include it;
    // INSTrument:ID without it is a different branch. The model range of the next row is widened
    // by cisTable().
    addRows(t, {"$INSTrument:CHASSIS:CEM:OPTION"}, 0, 1, 0, S, List, Nil, T);
    addRows(t, {"$INSTrument:CHASSIS:MODEL"}, 1, 3, 1, S, List, Nil, T);
    addRows(t, {"$INSTrument:CHASSIS:SAVE"}, 0, 0, 0, S, Nil, Nil, T);
    // Integers from 0 to 65535, in contrast to the rows without RAW, such as ADC:RF:AMPlitude,
    // whose replies are real numbers.
    addRows(t,
            {"ADC:RAW:RF:PHASE",
             "ADC:RAW:PS:CURRent",
             "ADC:RAW:TEMP:HV",
             "ADC:RAW:CEM:CT",
             "ADC:RAW:TEMP:MCU",
             "ADC:RAW:TEMP:CEM",
             "ADC:RAW:TEMP:FC",
             "ADC:RAW:PS:VOLTage",
             "ADC:RAW:FILament:CURRent",
             "ADC:RAW:FILament:VOLTage",
             "ADC:RAW:FILament:EMISsion",
             "ADC:RAW:FOCus:IONS",
             "ADC:RAW:FOCus:ELECtrons",
             "ADC:RAW:GRID:CURRent",
             "ADC:RAW:RF:AMPlitude",
             "ADC:RAW:RF:CT:VOLTage",
             "ADC:RAW:RF:CT:CURRent",
             "ADC:RAW:FILament:CT:VOLTage",
             "ADC:RAW:FILament:CT:CURRent",
             "ADC:RAW:TEMP:PROBE"},
            0, 65535, 0, Q, Nil, Int, T);
}

void addZRows(CommandTable &t)
{
    addRows(t, {"ZQID", "ZQFV", "ZQSN", "ZQMC"}, 0, 0, 0, Q, Nil, Txt, Z,
            {"ZID", "Firmware version", "Serial Number", "MAC Address"});
    addRows(t, {"ZERR"}, 0, 0, 0, Q, Nil, Int, Z, {"Error code"});
    addRows(t, {"ZPIP", "ZPSM", "ZPGW", "ZPNM", "ZPPW", "ZPDN"}, 0, 0, 0, SQ, Txt, Txt, Z,
            {"IP Address", "Subnet Mask", "Gateway", "Username", "Password", "Device Name"});
    // These two hold the same kind of data as the login and password rows under ETHernet, so they
    // need the mark as well: masking goes by row, not by meaning.
    markSecret(t, {"ZPNM", "ZPPW"});
    markReach(t, {"ZPIP", "ZPSM", "ZPGW", "ZPNM", "ZPPW", "ZPDN"});
    // Limits are those of this command alone: 20 is allowed here, but ETHernet:TIMEOUT starts at
    // 30.
    addRows(t, {"ZPTO"}, 3, 1800, 30, SQ, Int, Int, Z, {"TCP/IP Connection Timeout"});
    addRows(t, {"ZPRY"}, 0, 1, 1, SQ, Int, Int, Z, {"Reply to Ping or QRN Search"});
}

// Builds a fresh table on each call, so the edits that cisTable() makes to its rows never reach
// the standard table. A row that only one kind of head has does not belong here but in the
// function that builds the table for that head.
CommandTable commonRows()
{
    CommandTable t;
    addLegacyRows(t);
    addIdentityAndNetworkRows(t);
    addMassFilterRows(t);
    addIonizerRows(t);
    addScanRows(t);
    addTriggerRows(t);
    addInputOutputRows(t);
    addStatusRows(t);
    addTemperatureRows(t);
    addServiceRows(t);
    addZRows(t);
    return t;
}

CommandTable standardTable()
{
    CommandTable t = commonRows();
    addPressureAndDegasRows(t);
    return t;
}

// Derives the table in three steps: drop what this head lacks, adjust the limits of rows it shares
// with the standard head, then add its own parameters.
CommandTable cisTable()
{
    CommandTable t = commonRows();
    // The tree rows that legacyAliases() pairs with these three are added only to the standard
    // table, so leaving them in would offer commands whose counterpart is absent here.
    for (const char *key : {"sp", "st", "tp"})
        t.remove(key);
    // The row must already exist under exactly this key, because the index operator of a Qt map
    // adds a default row for an unknown one instead of failing. The default moves together with
    // the maximum: the shared default of 12 would lie outside the new range of 4 to 8.
    t["IONIZER:ION:VOLT"].maximum = 8;
    t["IONIZER:ION:VOLT"].defaultValue = 8;
    t["$INSTrument:CHASSIS:MODEL"].maximum = 9;
    t["$INSTrument:CHASSIS:MODEL"].defaultValue = 7;
    t.insert("xa", entry(0, 10, 0, SQ, Int, Int, V, "Parameter Address"));
    t.insert("xv", entry(-99999.9999, 99999.9999, 0, SQ, Real, Real, V, "Parameter Value"));
    // The general row for a parameter named in the argument. cisParameterKey() leads an index from
    // 1 to 10 to the numbered rows below, so all ten must exist: index 5 finds a range of 0 to 3,
    // while index 11 stays with this row and its wide range.
    addRows(t, {"CIS:PARAMeter"}, -F, F, 0, SQ, List, Real, T);
    addRows(t, {"CIS:PARAMeter:1", "CIS:PARAMeter:2", "CIS:PARAMeter:3", "CIS:PARAMeter:4"}, 0,
            100000, 0, SQ, List, Real, T,
            {"CIS-70 Mode Sensitivity (uA/Torr)", "CIS-35 Mode Sensitivity (uA/Torr)",
             "RGA Mode Sensitivity (uA/Torr)", "User Mode Sensitivity (uA/Torr)"});
    addRows(t, {"CIS:PARAMeter:5"}, 0, 3, 0, SQ, List, Real, T, {"Ionizer Mode"});
    addRows(t,
            {"CIS:PARAMeter:6", "CIS:PARAMeter:7", "CIS:PARAMeter:8", "CIS:PARAMeter:9",
             "CIS:PARAMeter:10"},
            -F, F, 0, SQ, List, Real, T);
    addRows(t, {"CIS:PARAMeter:FACTORY"}, 1, 3, 1, S, Int, Nil, T);
    return t;
}

// Returns the one shared map by non-const reference, and updateIonizerGroup() relies on that to
// change it for all later readers. It is filled on first use, so it is ready whenever another
// function here asks for it.
QMap<int, QByteArrayList> &categories()
{
    using namespace Z20Cmd;
    static QMap<int, QByteArrayList> map = [] {
        QMap<int, QByteArrayList> m;
        m[0] = {idUpper, ethernetName, ethernetIp, "BAUD:SERIAL", "BAUD:USB"};
        m[1] = {scanMassInitial, scanMassFinal, scanResolution, scanRate};
        // The groups are the same for both kinds of head and name parameters of either, so a
        // mnemonic listed here need not have a row in the table in use. The stored emission
        // current stands last, which is also where updateIonizerGroup() puts it back.
        m[2] = {cisParameter5,    ionizerElectronVolt, ionizerIonVolt,
                ionizerFocusVolt, ionizerEmission,     ionizerEmissionStored};
        m[3] = {cemVolt, cemStoredGain, cemStoredVoltage, cemStoredMass, cemOption};
        m[4] = {"DDS:FREQuency",  ppSensitivity,     tpSensitivity,
                cisParameter1,    cisParameter2,     cisParameter3,
                cisParameter4,    qmfRfSlope,        qmfRfOffset,
                qmfDcSlope,       qmfDcOffset,       scanOffsetAuto,
                "SCAN:OFFSET:FC", "SCAN:OFFSET:CEM", "ELECtrometer:CALibrate:AUTO"};
        m[5] = {rtdStatus};
        m[6] = {statusGlobal};
        // Adds one entry for each of the ten numbered event registers. The conversion to
        // QByteArray matters: with a plain character pointer, adding ':' would move the pointer
        // instead of joining text.
        for (int n = 0; n < 10; ++n)
            m[6] << QByteArray(statusEvent) + ':' + QByteArray::number(n);
        return m;
    }();
    return map;
}

} // namespace

// Looks for the exact key and resolves nothing, so "scan:rate" is turned down where "SCAN:RATE"
// passes. ETHernet:IP fails because its reply is text. Only the standard table counts:
// PRESsure:TOTAL passes whichever head is connected, and the CIS parameters never do.
bool RgaZ20::isNumericQuery(const QByteArray &mnemonic)
{
    const CommandTable &table = commandTableFor(false);
    const auto entry = table.constFind(mnemonic);
    return entry != table.constEnd() && entry->queryable
           && (entry->replyType == CmdInfo::Integer || entry->replyType == CmdInfo::Real);
}

// The first call builds both tables, whichever one it asks for. As local statics they are ready
// even when called during program start, as the registration below does, and they keep their
// address, so the references and pointers handed out stay valid while the program runs.
const CommandTable &RgaZ20::commandTableFor(bool cis)
{
    static const CommandTable standard = standardTable();
    static const CommandTable closedIonSource = cisTable();
    return cis ? closedIonSource : standard;
}

namespace {

// Both tables are read by the masking of logged lines from the program's
// start, whichever instrument is connected.
[[maybe_unused]] const bool z20TablesRegistered
    = registerCommandTables({&RgaZ20::commandTableFor(false), &RgaZ20::commandTableFor(true)});

} // namespace

// Returns a copy, so changing the result does not alter the group. The index operator adds an
// empty list for an unknown number; that leaves allCommands() unaffected, as an empty list
// contributes nothing.
QByteArrayList RgaZ20::commandsInCategory(int group)
{
    return categories()[group];
}

// What the first call finds is final. If updateIonizerGroup(true) ran before it, the stored
// emission current is missing from this list for good, even after a standard head restores it to
// its group.
const QByteArrayList &RgaZ20::allCommands()
{
    static const QByteArrayList all = [] {
        QByteArrayList list;
        // The const view keeps the loop from detaching, and so copying, the shared map.
        for (const QByteArrayList &group : std::as_const(categories()))
            list += group;
        return list;
    }();
    return all;
}

// Can be called repeatedly with the same head: removing an absent entry does nothing, and the
// check before appending prevents a duplicate. Going from standard to closed ion source and back
// takes the group from six entries to five and back to six, in the same order.
void RgaZ20::updateIonizerGroup(bool cisHead)
{
    QByteArrayList &group = categories()[2];
    const QByteArray stored(Z20Cmd::ionizerEmissionStored);
    if (cisHead)
        group.removeAll(stored);
    else if (!group.contains(stored))
        group.append(stored);
}

// Independent of the tables: a new row is not restricted until its key is entered here. The tree
// entries use the full table spelling, so a short or differently cased form has to be resolved
// before it is compared. "ca", "cl", "dg", "hs" and "sc" have no row in either table and can only
// be matched as they stand.
const QByteArrayList &RgaZ20::restrictedCommands()
{
    static const QByteArrayList list = {
        "ca",
        "cl",
        "dg",
        "hs",
        "in",
        "ml",
        "sc",
        "INITialize",
        "QMF:MASS:LOCK",
        "CALIBRATE",
        "CAL:SAVE",
        "CAL:LOAD",
        "CAL:FACTORY:TUNE:LOAD",
        "CAL:DEFAULT:LOAD",
        "CAL:FACTORY:LOAD",
        "CAL:RESTORE",
        "CALIBRATE:STARTUP",
        "SCAN:ANAlog",
        "SCAN:HISTogram",
        "QMF:SHIFT:POSition:SLOPE",
        "QMF:SHIFT:WIDTH:SLOPE",
        "QMF:SHIFT:POSition:OFFSET",
        "QMF:SHIFT:WIDTH:OFFSET",
        "TRIGger:SOFTware:ARM",
        "TRIGger:SOFTware:RESET",
        "ELECtrometer:CALibrate",
        "STATus:CONDition:ASSERT",
        "STATus:DEFaultmask",
        "STATus:SET",
        "DEGAS:START",
        "DEGAS:STOP",
        "SETUP:SAVE",
        "SETUP:LOAD",
        "SETUP:DEFault",
        "ELECtrometer:BUFFER:ENable",
        "ELECtrometer:FILTer:ENHANCED:ENable",
        "ELECtrometer:FILTer:ENHANCED:SETTING",
        "ELECtrometer:FILTer:ORDER",
        "ELECtrometer:FILTer:RATE",
        "ELECtrometer:SETTLING:ENable",
        "ELECtrometer:RESET",
        "ELECtrometer:INIT",
        "PIRANI:CALIBRATE",
        "PIRANI:FIT:START",
        "PIRANI:FIT",
        "$INSTrument:CHASSIS:CEM:OPTION",
        "$INSTrument:CHASSIS:MODEL",
        "$INSTrument:CHASSIS:SAVE",
    };
    return list;
}

// Pairs names, not values, so a number sent with the old command must not be carried over to the
// tree row. "ie" takes 0 or 1 where IONIZER:ION:VOLT is in volts from 4 to 16, and "nf" takes 0 to
// 7 where SCAN:RATE runs from 0.08 to 260.4. "tp" leads to the pressure reading, not to
// PRESsure:TOTAL:ENable.
const QMap<QByteArray, QByteArray> &RgaZ20::legacyAliases()
{
    static const QMap<QByteArray, QByteArray> map = {
        {"vf", "IONIZER:FOCUS:VOLT"},
        {"ee", "IONIZER:ELECTRON:VOLT"},
        {"ie", "IONIZER:ION:VOLT"},
        {"fl", "IONIZER:EMISsion"},
        {"hv", "CEM:VOLT"},
        {"mg", "CEM:STORED:GAIN"},
        {"mv", "CEM:STORED:VOLTage"},
        {"mo", "CEM:OPTION"},
        {"mi", "SCAN:MASS:INITial"},
        {"mf", "SCAN:MASS:FINAL"},
        {"rs", "QMF:RF:SLOPE"},
        {"ri", "QMF:RF:OFFSET"},
        {"ml", "QMF:MASS:LOCK"},
        {"nf", "SCAN:RATE"},
        {"sa", "SCAN:RESolution"},
        {"ap", "SCAN:ANAlog:POINTS"},
        {"hp", "SCAN:HISTogram:POINTS"},
        {"mr", "SCAN:SINGLE"},
        {"tp", "PRESsure:TOTAL"},
        {"sp", "PRESsure:SENSitivity:PARTIAL"},
        {"st", "PRESsure:SENSitivity:TOTAL"},
        {"di", "QMF:DC:OFFSET"},
        {"ds", "QMF:DC:SLOPE"},
        {"in", "INITialize"},
    };
    return map;
}

// Walks the keys under the prefix and compares the word with their next level only. The prefix has
// to be in the table's own spelling, because it is matched with regard to case;
// canonicalMnemonic() ensures this by passing on what earlier calls returned.
QByteArray RgaZ20::resolveKeyword(const QByteArray &prefix, const QByteArray &word,
                                  const CommandTable &table)
{
    // An empty word comes from a doubled, leading or trailing colon and names no level.
    if (word.isEmpty())
        return {};
    // The colon makes the prefix end at a level boundary. Without it the prefix CAL would also
    // accept the key CALIBRATE and yield the false level "IBRATE".
    const QByteArray start = prefix.isEmpty() ? QByteArray() : prefix + ':';
    for (auto it = table.keyBegin(); it != table.keyEnd(); ++it) {
        if (!it->startsWith(start))
            continue;
        // Cuts the next level out of the key. Under the prefix SCAN both SCAN:RATE and
        // SCAN:RATE:ANALOG give RATE, so a level is found whether the key ends there or goes on.
        const QByteArray rest = it->mid(start.size());
        const qsizetype colon = rest.indexOf(':');
        const QByteArray level = colon < 0 ? rest : rest.left(colon);
        if (word.compare(level, Qt::CaseInsensitive) == 0
            || word.compare(shortMnemonic(level), Qt::CaseInsensitive) == 0)
            return level;
    }
    return {};
}

// Resolves from left to right and never goes back, so all keys below a shared level must spell it
// alike. If a key SCAN:ANALOG:X were added, it would sort before SCAN:ANAlog, "scan:analog" would
// resolve to the new spelling, and "scan:analog:points" would find nothing.
QByteArray RgaZ20::canonicalMnemonic(const QByteArray &typed, const CommandTable &table)
{
    QByteArray mnemonic = typed.trimmed();
    // Cuts at the first space only, so "scan:rate 5" leaves "scan:rate". A question mark is not
    // removed: "scan:rate?" matches no level and gives an empty result, so it has to be taken off
    // beforehand.
    const int blank = mnemonic.indexOf(' ');
    if (blank >= 0)
        mnemonic.truncate(blank);
    if (mnemonic.isEmpty())
        return {};

    QByteArray resolved;
    // For "scan:analog" the first pass finds SCAN with no prefix and the second finds ANAlog under
    // SCAN, which gives SCAN:ANAlog.
    for (const QByteArray &word : mnemonic.split(':')) {
        const QByteArray level = resolveKeyword(resolved, word, table);
        if (level.isEmpty())
            return {};
        resolved = resolved.isEmpty() ? level : resolved + ':' + level;
    }
    // Each level was checked only as part of some key. A path that stops early, such as "scan",
    // comes back as SCAN, which has no row, so a result that is not empty still has to be looked
    // up in the table.
    return resolved;
}
