#include "TextLength.h"

namespace {

// Whether a character starts at unit i and takes two units.
bool isPairAt(QStringView text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

} // namespace

qsizetype TextLength::characters(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (isPairAt(text, i))
            ++i;
    }
    return count;
}

QString TextLength::left(const QString &text, qsizetype maxCharacters)
{
    // Only a text of more units than characters allowed can be too long.
    if (text.size() <= maxCharacters)
        return text;
    qsizetype units = 0;
    for (qsizetype count = 0; units < text.size() && count < maxCharacters; ++count)
        units += isPairAt(text, units) ? 2 : 1;
    return text.left(units);
}

QString TextLength::shortened(const QString &text, qsizetype maxCharacters)
{
    if (maxCharacters < 1 || characters(text) <= maxCharacters)
        return text;
    return left(text, maxCharacters - 1) + QChar(0x2026);
}
