#include "EditorHooks.h"

#include <QFileDialog>

namespace EditorHooks {

namespace {
template<typename Function> Function &installed()
{
    static Function function;
    return function;
}
} // namespace

void setOpenFileDialog(OpenFileDialog dialog)
{
    installed<OpenFileDialog>() = std::move(dialog);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (const OpenFileDialog &dialog = installed<OpenFileDialog>())
        return dialog(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void setLastDataFileLocation(LocationQuery query)
{
    installed<LocationQuery>() = std::move(query);
}

QString lastDataFileLocation()
{
    if (const LocationQuery &query = installed<LocationQuery>())
        return query();
    return QString();
}

} // namespace EditorHooks
