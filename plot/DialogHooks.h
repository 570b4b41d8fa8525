#pragma once

#include "GraphoraGlobal.h"

#include <QString>

#include <functional>

class QWidget;

namespace Graphora {

// The modal save-file dialog of the library, replaceable so that tests and
// headless runs can answer it. Arguments as QFileDialog::getSaveFileName; an
// empty answer means cancelled.
using SaveFileDialog
    = std::function<QString(QWidget *parent, const QString &caption, const QString &path,
                            const QString &filters, QString *selectedFilter)>;

// Installs a replacement; an empty function restores the platform's dialog.
GRAPHORA_EXPORT void setSaveFileDialog(SaveFileDialog dialog);
GRAPHORA_EXPORT QString getSaveFileName(QWidget *parent, const QString &caption,
                                        const QString &path, const QString &filters,
                                        QString *selectedFilter);

} // namespace Graphora
