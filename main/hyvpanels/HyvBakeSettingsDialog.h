#pragma once

#include "HyvSettingsDialogBase.h"

// "System Bake Settings": the bake time and the bake temperatures of the
// elbow and chamber heaters.
class HyvBakeSettingsDialog : public HyvSettingsDialogBase
{
    Q_OBJECT

public:
    HyvBakeSettingsDialog(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~HyvBakeSettingsDialog() override;
};
