#pragma once

// Least forms of the tool docks and panes the main window opens whose own
// subsystems are built later: the gas library dock and editor, the
// user-defined signals dock and the peak tuning pane. Each has the
// constructor, signals and calls the window makes, nothing more; its own
// later work replaces it here.

#include <QDockWidget>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class ConfigurationManager;
class DeviceProxy;
class Preferences;
class QMenu;
class UdsDataManager;

class MassLibDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit MassLibDock(QWidget *parent);
};

// Floating; deletes itself when closed.
class MassLibEditor : public QDockWidget
{
    Q_OBJECT

public:
    MassLibEditor(const QString &gasLibraryPath, QWidget *parent);
    QString gasLibraryPath() const { return m_path; }

private:
    QString m_path;
};

// The dock of one user-defined signal group. Its view object is kept as
// given, so that a saved view comes back unchanged.
class UdsDock : public QDockWidget
{
    Q_OBJECT

public:
    UdsDock(int groupId, ConfigurationManager *configurations, UdsDataManager *data, Preferences *preferences,
            QWidget *parent);

    int groupId() const { return m_groupId; }
    QMenu *menu() const { return m_menu; }
    void resetContent(bool deleteSignals);
    // 0, or the code of a view it cannot take.
    int loadView(const QJsonObject &view);
    void saveView(QJsonObject &view) const;
    bool isViewModified() const { return m_modified; }
    void setViewModified(bool modified) { m_modified = modified; }

Q_SIGNALS:
    void showed(bool checked);
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int m_groupId;
    QMenu *m_menu = nullptr;
    QJsonObject m_view;
    bool m_modified = false;
};

// Takes the run configuration tab's place while peak tuning runs.
class PeakTunePane : public QWidget
{
    Q_OBJECT

public:
    PeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations, QWidget *parent);

Q_SIGNALS:
    void closeRequested();
};
