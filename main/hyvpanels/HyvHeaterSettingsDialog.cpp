/*
 * Builds the form for the sample-mode temperatures of four heaters. Each row joins a spin box to a
 * getter and a setter of the device proxy, and the base class supplies the rows and the end of the
 * form. The ranges of the sample line and the capillary depend on the analyzer's model family.
 */
#include "HyvHeaterSettingsDialog.h"

#include "foundation/HelpMapper.h"
#include "scan/DeviceProxy.h"

#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

HyvHeaterSettingsDialog::HyvHeaterSettingsDialog(DeviceProxy *proxy, QWidget *parent)
    : HyvSettingsDialogBase(
        proxy, tr("If a temperature is 0, the heater stays off during the sample mode."), parent)
{
    setObjectName(QStringLiteral("HyvHeaterSettingsDialog"));
    setWindowTitle(tr("Sample Heater Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("Sample Temperatures"));
    auto *groupLayout = new QVBoxLayout(group);

    // Family 60 heats its sample line and capillary higher.
    const bool hot = proxy->hyvModelType() == 60;
    // Family 60 gets a limit and default of 220; the others get a limit of 100 and a default of
    // 80.
    const int lineLimit = hot ? 220 : 100;
    const int lineDefault = hot ? 220 : 80;
    addRow(groupLayout, tr("Elbow Temperature (°C)"), 0, 120, 0, 0,
           [proxy] { return proxy->sampleTempElbow(); },
           [proxy](int celsius) { proxy->setSampleTempElbow(celsius); })
        ->setObjectName(QStringLiteral("elbowSpinBox"));
    addRow(groupLayout, tr("Chamber Temperature (°C)"), 0, 120, 0, 0,
           [proxy] { return proxy->sampleTempChamber(); },
           [proxy](int celsius) { proxy->setSampleTempChamber(celsius); })
        ->setObjectName(QStringLiteral("chamberSpinBox"));
    addRow(groupLayout, tr("Sample Line Temperature (°C)"), 0, lineLimit, lineDefault,
           lineDefault, [proxy] { return proxy->sampleTempSampleLine(); },
           [proxy](int celsius) { proxy->setSampleTempSampleLine(celsius); })
        ->setObjectName(QStringLiteral("sampleLineSpinBox"));
    addRow(groupLayout, tr("Capillary Temperature (°C)"), 0, lineLimit, lineDefault, lineDefault,
           [proxy] { return proxy->sampleTempCapillary(); },
           [proxy](int celsius) { proxy->setSampleTempCapillary(celsius); })
        ->setObjectName(QStringLiteral("capillarySpinBox"));
    layout->addWidget(group);

    // The callback is passed on for the base class to use; the temperatures are not requested by
    // this line itself.
    finishForm(layout, [proxy] { proxy->reqHyvSampleTemps(); });
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::HyvHeaterSettings);
}

// Takes back the help registration that the constructor made for this dialog.
HyvHeaterSettingsDialog::~HyvHeaterSettingsDialog()
{
    HelpMapper::removeHelpId(this);
}
