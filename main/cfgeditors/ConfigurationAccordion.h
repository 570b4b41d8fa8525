#pragma once

#include <QIcon>
#include <QScrollArea>
#include <QString>

class BaseCfg;
class ConfigurationManager;
class ConfigurationPane;
class ConnectionManager;
class QToolBox;
class QVBoxLayout;

// The run being set up, as one accordion: an item per step of the
// configuration manager's list, in its order, and "Trigger Setup" last. The
// only place where the user inserts, duplicates, removes and moves steps; it
// keeps its items and the manager's list in step, locks the panes while no
// RGA is connected and while a run goes, and marks the step being run.
class ConfigurationAccordion : public QScrollArea
{
    Q_OBJECT

public:
    // A run has at most this many steps.
    static constexpr int maxStepCount = 32;

    ConfigurationAccordion(ConnectionManager *connections, ConfigurationManager *cfgManager,
                           QWidget *parent);

    // Title of the schedule's item, always the last.
    static QString scheduleTabTitle();
    // The open item's title, empty when none is open.
    QString currentTabTitle() const;
    QToolBox *toolBox() const { return m_toolBox; }
    // Wide enough for every field of the widest item, whichever is open,
    // beside the vertical scroll bar: the panel around it widens to this.
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setCurrentTab(int index);
    void setCurrentTabByTitle(const QString &title);

    void insertTabAbove();
    void insertTabBelow();
    void duplicateTab();
    void removeCurrentTab();
    void shiftTabUp();
    void shiftTabDown();
    void onRgaConnected();
    void onRgaDisconnected();
    void onConnectionError();
    void onRunInitiated();
    void onRunEnded();
    void onStepStarted(int index);
    void onStepEnded(int index);
    void reloadCfgs();
    void updateTabTitle(int index, const QString &text);
    void onPeakTuneCfgsUpdated();

private:
    void clearTabs();
    void addStepTabs();
    void addScheduleTab();
    void setTabsEnabled(bool enabled);
    void clearRunMarks();
    void renumberTabs();
    void insertTab(int index, const BaseCfg *source);
    ConfigurationPane *createPane(int index);
    // Cuts the widget's connections both ways and deletes it later.
    void discard(QWidget *widget);
    QString stepTitle(int index) const;
    bool isStepItem(int index) const;
    bool isRgaConnected() const;

    ConnectionManager *m_connections = nullptr;
    ConfigurationManager *m_cfgManager = nullptr;
    QWidget *m_contents = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QToolBox *m_toolBox = nullptr;
    // One icon for every run mark: an icon read anew at each step would
    // leave a new scaled copy of its picture in the pixmap cache each cycle.
    const QIcon m_runMark;
};
