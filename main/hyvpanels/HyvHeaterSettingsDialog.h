#pragma once

#include "HyvSettingsDialogBase.h"

// "Sample Heater Settings": the sample-mode temperatures of the elbow,
// chamber, sample line and capillary heaters; family 60 allows hotter lines.
class HyvHeaterSettingsDialog : public HyvSettingsDialogBase
{
    Q_OBJECT

public:
    HyvHeaterSettingsDialog(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~HyvHeaterSettingsDialog() override;
};
