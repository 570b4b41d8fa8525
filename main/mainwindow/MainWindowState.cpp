// The main window's geometry, the control panel's width across resizes and
// state changes, the panel toggle and tab commands, and closing.
#include "MainWindow.h"

#include "docks/BaseDock.h"
#include "docks/DockManager.h"
#include "analysis/AnalysisDock.h"
#include "scanviews/MassTablePanel.h"
#include "scanviews/RgaPlotToolBar.h"
#include "docks/PeakTunePlotDock.h"
#include "MainWindowForm.h"
#include "SideBar.h"
#include "hyvpanels/HyvStatusPane.h"
#include "hyvpanels/HyvPlotDock.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "scan/ConfigurationManager.h"
#include "scan/FileManager.h"
#include "scan/ScanDataManager.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRegion>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Both sizes are written together, by eventFilter and by saveDockAreaSize. Only the width of the
// central size is read back here, through storedCentralWidth.
const QString kCentralSizeKey = QStringLiteral("MainWindow/CentralWidgetSize");
const QString kDockSizeKey = QStringLiteral("MainWindow/DockPlotSize");
// Qt's own limit for the side of a widget; as a maximum height it means no limit.
const int kLargestWidgetSize = 16777215;

// The control panel keeps its width but never takes more than a third.
int dockWidthFor(int windowWidth, int centralWidth)
{
    // A window 1200 wide with a panel of 300 leaves 900 to the docks, as 300 is below the third of
    // 400. At 600 the panel is cut to 200 and the docks get 400.
    return windowWidth - std::min(windowWidth / 3, centralWidth);
}

} // namespace

// The arrow of the button is the record of the panel's state, so it also holds before the window
// is on screen. Whoever shows or hides the panel must set the arrow too, as showHideControlPanel
// does.
bool MainWindow::isPanelShown() const
{
    return m_ui->showHideButton->arrowType() == Qt::LeftArrow;
}

// Accepts the page itself or, for a page that is a scroll area, the widget inside it, since a
// layout request may come from either.
bool MainWindow::isTabPage(const QObject *object) const
{
    const QTabWidget *tabs = m_ui->tabWidget;
    for (int i = 0; i < tabs->count(); ++i) {
        const QWidget *page = tabs->widget(i);
        const auto *area = qobject_cast<const QScrollArea *>(page);
        if (object == page || (area && object == area->widget()))
            return true;
    }
    return false;
}

// The fallback is used both when nothing is stored and when the stored value is no valid size.
int MainWindow::storedCentralWidth(int fallback) const
{
    if (!m_registryManager->contains(kCentralSizeKey))
        return fallback;
    const QSize stored = m_registryManager->value(kCentralSizeKey).toSize();
    return stored.isValid() ? stored.width() : fallback;
}

