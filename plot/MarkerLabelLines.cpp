#include "MarkerLabelLines.h"

#include "PlotDefaults.h"

#include <QRegularExpression>

#include <qwt_plot_curve.h>
#include <qwt_text.h>

#include <algorithm>

MarkerLabelLines::MarkerLabelLines(bool withLegend)
    : m_withLegend(withLegend)
{
}

QString MarkerLabelLines::line(const QwtPlotCurve *curve, const QString &valueText)
{
    const QString title = curve->title().text();
    if (!m_withLegend) {
        m_separator = QStringLiteral("\r\n");
        return QStringLiteral("%1: %2").arg(title, valueText);
    }
    m_separator = QStringLiteral("<br>");
    return QStringLiteral("<font color=\"%1\">%2 </font>%3: %4")
        .arg(curve->pen().color().name(), PlotDefault::HTML::SquareChar, title.toHtmlEscaped(),
             valueText);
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
