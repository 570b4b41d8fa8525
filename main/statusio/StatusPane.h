#pragma once

#include <QFrame>

class QAction;
class QTreeView;
class StatusModel;
class StatusState;

// The "Status" tab: the status tree in a tree view, with a context menu to
// expand or collapse all rows, copy the tree as text or export it to a file.
class StatusPane : public QFrame
{
    Q_OBJECT

public:
    StatusPane(StatusState *manager, QWidget *parent);
    ~StatusPane() override;

    StatusModel *model() const { return m_model; }
    QTreeView *treeView() const { return m_treeView; }
    // The rooms of both columns: the panel around the pane widens to this,
    // whatever the rows hold.
    QSize minimumSizeHint() const override;
    // The rooms of the items and of the values; longer texts, such as names
    // and file paths, are shortened in their middle and shown whole in their
    // tool tip.
    int itemColumnLimit() const;
    int valueColumnLimit() const;

public Q_SLOTS:
    void exportToFile();
    void copyToClipboard();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumnsLater();
    void fitColumns();

    StatusState *m_manager = nullptr;
    QTreeView *m_treeView = nullptr;
    StatusModel *m_model = nullptr;
    QAction *m_expandAll = nullptr;
    QAction *m_collapseAll = nullptr;
    QAction *m_exportToFile = nullptr;
    QAction *m_copyToClipboard = nullptr;
    bool m_fitPending = false;
};