// Only observes: each event goes on to the base class. The form is checked first because events
// can still arrive when it is gone.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The page lays itself out after this filter: measure it once it has.
    if (m_ui && event->type() == QEvent::LayoutRequest && isTabPage(watched))
        QTimer::singleShot(0, this, &MainWindow::limitTabWidgetWidth);
    // Sizes are stored only after the start and while the panel is shown. Otherwise the passing
    // sizes of the first layout, or the narrow strip left by a hidden panel, would replace the
    // width the user chose.
    if (m_ui && watched == m_ui->centralWidget && event->type() == QEvent::Resize && !m_startingUp
        && isPanelShown()) {
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        if (size.isValid()) {
            m_registryManager->setValue(kCentralSizeKey, size);
            m_registryManager->setValue(kDockSizeKey, this->size() - size);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // While the border is dragged the docks take the whole change.
    if (!m_startingUp) {
        // A fixed width leaves the docks as the only part that can stretch. Each further resize
        // starts the timer afresh, so it does not run out before 1.5 s have passed without one.
        m_ui->centralWidget->setFixedWidth(m_ui->centralWidget->width());
        m_centralRestoreTimer->start(1500);
    }
    QMainWindow::resizeEvent(event);
}

// Lifts the fixed width set by resizeEvent and changeEvent. The maximum goes back to the panel's
// own limit, not to Qt's, so the panel cannot grow beyond it.
void MainWindow::restoreCentralWidgetDefaultSize()
{
    m_ui->centralWidget->setMinimumSize(0, 0);
    m_ui->centralWidget->setMaximumSize(m_centralWidgetMaxWidth, kLargestWidgetSize);
}

void MainWindow::changeEvent(QEvent *event)
{
    // Minimising is left out, because the window has no useful width to divide then; restoring it
    // sends another state change.
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        const int windowWidth = width();
        int central = m_ui->centralWidget->sizeHint().width();
        if (!isPanelShown()) {
            if (m_sideBar)
                central = m_sideBar->width();
            // With the panel hidden only the side bar remains, and its width is held while the
            // docks are resized. The timer of 0 ms then fires as soon as control is back in the
            // event loop.
            m_ui->centralWidget->setFixedWidth(central);
            m_centralRestoreTimer->start(0);
        } else {
            central = storedCentralWidth(central);
        }
        setRightDockWidth(dockWidthFor(windowWidth, central));
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // The default size, a stored geometry or the one a further window was
    // given (the opener's moved aside) may reach past a smaller screen: the
    // window is fitted as it is shown, by the rule for every window.
    QMainWindow::showEvent(event);
    armStartUpConnections();
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not reset widths the user has since changed. Without a stored size the
    // layout's own division stays.
    if (event->spontaneous() || !m_registryManager->contains(kCentralSizeKey))
        return;
    const int central = storedCentralWidth(m_ui->centralWidget->sizeHint().width());
    // The panel's width is read now but the window's only after half a second, when it has its
    // final size. The window is the timer's context, so nothing runs if it is destroyed before
    // that.
    QTimer::singleShot(500, this, [this, central] { setRightDockWidth(dockWidthFor(width(), central)); });
}

// Toggles the panel by the state of the arrow, and is also called by showScanSettingsTab to bring
// a hidden panel back.
void MainWindow::showHideControlPanel()
{
    QToolButton *button = m_ui->showHideButton;
    if (isPanelShown()) {
        m_ui->tabWidget->hide();
        // The arrow is turned before any width changes, so that eventFilter takes the panel as
        // hidden and does not store the narrow size that follows.
        button->setArrowType(Qt::RightArrow);
        button->setText(QStringLiteral(">"));
        button->setToolTip(tr("Show panel"));
        button->setStatusTip(tr("Show panel"));
        // Must come before the docks are widened: it stores the division that showing the panel
        // again will restore.
        saveDockAreaSize();
        setRightDockWidth(width() - (m_sideBar ? m_sideBar->width() : 0));
        m_ui->centralWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    } else {
        m_ui->centralWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_ui->tabWidget->show();
        button->setArrowType(Qt::LeftArrow);
        button->setText(QStringLiteral("<"));
        button->setToolTip(tr("Hide panel"));
        button->setStatusTip(tr("Hide panel"));
        const int central = storedCentralWidth(m_ui->centralWidget->sizeHint().width());
        setRightDockWidth(dockWidthFor(width(), central));
    }
    // Showing or hiding the panel sends none of the signals that connectEntryStates listens to,
    // yet canEditSteps depends on it.
    updateEntryStates();
}

// Returns false and changes nothing if the tab is missing or hidden, so that callers do not go on
// to select a step the user cannot see.
bool MainWindow::showScanSettingsTab()
{
    const int index = tabIndex(scanSettingsTabTitle());
    if (index < 0 || !m_ui->tabWidget->isTabVisible(index))
        return false;
    // Asks whether the panel was hidden explicitly. A panel that is merely not on screen yet,
    // because its window is not shown, must not be toggled, as that would hide it.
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
        m_configurationAccordion->setCurrentTabByTitle(tr("Trigger Setup"));
}

// Disables the tabs other than status and HYV, and brings the status tab to the front. The HYV tab
// keeps whatever state it has. Tabs are told apart by title, so their titles must come from the
// same functions.
void MainWindow::enableOnlyStatusTab()
{
    QTabWidget *tabs = m_ui->tabWidget;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString title = tabs->tabText(i);
        if (title == hyvTabTitle())
            continue;
        if (title == statusTabTitle())
            tabs->setCurrentIndex(i);
        else
            tabs->setTabEnabled(i, false);
    }
}

// ---------------------------------------------------------------- the right dock area

QSize MainWindow::dockAreaSize() const
{
    // Starts as an invalid size, which is returned when no dock qualifies. A later match replaces
    // an earlier one: the HYV dock wins over the peak tuning dock, and that one over the first
    // visible run dock.
    QSize size;
    // isVisible() can be true for a dock of which nothing can be seen, such as one behind another;
    // its size need not be that of the area. An empty visible region rules it out.
    const auto shownOnScreen = [](const QDockWidget *dock) { return !dock->visibleRegion().isEmpty(); };
    if (m_dockManager) {
        for (const QPointer<BaseDock> &dock : m_dockManager->docks()) {
            if (dock && dock->isVisible() && dockWidgetArea(dock) == Qt::RightDockWidgetArea
                && shownOnScreen(dock)) {
                size = dock->size();
                break;
            }
        }
        QDockWidget *tuning = m_dockManager->peakTuneDock();
        if (tuning && dockWidgetArea(tuning) == Qt::RightDockWidgetArea)
            size = tuning->size();
    }
    QDockWidget *hyv = m_hyvPlotDock;
    if (hyv && dockWidgetArea(hyv) == Qt::RightDockWidgetArea && shownOnScreen(hyv))
        size = hyv->size();
    return size;
}

void MainWindow::saveDockAreaSize()
{
    const QSize size = dockAreaSize();
    // Without a qualifying dock the sizes stored earlier are kept.
    if (!size.isValid())
        return;
    m_registryManager->setValue(kDockSizeKey, size);
    // Height is subtracted along with width, so only the width is meaningful: a window of 1200 by
    // 800 with a dock of 900 by 700 stores 300 by 100, and storedCentralWidth takes the 300.
    m_registryManager->setValue(kCentralSizeKey, this->size() - size);
}

