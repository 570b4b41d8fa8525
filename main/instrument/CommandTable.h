#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QString>

#include <initializer_list>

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
    // The value is a login or a password: no log line and no view shows it
    // (maskedLine, DeviceParams.h).
    bool secret = false;
    // Setting the value changes how the instrument is reached: its address,
    // mask, gateway, name server, DHCP, host name, network configuration,
    // login or password. A script that sets one is shown to the user before
    // it is loaded (FileManager).
    bool reach = false;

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

// Every command table the program holds, as the masking of logged and shown
// lines reads them (maskedLine, DeviceParams.h): what they mark secret is
// masked in every spelling, and nothing of a command they hold that is not.
// Each table source hands its tables over while the program starts (before
// main, as the initializer of a static), so that the first line logged is
// already read against all of them; the adapter's table is there from the
// start. A table is held by address and must live as long as the program;
// handing one over twice changes nothing. True, for that initializer.
bool registerCommandTables(std::initializer_list<const CommandTable *> tables);

// One command of the registered tables, as a line may name it.
struct CommandWord
{
    QByteArray mnemonic;
    qint32 syntax = 0;
    // A colon tree's levels in their long and their short form; empty for
    // a command of other syntax.
    QByteArrayList levels;
    QByteArrayList shortLevels;
    // A set of it changes how the instrument is reached (CmdInfo::reach).
    bool reach = false;
};

// Registered commands, each mnemonic and syntax once: secrets, and other
// commands.
struct CommandWords
{
    QList<CommandWord> secrets;
    QList<CommandWord> others;
};
// The registered commands a line whose first level (or command word) begins
// with these letters may name, in any of its spellings.
CommandWords registeredCommandWords(QByteArrayView firstLevel);
// Every registered secret.
QList<CommandWord> registeredSecrets();

// A word of a line that names a secret whatever else the line holds: the
// last level of a secret colon tree command or a secret code, upper-cased,
// in its long or short form or cut to three letters or more. whole is set
// for the long form, which a value may run into ("PASSWORDWz9").
struct SecretName
{
    QByteArray name;
    bool whole = false;
};
// Every such word of the registered secrets, each once.
QList<SecretName> registeredSecretNames();

// The largest finite single-precision value, the open bound of many rows.
inline constexpr double maxFloatBound = 3.4028234663852886e38;
