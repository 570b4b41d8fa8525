// The run editor in the "Scan Settings" tab: the commands that open it and
// what it asks of the window.
#include "MainWindow.h"

#include "MainWindowForm.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/EditorHooks.h"

#include <QAction>
#include <QPointer>
#include <QTabWidget>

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

bool MainWindow::showScanSettingsTab()
{
    const int index = tabIndex(scanSettingsTabTitle());
    if (index < 0 || !m_ui->tabWidget->isTabVisible(index))
        return false;
    if (m_ui->tabWidget->isHidden())
        showHideControlPanel();
    m_ui->tabWidget->setCurrentIndex(index);
    return true;
}

void MainWindow::showConfigurationPanel()
{
    if (showScanSettingsTab())
        m_configurationAccordion->setCurrentTab(0);
}

void MainWindow::showSchedulePanel()
{
    if (showScanSettingsTab())
        m_configurationAccordion->setCurrentTabByTitle(ConfigurationAccordion::scheduleTabTitle());
}
