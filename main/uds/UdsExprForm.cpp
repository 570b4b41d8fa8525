#include "UdsExprForm.h"

#include <QList>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || isDigit(c);
}

// One piece of an expression as a parser of one form reads it.
struct ExprToken
{
    enum Kind { Number, Name, String, Argument, Other };
    ExprToken(Kind kind, const QString &text)
        : kind(kind)
        , text(text)
    {
    }

    Kind kind;
    // Numbers: the whole digits without their group separators; others: the text.
    QString text;
    // Numbers only.
    bool hasDecimal = false;
    QString fraction;
    QString exponent;
};

class ExprTokenizer
{
public:
    ExprTokenizer(const QString &expr, const UdsExprForm &form)
        : s(expr)
        , f(form)
    {
    }

    QList<ExprToken> tokens()
    {
        QList<ExprToken> list;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('"'))
                list.append(string());
            else if (isNameStart(c))
                list.append(name());
            else if (isDigit(c) || (c == QLatin1Char(f.decimal) && isDigitAt(i + 1)))
                list.append(number());
            else
                list.append({c == QLatin1Char(f.argument) ? ExprToken::Argument : ExprToken::Other,
                             QString(s.at(i++))});
        }
        return list;
    }

private:
    bool isDigitAt(qsizetype at) const { return at < s.size() && isDigit(s.at(at)); }

    QString digits()
    {
        const qsizetype from = i;
        while (isDigitAt(i))
            ++i;
        return s.mid(from, i - from);
    }

    // Up to the closing quote; a quote after a backslash belongs to the text.
    ExprToken string()
    {
        const qsizetype from = i++;
        while (i < s.size() && s.at(i) != QLatin1Char('"'))
            i += s.at(i) == QLatin1Char('\\') ? 2 : 1;
        i = qMin(i + 1, s.size());
        return {ExprToken::String, s.mid(from, i - from)};
    }

    ExprToken name()
    {
        const qsizetype from = i;
        while (i < s.size() && isNameChar(s.at(i)))
            ++i;
        return {ExprToken::Name, s.mid(from, i - from)};
    }

    ExprToken number()
    {
        ExprToken token {ExprToken::Number, digits()};
        // A separator counts only before exactly three digits.
        while (f.group && !token.text.isEmpty() && i < s.size() && s.at(i) == QLatin1Char(f.group)
               && isDigitAt(i + 3) && !isDigitAt(i + 4) && isDigitAt(i + 1) && isDigitAt(i + 2)) {
            ++i;
            token.text += digits();
        }
        if (i < s.size() && s.at(i) == QLatin1Char(f.decimal)) {
            ++i;
            token.hasDecimal = true;
            token.fraction = digits();
        }
        if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
            const bool signed_ = i + 1 < s.size()
                && (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
            const qsizetype digitsAt = i + (signed_ ? 2 : 1);
            if (isDigitAt(digitsAt)) {
                token.exponent = s.mid(i, digitsAt - i);
                i = digitsAt;
                token.exponent += digits();
            }
        }
        return token;
    }

    const QString &s;
    const UdsExprForm f;
    qsizetype i = 0;
};

} // namespace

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

QString udsConvertExpr(const QString &expr, const UdsExprForm &from, const UdsExprForm &to)
{
    if (from == to)
        return expr;
    QString out;
    out.reserve(expr.size());
    for (const ExprToken &token : ExprTokenizer(expr, from).tokens()) {
        switch (token.kind) {
        case ExprToken::Number:
            out += token.text;
            if (token.hasDecimal)
                out += QLatin1Char(to.decimal) + token.fraction;
            out += token.exponent;
            break;
        case ExprToken::Argument:
            out += QLatin1Char(to.argument);
            break;
        default:
            out += token.text;
            break;
        }
    }
    return out;
}

bool udsHasDecimalCommaMarks(const QString &expr)
{
    // For each open parenthesis: whether it opens a function's arguments.
    QList<bool> calls;
    bool afterName = false;
    for (const ExprToken &token : ExprTokenizer(expr, UdsExprForm::c()).tokens()) {
        if (token.kind == ExprToken::Other && token.text.at(0).isSpace())
            continue;
        if (token.kind == ExprToken::Argument && (calls.isEmpty() || !calls.last()))
            return true;
        if (token.kind == ExprToken::Other) {
            if (token.text == QLatin1String(";"))
                return true;
            if (token.text == QLatin1String("("))
                calls.append(afterName);
            else if (token.text == QLatin1String(")") && !calls.isEmpty())
                calls.removeLast();
        }
        afterName = token.kind == ExprToken::Name;
    }
    return false;
}
