/*
 * Joins the HYV data manager, the connection state and the preferences to one set of views.
 * Signals from these sources and from the child widgets end in the public slots, which may also be
 * called directly. The slots share the last selected index, the model family and the record of
 * followed preferences. The data manager, its history and the connection manager are plain
 * pointers the dock does not delete, so they must stay valid while it is in use.
 */
#pragma once

#include "docks/BaseDock.h"
#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include <QMap>
#include <QPointer>

class AbstractHyvTimePlot;
class ConnectionManager;
class HyvDataManager;
class HyvMeasData;
class HyvMeasTablePanel;
class HyvNavPanel;
class HyvPvstPlot;
class HyvTvstPlot;
class Preferences;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMovie;
class QPushButton;
class QSplitter;

// The HYV dock: navigation bar and capture mark on top, the pressure and
// temperature trends stacked on the left, the measurement table on the
// right. Keeps the three views on one sample, time format and zoom, switches
// reading for the data manager and follows the preferences.
class HyvPlotDock : public BaseDock
{
    Q_OBJECT

public:
    // Either manager may be null; the parts that depend on it are then left unconnected.
    HyvPlotDock(HyvDataManager *dataManager, ConnectionManager *connections,
                QWidget *parent = nullptr);

    bool isReadMeasChecked() const;
    QMenu *viewMenu() const { return m_viewMenu; }
    // The same menu hangs under the view menu and on the tool area's button.
    QMenu *contentMenu() const { return m_contentMenu; }

    HyvNavPanel *navPanel() const { return m_navPanel; }
    HyvMeasTablePanel *tablePanel() const { return m_table; }
    HyvPvstPlot *pressurePlot() const { return m_pvst; }
    HyvTvstPlot *temperaturePlot() const { return m_tvst; }
    QSplitter *tableSplitter() const { return m_hSplitter; }
    QLabel *captureLabel() const { return m_captureLabel; }
    QAction *showToolbarAction() const { return m_showToolbarAct; }
    QAction *showTableAction() const { return m_showTableAct; }
    QAction *readMeasAction() const { return m_readAct; }
    int modelFamily() const { return m_modelFamily; }
    int lastSelectedIndex() const { return m_lastIndex; }
    // The gap in pixels, kept between 40 and 500.
    int topControlsSpacing() const;

Q_SIGNALS:
    // Carries the new check state of the dock's toggle action when the user triggers it.
    void dockShowed(bool checked);

public Q_SLOTS:
    void toggleReadMeas(bool enabled);
    void onHyvConnected(const QString &hyvId);
    void onHyvDisconnected();
    void showMinMaxButton(bool floating);
    // Neither argument is used; the state is read from the splitter itself.
    void onHSplitterMoved(int pos, int index);
    void setTopControlsSpacing();
    void setDataCapturingSymbol(bool visible);
    void toggleNavPanel(bool on);
    void aboutToShowMenu();
    void enableDataQuery(bool on);
    void onMeasReqAfterConnect();
    void onMeasAvail();
    void addCurveToPlot(int measId);
    void removeCurveFromPlot(int measId);
    // Has no effect while the data manager is actively reading.
    void syncSelectedSample(int index);
    void syncTimeFormat(int formatId);
    void syncFullScale();
    void syncMeasTableOption(bool showingTable);
    void moveSelectionForward(int steps);
    void moveSelectionBackward(int steps);
    void jumpSelectionTo(int cycleIndex);
    void applyLayoutPreferences(const Pref::Layout &layout);
    void applyPlotPreferences(const Pref::Plot &plot);
    void applyDataPreferences(const Pref::HyvData &data);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QAction *makeAction(const QString &text, const QString &tip, bool checkable);
    void buildMenus();
    QWidget *buildToolArea();
    // except is the plot to leave out, or null to mark both.
    void setPlotTableActionsChecked(bool checked, const QObject *except);
    // Null when the id is neither a pressure nor a temperature.
    AbstractHyvTimePlot *plotOf(int measId) const;

    HyvDataManager *m_dataManager = nullptr;
    HyvMeasData *m_history = nullptr;
    // Becomes null by itself if the preferences object is destroyed first.
    QPointer<Preferences> m_preferences;
    ConnectionManager *m_connections = nullptr;

    HyvNavPanel *m_navPanel = nullptr;
    // Measured by topControlsSpacing together with the capture label.
    QWidget *m_toolWidget = nullptr;
    QLabel *m_captureLabel = nullptr;
    QMovie *m_captureMovie = nullptr;
    QPushButton *m_menuButton = nullptr;
    HyvMeasTablePanel *m_table = nullptr;
    HyvPvstPlot *m_pvst = nullptr;
    HyvTvstPlot *m_tvst = nullptr;
    QSplitter *m_vSplitter = nullptr;
    QSplitter *m_hSplitter = nullptr;
    QHBoxLayout *m_topLayout = nullptr;

    QAction *m_dockAct = nullptr;
    QAction *m_showToolbarAct = nullptr;
    QAction *m_showTableAct = nullptr;
    QAction *m_readAct = nullptr;
    QMenu *m_contentMenu = nullptr;
    QMenu *m_viewMenu = nullptr;

    // Starts equal to s_lastModelFamily, so a dock that has not been connected yet counts as
    // family 10.
    int m_modelFamily = 10;
    // Index into the history, -1 for no selection.
    int m_lastIndex = -1;
    // The preferences the dock last followed, setting by setting.
    FollowedPreference<bool> m_followedTableShown;
    FollowedPreference<bool> m_followedToolBar;
    FollowedPreference<bool> m_followedReading;
    // Keyed by measurement id.
    QMap<int, FollowedPreference<bool>> m_followedCurves;
    // Shared by all docks of the process, so it outlives a single dock and its connections.
    static inline int s_lastModelFamily = 10;
};
