// Dock placement: every dock goes to the right side, tabified with the
// visible dock or the placeholder; the control panel's tabs and the dock
// tabs bring each other to the front.

#include "MainWindow.h"
#include "MainWindowForm.h"
#include "hyvpanels/HyvStatusPane.h"
#include "hyvpanels/HyvPlotDock.h"

#include "docks/DockHost.h"
#include "docks/DockManager.h"
#include "foundation/RegistryManager.h"
#include "scan/FileManager.h"

#include <QDockWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {
// The window as the docks' host: its View menu, its control panel and its
// stored dock width.
class MainWindowDockHost : public DockHost
{
public:
    MainWindowDockHost(MainWindow *window, DockManager *docks)
        : DockHost(window, docks)
        , m_mainWindow(window)
    {
    }

    void addSubMenu(int index, QMenu *menu) override { m_mainWindow->addSubMenu(index, menu); }
    bool isTabWidgetVisible() const override { return m_mainWindow->isTabWidgetVisible(); }
    std::optional<QSize> storedDockPlotSize() const override
    {
        const QString key = QStringLiteral("MainWindow/DockPlotSize");
        RegistryManager *registry = m_mainWindow->registryManager();
        // No registry and a key never stored give the same answer, no value, which a caller can
        // tell from a size that was stored.
        if (!registry || !registry->contains(key))
            return std::nullopt;
        return registry->value(key).toSize();
    }
    QString openDataFileName() const override
    {
        FileManager *files = m_mainWindow->fileManager();
        return files ? files->currentDataFileName() : QString();
    }

private:
    MainWindow *m_mainWindow;
};

constexpr int closedDockReviewDelayMs = 100;
} // namespace

// Links the two sets of tabs in both directions: a panel tab raises its docks, and a raised dock
// can select a panel tab. The exchange comes to rest because QTabWidget sends currentChanged()
// only when the index really changes.
void MainWindow::installDockHost()
{
    m_dockHost = new MainWindowDockHost(this, m_dockManager);
    DockHost::setInstance(m_dockHost);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onTabBarChanged);
    connect(this, &QMainWindow::tabifiedDockWidgetActivated, this,
            &MainWindow::onTabifiedDockWidgetActivated);
}

void MainWindow::releaseDockHost()
{
    // Docks deleted with the window place nothing any more.
    delete m_dockHost;
    // Cleared so that the dock methods below, which test the pointer, do nothing when a late call
    // comes during the window's teardown.
    m_dockHost = nullptr;
}

QDockWidget *MainWindow::visibleRightDockWidget() const
{
    return m_dockHost ? m_dockHost->visibleRightDockWidget() : nullptr;
}

void MainWindow::addRightDockWidget(QDockWidget *dock)
{
    if (m_dockHost && m_dockManager)
        m_dockHost->addRightDockWidget(dock);
}

void MainWindow::removeAndDeleteDockWidget(QDockWidget *dock)
{
    if (m_dockHost)
        m_dockHost->removeAndDeleteDockWidget(dock);
}

void MainWindow::updateEmptyDockVisibility()
{
    if (m_dockHost)
        m_dockHost->updateEmptyDockVisibility();
}

void MainWindow::onTabBarChanged(int index)
{
    // Tabs are told apart by title, not by position. An index of -1 has an empty text.
    if (m_ui->tabWidget->tabText(index) == hyvTabTitle()) {
        if (m_hyvPlotDock)
            m_hyvPlotDock->raise();
    } else if (m_dockManager) {
        m_dockManager->raiseRgaPlotDocks();
    }
}

void MainWindow::onTabifiedDockWidgetActivated(QDockWidget *dock)
{
    if (!dock)
        return;
    dock->setFocus(Qt::TabFocusReason);
    if (m_hyvPlotDock && dock == m_hyvPlotDock) {
        selectTab(hyvTabTitle());
        return;
    }
    // With no Hyv plot dock the panel is left alone, whichever dock came forward.
    if (!m_hyvPlotDock)
        return;
    // The peak tuning tab, when there is one and the tab bar is visible, wins over whatever tab is
    // current.
    const int peakTab = tabIndex(peakTuningTabTitle());
    if (peakTab >= 0 && m_ui->tabWidget->tabBar()->isVisible()) {
        m_ui->tabWidget->setCurrentIndex(peakTab);
        return;
    }
    // Only the Hyv tab has to give way to another dock; a user on a different tab stays there.
    if (m_ui->tabWidget->tabText(m_ui->tabWidget->currentIndex()) != hyvTabTitle())
        return;
    const int settingsTab = tabIndex(scanSettingsTabTitle());
    // The settings tab is preferred; if it is missing (index below 0) or disabled, the status tab
    // is taken.
    if (settingsTab >= 0 && m_ui->tabWidget->isTabEnabled(settingsTab)) {
        m_ui->tabWidget->setCurrentIndex(settingsTab);
        return;
    }
    selectTab(statusTabTitle());
}

void MainWindow::onHyvPlotDockShowed(bool checked)
{
    if (!checked)
        return;
    updateEmptyDockVisibility();
    if (m_hyvPlotDock)
        m_hyvPlotDock->raise();
}

void MainWindow::onHyvPlotDockClosed()
{
    // The check is put off so that the closing can finish first. The window is the timer's
    // context, so nothing runs if it is gone by then.
    QTimer::singleShot(closedDockReviewDelayMs, this, &MainWindow::updateEmptyDockVisibility);
}
