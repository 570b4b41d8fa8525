/*
 * Builds a compact list of cycle numbers and reads it back by position, by range or as text.
 * append(int) lengthens the last stretch or opens a new one, and the readers walk the stretches in
 * order. m_size must stay the sum of the stretches' counts, so whatever adds to a stretch adds to
 * it too.
 */
#include "scan/CycleList.h"

#include <QCoreApplication>
#include <QStringList>

// The second number fixes the stride: 0, 5, 10 become one stretch of stride 5, and 12 then opens
// another. A repeated or smaller number also opens a new stretch.
void CycleList::append(int cycle)
{
    ++m_size;
    if (!m_stretches.isEmpty()) {
        Stretch &s = m_stretches.last();
        if (s.count == 1 && cycle > s.first) {
            s.stride = cycle - s.first;
            s.count = 2;
            return;
        }
        if (cycle == s.at(s.count)) {
            ++s.count;
            return;
        }
    }
    m_stretches.append(Stretch {cycle, 1, 1});
}

// Added one by one so that the numbers can join the last stretch here.
void CycleList::append(const CycleList &other)
{
    for (const Stretch &s : other.m_stretches) {
        for (qsizetype i = 0; i < s.count; ++i)
            append(s.at(i));
    }
}

int CycleList::first() const
{
    return m_stretches.isEmpty() ? -1 : m_stretches.first().first;
}

int CycleList::last() const
{
    return m_stretches.isEmpty() ? -1 : m_stretches.last().last();
}

// Gives -1 for a position past the end.
int CycleList::at(qsizetype i) const
{
    for (const Stretch &s : m_stretches) {
        if (i < s.count)
            return s.at(i);
        i -= s.count;
    }
    return -1;
}

CycleList CycleList::mid(qsizetype from, qsizetype count) const
{
    CycleList part;
    qsizetype left = count < 0 ? m_size : count;
    for (const Stretch &s : m_stretches) {
        if (left <= 0)
            break;
        if (from >= s.count) {
            from -= s.count;
            continue;
        }
        const qsizetype taken = qMin(s.count - from, left);
        part.m_stretches.append(Stretch {s.at(from), s.stride, taken});
        part.m_size += taken;
        left -= taken;
        // Later stretches are taken from their start: from 0, 5, 10, 12, mid(2, 2) takes 10 from
        // the first stretch and 12 from the second.
        from = 0;
    }
    return part;
}

QString CycleList::text() const
{
    if (m_size == 0)
        return QString();
    if (m_size == 1)
        return QCoreApplication::translate("CycleList", "cycle %1").arg(first() + 1);
    // Runs of consecutive cycles; one of three or more reads "a to b".
    constexpr int readable = 6;
    QStringList items;
    int runStart = -1;
    // Starts at -2 so that cycle 0 is not mistaken for the continuation of a run.
    int runEnd = -2;
    const auto close = [&] {
        if (runStart < 0)
            return;
        if (runEnd - runStart >= 2) {
            items << QCoreApplication::translate("CycleList", "%1 to %2")
                         .arg(runStart + 1)
                         .arg(runEnd + 1);
        } else {
            for (int c = runStart; c <= runEnd; ++c)
                items << QString::number(c + 1);
        }
    };
    const auto take = [&](int from, int to) {
        if (from == runEnd + 1) {
            runEnd = to;
            return;
        }
        close();
        runStart = from;
        runEnd = to;
    };
    for (const Stretch &s : m_stretches) {
        if (s.stride == 1) {
            take(s.first, s.last());
        } else {
            for (qsizetype i = 0; i < s.count && items.size() <= readable; ++i)
                take(s.at(i), s.at(i));
        }
        if (items.size() > readable)
            break;
    }
    // The last run is still open and would otherwise be missing from the text.
    close();
    if (items.size() > readable)
        return QCoreApplication::translate("CycleList", "%1 cycles from cycle %2 to cycle %3")
            .arg(m_size)
            .arg(first() + 1)
            .arg(last() + 1);
    const QString last = items.takeLast();
    if (items.isEmpty())
        return QCoreApplication::translate("CycleList", "cycles %1").arg(last);
    return QCoreApplication::translate("CycleList", "cycles %1 and %2")
        .arg(items.join(QStringLiteral(", ")), last);
}
