/*
 * Splits an expression into numbers, names, strings, argument separators and other characters as a
 * parser of one UdsExprForm reads them, then rewrites the text or looks for points that a
 * decimal-comma form would misread. ExprTokenizer does the splitting; the conversion and the three
 * functions about points each walk it once from start to end and work by token positions. The
 * pieces follow each other without gaps, so whatever is not rewritten can be copied through
 * unchanged. Nothing here evaluates an expression or checks its syntax.
 */
#include "UdsExprForm.h"

#include <QStringView>

#include <algorithm>

namespace {

// ASCII digits only: QChar::isDigit would also accept the digits of other scripts and take them
// into a number.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Digits count inside a name, so x1 is one Name and its 1 is never treated as a number.
bool isNameChar(QChar c)
{
    return isNameStart(c) || isDigit(c);
}

// One piece of an expression as a parser of one form reads it, by its place
// in the text: a long expression is read without a text per piece.
struct ExprToken
{
    enum Kind { Number, Name, String, Argument, Other };
    Kind kind = Other;
    qsizetype from = 0;
    // One past the last character.
    qsizetype to = 0;
    // Numbers only: where the decimal separator and the exponent letter
    // stand, -1 when absent.
    qsizetype decimalAt = -1;
    qsizetype exponentAt = -1;
};

// Works on a view, so the text must outlive the tokenizer. Each successful next() moves on by at
// least one character, which is why the loops over it end.
class ExprTokenizer
{
public:
    ExprTokenizer(QStringView expr, const UdsExprForm &form)
        : s(expr)
        , f(form)
    {
    }

    // The next piece; false at the end of the text.
    bool next(ExprToken &token)
    {
        if (i >= s.size())
            return false;
        // Callers reuse one token; without the reset, decimalAt and exponentAt of an earlier
        // number would stick to this piece.
        token = ExprToken();
        token.from = i;
        const QChar c = s.at(i);
        if (c == QLatin1Char('"')) {
            token.kind = ExprToken::String;
            string();
        } else if (isNameStart(c)) {
            token.kind = ExprToken::Name;
            while (i < s.size() && isNameChar(s.at(i)))
                ++i;
        } else if (isDigit(c) || (c == QLatin1Char(f.decimal) && isDigitAt(i + 1))) {
            token.kind = ExprToken::Number;
            number(token);
        } else {
            // Always a single character, so a decimal-comma reading of 1.5 gives Number 1, Other
            // "." and Number 5. The functions below join such neighbours again.
            token.kind = c == QLatin1Char(f.argument) ? ExprToken::Argument : ExprToken::Other;
            ++i;
        }
        token.to = i;
        return true;
    }

private:
    bool isDigitAt(qsizetype at) const { return at < s.size() && isDigit(s.at(at)); }

    void digits()
    {
        while (isDigitAt(i))
            ++i;
    }

    // Up to the closing quote; a quote after a backslash belongs to the text.
    void string()
    {
        ++i;
        while (i < s.size() && s.at(i) != QLatin1Char('"'))
            i += s.at(i) == QLatin1Char('\\') ? 2 : 1;
        // An unclosed string takes the rest of the text. A backslash as the last character moves i
        // past the end, so it is clamped back.
        i = qMin(i + 1, s.size());
    }

    void number(ExprToken &token)
    {
        // A group separator needs a digit before it, hence the comparison with the start. In
        // 1.000.000,5 the loop steps over .000 twice and stops at the comma; in 1.5 and 1.0000 it
        // stops at the point.
        const qsizetype from = i;
        digits();
        // A separator counts only before exactly three digits.
        while (f.group && i > from && i < s.size() && s.at(i) == QLatin1Char(f.group)
               && isDigitAt(i + 3) && !isDigitAt(i + 4) && isDigitAt(i + 1) && isDigitAt(i + 2))
            i += 4;
        if (i < s.size() && s.at(i) == QLatin1Char(f.decimal)) {
            token.decimalAt = i++;
            digits();
        }
        if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
            const bool signed_ = i + 1 < s.size()
                && (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
            const qsizetype digitsAt = i + (signed_ ? 2 : 1);
            // An e without digits after it is no exponent: 2e stays Number 2 followed by Name e.
            if (isDigitAt(digitsAt)) {
                token.exponentAt = i;
                i = digitsAt;
                digits();
            }
        }
    }

