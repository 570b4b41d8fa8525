#pragma once

#include "PeakTuneScanRate.h"

#include <QFrame>
#include <QPointer>
#include <QString>

class ConfigurationManager;
class DeviceProxy;
class PeakTuneCfg;
class QDoubleSpinBox;
class QGroupBox;
class QSpinBox;
class QTimer;

// Manual peak tuning: the user reads how far a low-mass and a high-mass peak
// are off in position and width, and before the next run the pane turns
// these shifts into new quadrupole tuning values. Series V00 values are
// computed here from the RGA's values when the pane took them; series Z20
// gets the change of the shifts since the last run and computes its own.
class ManualPeakTunePane : public QFrame
{
    Q_OBJECT

public:
    ManualPeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations,
                       QWidget *parent = nullptr);
    ~ManualPeakTunePane() override;

    // After Reset and a factory reset: shifts back to 0, these values the
    // base of the next computation.
    void setTuning(double ri, double rs, double di, double ds);
    // After a new connection: the values are read again.
    void clearTuning();
    // The pre-run check: sends the tuning the shifts ask for, or refuses the
    // run with errMsg.
    void applyTuning(QString &errMsg);

    bool isCheckPending() const { return m_checkPending; }
    bool hasBaseTuning() const;

Q_SIGNALS:
    void modified();

public Q_SLOTS:
    void setMass(int value);
    void setScanRate(double rate);
    void setDiscreteScanRate(int index);
    void onRgaModelChanged(int modelNumber);
    void checksettingParams();

private:
    void setupForm();
    void loadDeviceTuning();
    bool showScanRateWidgets(int modelNumber);
    void applyV00Tuning(double pL, double pH, double wL, double wH, double mH);
    void applyZ20Tuning(double mL, double mH);

    enum { Ri, Rs, Di, Ds };
    enum { LowPosition, LowWidth, HighPosition, HighWidth };

    DeviceProxy *m_proxy;
    ConfigurationManager *m_configurations;
    QPointer<PeakTuneCfg> m_lowCfg;
    QPointer<PeakTuneCfg> m_highCfg;
    double m_base[4] = {-1000.0, -1000.0, -1000.0, -1000.0};
    double m_current[4] = {-1000.0, -1000.0, -1000.0, -1000.0};
    double m_lastSent[4] = {0.0, 0.0, 0.0, 0.0};
    bool m_checkPending = false;
    QTimer *m_loadTimer = nullptr;

    QGroupBox *m_lowMassGroup = nullptr;
    QGroupBox *m_highMassGroup = nullptr;
    QSpinBox *m_lowMassBox = nullptr;
    QSpinBox *m_highMassBox = nullptr;
    QDoubleSpinBox *m_shiftBoxes[4] = {};
    PeakTuneScanRate m_scanRate;
};
