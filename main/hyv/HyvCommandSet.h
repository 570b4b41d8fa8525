#pragma once

#include "instrument/CommandTable.h"

#include <QByteArrayList>
#include <QList>
#include <QMap>

// The HYV analyzer's vocabulary: one command table per model family, the
// measurement channels of each family, the fixed key lists that requests are
// built from, and the checks of a command line against a table. All of it is
// constant data built on first use. The HYV driver derives from this class,
// so its users reach the tables under the driver's name.
class HyvCommandSet
{
public:
    // Model families, as derived from the analyzer's identification.
    enum Family { PlainFamily = 10, LtFamily = 40, HtFamily = 60, PmFamily = 80 };

    // The family's table; an empty table for a value that names no family.
    static const CommandTable &cmdTable(int family);
    // The measurement ids of the family in ascending order; empty for a value
    // that names no family.
    static QList<int> measIds(int family);
    // Measurement id to the key queried for it.
    static const QMap<int, QByteArray> &measCmds();

    // Commands a control script may not contain.
    static const QByteArrayList &restrictedCmds();
    // The keys of one status sub-group; empty for an unknown group.
    static QByteArrayList statusSubGroupCmds(int group);
    // The keys of all sub-groups, group 0 first; shared keys appear twice.
    static const QByteArrayList &allStatusSubGroupCmds();

    // A command line taken apart. An invalid line has neither mnemonic nor
    // arguments.
    struct Command
    {
        QByteArray mnemonic;
        QByteArray arguments;
        bool isQuery = false;
    };
    // Trims the line and upper-cases its mnemonic. "?" after a bare mnemonic
    // makes a query, else the first four characters of a line starting with
    // "Z" are the mnemonic and the rest its value ("ZCBP1" equals "ZCBP 1",
    // "ZPNM ab?c" sets the name "ab?c").
    static Command splitCommand(const QByteArray &line);

    // The verdicts the RGA drivers give too.
    using Verdict = CommandCheck::Verdict;
    using enum CommandCheck::Verdict;
    // Whether the table allows the command as it stands, with its arguments.
    static Verdict checkCommand(const CommandTable &table, const Command &command);

    // The key a query's reply is filed under: the per-channel key for the
    // channels the tables list one by one ("ZPTH? 3" is "ZPTH:3"), else the
    // mnemonic.
    static QByteArray queryKey(const QByteArray &mnemonic, const QByteArray &arguments);
    // The query line of a key, without terminator: "ZMOD?", "ZQAD? 2".
    static QByteArray queryText(const QByteArray &key);

    enum ReplyCheck {
        UnknownKey, // not in the table: dropped silently
        Unchecked, // a text reply taken as it is
        Disregarded, // the key cannot be queried: the value is ignored
        GoodValue,
        BadValue, // the command is to be sent again
    };
    // The test of a reply value before it is used.
    static ReplyCheck checkReplyValue(const CommandTable &table, const QByteArray &key,
                                      const QByteArray &value);

    // The keys of the full-status sweep that the family's table holds as
    // queryable, in sweep order.
    static QByteArrayList fullStatusKeys(int family);
    // The keys of a list that the table holds, in list order.
    static QByteArrayList keysHeldBy(const CommandTable &table, const QByteArrayList &keys);

protected:
    // Lists of the driver's own requests and reply handling.
    static const QByteArrayList &fullStatusCmds();
    static const QByteArrayList &statusCmds();
    static const QByteArrayList &componentCmds();
    static const QByteArrayList &uncheckedReplyCmds();
    // Key to the name of the driver signal (one int) raised when its stored
    // value changes.
    static const QMap<QByteArray, QByteArray> &changeSignals();
};

// Measurement id to the key queried for it, for the measurement panels; the
// table of HyvCommandSet::measCmds.
const QMap<int, QByteArray> &hyvMeasMnemonics();
