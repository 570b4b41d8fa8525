#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// One entry of an instrument's command table. A plain value, copied out of
// the table on every read.
struct CmdInfo
{
    enum ValueType { Integer = 0, Real = 1, Text = 2, None = 3, IndexAndValue = 4 };
    enum Syntax { Appended = 0, TreeBlank = 1, ZBlank = 2 };

    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;
    bool settable = false;
    bool queryable = false;
    bool answersOnSet = false;
    bool answersWithStatus = false;
    qint32 argumentType = 0;
    qint32 replyType = 0;
    qint32 syntax = 0;
    QString description;

    // Inclusive range test of a numeric argument.
    bool inRange(double value) const { return value >= minimum && value <= maximum; }
};

// What a driver's check of a command line finds before the line is sent. A
// driver sends only an accepted line; a script is checked before its run
// with the same function, so that the two cannot disagree.
struct CommandCheck
{
    enum Verdict {
        Accepted,
        NotSupported, // no mnemonic, or the table lacks it
        NotQueryable,
        BadQueryArguments,
        NotSettable,
        BadSetArguments, // not a number, out of range, too few parts, ...
    };

    Verdict verdict = NotSupported;
    QByteArray mnemonic;
    QByteArray argument;
    bool isQuery = false;
    // The table's entry of the mnemonic; what a refused argument should be.
    CmdInfo info;

    bool accepted() const { return verdict == Accepted; }
};

// Mnemonic to entry, ordered by the mnemonic's bytes. value() of an absent
// mnemonic is the all-zero entry: neither settable nor queryable.
using CommandTable = QMap<QByteArray, CmdInfo>;

// All mnemonics of a table in ascending byte order; empty for no table.
QList<QByteArray> commandTableKeys(const CommandTable *table);

// The command table of the QRN Ethernet adapter.
const CommandTable &qrnCommandTable();

// The largest finite single-precision value, the open bound of many rows.
inline constexpr double maxFloatBound = 3.4028234663852886e38;
