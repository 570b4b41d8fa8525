/*
 * Builds the simulator's command vocabulary: a table that gives each command its limits, default
 * and flags, plus lists that group commands for special treatment. echolabVocabulary fills the
 * table from three command families, then adds the aliases that pair short names with tree names,
 * the groups and the presets. It returns a new value on each call, so a caller can change its
 * copy. Nothing here checks that a name in a list exists in the table, so the spelling has to
 * match. Two further functions return the names to take out for a reduced command set.
 */
#include "CommandTable.h"

#include <cfloat>

namespace sim {

// Stores one spec under every name in the list. The flags are read by position and need five
// characters: S settable, R real-valued, Q queryable, F the fourth flag, B replies with status;
// another character in a place means no. So S-QFB can be set and queried, is not real-valued and
// has both of the last two flags.
void CommandTable::add(const QStringList &names, double min, double max, double defaultValue,
                       const char *flags)
{
    CommandSpec spec;
    spec.min = min;
    spec.max = max;
    spec.defaultValue = defaultValue;
    spec.settable = flags[0] == 'S';
    spec.realValued = flags[1] == 'R';
    spec.queryable = flags[2] == 'Q';
    spec.fourthFlag = flags[3] == 'F';
    spec.repliesStatus = flags[4] == 'B';
    for (const QString &name : names)
        m_entries.insert(name, spec);
}

// Both ends are included: the stem xv with 5 and 10 gives the six names xv:5 to xv:10. A first
// above last gives an empty list.
QStringList indexedNames(const QString &stem, int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QStringLiteral("%1:%2").arg(stem).arg(i);
    return names;
}

// Searches the aliases backwards, from value to key: SCAN:MASS:INITial gives mi. The match is
// exact, and a tree name without an alias gives a null string.
QString CommandVocabulary::aliasOfTreeName(const QString &treeName) const
{
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        if (it.value() == treeName)
            return it.key();
    }
    return QString();
}

