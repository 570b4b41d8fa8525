#pragma once

#include <QString>

// Tool tips of texts that users and files bring (names above all), which may
// be of any length: a tool tip shows a readable part of such a text and stays
// on the screen.
namespace ToolTipText {

// The most characters a tool tip shows of a text, the "…" included.
inline constexpr qsizetype maxCharacters = 500;
// The longest run of characters without a blank on one line of a tool tip.
inline constexpr qsizetype maxRunCharacters = 50;

// The text as a tool tip shows it: cut to maxCharacters, a long run without
// blanks broken into lines (the tool tip wraps at blanks only), and shown
// literally where it would be taken for rich text.
QString readable(const QString &text);

} // namespace ToolTipText
