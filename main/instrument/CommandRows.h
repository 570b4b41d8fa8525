#pragma once

#include "instrument/CommandTable.h"

#include <initializer_list>

// Compact notation for writing command tables down row by row. Internal to
// the table sources.
namespace CommandRows {

enum Access { Q, S, SQ };

inline constexpr int Int = CmdInfo::Integer;
inline constexpr int Real = CmdInfo::Real;
inline constexpr int Txt = CmdInfo::Text;
inline constexpr int Nil = CmdInfo::None;
inline constexpr int List = CmdInfo::IndexAndValue;
inline constexpr double F = maxFloatBound;

inline CmdInfo entry(double min, double max, double def, Access access, int arg, int reply,
                     int syntax, const char *description = "", bool answersOnSet = false,
                     bool answersWithStatus = false)
{
    CmdInfo info;
    info.minimum = min;
    info.maximum = max;
    info.defaultValue = def;
    info.settable = access != Q;
    info.queryable = access != S;
    info.answersOnSet = answersOnSet;
    info.answersWithStatus = answersWithStatus;
    info.argumentType = arg;
    info.replyType = reply;
    info.syntax = syntax;
    info.description = QString::fromLatin1(description);
    return info;
}

// Rows that share every column but the description. Descriptions are given
// one per mnemonic, or not at all.
inline void addRows(CommandTable &table, std::initializer_list<const char *> keys, double min,
                    double max, double def, Access access, int arg, int reply, int syntax,
                    std::initializer_list<const char *> descriptions = {})
{
    Q_ASSERT(descriptions.size() == 0 || descriptions.size() == keys.size());
    auto description = descriptions.begin();
    for (const char *key : keys) {
        const char *text = descriptions.size() ? *description++ : "";
        table.insert(QByteArray(key), entry(min, max, def, access, arg, reply, syntax, text));
    }
}

// Marks rows whose value is a login or a password; the rows exist.
inline void markSecret(CommandTable &table, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto row = table.find(QByteArray(key));
        Q_ASSERT(row != table.end());
        if (row != table.end())
            row->secret = true;
    }
}

// Marks rows whose set changes how the instrument is reached; the rows exist.
inline void markReach(CommandTable &table, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto row = table.find(QByteArray(key));
        Q_ASSERT(row != table.end());
        if (row != table.end())
            row->reach = true;
    }
}

} // namespace CommandRows
