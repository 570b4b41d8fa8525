/*
 * Holds the HYV vocabulary as constant data and judges command lines and replies against it. One
 * list of rows, each marked with the model families that have it, is filtered into a table per
 * family; fixed key lists name what a request or poll asks for. A line goes through splitCommand
 * and then checkCommand before it is sent, and a reply goes through checkReplyValue under the key
 * that queryKey formed for its query. The functions keep no state beyond statics that are built
 * once and then only read.
 */
#include "hyv/HyvCommandSet.h"

#include "hyv/HyvMnemonics.h"
#include "instrument/CommandRows.h"
#include "instrument/DeviceParams.h"
#include "instrument/InstrumentIdentity.h"

#include <QDebug>

#include <algorithm>
#include <cctype>

using namespace CommandRows;
using namespace HyvCmd;

namespace {

// Which families hold a row.
enum FamilyBit { F10 = 1, F40 = 2, F60 = 4, F80 = 8, All = F10 | F40 | F60 | F80 };

// Filled by position in the list below, so moving a field means moving that column in every row.
// families is a sum of FamilyBit values: F10 | F60 is 5.
struct Row
{
    const char *key;
    const char *description;
    Access access;
    int argument;
    int reply;
    double minimum;
    double maximum;
    double defaultValue;
    int families;
};

constexpr double IntMax = 2147483647;

// Every row of every family; a key has the same values wherever it occurs.
const Row rows[] = {
    {zmst, "Start", S, Nil, Nil, 0, 0, 0, All},
    {zmsp, "Stop", S, Nil, Nil, 0, 0, 0, All},
    {zmsl, "Sleep", S, Nil, Nil, 0, 0, 0, All},
    {zmlt, "Leak test mode", SQ, Int, Int, 0, 0, 0, F10 | F60},
    {zmbk, "Sytem bake mode", SQ, Int, Int, 0, 1, 0, F10 | F60 | F80},
    {zmod, "Sytem mode", Q, Nil, Int, 1, 13, 1, All},
    {zcbp, "Bypass pump", SQ, Int, Int, 0, 7, 0, F10 | F60},
    {zcrp, "Roughing pump", SQ, Int, Int, 0, 9, 0, All},
    {zctp, "Turbo pump", SQ, Int, Int, 0, 12, 0, All},
    {zcbv, "Bypass valve", SQ, Int, Int, 0, 7, 0, F10 | F40 | F80},
    {zcsv, "Sample valve", SQ, Int, Int, 0, 1, 0, F10 | F40 | F80},
    {zcrg, "RGA", SQ, Int, Int, 0, 9, 0, All},
    {zcig, "Ion gauge", SQ, Int, Int, 0, 2, 0, All},
    {zcvv, "Vent valve", SQ, Int, Int, 0, 1, 0, All},
    {zcpc, "Pressure interlock", SQ, Int, Int, 0, 1, 0, All},
    {zcie, "Enable User Interlock input", SQ, Int, Int, 0, 1, 0, F60},
    {zcmc, "MSV safety interlock", SQ, Int, Int, 0, 1, 0, F80},
    {zcht, "Heaters", SQ, Int, Int, 0, 2, 0, F10 | F60 | F80},
    {zcmi, "Multiple inlet channel", SQ, Int, Int, 0, 17, 0, F10 | F80},
    {zcvl, "Speaker volume", SQ, Int, Int, 0, 3, 0, All},
    {zbst, "Component states", Q, Nil, Int, 0, 65535, 0, All},
    {zbct, "Components changed", Q, Nil, Int, 0, 65535, 0, All},
    {zbtt, "Components in transition", Q, Nil, Int, 0, 65535, 0, All},
    {zqid, "HYV ID", Q, Nil, Txt, 0, 0, 0, All},
    {zqfv, "Firmware version", Q, Nil, Txt, 0, 0, 0, All},
    {zqsn, "Serial number", Q, Nil, Int, 0, 0, 0, All},
    {zqmc, "MAC address", Q, Nil, Txt, 0, 0, 0, All},
    {zqad, "Pressure", Q, List, Int, 0, IntMax, 0, All},
    {zqad0, "Pirani gauge pressure (uTorr)", Q, Int, Int, 0, IntMax, 0, All},
    {zqad2, "CM gauge pressure (uTorr)", Q, Int, Int, 0, IntMax, 0, F10 | F60 | F80},
    {zqad3, "IG pressure (pTorr)", Q, Int, Int, 0, IntMax, 0, All},
    {zqil, "User Interlock input state", Q, Nil, Int, 0, 0, 0, F60},
    {zqhz, "Turbo pump speed (rev/s)", Q, Nil, Int, 0, 0, 0, All},
    {zqcu, "Turbo pump current (mA)", Q, Nil, Int, 0, IntMax, 0, All},
    {zqtt, "Turbo pump temperature (C)", Q, Nil, Int, -1000, 1000, 0, All},
    {zqta, "Elbow temperature (C)", Q, Nil, Int, -1000, 1000, 0, F10 | F60 | F80},
    {zqtb, "Chamber temperature (C)", Q, Nil, Int, -1000, 1000, 0, F10 | F60 | F80},
    {zqtc, "Sample line temperature (C)", Q, Nil, Int, -1000, 1000, 0, F10 | F60 | F80},
    {zqtd, "Capillary temperature (C)", Q, Nil, Int, -1000, 1000, 0, F10 | F60 | F80},
    {zqbr, "Remaining bake time (min)", Q, Nil, Int, 0, IntMax, 0, F10 | F60 | F80},
    {zerr, "Error", Q, Nil, Int, 0, 126, 0, All},
    {zeds, "Error message", Q, List, Txt, 0, 126, 0, All},
    {zpbo, "Bypass pump on-power", SQ, Int, Int, 0, 100, 60, F10 | F60},
    {zpro, "Roughing pump on-power", SQ, Int, Int, 0, 100, 60, All},
    {zpri, "Bypass pump idle-power", SQ, Int, Int, 0, 100, 45, All},
    {zpba, "RS232 baud rate", SQ, Int, Int, 0, 1, 0, All},
    {zpip, "IP address", SQ, Txt, Txt, 0, 0, 0, All},
    {zpsm, "IP subnet mask", SQ, Txt, Txt, 0, 0, 0, All},
    {zpgw, "IP default gateway", SQ, Txt, Txt, 0, 0, 0, All},
    {zpnm, "TCP/IP login name", SQ, Txt, Txt, 0, 0, 0, All},
    {zppw, "TCP/IP password", SQ, Txt, Txt, 0, 0, 0, All},
    {zpdu, "Ethernet half/full duplex", SQ, Int, Int, 0, 1, 1, All},
    {zpsp, "Ethernet speed", SQ, Int, Int, 0, 2, 2, All},
    {zpto, "TCP/IP connection timeout", SQ, Int, Int, 3, 1800, 120, All},
    {zpfl, "Ion gauge filament", SQ, Int, Int, 0, 1, 0, All},
    {zppu, "Pressure unit", SQ, Int, Int, 0, 3, 0, All},
    {zpcr, "External CM gauge pressure range", SQ, Int, Int, 0, IntMax, 0, F80},
    {zpav, "Automatic vent valve", SQ, Int, Int, 0, 1, 0, All},
    {zpas, "Automatic sample valve", SQ, Int, Int, 0, 1, 0, F10 | F40},
    {zplm, "Leak test mass (AMU)", SQ, Int, Int, 1, 320, 4, F10 | F60},
    {zpbt, "System bake time (hours)", SQ, Int, Int, 0, 100, 2, F10 | F60 | F80},
    {zptb, "Bake temperature (C)", SQ, List, Int, 0, 0, 0, F10 | F60 | F80},
    {zptb0, "Bake temperature (elbow heater) (C)", SQ, Nil, Int, 0, 0, 0, F10 | F60 | F80},
    {zptb1, "Bake temperature (chamber heater) (C)", SQ, Nil, Int, 0, 0, 0, F10 | F60 | F80},
    {zpth, "Sample temperature (C)", SQ, List, Int, 0, 0, 0, F10 | F60 | F80},
    {zpth0, "Sample temperature (elbow heater) (C)", SQ, Nil, Int, 0, 0, 0, F10 | F60 | F80},
    {zpth1, "Sample temperature (chamber heater) (C)", SQ, Nil, Int, 0, 0, 0, F10 | F60 | F80},
    {zpth2, "Sample temperature (sample line heater) (C)", SQ, Nil, Int, 0, 0, 0, F10 | F60 | F80},
    {zpth3, "Sample temperature (capillary heater) (C)", SQ, Nil, Int, 0, 0, 0, F10 | F60 | F80},
    {zpdf, "Factory default", S, Nil, Nil, 0, 0, 0, All},
    {id, "RGA ID", Q, Nil, Txt, 0, 0, 0, All},
};

// Copies the rows whose families contain the given bit into a new table. With F60 (4) a row marked
// F10 | F60 (5) is kept, while one marked F10 | F40 (3) is left out.
CommandTable buildTable(int familyBit)
{
    CommandTable table;
    for (const Row &row : rows) {
        if (!(row.families & familyBit))
            continue;
        // The built-in RGA's query travels in its own short form.
        const int syntax = qstrcmp(row.key, id) == 0 ? CmdInfo::Appended : CmdInfo::ZBlank;
        table.insert(row.key,
                     entry(row.minimum, row.maximum, row.defaultValue, row.access, row.argument,
                           row.reply, syntax, row.description));
    }
    markSecret(table, {zpnm, zppw});
    markReach(table, {zpip, zpsm, zpgw, zpnm, zppw});
    // Both rows carry F80, so these lookups rename existing entries and add none.
    if (familyBit == F80) {
        // The PM model's two valves are sample valves.
        table[zcsv].description = QStringLiteral("Single-line sample valve");
        table[zcbv].description = QStringLiteral("Multi-line sample valve");
    }
    return table;
}

// Maps the family number to its row bit, 60 to F60 (4) for example. An unknown family gives 0,
// which matches no row and sends the callers into their default branch.
int familyBit(int family)
{
    switch (family) {
    case HyvCommandSet::PlainFamily:
        return F10;
    case HyvCommandSet::LtFamily:
        return F40;
    case HyvCommandSet::HtFamily:
        return F60;
    case HyvCommandSet::PmFamily:
        return F80;
    default:
        return 0;
    }
}

// Argument parts separated by commas; none for an empty argument.
qsizetype argumentParts(const QByteArray &arguments)
{
    // Without the test for empty, a missing argument would count as one part. "3, 150" has one
    // comma and gives 2.
    return arguments.isEmpty() ? 0 : arguments.count(',') + 1;
}

// Decimal only, with both bounds included. Empty text, trailing letters or a number beyond 64 bits
// fail the conversion and are refused like a value out of range.
bool isIntegerWithin(const QByteArray &text, double minimum, double maximum)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok && value >= minimum && value <= maximum;
}

