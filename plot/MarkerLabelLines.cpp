/*
 * Formats values and titles into marker label lines and gathers them for a label covering several
 * curves. line() builds a line and also sets the separator that the other methods use, so it has
 * to run before them. append() extends the running text and files the line either by value for
 * sortedByValue() or by curve for byCurve(). splitLines() cuts the running text up again, so that
 * joined() can take the lines in another order.
 */
#include "MarkerLabelLines.h"

#include "NumberText.h"
#include "PlotDefaults.h"

#include <QLocale>
#include <QRegularExpression>

#include <qwt_axis.h>

#include <qwt_plot_curve.h>
#include <qwt_text.h>

#include <algorithm>

QString markerLabelLine(bool withLegend, const QColor &color, const QString &title,
                        const QString &valueText)
{
    // The multi-argument arg() fills all places in one pass, so a title containing %1 is left as
    // it is.
    if (!withLegend)
        return QStringLiteral("%1: %2").arg(title, valueText);
    return QStringLiteral("<font color=\"%1\">%2 </font>%3: %4")
        .arg(color.name(), PlotDefault::HTML::SquareChar, title.toHtmlEscaped(), valueText);
}

QString markerYValueText(double value)
{
    // Negative values fail both tests and get the exponent form whatever their size.
    if (value == 0.0 || value >= 0.001)
        return QLocale().toString(value, 'f', 4);
    return NumberText::format(value, 'e', 2);
}

QString barAxisValueText(const QString &xTitle, int axis, double value)
{
    switch (axis) {
    case QwtAxis::XBottom:
        // %L2 formats in the default locale: 1234.6 becomes 1,235 in an English one.
        return QStringLiteral("%1: %L2").arg(xTitle).arg(value, 0, 'f', 0);
    case QwtAxis::YLeft:
    case QwtAxis::YRight:
        return markerYValueText(value);
    default:
        return NumberText::format(value, 'g', 6);
    }
}

QString markerLabelSeparator(bool withLegend)
{
    return withLegend ? QStringLiteral("<br>") : QStringLiteral("\r\n");
}

MarkerLabelLines::MarkerLabelLines(bool withLegend)
    : m_withLegend(withLegend)
{
}

QString MarkerLabelLines::line(const QwtPlotCurve *curve, const QString &valueText)
{
    m_separator = markerLabelSeparator(m_withLegend);
    return markerLabelLine(m_withLegend, curve->pen().color(), curve->title().text(), valueText);
}

void MarkerLabelLines::append(QwtPlotCurve *curve, double value, const QString &line, bool byValue)
{
    m_labels += m_separator + line;
    if (byValue)
        m_byValue.emplace_back(value, line);
    else
        m_byCurve.insert(curve, line);
}

QString MarkerLabelLines::sortedByValue() const
{
    // Sorting a copy keeps the append order in m_byValue.
    auto ordered = m_byValue;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QString text;
    for (const auto &entry : ordered)
        text += m_separator + entry.second;
    return text;
}

QList<QString> MarkerLabelLines::splitLines() const
{
    QString rest = m_labels;
    // append() puts a separator before each line, so the leading one is removed to keep split()
    // from yielding an empty first entry.
    rest.remove(QRegularExpression(QStringLiteral("^%1").arg(m_separator)));
    return rest.split(m_separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString MarkerLabelLines::joined(const QList<QString> &lines) const
{
    if (lines.isEmpty()) {
        QString rest = m_labels;
        rest.remove(QRegularExpression(QStringLiteral("^%1").arg(m_separator)));
        return rest;
    }
    return m_separator + lines.join(m_separator);
}
