#pragma once

#include <QObject>
#include <QString>

class HyvDataManager;
class HyvPlotDock;
class StatusManager;

// The least form of the HYV measurement-log writer: the constructor the main
// window calls and the file-name signal the status manager relays.
class HyvFileManager : public QObject
{
    Q_OBJECT

public:
    HyvFileManager(StatusManager *statusManager, HyvDataManager *data, HyvPlotDock *dock,
                   QObject *parent);

Q_SIGNALS:
    void textDataFileNameChanged(QString fname);
};
