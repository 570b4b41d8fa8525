#pragma once

#include "instrument/CommandTable.h"

#include <QByteArrayList>
#include <QMap>

// Series Z20 RGA: its command vocabulary.
class RgaZ20
{
public:
    // The closed-ion-source table when cis is set, else the standard table.
    static const CommandTable &commandTableFor(bool cis);
    // The mnemonics of one parameter group (0 to 6); an unknown group gets
    // an empty list, which is kept.
    static QByteArrayList commandsInCategory(int group);
    // Every group's list joined in ascending group order, built on first use;
    // later edits of the groups do not reach it.
    static const QByteArrayList &allCommands();
    // Commands a hardware-control script may not use.
    static const QByteArrayList &restrictedCommands();
    // Series V00 mnemonics and the tree rows read back after a set of them.
    static const QMap<QByteArray, QByteArray> &legacyAliases();
    // The stored emission-current row is no parameter of a closed-ion-source
    // head: drops it from group 2 for such a head, restores it otherwise.
    static void updateIonizerGroup(bool cisHead);
    // The table key a typed mnemonic stands for (levels in long or short
    // form, any case; anything after a blank is ignored); empty when some
    // level matches no key.
    static QByteArray canonicalMnemonic(const QByteArray &typed, const CommandTable &table);
    static QByteArray canonicalMnemonic(const QByteArray &typed)
    {
        return canonicalMnemonic(typed, commandTableFor(false));
    }
};
