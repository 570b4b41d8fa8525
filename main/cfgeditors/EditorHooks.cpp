#include "EditorHooks.h"

#include "core/SwEnums.h"
#include "foundation/SuiteFiles.h"
#include "gaslibrary/GasLibrary.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

namespace EditorHooks {

namespace {
// One slot per hook; the tag keeps hooks of the same signature apart.
template<typename Tag, typename Function> Function &installed()
{
    static Function function;
    return function;
}
struct LastLocationTag;
struct GasLibraryTag;
struct GuideFolderTag;
} // namespace

void setOpenFileDialog(OpenFileDialog dialog)
{
    installed<OpenFileDialog, OpenFileDialog>() = std::move(dialog);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (const OpenFileDialog &dialog = installed<OpenFileDialog, OpenFileDialog>())
        return dialog(parent, caption, dir, filter);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void setLastDataFileLocation(LocationQuery query)
{
    installed<LastLocationTag, LocationQuery>() = std::move(query);
}

QString lastDataFileLocation()
{
    if (const LocationQuery &query = installed<LastLocationTag, LocationQuery>())
        return query();
    return QString();
}

void setQuestionBox(QuestionBox box)
{
    installed<QuestionBox, QuestionBox>() = std::move(box);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    if (const QuestionBox &box = installed<QuestionBox, QuestionBox>())
        return box(parent, title, text, buttons, defaultButton);
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void setDialogRunner(DialogRunner runner)
{
    installed<DialogRunner, DialogRunner>() = std::move(runner);
}

int execDialog(QDialog *dialog)
{
    if (const DialogRunner &runner = installed<DialogRunner, DialogRunner>())
        return runner(dialog);
    return dialog->exec();
}

void setGasLibraryPath(PathQuery query)
{
    installed<GasLibraryTag, PathQuery>() = std::move(query);
}

QString gasLibraryPath()
{
    if (const PathQuery &query = installed<GasLibraryTag, PathQuery>())
        return query();
    return GasLibrary::defaultFilePath();
}

void setCommonGases(CommonGasesQuery query)
{
    installed<CommonGasesQuery, CommonGasesQuery>() = std::move(query);
}

QMap<double, QString> commonGases()
{
    if (const CommonGasesQuery &query = installed<CommonGasesQuery, CommonGasesQuery>())
        return query();
    return {};
}

void setLeakRateTuning(Trigger trigger)
{
    installed<Trigger, Trigger>() = std::move(trigger);
}

void triggerLeakRateTuning()
{
    if (const Trigger &trigger = installed<Trigger, Trigger>())
        trigger();
}

void setRgaSeries(SeriesQuery query)
{
    installed<SeriesQuery, SeriesQuery>() = std::move(query);
}

bool hasRgaSeries()
{
    return bool(installed<SeriesQuery, SeriesQuery>());
}

int rgaSeries()
{
    if (const SeriesQuery &query = installed<SeriesQuery, SeriesQuery>())
        return query();
    return SW::RgaSeries_None;
}

void setGuideFolder(PathQuery query)
{
    installed<GuideFolderTag, PathQuery>() = std::move(query);
}

QString guideFolder()
{
    if (const PathQuery &query = installed<GuideFolderTag, PathQuery>())
        return query();
    return SuiteFiles::dataFile(QStringLiteral("docs/pdf"));
}

void setFileOpener(FileOpener opener)
{
    installed<FileOpener, FileOpener>() = std::move(opener);
}

void openLocalFile(const QString &path)
{
    if (const FileOpener &opener = installed<FileOpener, FileOpener>()) {
        opener(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace EditorHooks
