#pragma once

#include <QList>
#include <QTableWidgetItem>

// The mass cell of a spectrum row: sorts by mass, checked rows first while
// the shared checked-first ordering is on.
class TableIntItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(const QTableWidgetItem &other) const override;

    // Shared by every mass table of the process.
    static bool isCheckedFirst() { return checkedFirst; }
    static void setCheckedFirst(bool on) { checkedFirst = on; }

private:
    static bool checkedFirst;
};

// Which table row shows which mass index of a spectrum step while checked
// rows are pinned to the top. It always equals the order that sorting the
// mass column with TableIntItem produces.
class MassRowMap
{
public:
    void reset(int first, int last);
    void pin(int row);
    void unpin(int row);

    // The row of a mass index; -1 outside the map.
    int rowOf(int index) const;
    // The mass index shown in a row; -1 when none.
    int indexAt(int row) const;
    int size() const { return int(rows.size()); }
    int pinnedCount() const { return int(pinned.size()); }
    const QList<int> &pinnedIndices() const { return pinned; }
    int firstMass() const { return first; }
    int lastMass() const { return last; }

private:
    void rebuild();

    QList<int> rows;
    QList<int> pinned;
    int first = 0;
    int last = 0;
};
