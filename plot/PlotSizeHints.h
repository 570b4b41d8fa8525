#pragma once

#include <QFont>
#include <QSize>

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <array>

class QwtPlot;

// The size hints of a plot, kept until something they depend on changes.
// Qwt measures every tick label's text for each hint, and the layouts of a
// window ask for the hints many times while it is built, polished and
// shown. The cache holds while the axes (visibility, scale division, title,
// font), the plot's titles and its frame stay as they were; the plot also
// drops it whenever it lays itself out again for another reason than a
// resize, and on every change event (font, style, ...).
class PlotSizeHints
{
public:
    // Forgets the hints when the plot no longer looks as it did.
    void check(const QwtPlot &plot);
    void clear();

    QSize size;
    QSize minimum;

private:
    struct Looks
    {
        std::array<bool, 4> visible {};
        std::array<QwtScaleDiv, 4> divisions;
        std::array<QwtText, 4> axisTitles;
        std::array<QFont, 4> axisFonts;
        QwtText title;
        QwtText footer;
        int frameWidth = 0;

        bool operator==(const Looks &other) const = default;
    };
    static Looks looksOf(const QwtPlot &plot);

    Looks m_looks;
};
