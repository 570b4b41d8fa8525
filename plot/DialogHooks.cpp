#include "DialogHooks.h"

#include <QFileDialog>

namespace Graphora {

namespace {
SaveFileDialog &installedSaveFileDialog()
{
    static SaveFileDialog dialog;
    return dialog;
}
} // namespace

void setSaveFileDialog(SaveFileDialog dialog)
{
    installedSaveFileDialog() = std::move(dialog);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                        const QString &filters, QString *selectedFilter)
{
    if (const SaveFileDialog &dialog = installedSaveFileDialog())
        return dialog(parent, caption, path, filters, selectedFilter);
    return QFileDialog::getSaveFileName(parent, caption, path, filters, selectedFilter);
}

} // namespace Graphora