    const QStringView s;
    const UdsExprForm f;
    qsizetype i = 0;
};

} // namespace

// German gives "," ";" and "."; French also has a decimal comma, but its thousands separator is a
// blank, so group stays 0.
UdsExprForm UdsExprForm::ofLocale(const QLocale &locale)
{
    UdsExprForm form;
    if (locale.decimalPoint() == QLatin1String(",")) {
        form.decimal = ',';
        form.argument = ';';
    }
    if (locale.groupSeparator() == QLatin1String("."))
        form.group = '.';
    return form;
}

bool udsExprTooLong(const QString &expr)
{
    // A UTF-16 unit takes at least one byte in UTF-8, so the cheap size test settles very long
    // texts without converting them. The bytes decide the rest: 10000 times "é" is 20000 bytes and
    // too long.
    return expr.size() >= udsMaxExprLength || expr.toUtf8().size() >= udsMaxExprLength;
}

QString udsConvertExpr(const QString &expr, const UdsExprForm &from, const UdsExprForm &to)
{
    if (from == to)
        return expr;
    const QStringView s(expr);
    QString out;
    out.reserve(expr.size());
    ExprTokenizer tokens(s, from);
    ExprToken token;
    while (tokens.next(token)) {
        switch (token.kind) {
        case ExprToken::Number: {
            const qsizetype fractionAt = token.decimalAt >= 0 ? token.decimalAt : token.to;
            const qsizetype exponentAt = token.exponentAt >= 0 ? token.exponentAt : token.to;
            // A missing fraction or exponent falls back to token.to, so the smaller place ends the
            // whole part. From decimal comma to C, 1.234,5e-3 gives 1234, then .5, then e-3.
            const qsizetype wholeEnd = std::min(fractionAt, exponentAt);
            for (qsizetype at = token.from; at < wholeEnd; ++at) {
                if (isDigit(s.at(at)))
                    out += s.at(at);
            }
            if (token.decimalAt >= 0) {
                out += QLatin1Char(to.decimal);
                out += s.sliced(fractionAt + 1, exponentAt - fractionAt - 1);
            }
            if (token.exponentAt >= 0)
                out += s.sliced(exponentAt, token.to - exponentAt);
            break;
        }
        case ExprToken::Argument:
            out += QLatin1Char(to.argument);
            break;
        default:
            out += s.sliced(token.from, token.to - token.from);
            break;
        }
    }
    return out;
}

QString udsNumberWithPoint(const QString &expr, const UdsExprForm &form)
{
    if (form.decimal != ',' || udsExprTooLong(expr))
        return QString();
    const QStringView s(expr);
    // A run of numbers and points next to each other, as 1.5 or .5 read here.
    qsizetype runFrom = -1;
    qsizetype runTo = -1;
    bool hasNumber = false;
    bool hasPoint = false;
    ExprTokenizer tokens(s, form);
    ExprToken token;
    bool more = true;
    // Takes one more round after the last token, with number and point both false, so that a run
    // reaching the end of the text is still checked.
    while (more) {
        more = tokens.next(token);
        const QStringView text = more ? s.sliced(token.from, token.to - token.from) : QStringView();
        const bool number = more && token.kind == ExprToken::Number;
        const bool point = more && token.kind == ExprToken::Other && text == QLatin1Char('.');
        // runTo is -1 while no run is open, which no token position equals. A blank or operator
        // between two numbers breaks the run in the same way.
        if ((number || point) && token.from == runTo) {
            runTo = token.to;
        } else {
            if (hasNumber && hasPoint)
                return s.sliced(runFrom, runTo - runFrom).toString();
            runFrom = number || point ? token.from : -1;
            runTo = number || point ? token.to : -1;
            hasNumber = hasPoint = false;
        }
        hasNumber = hasNumber || number;
        hasPoint = hasPoint || point || (number && text.contains(QLatin1Char('.')));
    }
    return QString();
}

