#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class Preferences;
class QDockWidget;
class QFrame;
class QWidget;

// What the gas library's windows need of the program around them, and their
// blocking message boxes, replaceable so that tests and headless runs answer
// them. Installing an empty function restores the platform's box.
namespace GasLibViews {

// The preferences of the running program (through the scan plots' host), or
// null outside the program.
Preferences *preferences();

// The library file the windows open: the preferences' file made absolute
// against the program's folder, else the default library file.
QString libraryFilePath();
// The same for a file named as the preferences name it.
QString libraryFilePath(const QString &preferred);

// Why a library file gave no gases, by GasLibrary::load's result below 1:
// it could not be opened or read (-1), or no gas could be read from it (0).
QString noGasesText(int loaded, const QString &path);

// The note after a library was saved to a file the preferences do not name.
QString preferencesNameLibraryNote();

// The folder of the last opened data file, through the scan plots' host;
// empty outside the program.
QString lastDataFileLocation();
// Remembers the folder of the file as the program's last data folder; the
// program installs the recorder, without one nothing is remembered.
using LocationRecorder = std::function<void(const QString &filePath)>;
void setLocationRecorder(LocationRecorder recorder);
void setLastDataFileLocation(const QString &filePath);

// A window title naming a file: the path shows as written, even where it
// holds the title's modified-mark placeholder.
QString titleWithPath(const QString &title, const QString &path);

// The raised panel that holds a window's bar plot, stretching downwards.
QFrame *makePlotContainer(QWidget *parent);

// Where the dialog's screen is too short to show the plot panel at its least
// height with the rest of the dialog whole (a laptop's 768 pixels, a task
// bar), the panel gives way as the dialog comes on the screen, down to a plot
// that still reads; the rows and fields below it keep their height.
void keepPlotContainerOnScreen(QWidget *dialog, QWidget *container);

// The wait cursor while a file is read, restored when the scope ends.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A floating dock becomes a normal window with title, system menu,
// minimise, maximise and close buttons, shown again.
void showAsNormalWindow(QDockWidget *dock);

// Blocking message boxes, asked through the prompts (Prompts::choose) with
// the standard buttons in their enum order.
void critical(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void information(QWidget *parent, const QString &title, const QString &text);
// A warning with OK and Cancel; true only for OK.
bool confirm(QWidget *parent, const QString &title, const QString &text);
// A question with the given buttons; true only when the user chose yes.
bool ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton yes);

} // namespace GasLibViews
