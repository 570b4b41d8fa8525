/*
 * Joins one output choice, by hand or by events, to the relay. loadSettings() hands it the relay
 * force from the Z20 parameters and leaves it untouched for another series; applySettings() lets
 * it apply itself.
 */
#include "RelaySetup.h"

#include "DigitalOutputPages.h"

#include "instrument/RgaZ20Params.h"
#include "scan/DeviceProxy.h"

#include <QRadioButton>
#include <QVBoxLayout>

RelaySetup::RelaySetup(DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("RelaySetup"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    m_output = std::make_unique<DigitalOutputChoice>(1, proxy, this, layout);
    layout->addStretch();

    connect(m_output->conditionalButton, &QRadioButton::toggled, this,
            &RelaySetup::toggleOutputGroup);
    // Checked after the connect, so that the toggled signal runs toggleOutputGroup() and the group
    // shown matches the button from the start.
    m_output->conditionalButton->setChecked(true);
}

RelaySetup::~RelaySetup() = default;

DigitalManualOutput *RelaySetup::manualOutput() const
{
    return m_output->manual;
}

DigitalConditionalOutput *RelaySetup::conditionalOutput() const
{
    return m_output->conditional;
}

void RelaySetup::toggleOutputGroup(bool outCondtChecked)
{
    m_output->showGroup(outCondtChecked);
}

void RelaySetup::loadSettings()
{
    const auto *params = qobject_cast<const RgaZ20Params *>(m_proxy->rgaParams());
    if (!params)
        return;
    m_output->load(params->relayForce());
}

void RelaySetup::applySettings()
{
    m_output->apply();
}
