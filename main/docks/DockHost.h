#pragma once

#include <QPointer>
#include <QSize>
#include <QString>

#include <optional>

class DockManager;
class QDockWidget;
class QMainWindow;
class QMenu;

// The window the docks live in: places them on its right side, tabified
// with the visible dock or the placeholder, removes them, and carries their
// menus. The main window registers one; without a host the dock manager
// keeps its docks unplaced.
class DockHost
{
public:
    DockHost(QMainWindow *window, DockManager *docks);
    virtual ~DockHost();
    DockHost(const DockHost &) = delete;
    DockHost &operator=(const DockHost &) = delete;

    // The registered host, or null. A host unregisters itself when destroyed.
    static DockHost *instance();
    static void setInstance(DockHost *host);

    QMainWindow *window() const { return m_window; }
    DockManager *dockManager() const;

    // The dock new docks are tabified with: a visible, docked run dock
    // (last first; the peak tuning dock wins), else any visible docked dock
    // but the placeholder; null when none.
    QDockWidget *visibleRightDockWidget() const;
    void addRightDockWidget(QDockWidget *dock);
    // Only docks of this window; deleted at once.
    void removeAndDeleteDockWidget(QDockWidget *dock);
    // Shows the placeholder exactly when no other dock is visible.
    void updateEmptyDockVisibility();

    // A sub-menu of a main menu (2 is View); not taken over.
    virtual void addSubMenu(int index, QMenu *menu);
    // Whether the control panel beside the docks is on screen.
    virtual bool isTabWidgetVisible() const { return true; }
    // The stored width wish of the right dock area ("MainWindow/DockPlotSize").
    virtual std::optional<QSize> storedDockPlotSize() const { return std::nullopt; }
    // Full path of the run data file now open; empty when none is.
    virtual QString openDataFileName() const { return QString(); }

private:
    QMainWindow *m_window;
    QPointer<DockManager> m_docks;
};
