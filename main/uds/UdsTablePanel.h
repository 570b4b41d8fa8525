#pragma once

#include "TablePanel.h"

#include "foundation/FollowedPreference.h"

#include <QJsonObject>
#include <QMap>

class Preferences;
class QToolButton;
class UdsDataManager;
class UdsGroupData;

// The signals of one y axis of the user-signal plot: lists the group's
// signals with that alignment and their values at the selected cycle, and is
// where they are added, duplicated, edited, removed, moved and recomputed.
// Editing is refused while a run is in progress.
class UdsTablePanel : public TablePanel
{
    Q_OBJECT

public:
    enum : int { Rtti = 10400 };

    UdsTablePanel(UdsDataManager *manager, UdsGroupData *group, int alignment,
                  QWidget *parent = nullptr);
    ~UdsTablePanel() override;

    int alignment() const { return m_alignment; }
    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    bool isModified() const { return m_modified; }
    int selectedIndex() const { return m_selectedIndex; }
    void reapplySelection();
    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);
    void setRow(int row, int id, Qt::CheckState state);
    int lastSignalId() const;
    QStringList signalNames() const;
    void linkableSources(QMap<int, QString> &sources) const;
    // The lines that copy and export write.
    QStringList exportLines();

    void reset(bool rebuild) override;
    void updateLatestOf(int id) override;
    void showLatest() override;

    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }

Q_SIGNALS:
    void sigAdded(int id);
    void sigEdited(int id);
    void sigRemoved(int id);
    void sigMoved(int id);
    void sigDataRefreshed(int id);

public Q_SLOTS:
    void addExistingSig(int id);
    void updateDataAt(int dataIndex) override;
    void updateDataAt(int id, int dataIndex) override;
    void addSig();
    void duplicateSig();
    void editSig();
    void removeSig();
    void moveSig();
    void refreshSigsData();
    void onTableDoubleClicked(int row, int column);
    void showDataError(int id, QString msg);
    void applyPreferences();

protected:
    void addContextActions(QMenu &menu) override;
    void rebuildRows() override;
    void collectExportLines(QStringList &lines) override;
    void emitSelection(int id, bool checked) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool currentRowHasName() const;
    int currentId() const;
    int shownIndex() const;
    void fillRows();
    void fitRowLater();
    void fitRow(int row);
    void limitNameColumn();
    void showValue(QTableWidgetItem *item, double value);
    void insertNewSignal(class UdsCfg *cfg, int row);

    int m_alignment = 1;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_duplicateButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_removeButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QAction *m_addAction = nullptr;
    QAction *m_duplicateAction = nullptr;
    QAction *m_editAction = nullptr;
    QAction *m_removeAction = nullptr;
    QAction *m_moveAction = nullptr;
    Preferences *m_preferences = nullptr;
    FollowedPreference<int> m_followedTimeFormat;
    bool m_running = false;
    bool m_modified = false;
    UdsDataManager *m_manager = nullptr;
    UdsGroupData *m_group = nullptr;
    int m_selectedIndex = -1;
    // The width of the widest value shown, in the table's font.
    int m_widestValue = 0;
};
