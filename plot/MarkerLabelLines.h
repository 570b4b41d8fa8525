#pragma once

#include <QList>
#include <QMultiMap>
#include <QString>

#include <utility>
#include <vector>

class QColor;
class QwtPlotCurve;

// One item's line of a marker label: beside a legend rich text with a square
// in the item's colour and the escaped title, else plain "title: value".
QString markerLabelLine(bool withLegend, const QColor &color, const QString &title,
                        const QString &valueText);
// A y value in a marker label: 0 and values from 0.001 up with 4 decimals,
// the rest in exponent form with 2 (default locale).
QString markerYValueText(double value);
// The x value of the bar plots' labels: "<bottom axis title>: <value>" with
// no decimals; y axes as markerYValueText; other axes the shortest form.
QString barAxisValueText(const QString &xTitle, int axis, double value);

// What separates those lines: <br> beside a legend, else CR LF.
QString markerLabelSeparator(bool withLegend);

// Collects the per-curve lines of a combined marker label: plain "title:
// value" lines joined by CR LF, or, beside a legend, rich-text lines with a
// square in the curve's colour joined by <br>. Library-internal.
class MarkerLabelLines
{
public:
    explicit MarkerLabelLines(bool withLegend);

    // The line of one curve; titles come from files and libraries, so they
    // are escaped where the label is rich text.
    QString line(const QwtPlotCurve *curve, const QString &valueText);
    void append(QwtPlotCurve *curve, double value, const QString &line, bool byValue);

    const QString &separator() const { return m_separator; }
    const QMultiMap<QwtPlotCurve *, QString> &byCurve() const { return m_byCurve; }

    // Highest value first; equal values keep the order of their curves.
    QString sortedByValue() const;
    // The lines as appended, split again at the separator, so that a title
    // holding the separator gives more lines than curves.
    QList<QString> splitLines() const;
    // The text after the header for the (re)ordered lines.
    QString joined(const QList<QString> &lines) const;

private:
    bool m_withLegend;
    QString m_separator;
    QString m_labels;
    std::vector<std::pair<double, QString>> m_byValue;
    QMultiMap<QwtPlotCurve *, QString> m_byCurve;
};
