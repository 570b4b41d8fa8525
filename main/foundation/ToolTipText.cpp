/*
 * Makes a text fit for a tool tip: shortened first, then broken into lines, and last escaped if
 * the result looks like markup.
 */
#include "ToolTipText.h"

#include "core/TextLength.h"

#include <QTextDocument>

QString ToolTipText::readable(const QString &text)
{
    const QString part = TextLength::shortened(text, maxCharacters);
    QString lines;
    lines.reserve(part.size() + part.size() / maxRunCharacters);
    qsizetype run = 0;
    for (const QChar c : part) {
        if (c.isSpace()) {
            run = 0;
        } else if (!c.isLowSurrogate()) {
            // A run of 120 gives lines of 50, 50 and 20; a surrogate pair counts once and is never
            // split.
            if (run == maxRunCharacters) {
                lines += QLatin1Char('\n');
                run = 0;
            }
            ++run;
        }
        lines += c;
    }
    if (Qt::mightBeRichText(lines))
        return Qt::convertFromPlainText(lines, Qt::WhiteSpaceNormal);
    return lines;
}
