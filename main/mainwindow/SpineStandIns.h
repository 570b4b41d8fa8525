#pragma once

// Least forms of the objects the main window creates whose own subsystems are
// built later: constructors with the arguments the window passes and the
// signals and slots it connects, nothing more. Each later issue replaces its
// class here by the real one.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QWidget>

class ConfigurationManager;
class DeviceProxy;
class StatusManager;

// The "HYV" page.
class HyvStatusPane : public QWidget
{
    Q_OBJECT

public:
    HyvStatusPane(DeviceProxy *proxy, ConfigurationManager *configurations, QWidget *parent);
};
