#pragma once

#include "GraphoraGlobal.h"

#include <QString>

#include <functional>

namespace Graphora {

// The one rule of every save dialog of the suite. The dialog itself asks
// nothing about the name (it sees the name before it is completed); then the
// name gets the chosen filter's suffix unless it already ends in a suffix
// the filters offer, a folder of that name is refused with a message, and an
// existing file of that name is replaced only when the user says so.
struct SaveFileSteps
{
    // Shows the dialog; selectedFilter goes in and comes back as chosen. An
    // empty answer means cancelled.
    std::function<QString(QString *selectedFilter)> dialog;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString &title, const QString &text)> confirm;
    // Tells why a name is refused.
    std::function<void(const QString &title, const QString &text)> refuse;
};

// The completed name, empty when the dialog was cancelled, the name refused
// or the user would not replace the file. The caption titles the question
// and the message.
GRAPHORA_EXPORT QString askSaveFileName(const QString &caption, const QString &filters,
                                        QString *selectedFilter, const SaveFileSteps &steps);

// name with the first suffix of the chosen filter (the first of filters when
// none was chosen) appended, unless it ends in one of the suffixes that any
// of filters offers (without regard to case). A filter of "*" offers all.
GRAPHORA_EXPORT QString withFilterSuffix(const QString &name, const QString &filters,
                                         const QString &selectedFilter);

} // namespace Graphora
