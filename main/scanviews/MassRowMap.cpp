/*
 * Keeps a two-way relation between mass indices and table rows: pinned holds the pinned indices in
 * ascending order, and pin() and unpin() change it and have rebuild() derive the rows from it.
 */
#include "MassRowMap.h"

#include <algorithm>

bool TableIntItem::checkedFirst = false;

bool TableIntItem::operator<(const QTableWidgetItem &other) const
{
    if (checkedFirst) {
        const bool mine = checkState() == Qt::Checked;
        const bool theirs = other.checkState() == Qt::Checked;
        if (mine != theirs)
            return mine;
    }
    return text().toInt(nullptr, 10) < other.text().toInt(nullptr, 10);
}

void MassRowMap::reset(int firstMass, int lastMass)
{
    first = firstMass;
    last = lastMass;
    pinned.clear();
    const int n = qMax(0, lastMass - firstMass + 1);
    rows.resize(n);
    for (int i = 0; i < n; ++i)
        rows[i] = i;
}

int MassRowMap::rowOf(int index) const
{
    return index >= 0 && index < rows.size() ? rows.at(index) : -1;
}

int MassRowMap::indexAt(int row) const
{
    const qsizetype i = rows.indexOf(row);
    return i < 0 ? -1 : int(i);
}

void MassRowMap::pin(int row)
{
    const int index = indexAt(row);
    // Rows below pinned.size() are pinned already.
    if (index < 0 || row < pinned.size() || row >= rows.size())
        return;
    pinned.insert(std::lower_bound(pinned.begin(), pinned.end(), index), index);
    rebuild();
}

void MassRowMap::unpin(int row)
{
    if (row < 0 || row >= pinned.size())
        return;
    // Pinned rows fill the top in the order of pinned, so the row is also the position in that
    // list.
    pinned.removeAt(row);
    rebuild();
}

// Needs pinned ascending, as one pass consumes it: five indices with 1 and 3 pinned give rows 2,
// 0, 3, 1, 4.
void MassRowMap::rebuild()
{
    int next = int(pinned.size());
    int p = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (p < pinned.size() && pinned.at(p) == i)
            rows[i] = p++;
        else
            rows[i] = next++;
    }
}
