/*
 * Offers the two force states of one digital output as a pair of radio buttons. A click sends
 * nothing by itself; applySettings() reads the buttons and uses the kind given at construction to
 * pick the relay or the GPIO setter of the proxy.
 */
#include "DigitalManualOutput.h"

#include "scan/DeviceProxy.h"

#include <QHBoxLayout>
#include <QRadioButton>

DigitalManualOutput::DigitalManualOutput(int outputKind, DeviceProxy *proxy, QWidget *parent)
    : QGroupBox(tr("Manual Control"), parent)
    , m_outputKind(outputKind)
    , m_proxy(proxy)
{
    const bool relay = outputKind == 1;
    setObjectName(relay ? QStringLiteral("relayManualOutput") : QStringLiteral("gpioManualOutput"));
    m_first = new QRadioButton(relay ? tr("De-energized (Off)") : tr("Low"), this);
    m_first->setObjectName(QStringLiteral("firstStateButton"));
    m_second = new QRadioButton(relay ? tr("Energized (On)") : tr("High"), this);
    m_second->setObjectName(QStringLiteral("secondStateButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(20);
    layout->addWidget(m_first);
    layout->addWidget(m_second);
    layout->addStretch();
    // One button is checked from the start, so applySettings() has a definite state to send: force
    // 0 until setForceState() or the user picks the other.
    m_first->setChecked(true);
    setTabOrder(m_first, m_second);
}

void DigitalManualOutput::setForceState(int force)
{
    if (force == 0)
        m_first->setChecked(true);
    else if (force == 1)
        m_second->setChecked(true);
}

void DigitalManualOutput::applySettings()
{
    const int force = m_first->isChecked() ? 0 : 1;
    if (m_outputKind == 1)
        m_proxy->setRelayForce(force);
    else
        m_proxy->setGpioForce(force);
}
