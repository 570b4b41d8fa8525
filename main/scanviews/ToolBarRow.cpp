/*
 * Lays out a toolbar row and works out its least width from the items now showing, so that the
 * free room between them does not count.
 */
#include "ToolBarRow.h"

#include <QHBoxLayout>

#include <algorithm>

ToolBarRow::ToolBarRow(QHBoxLayout *layout, int leastSpacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_leastSpacing(leastSpacing)
{
    setLayout(layout);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ToolBarRow::minimumSizeHint() const
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        const QLayoutItem *item = m_layout->itemAt(i);
        // Hidden widgets and spacers are empty items and add neither width nor a gap. A bar of 300
        // and a button of 40 with spacing 6 and side margins of 4 need 300 + 40 + 6 + 8 = 354.
        if (item->isEmpty())
            continue;
        width += item->minimumSize().width();
        ++shown;
    }
    const QMargins margins = m_layout->contentsMargins();
    width += std::max(0, shown - 1) * m_leastSpacing + margins.left() + margins.right();
    return {width, QWidget::minimumSizeHint().height()};
}

QSize ToolBarRow::sizeHint() const
{
    return {minimumSizeHint().width(), QWidget::sizeHint().height()};
}