bool udsHasPointNotGroupingThousands(const QString &expr, const UdsExprForm &form)
{
    if (form.decimal != ',' || udsExprTooLong(expr))
        return false;
    const QStringView s(expr);
    ExprTokenizer tokens(s, form);
    ExprToken token;
    while (tokens.next(token)) {
        if (token.kind != ExprToken::Number)
            continue;
        const qsizetype wholeEnd = std::min(token.decimalAt >= 0 ? token.decimalAt : token.to,
                                            token.exponentAt >= 0 ? token.exponentAt : token.to);
        const QStringView whole = s.sliced(token.from, wholeEnd - token.from);
        const qsizetype mark = whole.indexOf(QLatin1Char('.'));
        if (mark <= 0)
            continue;
        const bool zerosBefore = std::all_of(whole.begin(), whole.begin() + mark,
                                             [](QChar c) { return c == QLatin1Char('0'); });
        // 0.250 has only zeros before its first mark and 1.234e-9 has an exponent, so both return
        // true; 1.000 has neither and passes as grouped thousands.
        if (zerosBefore || token.exponentAt >= 0)
            return true;
    }
    return false;
}

QString udsPointsAsDecimalComma(const QString &expr)
{
    if (udsExprTooLong(expr))
        return expr;
    const QStringView s(expr);
    // Shares its characters with expr until the first write detaches it, so s goes on reading the
    // original. Only single characters are replaced, so positions in s stay valid in out.
    QString out = expr;
    // A number and the points and numbers right after it, as 1.5e-3, which
    // reads as "1", "." and "5e-3" where a "." groups thousands.
    const auto rewrite = [&s, &out](qsizetype from, qsizetype to) {
        const QStringView run = s.sliced(from, to - from);
        const qsizetype point = run.indexOf(QLatin1Char('.'));
        if (point < 0 || run.count(QLatin1Char('.')) > 1 || run.contains(QLatin1Char(','))
            || point + 1 >= run.size() || !isDigit(run.at(point + 1)))
            return;
        const bool beforeExponent = std::any_of(run.begin() + point, run.end(), [](QChar c) {
            return c == QLatin1Char('e') || c == QLatin1Char('E');
        });
        const bool afterZeros = std::all_of(run.begin(), run.begin() + point,
                                            [](QChar c) { return c == QLatin1Char('0'); });
        // In 1.5e-3 the e follows the point, in 0.001 only zeros precede it, so both get a comma.
        // 1.500 meets neither condition and keeps its thousands mark.
        if (beforeExponent || afterZeros)
            out[from + point] = QLatin1Char(',');
    };
    qsizetype runFrom = -1;
    qsizetype runTo = -1;
    ExprTokenizer tokens(s, UdsExprForm::decimalComma());
    ExprToken token;
    while (tokens.next(token)) {
        const bool number = token.kind == ExprToken::Number;
        const bool point = token.kind == ExprToken::Other && s.at(token.from) == QLatin1Char('.');
        if (runFrom >= 0 && token.from == runTo && (number || point)) {
            runTo = token.to;
            continue;
        }
        if (runFrom >= 0)
            rewrite(runFrom, runTo);
        // Only a number opens a run here, so .5 stays as it is, although udsNumberWithPoint
        // reports it.
        runFrom = number ? token.from : -1;
        runTo = number ? token.to : -1;
    }
    if (runFrom >= 0)
        rewrite(runFrom, runTo);
    return out;
}
