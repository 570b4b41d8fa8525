// Prints how long the program takes from its start to its first painted main
// window, against an empty Fusion main window (startup_empty_window) started
// the same way: both as whole processes, in turn, each ended by the preloaded
// first-paint watch, in a sandbox of their own (HOME, XDG folders, TMPDIR).
// Runs on the X display in DISPLAY, or on an Xvfb of its own when there is
// none. Prints the median of each and the median of the pairs' ratios; the
// target is a ratio of at most 1.5.

#include "StartupRuns.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StartupRuns runs;
    if (!runs.prepare())
        return 1;
    const StartupRuns::Pairs pairs = runs.runPairs({QStringLiteral(VAPOMON_PROGRAM)},
                                                   {QStringLiteral(EMPTY_WINDOW_PROGRAM)}, 15);
    if (!pairs.ok)
        return 1;
    std::printf("start-up to first paint, %d pairs, min / median / max\n", int(pairs.a.size()));
    std::printf("vapomon       %s ms\n", qPrintable(StartupRuns::spread(pairs.a)));
    std::printf("empty window  %s ms\n", qPrintable(StartupRuns::spread(pairs.b)));
    std::printf("ratio         %s (target at most 1.5 as the median)\n",
                qPrintable(StartupRuns::spread(pairs.ratios, 2)));
    return 0;
}
