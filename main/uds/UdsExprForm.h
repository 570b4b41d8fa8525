#pragma once

#include <QLocale>
#include <QString>

// How an expression writes the decimal point of its numbers and the
// separator between a function's arguments. The parser reads the form of
// the desktop's locale, and the user reads and edits it there; the run file
// keeps the C form, so a file reads the same on every desktop.
struct UdsExprForm
{
    char decimal = '.';
    char argument = ',';
    // Between a number's groups of three digits; 0 for none.
    char group = 0;

    // "." decimal point, "," between arguments, no thousands separator.
    static UdsExprForm c() { return {}; }
    // "," decimal point, ";" between arguments, "." between thousands.
    static UdsExprForm decimalComma() { return {',', ';', '.'}; }
    // The form of a locale: a decimal comma takes ";" between arguments,
    // any other decimal point the C form; the thousands separator only
    // where it is a "." (a "," would read max(2,3) as one number).
    static UdsExprForm ofLocale(const QLocale &locale);

    bool operator==(const UdsExprForm &other) const = default;
};

// The parser refuses a text this long or longer (counted in UTF-8 bytes)
// before it reads any of it; nothing else should read it either.
inline constexpr qsizetype udsMaxExprLength = 20000;
bool udsExprTooLong(const QString &expr);

// The expression written in another form. Numbers (their groups of digits
// dropped) and argument separators are rewritten; strings, names, operators
// and blanks stay as they are. Rewriting a C-form text into any form and back
// gives the same text.
QString udsConvertExpr(const QString &expr, const UdsExprForm &from, const UdsExprForm &to);

// The first number of a decimal-comma text that is written with a ".", as
// 0.001, 1.000,5 or .5: the parser reads such a point as a thousands mark
// (0.001 as 1) or refuses it, never as a decimal point. Empty when there is
// none, and always in a form with a decimal point.
QString udsNumberWithPoint(const QString &expr, const UdsExprForm &form);

// Whether a number of a decimal-comma text holds a "." that the form reads
// as a thousands mark but nobody writes so: after only zeros, as 0.001 or
// 0.250, or in a number with an exponent, as 1.234e-9. Such a text was
// written with a decimal point.
bool udsHasPointNotGroupingThousands(const QString &expr, const UdsExprForm &form);

// A decimal-comma text with each "." that is a number's decimal point written
// as the decimal comma: the number's only mark, followed by a digit, before
// an exponent (1.500e-3, 1.5e-3) or after only zeros (0.001, 0.5). Marks of
// 1.000,5e-3 or 2.500.000e-9 group thousands and stay.
QString udsPointsAsDecimalComma(const QString &expr);
