#pragma once

class QTableView;

// The width that shows every column of the table beside its vertical scroll
// bar: each column at its present width, a stretched one at what its header
// and cells need.
int fullColumnsWidth(const QTableView *table);
