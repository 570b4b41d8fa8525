// What the run editor in the "Scan Settings" tab asks of the window.
#include "MainWindow.h"

#include "cfgeditors/EditorHooks.h"

#include <QPointer>

void MainWindow::makeEditorConnections()
{
    // The function outlives a window closed in tests: it asks it only while it exists.
    const QPointer<MainWindow> window(this);
    EditorHooks::setLastDataFileLocation(
        [window] { return window ? window->lastDataFileLocation() : QString(); });
}
