#pragma once

#include "scanplots/ScanPlotHost.h"
#include "prefalarms/AlarmHost.h"
#include "scanviews/ScanViewHost.h"

class MainWindow;

// The main window as the scan plots', scan views' and alarms' host: its
// preferences, the status manager with its RGA parameter set and query
// options, the run state, the last data folder, the common gases, the alarm
// sound and the side bar's alarm indicator.
class MainWindowPlotHost : public ScanPlotHost, public ScanViewHost, public AlarmHost
{
    Q_OBJECT

public:
    explicit MainWindowPlotHost(MainWindow *window);

    QWidget *dialogParent() const override;
    Preferences *preferences() const override;
    RgaParams *rgaParams() const override;
    QSharedPointer<QMap<int, int>> ssQueryOpts() const override;
    QString lastDataFileLocation() const override;
    QString commonGasNameAt(double mass, double tolerance) const override;
    StatusState *statusManager() const override;
    bool isRunInProgress() const override;
    bool canSetUpAuxiliarySignals() const override;
    bool canSetUpIO() const override;
    void openSSQuerySetup() override;
    void openIOSetup() override;
    bool isAudibleAlarmEnabled() const override;
    AlarmPlayer *alarmPlayer() const override;
    void connectAlarmStatus(AnnunciatorBox *box) override;
    void connectAlarmStatus(LeakTestAlarmPane *pane) override;

private:
    MainWindow *m_window;
};
