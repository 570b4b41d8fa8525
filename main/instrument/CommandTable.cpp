#include "instrument/CommandTable.h"

#include "instrument/CommandRows.h"

QList<QByteArray> commandTableKeys(const CommandTable *table)
{
    return table ? table->keys() : QList<QByteArray>();
}

const CommandTable &qrnCommandTable()
{
    using namespace CommandRows;
    static const CommandTable table = [] {
        CommandTable t;
        const int z = CmdInfo::ZBlank;
        t.insert("ZQID", entry(0, 0, 0, Q, Nil, Txt, z, "QRN ID"));
        t.insert("ZPNM", entry(0, 0, 0, SQ, Nil, Txt, z, "Username"));
        t.insert("ZPPW", entry(0, 0, 0, SQ, Nil, Txt, z, "Password"));
        t.insert("ZPDN", entry(0, 0, 0, SQ, Nil, Txt, z, "Device Name"));
        t.insert("id", entry(0, 0, 0, Q, Nil, Txt, z, "RGA ID"));
        return t;
    }();
    return table;
}
