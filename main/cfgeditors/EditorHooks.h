#pragma once

#include <QMap>
#include <QString>

#include <functional>

class QWidget;

// What the run editor asks of the window above it, each replaceable so that
// tests and headless runs answer it. Installing an empty function restores
// the default. Its questions and dialogs go through the prompts (Prompts).
namespace EditorHooks {

// The folder of the last opened data file; the main window installs its own.
// Empty without one.
using LocationQuery = std::function<QString()>;
void setLastDataFileLocation(LocationQuery query);
QString lastDataFileLocation();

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

} // namespace EditorHooks
