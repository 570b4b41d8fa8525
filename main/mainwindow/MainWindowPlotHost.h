#pragma once

#include "scanplots/ScanPlotHost.h"

class MainWindow;

// The main window as the scan plots' host: its preferences, the status
// manager's RGA parameter set and query options, the last data folder and
// the common gases.
class MainWindowPlotHost : public ScanPlotHost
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

private:
    MainWindow *m_window;
};
