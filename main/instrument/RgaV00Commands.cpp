#include "instrument/RgaV00.h"

#include "instrument/CommandRows.h"
#include "instrument/V00Mnemonics.h"

using namespace CommandRows;

namespace {

constexpr int V = CmdInfo::Appended;

// Rows both series V00 tables share (the closed-ion-source table changes
// a few of them afterwards).
CommandTable standardTable()
{
    using namespace V00Cmd;
    CommandTable t;
    auto add = [&t](const char *key, const char *text, double min, double max, double def,
                    Access access, bool answers, bool status, int arg, int reply) {
        t.insert(key, entry(min, max, def, access, arg, reply, V, text, answers, status));
    };
    add(ap, "Analog Scan Points", 0, 0, 0, Q, false, false, Nil, Int);
    add(ca, "Calibrate All", 0, 0, 0, S, true, true, Nil, Int);
    add(ce, "Calibration Enable", 0, 0, 0, Q, false, false, Nil, Int);
    add(cl, "Calibrate Electrometer", 0, 0, 0, S, true, true, Nil, Int);
    add(dg, "Degas Ionizer", 0, 20, 3, S, true, true, Int, Int);
    add(di, "DC Intercept", 0, 255, 115, SQ, false, false, Int, Int);
    add(ds, "DC Slope", -2.55, 2.55, 0, SQ, false, false, Real, Real);
    add(ec, "RS232_ERR Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(ed, "DET_ERR Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(ee, "Electron Energy (eV)", 25, 105, 70, SQ, true, true, Int, Int);
    add(ef, "FIL_ERR Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(em, "CEM_ERR Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(ep, "PS_ERR Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(eq, "QMF_ERR Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(er, "STATUS Byte", 0, 255, 0, Q, false, false, Nil, Int);
    add(fl, "Electron Emission Current (mA)", 0, 3.5, 1, SQ, true, true, Real, Real);
    add(hp, "Histogram Scan Points", 0, 0, 0, Q, false, false, Nil, Int);
    add(hs, "Histogram Scan Trigger", 0, 255, 1, S, true, false, Int, Int);
    add(hv, "CEM High Voltage (V)", 0, 2490, 1400, SQ, true, true, Int, Int);
    add(id, "Identification", 0, 0, 0, Q, false, false, Nil, Txt);
    add(ie, "Ion Energy (eV)", 0, 1, 1, SQ, true, true, Int, Int);
    add(in, "Initialization", 0, 2, 0, S, true, true, Int, Int);
    add(mf, "Final Mass (AMU)", 1, 300, 0, SQ, false, false, Int, Int);
    add(mg, "CEM Gain (x1000)", 0, 2000, 0, SQ, false, false, Real, Real);
    add(mi, "Initial Mass (AMU)", 1, 300, 1, SQ, false, false, Int, Int);
    add(ml, "Mass Lock", 0, 300, 0, S, false, false, Real, Nil);
    add(mo, "Multiplier Option", 0, 1, 0, Q, false, false, Nil, Int);
    add(mr, "Single Mass Measurement", 0, 300, 0, S, true, false, Int, Int);
    add(mv, "CEM Stored Bias Voltage (V)", 0, 2490, 0, SQ, false, false, Int, Int);
    add(nf, "Noise Floor", 0, 7, 4, SQ, false, false, Int, Int);
    add(ri, "RF Intercept", -86, 86, 0, SQ, false, false, Real, Real);
    add(rs, "RF Slope", 600, 1600, 1000, SQ, false, false, Real, Real);
    add(sa, "Steps per AMU", 10, 25, 10, SQ, false, false, Int, Int);
    add(sc, "Analog Scan Trigger", 0, 255, 1, S, true, false, Int, Int);
    add(sp, "Partial Pressure Sensitivity (mA/Torr)", 0, 10, 0, SQ, false, false, Real, Real);
    add(st, "Total Pressure Sensitivity (mA/Torr)", 0, 100, 0, SQ, false, false, Real, Real);
    add(tp, "Total Pressure Measurement", 0, 1, 0, SQ, false, false, Int, Int);
    add(vf, "Focus Plate Voltage (V, negative)", 0, 150, 90, SQ, true, true, Int, Int);
    return t;
}

CommandTable cisTable()
{
    using namespace V00Cmd;
    CommandTable t = standardTable();
    for (const char *key : {dg, sp, st, tp})
        t.remove(key);
    t[fl].maximum = 1;
    t[fl].defaultValue = 0.05;
    t[vf].defaultValue = 40;
    const double big = 99999.9999;
    t.insert(xa, entry(0, 10, 0, SQ, Int, Int, V, "Parameter Address"));
    t.insert(xv, entry(-big, big, 0, SQ, Real, Real, V, "Parameter Value"));
    t.insert(xv1, entry(0, big, 0, Q, Real, Real, V, "CIS-70 Mode Sensitivity (uA/Torr)"));
    t.insert(xv2, entry(0, big, 0, Q, Real, Real, V, "CIS-35 Mode Sensitivity (uA/Torr)"));
    t.insert(xv3, entry(0, big, 0, Q, Real, Real, V, "RGA Mode Sensitivity (uA/Torr)"));
    t.insert(xv4, entry(0, big, 0, SQ, Real, Real, V, "User Mode Sensitivity (uA/Torr)"));
    t.insert(xv5, entry(0, 3, 0, SQ, Real, Real, V, "Ionizer Mode"));
    return t;
}

QMap<int, QByteArrayList> &categories()
{
    using namespace V00Cmd;
    static QMap<int, QByteArrayList> map = {
        {0, {id}},
        {1, {mi, mf, sa, nf}},
        {2, {xv5, ee, ie, vf, fl}},
        {3, {hv, mg, mv, mo}},
        {4, {ce, sp, st, xv1, xv2, xv3, xv4, rs, ri, ds, di}},
        {5, {}},
        {6, {er, ec, em, eq, ed, ep, ef}},
    };
    return map;
}

} // namespace

const CommandTable &RgaV00::commandTableFor(bool cis)
{
    static const CommandTable standard = standardTable();
    static const CommandTable closedIonSource = cisTable();
    return cis ? closedIonSource : standard;
}

namespace {

// Both tables are read by the masking of logged lines from the program's
// start, whichever instrument is connected.
[[maybe_unused]] const bool v00TablesRegistered
    = registerCommandTables({&RgaV00::commandTableFor(false), &RgaV00::commandTableFor(true)});

} // namespace

QByteArrayList RgaV00::commandsInCategory(int group)
{
    return categories()[group];
}

const QByteArrayList &RgaV00::allCommands()
{
    static const QByteArrayList all = [] {
        QByteArrayList list;
        for (const QByteArrayList &group : std::as_const(categories()))
            list += group;
        return list;
    }();
    return all;
}

const QByteArrayList &RgaV00::restrictedCommands()
{
    using namespace V00Cmd;
    static const QByteArrayList list = {ca, cl, dg, hs, in, ml, sc};
    return list;
}

const QByteArrayList &RgaV00::noArgumentCommands()
{
    static const QByteArrayList list = {V00Cmd::cl, V00Cmd::ca};
    return list;
}
