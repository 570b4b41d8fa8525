#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What the run editor asks of the user and of the window above it, each
// replaceable so that tests and headless runs answer it. Installing an empty
// function restores the default. Its message boxes go through the plot
// library's (Graphora::critical).
namespace EditorHooks {

// Arguments as QFileDialog::getOpenFileName; an empty answer means cancelled.
using OpenFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
void setOpenFileDialog(OpenFileDialog dialog);
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter);

// The folder of the last opened data file; the main window installs its own.
// Empty without one.
using LocationQuery = std::function<QString()>;
void setLastDataFileLocation(LocationQuery query);
QString lastDataFileLocation();

// A question box; the answer is the button taken (Escape gives the
// box's escape button).
using QuestionBox = std::function<QMessageBox::StandardButton(
    QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
void setQuestionBox(QuestionBox box);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton);

// Runs one of the editors' modal dialogs; QDialog::exec by default.
using DialogRunner = std::function<int(QDialog *dialog)>;
void setDialogRunner(DialogRunner runner);
int execDialog(QDialog *dialog);

// The gas-library file that names are completed from: the main window's,
// else the library's default file.
using PathQuery = std::function<QString()>;
void setGasLibraryPath(PathQuery query);
QString gasLibraryPath();

// The main window's common-gas table, mass -> name; empty without a window.
using CommonGasesQuery = std::function<QMap<double, QString>()>;
void setCommonGases(CommonGasesQuery query);
QMap<double, QString> commonGases();

// Opens the leak-rate tuning as the main window's menu does; nothing
// without a window.
using Trigger = std::function<void()>;
void setLeakRateTuning(Trigger trigger);
void triggerLeakRateTuning();

// The connected RGA's series (SW::RgaSeries) as the main window's
// device facade reports it. Without a window nothing is known: hasRgaSeries
// is false.
using SeriesQuery = std::function<int()>;
void setRgaSeries(SeriesQuery query);
bool hasRgaSeries();
int rgaSeries();

// The folder of the command guides: "docs/pdf" in the program's folder.
void setGuideFolder(PathQuery query);
QString guideFolder();

// Hands a local file to the desktop's default handler.
using FileOpener = std::function<void(const QString &path)>;
void setFileOpener(FileOpener opener);
void openLocalFile(const QString &path);

} // namespace EditorHooks