// Does nothing before the dock manager exists, or when no run or peak tuning dock is in the right
// area.
void MainWindow::setRightDockWidth(int width)
{
    if (!m_dockManager)
        return;
    // The first run dock sets the width of the whole right area.
    for (const QPointer<BaseDock> &dock : m_dockManager->docks()) {
        if (dock && dockWidgetArea(dock) == Qt::RightDockWidgetArea) {
            resizeDocks({dock.data()}, {width}, Qt::Horizontal);
            break;
        }
    }
    QDockWidget *tuning = m_dockManager->peakTuneDock();
    if (tuning && dockWidgetArea(tuning) == Qt::RightDockWidgetArea)
        resizeDocks({tuning}, {width}, Qt::Horizontal);
}

// ---------------------------------------------------------------- closing

bool MainWindow::confirmExitWithUnsavedData(const QString &intro)
{
    // The values are the positions in the button list below, because the answer is compared with
    // them as an index. Reordering the buttons without this list would swap saving and discarding.
    enum { Save, Discard, Cancel };
    Prompts::Choice box;
    box.title = tr("Exit");
    box.text = intro + tr("Are you sure you want to exit?");
    box.buttons = {{tr(" Save && Exit "), QMessageBox::AcceptRole, QMessageBox::Save},
                   {tr(" Discard && Exit "), QMessageBox::DestructiveRole, QMessageBox::Discard},
                   {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
    // Enter on the untouched box thus keeps the window open.
    box.defaultButton = Cancel;
    box.objectName = QStringLiteral("ExitUnsavedBox");
    const int answer = Prompts::choose(this, box);
    if (answer == Discard)
        return true;
    // Any answer other than save or discard counts as staying.
    if (answer != Save)
        return false;
    // The window closes only when the data reached a named file.
    if (currentDataFileBaseName().isEmpty() || holdsUnsavedData())
        return saveFileAs();
    // The result of saving decides: a failed or cancelled save returns false, and closeEvent then
    // keeps the window open.
    return saveCurrentFile();
}

// Goes through the questions first and changes hardware and settings only when the window will
// really close. The one exception is the run: once its exit is confirmed it is stopped, and it
// stays stopped if the user then cancels at the question about unsaved data.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // Goes back to its former value on every way out, so a refused close does not leave the window
    // marked as closing.
    const QScopedValueRollback<bool> closing(m_closing, true);
    // Read before the run is stopped and asked again below, so that data present at either moment
    // counts.
    const bool hasData = m_scanDataManager && m_scanDataManager->hasData();
    if (isRunInProgress()) {
        Prompts::Choice box;
        box.title = tr("Exit");
        box.text = tr("Scan is in progress. ") + tr("Are you sure you want to exit?");
        box.buttons = {{tr("Exit"), QMessageBox::AcceptRole, QMessageBox::Ok},
                       {QString(), QMessageBox::RejectRole, QMessageBox::Cancel}};
        // Index 1 is the cancel button. Below, only index 0 goes on, so closing the box by other
        // means also keeps the window.
        box.defaultButton = 1;
        box.objectName = QStringLiteral("ExitRunningBox");
        if (Prompts::choose(this, box) != 0) {
            event->ignore();
            return;
        }
        m_configurationManager->stop();
    }
    // Asked by the run's file, whatever the steps show: its cycles may be
    // in the temporary file only, also after the plots were emptied.
    if (holdsUnsavedData() && !suppressedSessionPrompts.contains(1)) {
        if (!confirmExitWithUnsavedData(tr("Scan data has not been saved. "))) {
            event->ignore();
            return;
        }
    } else if ((hasData || (m_scanDataManager && m_scanDataManager->hasData()))
               && hasUnsavedViewChanges()) {
        // Reached when no unsaved data needs a question but the view has changed; the file is then
        // saved without asking.
        saveCurrentFile();
    }
    // Comes before stopEcholab, which may drop the link to the instrument.
    controlHwOnDisconnect();
    // Only a simulator this window started is stopped; a connection to one
    // started otherwise stays.
    if (m_simulatorProcess && m_simulatorProcess->state() != QProcess::NotRunning)
        stopEcholab();
    // The geometry is stored only when not maximized, so the last normal size survives a session
    // that ends maximized.
    m_registryManager->setValue(QStringLiteral("MainWindow/Maximized"), isMaximized());
    if (!isMaximized())
        m_registryManager->setValue(QStringLiteral("MainWindow/Geometry"), geometry());
    // With the panel hidden the docks hold nearly the whole width; saving that would lose the
    // division stored when the panel was hidden.
    if (m_ui->tabWidget->isVisible())
        saveDockAreaSize();
    // A failure is reported but does not stop the closing; the event is accepted either way.
    if (!m_registryManager->saveAll()) {
        // Told while the window is still there to tell it.
        Prompts::Choice box;
        box.icon = QMessageBox::Critical;
        box.title = tr("Error");
        box.text = m_registryManager->saveFailure();
        box.buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok}};
        box.objectName = QStringLiteral("SettingsNotSavedBox");
        Prompts::choose(this, box);
    }
    event->accept();
}
