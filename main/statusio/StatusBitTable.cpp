/*
 * Builds a table widget with row-wise selection and two translated header labels, and refits its
 * columns once the caller has filled it.
 */
#include "StatusBitTable.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>

QTableWidget *makeStatusBitTable(QWidget *parent, int columnCount, const char *bitHeader,
                                 const char *nameHeader)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(QStringLiteral("bitTable"));
    table->setFrameShape(QFrame::StyledPanel);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    QHeaderView *vertical = table->verticalHeader();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(16);
    vertical->setSectionResizeMode(QHeaderView::ResizeToContents);
    vertical->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnCount(columnCount);
    // The header texts are looked up in the context "StatusBitTable", so callers must mark their
    // literals for that context to have them translated.
    table->setHorizontalHeaderLabels({QCoreApplication::translate("StatusBitTable", bitHeader),
                                      QCoreApplication::translate("StatusBitTable", nameHeader)});
    return table;
}

void fitStatusBitColumns(QTableWidget *table)
{
    // Stretching is off while the widths are measured, so the last column is sized by its contents
    // like the others; switched on again, it fills the space left over.
    table->horizontalHeader()->setStretchLastSection(false);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}
