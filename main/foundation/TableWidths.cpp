/*
 * Works out widths in pixels from a table's present state and changes none of them.
 * fullColumnsWidth adds up the frame, row header, scroll bar and shown columns, while
 * nameColumnRoom takes the widest of the header and the cells.
 */
#include "TableWidths.h"

#include "SmallWidgets.h"
#include "core/TextLength.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

int fullColumnsWidth(const QTableView *table)
{
    const QHeaderView *header = table->horizontalHeader();
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, so it is
    // called through the base class.
    const QAbstractItemView *view = table;
    int width = 2 * table->frameWidth();
    if (!table->verticalHeader()->isHidden())
        width += table->verticalHeader()->sizeHint().width();
    if (table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += table->verticalScrollBar()->sizeHint().width();
    // Columns may be moved, so the last one is sought by its visual place and kept as a logical
    // index; -1 means that every column is hidden.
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

int nameColumnRoom(const QTableView *table, int column, qsizetype maxCharacters)
{
    const QAbstractItemModel *model = table->model();
    const QFontMetrics metrics = table->fontMetrics();
    // As a cell holds its check box beside the text (ShortenedTextItem).
    const int checkBox = table->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, table) + 4;
    int width = table->horizontalHeader()->sectionSizeHint(column);
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QString name = index.data(Qt::DisplayRole).toString();
        if (name.isEmpty())
            continue;
        // With a limit of 40, a name of 300 characters is measured by its first 40 only, so one
        // long name cannot widen the column without bound.
        int cell = metrics.horizontalAdvance(TextLength::left(name, maxCharacters))
            + ShortenedTextItem::cellMargin;
        if (index.data(Qt::CheckStateRole).isValid())
            cell += checkBox;
        width = std::max(width, cell);
    }
    return width;
}