namespace {

// Serves as the limit where no tighter one is set; -kFltMax is the lowest finite float.
const double kFltMax = double(FLT_MAX);
const double kIntMax = 2147483647.0;

// Short commands have entries of their own and do not take over the limits of the tree command
// they are aliased to. So ee allows 25 to 105 but IONIZER:ELECTRON:VOLT 25 to 110, and nf runs
// from 0 to 7 while SCAN:RATE is real-valued, from 0.2 to 260.4. A change to one side leaves the
// other as it was.
void addShortCommands(CommandTable &t)
{
    t.add({"ap", "hp", "id"}, 0, 0, 0, "--Q--");
    t.add({"ca", "cl"}, 0, 0, 0, "S--FB");
    t.add({"ce", "mo"}, 0, 1, 1, "--Q--");
    t.add({"dg"}, 0, 20, 3, "S--FB");
    t.add({"di"}, 0, 255, 115, "S-Q--");
    t.add({"ds"}, -2.55, 2.55, 0, "SRQ--");
    t.add({"ec", "ed", "ef", "em", "ep", "eq", "er"}, 0, 255, 0, "--Q--");
    t.add({"ee"}, 25, 105, 70, "S-QFB");
    t.add({"fl"}, 0, 3.5, 1, "SRQFB");
    t.add({"hs", "sc"}, 0, 255, 1, "S--F-");
    t.add({"hv"}, 0, 2490, 0, "S-QFB");
    t.add({"ie"}, 0, 1, 1, "S-QFB");
    t.add({"in"}, 0, 2, 0, "S--FB");
    t.add({"mf"}, 1, 300, 300, "S-Q--");
    t.add({"mg"}, 0, 2000, 1, "SRQ--");
    t.add({"mi"}, 1, 300, 1, "S-Q--");
    t.add({"ml"}, 0, 300, 0, "SR---");
    t.add({"mr"}, 0, 300, 0, "S--F-");
    t.add({"mv"}, 0, 2490, 1400, "S-Q--");
    t.add({"nf"}, 0, 7, 4, "S-Q--");
    t.add({"ri"}, -86, 86, 0, "SRQ--");
    t.add({"rs"}, 600, 1600, 1000, "SRQ--");
    t.add({"sa"}, 10, 25, 10, "S-Q--");
    t.add({"sp"}, 0, 10, 0.1, "SRQ--");
    t.add({"st"}, 0, 100, 0.01, "SRQ--");
    t.add({"tp"}, 0, 1, 0, "S-QF-");
    t.add({"vf"}, 0, 150, 90, "S-QFB");
    t.add({"xa"}, 0, 10, 0, "SRQ--");
    // Two calls, because the defaults differ: xv and xv:5 to xv:10 get 0, xv:1 to xv:4 get 100.
    t.add(QStringList {"xv"} + indexedNames("xv", 5, 10), -1000000, 1000000, 0, "SRQ--");
    t.add(indexedNames("xv", 1, 4), -1000000, 1000000, 100, "SRQ--");
}

// None of these replies with status, and the fourth flag is set just for TRIGger:SOFTware:ARM and
// TRIGger:SOFTware:RESET. Flags do not follow the aliases either: in replies with status, its
// counterpart INITialize does not.
void addTreeCommands(CommandTable &t)
{
    t.add({"*IDN", "INSTrument:ID", "SYS:BUILD:DATE", "SCAN:ANAlog", "SCAN:ANAlog:POINTS",
           "SCAN:HISTogram", "SCAN:HISTogram:POINTS", "SCAN:TUNE", "QMF:TUNE:RESULTS",
           "SCAN:TUNE:RESULTS:DEBUG", "STATUS:GLOBAL:TEXT", "STATUS:CONDition:TEXT",
           "STATUS:EVent:TEXT", "SYStem:LOG"},
          0, 0, 0, "--Q--");
    t.add({"INITialize"}, 0, 2, 0, "S----");
    t.add({"BAUD:SERIAL"}, 0, 3, 0, "S-Q--");
    t.add({"BAUD:USB"}, 0, 3, 3, "S-Q--");
    t.add({"ETHernet:IP", "ETHernet:LOGIN", "ETHernet:NAME", "ETHernet:GATEWAY", "ETHernet:NETMASK",
           "ETHernet:DNS"},
          0, 0, 0, "S-Q--");
    // These can be set but not queried. Most also stand in noArgumentCommands, but
    // ETHernet:PASSWORD, CALIBRATE and QMF:TUNE:TABLE do not, so a range of 0 to 0 alone does not
    // mark a command as one without a value.
    t.add({"ETHernet:PASSWORD", "CALIBRATE", "CALibration:SAVE", "CALibration:FACTORY:TUNE:LOAD",
           "QMF:TUNE:TABLE", "ELECtrometer:CALibrate", "DEGAS:START", "DEGAS:STOP",
           "STATUS:CONDition:ASSERT", "STATUS:DEFAULTMASK", "SETUP:SAVE", "SETUP:LOAD",
           "SETUP:DEFault", "PIRANI:CALIBRATE", "PIRANI:FIT:START"},
          0, 0, 0, "S----");
    t.add({"ETHernet:TIMEOUT"}, 30, 86400, 1200, "S-Q--");
    t.add({"RTD:STATUS"}, -5, 4, 2, "--Q--");
    t.add({"RTD:TEMPerature"}, -1000, 1000, 25, "-RQ--");
    t.add({"ADC:TEMP:HV", "TEMPerature:HVboard"}, -1000, 1000, 28, "-RQ--");
    t.add({"ADC:TEMP:PROBE", "TEMPerature:FLANGE"}, -1000, 1000, 26, "-RQ--");
    t.add({"ADC:TEMP:MCU", "TEMPerature:CPU"}, -1000, 1000, 27, "-RQ--");
    t.add({"QMF:RF:SLOPE"}, -100, 100, 0.5517, "SRQ--");
    t.add({"QMF:RF:OFFSET"}, -100, 100, -2.4179, "SRQ--");
    t.add({"QMF:RF:QUADratic", "QMF:DC:QUADratic"}, -100, 100, 0, "SRQ--");
    t.add({"QMF:DC:SLOPE"}, -100, 100, 0.0925, "SRQ--");
    t.add({"QMF:DC:OFFSET"}, -100, 100, -0.5462, "SRQ--");
    t.add({"QMF:RF:AKNEE", "QMF:RF:BKNEE"}, -10000, 10000, 0, "SRQ--");
    t.add({"DDS:FREQuency"}, 0, kFltMax, 5354800, "SRQ--");
    t.add({"IONIZER:FOCUS:VOLT"}, 0, 110, 90, "SRQ--");
    t.add({"IONIZER:ELECTRON:VOLT"}, 25, 110, 70, "SRQ--");
    t.add({"IONIZER:ION:VOLT"}, 4, 16, 12, "SRQ--");
    t.add({"IONIZER:EMISsion"}, 0, 4, 1, "SRQ--");
    t.add({"IONIZER:EMISsion:STORED"}, 0.01, 4, 1, "SRQ--");
    // Switches with default 1. The larger group with default 0 starts at QMF:TUNE:AUTO:ENable;
    // moving a name from one to the other flips its default.
    t.add({"IONIZER:POTENTIALs:AUTOmode", "SCAN:FILTER:ENable", "SCAN:OFFSET:AUTO",
           "PRESsure:TOTAL:ENable", "ELECtrometer:CALibrate:AUTO", "VOUTput:ENable",
           "GPIO:DIRection", "RELAY:LIMits:VINput:HI:ENable", "RELAY:LIMits:IINput:LO:ENable",
           "RELAY:LIMits:MASSreading:HI:ENable", "RELAY:LIMits:MASSreading:LO:ENable",
           "GPIO:LIMits:IINput:HI:ENable", "GPIO:LIMits:IINput:LO:ENable",
           "GPIO:LIMits:MASSreading:HI:ENable", "INTERLOCK:PIRANI:ENable"},
          0, 1, 1, "S-Q--");
    t.add({"FILament:EMISsion"}, 0, 3.5, 1, "-RQ--");
    t.add({"CEM:VOLT"}, 0, 2490, 0, "SRQ--");
    t.add({"CEM:STORED:VOLTage"}, 0, 2490, 1400, "SRQ--");
    t.add({"CEM:STORED:GAIN"}, 0, 2000, 1, "SRQ--");
    t.add({"CEM:STORED:MASS", "VOUTput:MASSreading:AMU", "IOUTput:MASSreading:AMU"}, 0, 320, 28,
          "S-Q--");
    t.add({"CEM:OPTION"}, 0, 1, 1, "--Q--");
    t.add({"SCAN:RATE"}, 0.2, 260.4, 5, "SRQ--");
    t.add({"SCAN:RATE:ANALOG"}, 0.2, 260.4, 5, "-RQ--");
    t.add({"SCAN:RATE:HISTogram"}, 0.2, 260.4, 5.4, "-RQ--");
    t.add({"SCAN:MASS:INITial"}, 1, 320, 1, "S-Q--");
    t.add({"SCAN:MASS:FINAL"}, 1, 320, 100, "S-Q--");
    t.add({"QMF:MASS:LOCK"}, 0, 320, 100, "S----");
    t.add({"SCAN:RESolution"}, 10, 25, 10, "S-Q--");
    t.add({"SCAN:SINGLE"}, 1, 320, 1, "--Q--");
    t.add({"SCAN:SETTLING"}, 0, 2000, 20, "SRQ--");
    // Two sides of one limit can have different defaults: RELAY:LIMits:VINput:HI:ENable is 1 in
    // the group above, its LO partner 0 here.
    t.add({"QMF:TUNE:AUTO:ENable", "TRIGger:SCAN:ENable", "TRIGger:SOFTware:ENable",
           "IOUTput:ENable", "VOUTput:SELection:LOG", "IOUTput:SELection:LOG",
           "IINput:OVERPRESSURE:ENable", "VINput:OVERPRESSURE:ENable",
           "RELAY:LIMits:VINput:LO:ENable", "RELAY:LIMits:IINput:HI:ENable",
           "GPIO:LIMits:VINput:HI:ENable", "GPIO:LIMits:VINput:LO:ENable",
           "GPIO:LIMits:MASSreading:LO:ENable"},
          0, 1, 0, "S-Q--");
    t.add({"QMF:TUNE:WIDTH"}, 0.4, 1, 0.6, "SR---");
    t.add({"SCAN:OFFSET:FC", "SCAN:OFFSET:CEM"}, -999999, 999999, 0, "S-Q--");
    t.add({"TRIGger:SCAN:MODE", "TRIGger:SOFTware:MODE"}, 0, 3, 1, "S-Q--");
    t.add({"TRIGger:SOFTware:ARM"}, 0, 1, 0, "S--F-");
    t.add({"TRIGger:SOFTware:RESET"}, 0, 0, 0, "S--F-");
    t.add({"TRIGger:SOFTware:FIRED", "DEGAS:RUNNING", "GPIO:VALue", "RELAY:VALue"}, 0, 1, 0,
          "--Q--");
    t.add({"TRIGger:SOFTware:STATE"}, 0, 4, 0, "--Q--");
    t.add({"PRESsure:TOTAL"}, 0, 1e10, 100000, "-RQ--");
    t.add({"PRESsure:SENSitivity:PARTIAL"}, 0, 10, 0.1, "SRQ--");
    t.add({"PRESsure:SENSitivity:TOTAL"}, 0, 100, 0.01, "SRQ--");
    t.add({"PRESsure:SENSitivity:TOTAL:OFFSET"}, -999999.9, 999999.9, 0, "SRQ--");
    t.add(QStringList {"CIS:PARAMeter"} + indexedNames("CIS:PARAMeter", 5, 10), -0.000001, 1000000,
          0, "SRQ--");
    // The same split as for xv: entries 1 to 4 default to 100, the rest to 0.
    t.add(indexedNames("CIS:PARAMeter", 1, 4), -0.000001, 1000000, 100, "SRQ--");
    t.add({"ELECtrometer:STATus"}, 0, 255, 0, "--Q--");
    t.add({"ELECtrometer:TEMPerature"}, -999, 999, 25, "-RQ--");
    t.add({"DEGAS:TIME"}, 1, 20, 3, "S-Q--");
    // The range 0 to 65535 covers 16 bits. STATUS:CONDition and STATUS:EVent exist bare and with
    // an index of 0 to 9, and can be queried but not set; the masks in the next call have the same
    // range and can be set.
    t.add(QStringList {"STATUS:GLOBAL", "STATUS:CONDition", "STATUS:EVent"}
              + indexedNames("STATUS:EVent", 0, 9) + indexedNames("STATUS:CONDition", 0, 9)
              + QStringList {"RELAY:EVENT:CONDition", "GPIO:EVENT:CONDition"},
          0, 65535, 0, "--Q--");
    t.add(QStringList {"STATUS:GLOBAL:SERVICEmask", "STATUS:EVent:ENable"}
              + indexedNames("STATUS:EVent:ENable", 0, 9),
          0, 65535, 0, "S-Q--");
    t.add({"VOUTput:MANual", "VOUTput:VALue"}, 0, 10, 5, "SRQ--");
    t.add({"IOUTput:MANual", "IOUTput:VALue", "IOUTput:MINout"}, 4, 20, 4, "SRQ--");
    t.add({"VOUTput:MAXout"}, 0, 10, 10, "SRQ--");
    t.add({"VOUTput:MINout"}, 0, 10, 0, "SRQ--");
    t.add({"IOUTput:MAXout"}, 4, 20, 20, "SRQ--");
    t.add({"VOUTput:SELection", "IOUTput:SELection"}, -1, 20, -1, "S-Q--");
    t.add({"VOUTput:SELection:MIN", "VOUTput:SELection:MAX", "IOUTput:SELection:MIN",
           "IOUTput:SELection:MAX"},
          -1000, 1000, 0, "SRQ--");
    t.add({"IINput:LOOP"}, 0, 20, 0, "SRQ--");
    t.add({"IINput:VALue"}, 0, 999999, 60, "SRQ--");
    t.add({"VINput:VALue"}, -999999, 999999, 12, "SRQ--");
    t.add({"IINput:OVERPRESSURE:THRESHOLD"}, 0, 24, 4, "SRQ--");
    t.add({"VINput:OVERPRESSURE:THRESHOLD"}, 0, 12, 3, "SRQ--");
    t.add({"GPIO:THRESHOLD"}, 0, 3.3, 3.3, "SRQ--");
    t.add({"RELAY:EVENT:ENable"}, 0, 65535, 15, "S-Q--");
    t.add({"RELAY:FORCE", "GPIO:FORCE"}, -1, 1, -1, "S-Q--");
    t.add({"GPIO:EVENT:ENable"}, 0, 65535, 240, "S-Q--");
    t.add({"RELAY:LIMits:VINput:HYSTEResis", "RELAY:LIMits:IINput:HYSTEResis",
           "GPIO:LIMits:VINput:HYSTEResis"},
          0, 9999, 0, "SRQ--");
    t.add({"RELAY:LIMits:VINput:HI:VALue"}, -kFltMax, kFltMax, 12, "SRQ--");
    t.add({"RELAY:LIMits:VINput:LO:VALue", "GPIO:LIMits:VINput:HI:VALue",
           "GPIO:LIMits:VINput:LO:VALue", "GPIO:LIMits:MASSreading:LO:VALue", "PIRANI:VOLTage",
           "PIRANI:REFerence"},
          -kFltMax, kFltMax, 0, "SRQ--");
    t.add({"RELAY:LIMits:IINput:HI:VALue", "RELAY:LIMits:IINput:LO:VALue",
           "RELAY:LIMits:MASSreading:HYSTEResis", "GPIO:LIMits:IINput:HYSTEResis",
           "GPIO:LIMits:IINput:HI:VALue", "GPIO:LIMits:IINput:LO:VALue",
           "GPIO:LIMits:MASSreading:HYSTEResis"},
          0, 999999, 0, "SRQ--");
    t.add({"RELAY:LIMits:MASSreading:HI:VALue"}, -kFltMax, kFltMax, 99000, "SRQ--");
    t.add({"RELAY:LIMits:MASSreading:LO:VALue"}, -kFltMax, kFltMax, 4000, "SRQ--");
    t.add({"RELAY:LIMits:MASSreading:AMU"}, 1, 320, 28, "S-Q--");
    t.add({"RELAY:LIMits:COMM:IDLE"}, 60, 999999, 60, "S-Q--");
    t.add({"GPIO:LIMits:MASSreading:HI:VALue"}, -kFltMax, kFltMax, 80000, "SRQ--");
    t.add({"GPIO:LIMits:MASSreading:AMU"}, 1, 320, 14, "S-Q--");
    t.add({"GPIO:LIMits:COMM:IDLE"}, 60, 999999, 90, "S-Q--");
    t.add({"PIRANI:FIT"}, 0, 10, 0, "--Q--");
    t.add({"ADC:GRID:CURRent"}, 0, 999999, 0, "-RQ--");
    t.add({"CAL:VALue"}, -kFltMax, kFltMax, 1, "SRQ--");
    t.add({"SYStem:LOG:LEVEL"}, 0, 6, 3, "S-Q--");
}

// None of these is flagged real-valued. An index after the colon makes a separate entry with its
// own default, as in ZPTH:0 with 0, ZPTH:1 with 105 and ZPTH:2 with 80.
void addHyvCommands(CommandTable &t)
{
    t.add({"ZMST", "ZMSP", "ZMSL", "ZPDF"}, 0, 0, 0, "S----");
    t.add({"ZMLT", "ZPIP", "ZPSM", "ZPGW", "ZPNM", "ZPPW", "ZPTB", "ZPTH", "ZPTH:0"}, 0, 0, 0,
          "S-Q--");
    t.add({"ZMBK", "ZCSV", "ZCVV"}, 0, 1, 0, "S-Q--");
    // Not settable by its flags, though the presets below carry a value for it.
    t.add({"ZMOD"}, 1, 13, 6, "--Q--");
    t.add({"ZCBP", "ZCBV"}, 0, 7, 0, "S-Q--");
    t.add({"ZCRP"}, 0, 9, 2, "S-Q--");
    t.add({"ZCTP"}, 0, 12, 1, "S-Q--");
    t.add({"ZCRG"}, 0, 9, 1, "S-Q--");
    t.add({"ZCIG"}, 0, 2, 1, "S-Q--");
    t.add({"ZCPC", "ZCIE", "ZCMC", "ZPBA", "ZPDU", "ZPFL", "ZPAV", "ZPAS"}, 0, 1, 1, "S-Q--");
    t.add({"ZCHT"}, 0, 12, 0, "S-Q--");
    t.add({"ZCMI"}, 0, 17, 5, "S-Q--");
    t.add({"ZCVL"}, 0, 3, 1, "S-Q--");
    t.add({"ZBST", "ZBCT", "ZBTT"}, 0, 65535, 0, "--Q--");
    t.add({"ZQID", "ZQFV", "ZQMC"}, 0, 0, 0, "--Q--");
    t.add({"ZQSN"}, 0, 0, 99999, "--Q--");
    t.add({"ZQAD"}, 0, kIntMax, 0, "--Q--");
    t.add({"ZQAD:0"}, 0, kIntMax, 284189, "--Q--");
    t.add({"ZQAD:2"}, 0, kIntMax, 143184, "--Q--");
    t.add({"ZQAD:3"}, 0, kIntMax, 132945, "--Q--");
    t.add({"ZQIL"}, 0, 1, 1, "--Q--");
    t.add({"ZQHZ"}, 0, 0, 1350, "--Q--");
    t.add({"ZQCU"}, 0, 9999, 250, "--Q--");
    t.add({"ZQTT", "ZQTB"}, -1000, 1000, 30, "--Q--");
    t.add({"ZQTA"}, -1000, 1000, 31, "--Q--");
    t.add({"ZQTC"}, -1000, 1000, 29, "--Q--");
    t.add({"ZQTD"}, -1000, 1000, 255, "--Q--");
    t.add({"ZQBR"}, 0, 6000, 480, "--Q--");
    t.add({"ZERR", "ZEDS"}, 0, 126, 0, "--Q--");
    t.add({"ZPBO", "ZPRO"}, 0, 100, 60, "S-Q--");
    t.add({"ZPRI"}, 0, 100, 45, "S-Q--");
    t.add({"ZPSP"}, 0, 2, 2, "S-Q--");
    t.add({"ZPTO"}, 3, 1800, 120, "S-Q--");
    t.add({"ZPPU"}, 0, 3, 0, "S-Q--");
    t.add({"ZPCR"}, 0, kIntMax, 10, "S-Q--");
    t.add({"ZPLM"}, 1, 320, 4, "S-Q--");
    t.add({"ZPBT"}, 0, 100, 8, "S-Q--");
    t.add({"ZPTB:0", "ZPTB:1", "ZPTH:1"}, 0, 0, 105, "S-Q--");
    t.add({"ZPTH:2", "ZPTH:3"}, 0, 0, 80, "S-Q--");
}

// Pairs the values with the names by position, so values must hold at least eight numbers in
// exactly this order. A heater of 0 or more adds ZCHT as a last pair; the default -1 leaves it
// out, which is not the same as giving it 0.
HyvPreset preset(const QList<int> &values, int heater = -1)
{
    static const QStringList names {"ZMOD", "ZCBP", "ZCRP", "ZCTP", "ZCBV", "ZCSV", "ZCRG", "ZCIG"};
    HyvPreset result;
    for (int i = 0; i < names.size(); ++i)
        result.append({names.at(i), values.at(i)});
    if (heater >= 0)
        result.append({QStringLiteral("ZCHT"), heater});
    return result;
}

} // namespace

