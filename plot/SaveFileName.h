#pragma once

#include "DialogHooks.h"

#include <QString>

namespace Graphora {

// The one rule of every save dialog of the suite. The dialog itself asks
// nothing about the name (it sees the name before it is completed); then the
// name gets the chosen filter's suffix unless it already ends in a suffix
// the filters offer, a folder of that name is refused with a message, and an
// existing file of that name is replaced only when the user says so.
//
// The arguments are QFileDialog::getSaveFileName's; dialog stands in for
// the platform's dialog unless empty, and question and message are the
// caller's boxes, parented to boxParent and titled with the caption. The
// answer is the completed name, empty when the dialog was cancelled, the
// name refused or the user would not replace the file.
GRAPHORA_EXPORT QString askSaveFileName(QWidget *parent, const QString &caption,
                                        const QString &path, const QString &filters,
                                        QString *selectedFilter, QWidget *boxParent,
                                        const SaveFileDialog &dialog, const QuestionBox &question,
                                        const CriticalMessage &message);

// name with the first suffix of the chosen filter (the first of filters when
// none was chosen) appended, unless it ends in one of the suffixes that any
// of filters offers (without regard to case). A filter of "*" offers all.
GRAPHORA_EXPORT QString withFilterSuffix(const QString &name, const QString &filters,
                                         const QString &selectedFilter);

} // namespace Graphora
