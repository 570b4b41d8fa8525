#pragma once

// Least forms of the objects the main window creates whose own subsystems are
// built later: constructors with the arguments the window passes and the
// signals and slots it connects, nothing more. Each later issue replaces its
// class here by the real one.

#include "hyvpanels/HyvDataManager.h"
#include "hyvpanels/HyvFileManager.h"

#include <QDockWidget>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>

class ConfigurationManager;
class ConnectionManager;
class DeviceProxy;
class FileManager;
class HyvDataManager;
class HyvFileManager;
class Preferences;
class QAction;
class QMenu;
class StatusManager;

// The "HYV" page.
class HyvStatusPane : public QWidget
{
    Q_OBJECT

public:
    HyvStatusPane(DeviceProxy *proxy, ConfigurationManager *configurations, QWidget *parent);
};

class HyvPlotDock : public QDockWidget
{
    Q_OBJECT

public:
    HyvPlotDock(HyvDataManager *data, ConnectionManager *connections, QWidget *parent);
    QMenu *menu() const { return m_menu; }
    bool isDataQueryChecked() const;

public Q_SLOTS:
    void setDataQueryChecked(bool checked);

Q_SIGNALS:
    void dockShowed(bool checked);
    void closed();

private:
    QMenu *m_menu = nullptr;
    QAction *m_dataQuery = nullptr;
};