CommandVocabulary echolabVocabulary()
{
    CommandVocabulary v;
    addShortCommands(v.table);
    addTreeCommands(v.table);
    addHyvCommands(v.table);

    // Short name first, tree name second; aliasOfTreeName depends on that direction and on each
    // tree name occurring once, as it returns the first hit. Short commands such as sc and dg have
    // no alias here.
    v.aliases = {{"vf", "IONIZER:FOCUS:VOLT"},
                 {"ee", "IONIZER:ELECTRON:VOLT"},
                 {"ie", "IONIZER:ION:VOLT"},
                 {"fl", "IONIZER:EMISsion"},
                 {"hv", "CEM:VOLT"},
                 {"mg", "CEM:STORED:GAIN"},
                 {"mv", "CEM:STORED:VOLTage"},
                 {"mo", "CEM:OPTION"},
                 {"mi", "SCAN:MASS:INITial"},
                 {"mf", "SCAN:MASS:FINAL"},
                 {"ml", "QMF:MASS:LOCK"},
                 {"in", "INITialize"},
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
                 {"ri", "QMF:RF:OFFSET"},
                 {"rs", "QMF:RF:SLOPE"}};

    // The table has no field for this, so a new command without a value must be entered here as
    // well as in one of the add functions.
    v.noArgumentCommands = {"cl",
                            "ca",
                            "DEGAS:START",
                            "DEGAS:STOP",
                            "CALibration:SAVE",
                            "CALibration:FACTORY:TUNE:LOAD",
                            "TRIGger:SOFTware:ARM",
                            "TRIGger:SOFTware:RESET",
                            "SETUP:SAVE",
                            "SETUP:LOAD",
                            "SETUP:DEFault",
                            "STATUS:CONDition:ASSERT",
                            "ELECtrometer:CALibrate",
                            "QMF:MASS:LOCK",
                            "STATUS:DEFAULTMASK",
                            "PIRANI:CALIBRATE",
                            "PIRANI:FIT:START",
                            "ZMST",
                            "ZMSP",
                            "ZMSL",
                            "ZPDF"};
    // Through the aliases these are the same four settings as factoryTuneNames below: rs is
    // QMF:RF:SLOPE and di is QMF:DC:OFFSET. This list holds the short names, the other one the
    // tree names.
    v.starDefaultCommands = {"di", "ds", "ri", "rs"};
    v.factoryTuneNames = {"QMF:RF:SLOPE", "QMF:RF:OFFSET", "QMF:DC:SLOPE", "QMF:DC:OFFSET"};
    v.statusCommands = {
        "STATUS:GLOBAL",     "STATUS:GLOBAL:TEXT", "STATUS:CONDition",    "STATUS:CONDition:TEXT",
        "STATUS:EVent",      "STATUS:EVent:TEXT",  "STATUS:EVent:ENable", "STATUS:CONDition:ASSERT",
        "STATUS:DEFAULTMASK"};
    v.scanCommands = {"sc", "hs", "SCAN:ANAlog", "SCAN:HISTogram"};
    // Ten names, STATUS:EVent:0 to STATUS:EVent:9, the same indexes as in the table.
    v.eventRegisterNames = indexedNames(QStringLiteral("STATUS:EVent"), 0, 9);

    // Reads as ZMOD 6, ZCBP 0, ZCRP 2, ZCTP 1, ZCBV 0, ZCSV 0, ZCRG 1, ZCIG 1. These equal the
    // defaults in addHyvCommands, so the two places must change together if they are to stay
    // equal.
    v.hyvStartPreset = preset({6, 0, 2, 1, 0, 0, 1, 1});
    v.hyvStopPreset = preset({1, 0, 0, 0, 0, 0, 0, 0});
    v.hyvSleepPreset = preset({8, 0, 2, 2, 0, 0, 0, 0});
    // The one preset with a heater value: its ninth pair is ZCHT 1. The other three leave ZCHT
    // out.
    v.hyvBakePreset = preset({12, 0, 2, 1, 0, 0, 0, 0}, 1);
    v.hyvAutoSequenceModes = {3, 4, 7};
    v.hyvBakeActiveStates = {3, 4};
    v.hyvPumpTransitionStates = {8, 9, 10};
    return v;
}

// Lists short and tree spellings side by side, such as sp and PRESsure:SENSitivity:PARTIAL,
// because they are separate table entries and removing one would leave the other.
QStringList cisRemovedCommands()
{
    return {"dg",
            "sp",
            "st",
            "tp",
            "DEGAS:START",
            "DEGAS:STOP",
            "DEGAS:RUNNING",
            "DEGAS:TIME",
            "PRESsure:TOTAL:ENable",
            "PRESsure:TOTAL",
            "PRESsure:SENSitivity:PARTIAL",
            "PRESsure:SENSitivity:TOTAL",
            "PRESsure:SENSitivity:TOTAL:OFFSET"};
}

// Yields 23 names: xa, the bare xv and CIS:PARAMeter, and ten indexed names for each of those two.
// The indexes 1 to 10 must match those entered in the table, or some entries would be left behind.
// echoliteVocabulary filters by this list.
QStringList nonCisRemovedCommands()
{
    return QStringList {"xa", "xv"} + indexedNames(QStringLiteral("xv"), 1, 10)
        + QStringList {"CIS:PARAMeter"} + indexedNames(QStringLiteral("CIS:PARAMeter"), 1, 10);
}

} // namespace sim
