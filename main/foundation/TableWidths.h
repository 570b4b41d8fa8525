#pragma once

#include <QtGlobal>

class QTableView;

// The width that shows every column of the table beside its vertical scroll
// bar: each column at its present width, a stretched one at what its header
// and cells need.
int fullColumnsWidth(const QTableView *table);

// The width of a column of names that shows each name's first maxCharacters
// characters beside its check box, if it has one, and the header whole: a
// name typed within its editor's limit shows whole, a longer one (read from
// a file) is cut there.
int nameColumnRoom(const QTableView *table, int column, qsizetype maxCharacters);
