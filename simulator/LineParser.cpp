/*
 * Turns one received line into a command name, an argument and a query flag. parse() tests the
 * forms in a fixed order: question mark, colon, blank, then a bare word, and the first that fits
 * decides. Tree names go through resolveName(), which has matchLevel() complete one level at a
 * time from the table, so that "inst:id" becomes "INSTrument:ID" if the table holds it. An empty
 * name means that none could be resolved.
 */
#include "LineParser.h"

#include <QStringList>

namespace sim {

namespace {

bool beginsWithZ(const QString &text)
{
    return text.startsWith(QLatin1Char('Z')) || text.startsWith(QLatin1Char('z'));
}

// The short form of a level name: the name without its lower-case letters
// ("RES" of "RESolution"). A plain loop, as every line a session takes is
// matched against the whole command table.
QString shortFormOf(const QString &name)
{
    QString shortForm;
    shortForm.reserve(name.size());
    for (const QChar c : name) {
        if (c < QLatin1Char('a') || c > QLatin1Char('z'))
            shortForm += c;
    }
    return shortForm;
}

// The argument carried by the last colon-separated level: everything after
// its first word.
QString argumentOfLastLevel(const QString &line)
{
    const QString last = line.mid(line.lastIndexOf(QLatin1Char(':')) + 1);
    if (last.indexOf(QLatin1Char(' ')) <= 0)
        return QString();
    QStringList words = last.split(QLatin1Char(' '));
    words.removeFirst();
    return words.join(QLatin1Char(' '));
}

} // namespace

LineParser::LineParser(const CommandTable &table, LineDialect dialect)
    : m_table(table)
    , m_dialect(dialect)
{
}

// The order matters: a two-letter word with a Z is upper-cased before the length test could
// lower-case it. The first two cases do not consult the table, so an unknown name can pass.
QString LineParser::normalizedWord(const QString &word) const
{
    if (m_dialect == LineDialect::Full && beginsWithZ(word))
        return word.toUpper();
    if (word.size() == 2)
        return word.toLower();
    return resolveName(word);
}

LineParser::Result LineParser::parse(const QByteArray &line) const
{
    Result result;
    const QString text = QString::fromUtf8(line.trimmed());
    const qsizetype question = text.indexOf(QLatin1Char('?'));

    // A question mark at position 0 has no name before it and makes no query. With several, only
    // the text after the last one is the argument: "ab?1?2" gives "ab" and "2".
    if (question > 0) {
        const QStringList pieces = text.split(QLatin1Char('?'));
        result.isQuery = true;
        result.name = normalizedWord(pieces.first().trimmed());
        result.argument = pieces.last().trimmed();
        return result;
    }

    if (text.contains(QLatin1Char(':'))) {
        result.name = resolveName(text);
        result.argument = argumentOfLastLevel(text);
        return result;
    }

    if (text.contains(QLatin1Char(' '))) {
        QStringList pieces = text.split(QLatin1Char(' '));
        const QString first = pieces.takeFirst();
        // Only this branch lets the short dialect keep a two-letter word as typed; a query or a
        // bare word is lower-cased in both dialects.
        if (m_dialect == LineDialect::Full)
            result.name = normalizedWord(first);
        else
            result.name = first.size() == 2 ? first : resolveName(first);
        result.argument = pieces.join(QLatin1Char(' '));
        return result;
    }

    if (m_dialect == LineDialect::Full && beginsWithZ(text)) {
        result.name = text.toUpper();
        return result;
    }
    // Short commands need no blank: "mi50" gives "mi" and "50". A single character leaves the name
    // empty.
    if (text.size() >= 2) {
        result.name = text.left(2).toLower();
        result.argument = text.mid(2).trimmed();
    }
    return result;
}

QString LineParser::resolveName(const QString &text) const
{
    QStringList levels = text.split(QLatin1Char(':'));
    QString &last = levels.last();
    const qsizetype blank = last.indexOf(QLatin1Char(' '));
    if (blank > 0)
        last.truncate(blank);

    QString prefix;
    for (const QString &level : std::as_const(levels)) {
        prefix = matchLevel(prefix, level);
        if (prefix.isEmpty())
            return QString();
    }
    return prefix;
}

// Takes the first fit in table order. A match shows only that the path begins some entry, so the
// result can be an inner level that is no entry itself.
QString LineParser::matchLevel(const QString &prefix, const QString &level) const
{
    const auto &entries = m_table.entries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString &candidate = it.key();
        if (!prefix.isEmpty() && !candidate.startsWith(prefix))
            continue;
        QString rest = candidate.mid(prefix.size());
        if (rest.startsWith(QLatin1Char(':')))
            rest.remove(0, 1);
        const QString next = rest.section(QLatin1Char(':'), 0, 0);
        if (level.compare(next, Qt::CaseInsensitive) == 0
            || level.compare(shortFormOf(next), Qt::CaseInsensitive) == 0) {
            return prefix.isEmpty() ? next : QStringLiteral("%1:%2").arg(prefix, next);
        }
    }
    return QString();
}

} // namespace sim
