/*
 * Places docks on the right side of the main window and keeps the placeholder in step with them.
 * One host is registered at a time, and the dock manager reaches it through instance(). Where a
 * new dock goes and whether the placeholder shows both hang on visibleRightDockWidget, which asks
 * the dock manager's list first and the window's own children after that.
 */
#include "DockHost.h"

#include "BaseDock.h"
#include "DockManager.h"
#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "PeakTunePlotDock.h"

#include <QDockWidget>
#include <QMainWindow>

namespace {
DockHost *s_host = nullptr;
const QString emptyDockName = QStringLiteral("emptyDock");

bool isRightDock(QMainWindow *window, QDockWidget *dock)
{
    return window->dockWidgetArea(dock) == Qt::RightDockWidgetArea;
}
} // namespace

DockHost::DockHost(QMainWindow *window, DockManager *docks)
    : m_window(window)
    , m_docks(docks)
{
}

DockHost::~DockHost()
{
    // A host registered later in this one's place stays registered.
    if (s_host == this)
        s_host = nullptr;
}

DockManager *DockHost::dockManager() const
{
    return m_docks.data();
}

DockHost *DockHost::instance()
{
    return s_host;
}

void DockHost::setInstance(DockHost *host)
{
    s_host = host;
}

QDockWidget *DockHost::visibleRightDockWidget() const
{
    if (m_docks) {
        QDockWidget *found = nullptr;
        const auto &docks = m_docks->docks();
        // Walked from the end, so a new dock joins the tabs of the latest one still visible.
        for (auto it = docks.crbegin(); it != docks.crend(); ++it) {
            BaseDock *dock = it->data();
            if (dock && dock->isVisible() && isRightDock(m_window, dock) && !dock->isFloating()) {
                found = dock;
                break;
            }
        }
        if (m_docks->peakTuneDock())
            return m_docks->peakTuneDock();
        if (found)
            return found;
    }
    // Reached without a dock manager or when none of its docks qualifies; finds docks that are not
    // in its list.
    const auto all = m_window->findChildren<QDockWidget *>();
    for (QDockWidget *dock : all) {
        if (dock->objectName() != emptyDockName && dock->isVisible() && !dock->isFloating())
            return dock;
    }
    return nullptr;
}

void DockHost::addRightDockWidget(QDockWidget *dock)
{
    if (!m_docks || !dock)
        return;
    if (QDockWidget *anchor = visibleRightDockWidget()) {
        m_window->tabifyDockWidget(anchor, dock);
        return;
    }
    QDockWidget *empty = m_docks->emptyDock();
    if (empty && empty->isVisible()) {
        // Tabified before the placeholder is hidden, so that the new dock takes over its place in
        // the layout.
        m_window->tabifyDockWidget(empty, dock);
        empty->hide();
        return;
    }
    m_window->addDockWidget(Qt::RightDockWidgetArea, dock);
}

void DockHost::removeAndDeleteDockWidget(QDockWidget *dock)
{
    if (!dock || dock->parent() != m_window)
        return;
    // Taken out of the layout first; the deletion is immediate, so callers must not use the
    // pointer afterwards.
    m_window->removeDockWidget(dock);
    delete dock;
}

void DockHost::updateEmptyDockVisibility()
{
    auto *empty = m_window->findChild<QDockWidget *>(emptyDockName);
    if (!empty)
        return;
    const bool show = visibleRightDockWidget() == nullptr;
    // Set only on a change, which spares the window a needless new layout.
    if (empty->isVisible() != show)
        empty->setVisible(show);
}

void DockHost::addSubMenu(int, QMenu *)
{
}
