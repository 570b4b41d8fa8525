#pragma once

#include <QtGlobal>

// The least a test's QElapsedTimer, started before a request, reads once the
// answer to it has come, when the one answering waited `ms` on a clock of its
// own that counts whole milliseconds (a simulator session's due times): that
// clock may end the wait up to a millisecond short of `ms`, and the test's
// clock, counting whole milliseconds too, then reads one less.
constexpr qint64 leastElapsedAfterWait(qint64 ms)
{
    return ms - 1;
}