// A "?" asks only after a bare mnemonic (at most four letters or digits);
// inside a set's value, such as a login name or password, it is part of the
// value and must neither turn the set into a query nor put the value into a
// refusal log.
bool marksQuery(const QByteArray &text, qsizetype mark)
{
    if (mark <= 0)
        return false;
    const QByteArray head = text.left(mark).trimmed();
    // In "ZPNM ab?c" the text before the mark is "ZPNM ab", seven characters, so the line stays a
    // set. "ZMOD ?" passes, because the blank is trimmed first.
    if (head.isEmpty() || head.size() > 4)
        return false;
    // isalnum is undefined for the negative values that a byte above 127 can have as a plain char;
    // the cast prevents them.
    return std::all_of(head.cbegin(), head.cend(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool isRealWithin(const QByteArray &text, double minimum, double maximum)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value >= minimum && value <= maximum;
}

} // namespace

// All four tables are built together on the first call, which the registration below makes. They
// are not changed afterwards, so the returned reference stays good until the program ends. The
// order in the array must match the indices in the switch.
const CommandTable &HyvCommandSet::cmdTable(int family)
{
    static const CommandTable tables[]
        = {buildTable(F10), buildTable(F40), buildTable(F60), buildTable(F80)};
    static const CommandTable none;
    switch (familyBit(family)) {
    case F10:
        return tables[0];
    case F40:
        return tables[1];
    case F60:
        return tables[2];
    case F80:
        return tables[3];
    default:
        return none;
    }
}

namespace {

// Every family's table is read by the masking of logged lines from the
// program's start, whichever instrument is connected.
[[maybe_unused]] const bool hyvTablesRegistered
    = registerCommandTables({&HyvCommandSet::cmdTable(HyvCommandSet::PlainFamily),
                             &HyvCommandSet::cmdTable(HyvCommandSet::LtFamily),
                             &HyvCommandSet::cmdTable(HyvCommandSet::HtFamily),
                             &HyvCommandSet::cmdTable(HyvCommandSet::PmFamily)});

} // namespace

// The ids follow the rows: LT models have no zqad2 row and no elbow, chamber, sample line or
// capillary temperature, so 2000 and 2110 to 2140 are absent for them. A new id also needs its key
// in measCmds, whose entries reqBulkMeas filters by this list.
QList<int> HyvCommandSet::measIds(int family)
{
    switch (familyBit(family)) {
    case F10:
    case F60:
        return {2000, 2010, 2020, 2100, 2110, 2120, 2130, 2140, 2200, 2300};
    case F40:
        return {2010, 2020, 2100, 2200, 2300};
    case F80:
        return {2010, 2020, 2030, 2100, 2110, 2120, 2130, 2140, 2200, 2300};
    default:
        return {};
    }
}

// QMap keeps the ids sorted, and reqBulkMeas sends its queries in that order; 2300 therefore comes
// last for every family, and the reply to zqcu ends the set.
const QMap<int, QByteArray> &HyvCommandSet::measCmds()
{
    // 2000 and 2030 read the same gauge channel: bypass line on the plain and
    // HT models, external CM gauge on the PM model.
    static const QMap<int, QByteArray> map = {
        {2000, zqad2}, {2010, zqad0}, {2020, zqad3}, {2030, zqad2}, {2100, zqtt}, {2110, zqta},
        {2120, zqtb},  {2130, zqtc},  {2140, zqtd},  {2200, zqhz},  {2300, zqcu},
    };
    return map;
}

const QMap<int, QByteArray> &hyvMeasMnemonics()
{
    return HyvCommandSet::measCmds();
}

// The order matters. zbst is in every family's table and stands last, so its reply marks the end
// of the sweep in HyvDevice. zcie stands before zqil because the driver acts on the interlock
// input only if the stored zcie says that it is enabled.
const QByteArrayList &HyvCommandSet::fullStatusCmds()
{
    static const QByteArrayList list = {
        zmod, zqid, zpba, zqad0, zqad2, zqad3, zqhz, zqcu, zqtt, zqta, zqtb,
        zqtc, zqtd, zcbp, zcrp,  zctp,  zcbv,  zcsv, zcrg, zcig, zpfl, zcvv,
        zcmi, zcht, zpav, zpas,  zcpc,  zcmc,  zpcr, zcie, zqil, zbst,
    };
    return list;
}

const QByteArrayList &HyvCommandSet::statusCmds()
{
    static const QByteArrayList list = {
        zmod, zcbp, zcrp, zctp, zcbv, zcsv, zcrg, zcig, zpfl,
        zcvv, zcmi, zcht, zpav, zpas, zcpc, zcmc, zpcr, zbst,
    };
    return list;
}

const QByteArrayList &HyvCommandSet::componentCmds()
{
    static const QByteArrayList list = {zcbp, zcrp, zctp, zcbv, zcsv, zcvv, zcig, zcrg, zcht};
    return list;
}

// Looked up before the reply type in checkReplyValue, so an empty or odd text under one of these
// keys never causes a retry. zqid and the RGA's id are texts too but stay out, as they have
// validators of their own.
const QByteArrayList &HyvCommandSet::uncheckedReplyCmds()
{
    static const QByteArrayList list = {zqfv, zqmc, zpip, zpsm, zpgw, zpnm, zppw, zeds};
    return list;
}

// Only a list to test against: checkCommand still accepts these keys, because the driver itself
// sends some of them, as autoStart does with zmst.
const QByteArrayList &HyvCommandSet::restrictedCmds()
{
    static const QByteArrayList list = {zmst, zmsp, zmsl, zmlt, zmbk, zpdf};
    return list;
}

// The driver calls the signal by this name through the meta-object system, so a misspelt name
// still compiles and fails only when the value changes.
const QMap<QByteArray, QByteArray> &HyvCommandSet::changeSignals()
{
    static const QMap<QByteArray, QByteArray> map = {
        {zcbp, "bpStateChanged"},
        {zcrp, "rpStateChanged"},
        {zctp, "tpStateChanged"},
        {zcbv, "bvStateChanged"},
        {zcsv, "svStateChanged"},
        {zcrg, "rgaStateChanged"},
        {zcig, "igStateChanged"},
        {zcvv, "vvStateChanged"},
        {zcht, "heaterStateChanged"},
        {zpav, "autoVvStateChanged"},
        {zpas, "autoSvStateChanged"},
        {zpfl, "igFilamentChanged"},
        {zcmi, "inletChannelChanged"},
        {zmbk, "systemBakeStateChanged"},
        {zcpc, "pressureInterlockStateChanged"},
        {zpcr, "extCMPressureLimitChanged"},
        {zcmc, "msvSafetyInterlockStateChanged"},
        {zqbr, "remainingBakeTimeChanged"},
    };
    return map;
}

QByteArrayList HyvCommandSet::statusSubGroupCmds(int group)
{
    switch (group) {
    case 0:
        return {zqid, zpba, zmod};
    case 1:
        return {zcsv, zcbv, zcbp, zcrp, zctp, zcrg, zcig, zpfl, zcpc};
    case 2:
        return {zcmi, zcbv, zcig, zpfl, zcvv, zcht, zpav, zpas, zcmc, zpcr};
    case 3:
        return {zerr};
    default:
        return {};
    }
}

// The loop's upper bound has to follow the cases of statusSubGroupCmds; a group 4 would be left
// out otherwise.
const QByteArrayList &HyvCommandSet::allStatusSubGroupCmds()
{
    static const QByteArrayList all = [] {
        QByteArrayList keys;
        for (int group = 0; group <= 3; ++group)
            keys << statusSubGroupCmds(group);
        return keys;
    }();
    return all;
}

// The query shape is tried first because its mnemonic need not start with Z, as with the built-in
// RGA's query, while a set must. A line that fits neither shape is logged masked and comes back
// with an empty mnemonic, which checkCommand turns into NotSupported.
HyvCommandSet::Command HyvCommandSet::splitCommand(const QByteArray &line)
{
    Command command;
    // Only the mnemonic is upper-cased: names and passwords keep their case.
    const QByteArray text = line.trimmed();
    const qsizetype mark = text.indexOf('?');
    if (marksQuery(text, mark)) {
        command.isQuery = true;
        command.mnemonic = text.left(mark).trimmed().toUpper();
        command.arguments = text.mid(text.lastIndexOf('?') + 1).trimmed();
        return command;
    }
    if (!(text.startsWith('Z') || text.startsWith('z')) || text.size() < 4) {
        qCritical() << "Invalid command" << maskedLine(line);
        return command;
    }
    command.mnemonic = text.left(4).toUpper();
    command.arguments = text.mid(4).trimmed();
    return command;
}

// Tests the mnemonic, then the direction, then the arguments. The first failure decides the
// verdict, so a set of a query-only key is NotSettable whatever its value.
HyvCommandSet::Verdict HyvCommandSet::checkCommand(const CommandTable &table,
                                                   const Command &command)
{
    const auto it = table.constFind(command.mnemonic);
    if (command.mnemonic.isEmpty() || it == table.cend())
        return NotSupported;
    const CmdInfo &info = *it;
    if (command.isQuery) {
        if (!info.queryable)
            return NotQueryable;
        // A channel key cannot be asked without its channel, and other keys take nothing after the
        // mark: "ZQAD? 2" is accepted, "ZQAD?" and "ZMOD? 1" are not.
        const qsizetype needed = info.argumentType == CmdInfo::IndexAndValue ? 1 : 0;
        const qsizetype parts = argumentParts(command.arguments);
        if (needed ? parts < needed : parts != 0)
            return BadQueryArguments;
        return Accepted;
    }
    if (!info.settable)
        return NotSettable;
    bool ok = true;
    switch (info.argumentType) {
    case CmdInfo::Integer:
        ok = isIntegerWithin(command.arguments, info.minimum, info.maximum);
        break;
    case CmdInfo::Real:
        ok = isRealWithin(command.arguments, info.minimum, info.maximum);
        break;
    case CmdInfo::Text:
        ok = !command.arguments.isEmpty();
        break;
    case CmdInfo::None:
        ok = command.arguments.isEmpty();
        break;
    case CmdInfo::IndexAndValue:
        // Only the number of parts is tested, not the range of the value: the rows of zptb and
        // zpth give 0 to 0. The driver's setters clamp the temperatures.
        ok = info.syntax != CmdInfo::ZBlank || argumentParts(command.arguments) >= 2;
        break;
    default:
        break;
    }
    return ok ? Accepted : BadSetArguments;
}

// Channels without a row of their own fall back to the mnemonic: channel 2 gives "ZQAD:2", channel
// 1 just "ZQAD". The channels here must agree with the rows, or checkReplyValue would drop the
// reply as unknown.
QByteArray HyvCommandSet::queryKey(const QByteArray &mnemonic, const QByteArray &arguments)
{
    bool ok = false;
    const int index = arguments.toInt(&ok, 10);
    if (!ok)
        return mnemonic;
    const bool perChannel = (mnemonic == zqad && (index == 0 || index == 2 || index == 3))
        || (mnemonic == zptb && (index == 0 || index == 1))
        || (mnemonic == zpth && index >= 0 && index <= 3);
    return perChannel ? mnemonic + ':' + QByteArray::number(index) : mnemonic;
}

// Reverses queryKey: "ZQAD:2" is split at the colon into "ZQAD? 2", and a key without a colon just
// gets the mark.
QByteArray HyvCommandSet::queryText(const QByteArray &key)
{
    const qsizetype colon = key.indexOf(':');
    if (colon < 0)
        return key + '?';
    return key.left(colon) + "? " + key.mid(colon + 1);
}

// Of a row's range only the lower bound is applied to replies, never the maximum, so a number
// above the settable range still counts as good.
HyvCommandSet::ReplyCheck HyvCommandSet::checkReplyValue(const CommandTable &table,
                                                         const QByteArray &key,
                                                         const QByteArray &value)
{
    const auto it = table.constFind(key);
    if (it == table.cend())
        return UnknownKey;
    if (uncheckedReplyCmds().contains(key))
        return Unchecked;
    if (!it->queryable)
        return Disregarded;
    if (key == zqid)
        return isValidHyvId(QString::fromLatin1(value)) ? GoodValue : BadValue;
    if (key == id)
        return isValidRgaId(QString::fromLatin1(value)) ? GoodValue : BadValue;
    if (it->replyType == CmdInfo::Integer) {
        bool ok = false;
        const int number = value.toInt(&ok, 10);
        // Temperatures below zero are real readings where the row allows them.
        const double lowest = qMin(0.0, it->minimum);
        // For a temperature row qMin(0, -1000) lets -5 pass; for zplm qMin(0, 1) accepts 0,
        // although 1 is its smallest settable value.
        return ok && number >= lowest ? GoodValue : BadValue;
    }
    return GoodValue;
}

// Drops the keys the model lacks, so reqFullStatus asks for nothing that would be refused, and the
// last key returned is one whose reply can be expected.
QByteArrayList HyvCommandSet::fullStatusKeys(int family)
{
    const CommandTable &table = cmdTable(family);
    QByteArrayList keys;
    for (const QByteArray &key : fullStatusCmds()) {
        const auto it = table.constFind(key);
        if (it != table.cend() && it->queryable)
            keys << key;
    }
    return keys;
}

// Tests only for presence, not whether the key can be queried, unlike fullStatusKeys.
QByteArrayList HyvCommandSet::keysHeldBy(const CommandTable &table, const QByteArrayList &keys)
{
    QByteArrayList held;
    for (const QByteArray &key : keys) {
        if (table.contains(key))
            held << key;
    }
    return held;
}
