/*
 * Builds the form for the system bake time and the elbow and chamber bake temperatures. Each row
 * ties a spin box to the device proxy by a pair of lambdas, one reading the value and one writing
 * it, while the base class supplies the row and the closing part of the form.
 */
#include "HyvBakeSettingsDialog.h"

#include "foundation/HelpMapper.h"
#include "scan/DeviceProxy.h"

#include <QFrame>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

HyvBakeSettingsDialog::HyvBakeSettingsDialog(DeviceProxy *proxy, QWidget *parent)
    : HyvSettingsDialogBase(
        proxy, tr("If a temperature is 0, the heater stays off during the bake mode."), parent)
{
    setObjectName(QStringLiteral("HyvBakeSettingsDialog"));
    setWindowTitle(tr("System Bake Settings"));
    auto *layout = new QVBoxLayout(this);

    auto *timeFrame = new QFrame;
    timeFrame->setFrameShape(QFrame::StyledPanel);
    timeFrame->setFrameShadow(QFrame::Raised);
    auto *timeLayout = new QVBoxLayout(timeFrame);
    // The lambdas copy the proxy pointer, not the object, so the proxy must exist whenever the
    // base class calls them.
    addRow(timeLayout, tr("System Bake Time (Hour)"), 2, 100, 2, 8,
           [proxy] { return proxy->systemBakeTime(); },
           [proxy](int hours) { proxy->setSystemBakeTime(hours); })
        ->setObjectName(QStringLiteral("bakeTimeSpinBox"));
    layout->addWidget(timeFrame);

    auto *group = new QGroupBox(tr("Baking Temperatures"));
    auto *groupLayout = new QVBoxLayout(group);
    // Both temperature rows accept 0, which keeps that heater off during the bake.
    addRow(groupLayout, tr("Elbow Temperature (°C)"), 0, 120, 105, 105,
           [proxy] { return proxy->bakeTempElbow(); },
           [proxy](int celsius) { proxy->setBakeTempElbow(celsius); })
        ->setObjectName(QStringLiteral("elbowSpinBox"));
    addRow(groupLayout, tr("Chamber Temperature (°C)"), 0, 120, 105, 105,
           [proxy] { return proxy->bakeTempChamber(); },
           [proxy](int celsius) { proxy->setBakeTempChamber(celsius); })
        ->setObjectName(QStringLiteral("chamberSpinBox"));
    layout->addWidget(group);

    // The request for the bake parameters is handed over as a callback and not sent by this line;
    // the rows are added before it.
    finishForm(layout, [proxy] { proxy->reqHyvBakeParams(); });
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::HyvBakeSettings);
}

// Undoes the help registration made at the end of the constructor, so that the mapper keeps no
// entry for a destroyed dialog.
HyvBakeSettingsDialog::~HyvBakeSettingsDialog()
{
    HelpMapper::removeHelpId(this);
}
