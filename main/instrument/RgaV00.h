#pragma once

#include "instrument/CommandTable.h"

#include <QByteArrayList>
#include <QMap>

// Series V00 RGA: its command vocabulary.
class RgaV00
{
public:
    // The closed-ion-source table when cis is set, else the standard table.
    static const CommandTable &commandTableFor(bool cis);
    // The mnemonics of one parameter group (0 to 6); an unknown group gets
    // an empty list, which is kept.
    static QByteArrayList commandsInCategory(int group);
    // Every group's list joined in ascending group order, built on first use.
    static const QByteArrayList &allCommands();
    // Commands a hardware-control script may not use.
    static const QByteArrayList &restrictedCommands();
    // Commands sent without parsing an argument.
    static const QByteArrayList &noArgumentCommands();
};
