#pragma once

#include "BaseCfgUi.h"

#include <QMap>
#include <QPointer>

class MultiMassCfg;
class SingleMassCfg;

// Editor of a Leak Test step: the one gas it watches, its detector and the
// unit it reports in, with the leak-rate factor shown for the leak-rate
// unit. Inputs go straight into the step without the step or gas telling
// anyone; changes made elsewhere show here without being written back.
class LeakTestGui : public BaseCfgUi
{
    Q_OBJECT

public:
    LeakTestGui(MultiMassCfg *step, QWidget *parent);
    ~LeakTestGui() override;

public Q_SLOTS:
    void setName(const QString &name);
    void setMass(int mass);
    void setScanRate(double rate);
    void setDiscreteScanRate(int index);
    void setDetector(int index);
    void onRgaModelChanged(int model);
    void onAdvOptionsButtonClicked();
    void onPressureUnitToggled(bool checked);
    void openLeakRateTuningDialog();
    void autoFillMass(const QString &name);
    void setUiName(const QString &name);
    void setUiMass(int mass);
    void setUiScanRate(double rate);

private:
    struct Form;

    void loadValues();
    void makeConnections();
    void setUpCompletion();
    void showScanRateControl(int model);
    void showLeakRateFactor(double factor);
    void setOptionsOpen(bool open);

    Form *m_ui = nullptr;
    QPointer<MultiMassCfg> m_step;
    QPointer<SingleMassCfg> m_gas;
    QMap<QString, int> m_principalMasses;
};
