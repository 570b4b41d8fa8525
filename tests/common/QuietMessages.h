#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

namespace QuietMessagesDetail {

// The latest lines of every kind, so a failed end-to-end test can show what led up to it.
struct RecentMessages
{
    QMutex mutex;
    QStringList lines;
    QElapsedTimer clock;
    static constexpr qsizetype kept = 800;
};

inline RecentMessages &recent()
{
    static RecentMessages messages;
    return messages;
}

} // namespace QuietMessagesDetail

// A message handler for the end-to-end tests: the instruments' chatter stays
// out of the output, critical and fatal lines still show.
inline void printOnlyCriticalMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    auto &recent = QuietMessagesDetail::recent();
    QMutexLocker lock(&recent.mutex);
    if (!recent.clock.isValid())
        recent.clock.start();
    static const char kinds[] = {'D', 'W', 'C', 'F', 'I'};
    const char kind = type >= 0 && type < int(sizeof kinds) ? kinds[type] : '?';
    recent.lines << QStringLiteral("%1 %2 %3").arg(recent.clock.elapsed(), 7).arg(QLatin1Char(kind)).arg(message);
    if (recent.lines.size() > QuietMessagesDetail::RecentMessages::kept)
        recent.lines.remove(0, recent.lines.size() - QuietMessagesDetail::RecentMessages::kept);
}

// Prints the latest lines the handler above kept back (milliseconds, kind, text).
inline void printRecentMessages()
{
    auto &recent = QuietMessagesDetail::recent();
    QMutexLocker lock(&recent.mutex);
    std::fprintf(stderr, "--- the last %d messages ---\n", int(recent.lines.size()));
    for (const QString &line : std::as_const(recent.lines))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fprintf(stderr, "--- end of messages ---\n");
}
