/*
 * Offers a dock that, once built, runs by itself on the signals of the manager and of its own
 * widgets. Outside code mainly saves and restores it with toJson and fromJson, empties it with
 * resetContent and places its menu. The accessors hand out inner widgets and actions that stay
 * owned by their Qt parents, so a caller must not delete them.
 */
#pragma once

#include "docks/BaseDock.h"
#include "foundation/FollowedPreference.h"
#include "foundation/PrefRecords.h"

#include <QJsonObject>

class ConfigurationManager;
class Preferences;
class QAction;
class QCheckBox;
class QDateTime;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class UdsDataManager;
class UdsGroupData;
class UdsPlot;
class UdsPlotToolBar;
class UdsTablePanel;

// The dock of the user-defined signals of one group: getting-started notes,
// the navigation tool bar and menu button, the signal plot and beside it the
// left- and right-axis signal tables. Follows the run through the manager
// (editing locked, latest values per cycle, text auto-save) and keeps its part
// of the view file.
class UdsDock : public BaseDock
{
    Q_OBJECT

public:
    UdsDock(int groupId, ConfigurationManager *configurationManager, UdsDataManager *manager,
            Preferences *preferences, QWidget *parent = nullptr);
    ~UdsDock() override;

    // Inserts its keys into the given object and leaves its other keys alone.
    void toJson(QJsonObject &json) const;
    int fromJson(const QJsonObject &json);
    bool isViewModified() const;
    void resetContent(bool deleteSignals);
    QMenu *dockMenu() const { return m_dockMenu; }
    // Changes the display only: the label, the row's spacing and the title. The tables are locked
    // separately, through their setRunning.
    void setDataCapturing(bool on);
    // Each call can append to the run's file, so onCycleEnded calls it once for each cycle.
    void autoSave();

    int groupId() const { return m_groupId; }
    int selectedIndex() const { return m_selectedIndex; }
    UdsGroupData *group() const { return m_group; }
    UdsPlot *plot() const { return m_plot; }
    UdsPlotToolBar *toolBar() const { return m_toolBar; }
    UdsTablePanel *leftTable() const { return m_leftTable; }
    UdsTablePanel *rightTable() const { return m_rightTable; }
    QFrame *notesPanel() const { return m_notesPanel; }
    QCheckBox *doNotShowBox() const { return m_doNotShowBox; }
    QPushButton *hideButton() const { return m_hideButton; }
    QLabel *capturingLabel() const { return m_capturingLabel; }
    QMenu *contentMenu() const { return m_contentMenu; }
    QSplitter *splitter() const { return m_splitter; }
    QAction *dockAction() const { return m_dockAction; }
    QAction *toolBarAction() const { return m_toolBarAction; }
    QAction *tablesAction() const { return m_tablesAction; }
    QAction *tipsAction() const { return m_tipsAction; }

Q_SIGNALS:
    // Emitted when the user picks "Show This"; checked is the action's new state.
    void showed(bool checked);

public Q_SLOTS:
    void showMinMaxButton(bool floating);
    // Ignores both arguments and reads the table's width instead.
    void onHSplitterMoved(int pos, int index);
    void setTopControlsSpacing();
    void setDataCapturingSymbol(bool visible);
    void showPlotToolBar(bool visible);
    void showTables(bool visible);
    void hideUseNotesPanel();
    void aboutToShowMenu();
    void onSigAdded(int id);
    void onSigRemoved(int id);
    void addCurveToPlot(int id);
    void removeCurveFromPlot(int id);
    void refreshPlotCurve(int id);
    void moveSigBtwTables(int id);
    // The index counts cycles from 0 and is used as given; the move and jump slots bring theirs
    // into range before calling this.
    void updateDataAt(int index);
    void updateTimeFormat(int formatId);
    void moveSelectionForward(int steps);
    void moveSelectionBackward(int steps);
    void jumpSelectionTo(int cycleIndex);
    void applyPlotPreferences(const Pref::Plot &prefs);
    void onRunInitiated();
    void onRunEnded();
    void onCycleEnded();
    void onDataUpdated();
    void onDataCleared();
    void onScanStartTimeUpdated(const QDateTime *time);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void buildNotes(QWidget *parent);
    void buildMenus();
    void makeConnections();
    // Signals read from a view keep the tables and the plot in step only with
    // ids above 5000.
    void renumberLowIds();

    QFrame *m_notesPanel = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    UdsPlotToolBar *m_toolBar = nullptr;
    QLabel *m_capturingLabel = nullptr;
    QPushButton *m_menuButton = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_tablesWidget = nullptr;
    UdsTablePanel *m_leftTable = nullptr;
    UdsTablePanel *m_rightTable = nullptr;
    UdsPlot *m_plot = nullptr;
    QCheckBox *m_doNotShowBox = nullptr;
    QPushButton *m_hideButton = nullptr;
    // Holds the content menu as a submenu, so both places offer the same actions.
    QMenu *m_dockMenu = nullptr;
    QMenu *m_contentMenu = nullptr;
    QAction *m_dockAction = nullptr;
    QAction *m_toolBarAction = nullptr;
    QAction *m_tablesAction = nullptr;
    QAction *m_tipsAction = nullptr;
    int m_groupId = 0;
    ConfigurationManager *m_configurationManager = nullptr;
    // May be null, unlike the two managers beside it, so it is tested before each use.
    Preferences *m_preferences = nullptr;
    UdsDataManager *m_manager = nullptr;
    // Belongs to the manager and has to outlive the dock's use of it.
    UdsGroupData *m_group = nullptr;
    // Counts cycles from 0. At -1 nothing is selected: a forward move then starts from the last
    // cycle and a backward one from the first.
    int m_selectedIndex = -1;
    // Keeps the tool bar preference last seen, so that applyPlotPreferences can tell a changed
    // value from a repeated one.
    FollowedPreference<bool> m_followedToolBar;
};
