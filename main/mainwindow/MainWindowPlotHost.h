#pragma once

#include "scanplots/ScanPlotHost.h"
#include "scanviews/ScanViewHost.h"

class MainWindow;

// The main window as the scan plots' and scan views' host: its preferences,
// the status manager with its RGA parameter set and query options, the run
// state, the last data folder and the common gases.
class MainWindowPlotHost : public ScanPlotHost, public ScanViewHost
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
    // The set-up dialogs come with the instrument commands; until then nothing opens.
    void openSSQuerySetup() override { }
    void openIOSetup() override { }

private:
    MainWindow *m_window;
};
