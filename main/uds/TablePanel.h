#pragma once

#include "core/SwEnums.h"

#include <QColor>
#include <QScrollArea>
#include <QStringList>

#include <memory>

class QAction;
class QDateTime;
class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;

// A scrolling side panel listing named signals with their value at one point
// of a run: a time line, an optional title, a "Name"/"Value" table with a check
// box per name, and a control row a subclass fills. The virtual operations are
// filled in by the subclass; their order is an interface, append only.
class TablePanel : public QScrollArea
{
    Q_OBJECT

public:
    // Item data roles: the signal id on both cells, the shown value on the
    // value cell.
    enum : int { IdRole = Qt::UserRole + 1000, ValueRole = Qt::UserRole + 1001 };

    explicit TablePanel(QWidget *parent = nullptr);
    ~TablePanel() override;

    void setStartTime(const QDateTime *time);
    const QDateTime *startTime() const { return m_startTime.get(); }
    void setTimeText(const QString &text);
    QString timeText() const;
    QString title() const;
    void setTitle(const QString &text);
    void hideTimeLabel();
    void fitColumns();
    int firstFreeRow();
    int timeFormat() const { return m_timeFormat; }

    QTableWidget *table() const { return m_table; }
    // Room for every column of the table: no name cut beyond its column's
    // width, no value cut at all.
    QSize minimumSizeHint() const override;
    QLabel *timeLabel() const { return m_timeLabel; }
    QWidget *controlArea() const { return m_controlArea; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *exportAction() const { return m_exportAction; }

    // 1-5
    virtual void reset(bool rebuild);
    virtual void updateLatestOf(int id);
    virtual void showLatest();
    virtual QTableWidgetItem *itemById(int id) const;
    virtual void setItemChecked(int id, bool checked);

Q_SIGNALS:
    void resized();
    void itemChecked(int id);
    void itemUnchecked(int id);

public Q_SLOTS:
    void setTimeFormat(int format);
    // 6-7
    virtual void updateDataAt(int id, int dataIndex);
    virtual void updateDataAt(int dataIndex);
    void onItemClicked(QTableWidgetItem *item);

protected:
    // 8-13
    virtual void addContextActions(QMenu &menu);
    virtual void rebuildRows();
    virtual QString formatTime(double seconds);
    virtual void collectExportLines(QStringList &lines);
    virtual QColor nextCurveColor();
    virtual void emitSelection(int id, bool checked);

public Q_SLOTS:
    // 14-15
    virtual void copyToClipboard();
    virtual void exportToFile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    QString m_timePrefix;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QTableWidget *m_table = nullptr;
    QWidget *m_controlArea = nullptr;

private:
    QColor m_lastCurveColor;
    std::unique_ptr<QDateTime> m_startTime;
    int m_timeFormat = SW::TimeFormat_Elapsed;
    QAction *m_copyAction = nullptr;
    QAction *m_exportAction = nullptr;
};
