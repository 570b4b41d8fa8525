#pragma once

#include "SimulatorProfile.h"

#include <QByteArray>
#include <QString>

namespace sim {

// Cuts one command line into a command name in the table's spelling, an
// argument and a query flag. Command-tree keywords match in their long or
// short form, in any case.
class LineParser
{
public:
    LineParser(const CommandTable &table, LineDialect dialect);

    struct Result
    {
        QString name;
        QString argument;
        bool isQuery = false;
    };
    Result parse(const QByteArray &line) const;

    // Resolves a colon-separated name; empty when a level does not match.
    QString resolveName(const QString &text) const;
    // Resolves one keyword under an already resolved prefix.
    QString matchLevel(const QString &prefix, const QString &level) const;

private:
    QString normalizedWord(const QString &word) const;

    const CommandTable &m_table;
    LineDialect m_dialect;
};

} // namespace sim
