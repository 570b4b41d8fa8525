#pragma once

#include <QList>
#include <QString>

// Cycles of a run (from 0), in the order they were added. Kept as stretches
// of one stride, so that a run saving every Nth cycle keeps a few numbers
// however long it lasts. Records of a run's file are listed the same way.
class CycleList
{
public:
    void append(int cycle);
    void append(const CycleList &other);
    void clear()
    {
        m_stretches.clear();
        m_size = 0;
    }
    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    int first() const;
    int last() const;
    // The cycle at position i (from 0).
    int at(qsizetype i) const;
    // Calls f with each cycle in order.
    template<typename F> void forEach(F f) const
    {
        for (const Stretch &s : m_stretches) {
            for (qsizetype i = 0; i < s.count; ++i)
                f(s.at(i));
        }
    }
    // The cycles from position `from` on, at most `count` of them (all when
    // negative).
    CycleList mid(qsizetype from, qsizetype count = -1) const;

    // The cycles as a user reads them, counted from 1: "cycle 3",
    // "cycles 2 to 7", "cycles 2, 4 and 6", "cycles 1 to 3 and 5"; a list
    // too long to read gives the count and the first and last.
    QString text() const;

private:
    struct Stretch
    {
        int first = 0;
        int stride = 1;
        qsizetype count = 0;
        int at(qsizetype i) const { return first + int(i) * stride; }
        int last() const { return at(count - 1); }
    };
    QList<Stretch> m_stretches;
    qsizetype m_size = 0;
};
