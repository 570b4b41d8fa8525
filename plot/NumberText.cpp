/*
 * Turns doubles into locale text with one exponent letter and reads typed numbers back. Every
 * formatted text comes from the overload that takes a locale. fieldText and both parsers share
 * fieldLocale, so a field shows no separator that its parser would refuse.
 */
#include "NumberText.h"

QString NumberText::format(const QLocale &locale, double value, char format, int precision)
{
    QString text = locale.toString(value, format, precision);
    // Upper-case formats ask for the upper-case letter; 'f' writes none.
    if (format != 'e' && format != 'g')
        return text;
    const QString exponential = locale.exponential();
    if (exponential == QLatin1String("e"))
        return text;
    // A 'g' text may have no exponent, which gives -1 here. The mark may be longer than one
    // character, so its whole size is replaced.
    const qsizetype at = text.lastIndexOf(exponential);
    if (at >= 0)
        text.replace(at, exponential.size(), QLatin1Char('e'));
    return text;
}

QString NumberText::format(double value, char format, int precision)
{
    return NumberText::format(QLocale(), value, format, precision);
}

QLocale NumberText::fieldLocale(const QLocale &locale)
{
    QLocale field = locale;
    field.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator
                           | QLocale::RejectGroupSeparator);
    return field;
}

QString NumberText::fieldText(double value, char format, int precision)
{
    return NumberText::format(fieldLocale(), value, format, precision);
}

double NumberText::toDouble(const QString &text, bool *ok)
{
    return fieldLocale().toDouble(text, ok);
}

int NumberText::toInt(const QString &text, bool *ok)
{
    return fieldLocale().toInt(text, ok);
}
