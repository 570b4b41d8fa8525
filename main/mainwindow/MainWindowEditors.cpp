// The run editor in the "Scan Settings" tab: the menu commands that open it
// and what it asks of the window.
#include "MainWindow.h"

#include "MainWindowForm.h"
#include "cfgeditors/EditorHooks.h"

#include <QAction>
#include <QPointer>

void MainWindow::makeEditorConnections()
{
    connect(m_ui->actionConfiguration, &QAction::triggered, this,
            &MainWindow::showConfigurationPanel);
    connect(m_ui->actionSchedule, &QAction::triggered, this, &MainWindow::showSchedulePanel);
    // The function outlives a window closed in tests: it asks it only while it exists.
    const QPointer<MainWindow> window(this);
    EditorHooks::setLastDataFileLocation(
        [window] { return window ? window->lastDataFileLocation() : QString(); });
}
