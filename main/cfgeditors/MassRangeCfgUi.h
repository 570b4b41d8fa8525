#pragma once

#include "BaseCfgUi.h"

#include <QPointer>

class MassRangeCfg;

// Editor of an Analog or Histogram step. Every change of a control goes
// straight into the step, but for a text a number box refuses, which leaves
// the step with the box's number from before the edit (LiveNumberField);
// loading the step's values writes nothing back.
class MassRangeCfgUi : public BaseCfgUi
{
    Q_OBJECT

public:
    // mode is 1 (Analog) or 2 (Histogram); cfg may be null.
    MassRangeCfgUi(int mode, MassRangeCfg *cfg, QWidget *parent);
    ~MassRangeCfgUi() override;

    // Series Z20 models take a free scan rate instead of the table's.
    static bool isZ20Model(int model);

public Q_SLOTS:
    void setStartMass(int mass);
    void setStopMass(int mass);
    void setPointsPerAmu(int points);
    void setScanRate(double rate);
    void setDiscreteScanRate(int index);
    void setDetector(int index);
    void setEnableAveraging(bool enabled);
    void setAveragingFunction(bool linearOn);
    void setAveragingNScan(int scans);
    void setEnableBgMode(bool on);
    void setBgDataPath(const QString &path);
    void setBgCalcMethod(bool dataMinusBgOn);
    void onRgaModelChanged(int model);
    void on_advOptionsButton_clicked();
    void on_enableAveraging_toggled(bool on);
    void on_enableBgMode_toggled(bool on);
    void on_selectBgFileButton_clicked();

private:
    struct Form;

    void prepareControls();
    void loadValues();
    void makeConnections();
    void showScanRateControl(int model);
    void setAveragingLabels(int function);
    void setBgDescription(bool on);
    void setOptionsOpen(bool open);

    Form *m_ui = nullptr;
    QPointer<MassRangeCfg> m_cfg;
};
