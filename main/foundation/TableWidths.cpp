#include "TableWidths.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

int fullColumnsWidth(const QTableView *table)
{
    const QHeaderView *header = table->horizontalHeader();
    const QAbstractItemView *view = table;
    int width = 2 * table->frameWidth();
    if (!table->verticalHeader()->isHidden())
        width += table->verticalHeader()->sizeHint().width();
    if (table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += table->verticalScrollBar()->sizeHint().width();
    int lastShown = -1;
    for (int visual = header->count() - 1; visual >= 0 && lastShown < 0; --visual) {
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            lastShown = header->logicalIndex(visual);
    }
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const bool stretched = header->sectionResizeMode(column) == QHeaderView::Stretch
            || (header->stretchLastSection() && column == lastShown);
        width += stretched
            ? std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column))
            : header->sectionSize(column);
    }
    return width;
}
