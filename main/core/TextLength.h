#pragma once

#include <QString>
#include <QStringView>

// Lengths of texts as their limits count them: in characters, a character
// beyond the Basic Multilingual Plane (an emoji) counting one, not the two
// UTF-16 units of QString::size.
namespace TextLength {

qsizetype characters(QStringView text);
// The first maxCharacters characters of text; never half of one.
QString left(const QString &text, qsizetype maxCharacters);
// The text when it has at most maxCharacters characters, else its first
// maxCharacters - 1 characters and "…": a text cut short that says so.
QString shortened(const QString &text, qsizetype maxCharacters);

} // namespace TextLength
