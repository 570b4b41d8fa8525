#pragma once

// Least forms of the tool panes the main window opens whose own subsystems
// are built later: the peak tuning pane. Each has the constructor, signals
// and calls the window makes, nothing more; its own later work replaces it
// here.

#include <QDockWidget>
#include <QString>
#include <QWidget>

class ConfigurationManager;
class DeviceProxy;

// Takes the run configuration tab's place while peak tuning runs.
class PeakTunePane : public QWidget
{
    Q_OBJECT

public:
    PeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations, QWidget *parent);

Q_SIGNALS:
    void closeRequested();
};
