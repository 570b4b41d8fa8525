// Prints how long the program takes from its start with a one-day run file
// (vapomon -f, OneDayRun) to the first painted plot that draws the file's
// trend, against the program starting with no file to its first painted
// window: both as whole processes, in turn, each ended by the preloaded
// first-paint watch, in a sandbox of their own. Runs on the X display in
// DISPLAY, or on an Xvfb of its own when there is none. Prints the median
// of each and of the pairs' ratios; the target is a ratio of at most 2.

#include "OneDayRun.h"
#include "StartupRuns.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StartupRuns runs;
    if (!runs.prepare())
        return 1;
    const QString path = QDir(runs.sandboxPath()).filePath(QStringLiteral("one-day.rgadata"));
    if (!OneDayRun::write(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    QProcessEnvironment untilTrend;
    untilTrend.insert(QStringLiteral("BENCH_FIRST_PAINT_OF"), QStringLiteral("trend"));
    const StartupRuns::Pairs pairs
        = runs.runPairs({QStringLiteral(VAPOMON_PROGRAM), QStringLiteral("-f"), path},
                        {QStringLiteral(VAPOMON_PROGRAM)}, 9, untilTrend);
    if (!pairs.ok)
        return 1;
    std::printf("one-day file to its first drawn trend, %d pairs, min / median / max\n",
                int(pairs.a.size()));
    std::printf("vapomon -f    %s ms\n", qPrintable(StartupRuns::spread(pairs.a)));
    std::printf("vapomon       %s ms\n", qPrintable(StartupRuns::spread(pairs.b)));
    std::printf("ratio         %s (target at most 2 as the median)\n",
                qPrintable(StartupRuns::spread(pairs.ratios, 2)));
    return 0;
}
