#pragma once

class QTableWidget;
class QWidget;

// The bit table the service LED and event enable dialogs share: whole rows
// selected one at a time, fixed hidden row headers, a stretched last column
// and the two header labels.
QTableWidget *makeStatusBitTable(QWidget *parent, int columnCount, const char *bitHeader,
                                 const char *nameHeader);
// Columns fitted to their contents, then the last one stretched again.
void fitStatusBitColumns(QTableWidget *table);
