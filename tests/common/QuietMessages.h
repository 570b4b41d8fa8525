#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

// A message handler for the end-to-end tests: the instruments' chatter stays
// out of the output, critical and fatal lines still show.
inline void printOnlyCriticalMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
