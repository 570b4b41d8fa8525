#include "RelaySetup.h"

#include "DigitalConditionalOutput.h"
#include "DigitalManualOutput.h"
#include "DigitalOutputPages.h"

#include "instrument/RgaZ20Params.h"
#include "scan/DeviceProxy.h"

#include <QFrame>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

RelaySetup::RelaySetup(DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("RelaySetup"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addWidget(makeOutputOptionFrame(this, m_manualButton, m_conditionalButton));
    m_manual = new DigitalManualOutput(1, proxy, this);
    m_conditional = new DigitalConditionalOutput(1, proxy, this);
    layout->addWidget(m_manual);
    layout->addWidget(m_conditional);
    layout->addStretch();

    setTabOrder(m_manualButton, m_conditionalButton);
    setTabOrder(m_conditionalButton, m_manual->firstButton());
    setTabOrder(m_manual->firstButton(), m_manual->secondButton());
    setTabOrder(m_manual->secondButton(), m_conditional->table());

    connect(m_conditionalButton, &QRadioButton::toggled, this, &RelaySetup::toggleOutputGroup);
    m_conditionalButton->setChecked(true);
}

void RelaySetup::toggleOutputGroup(bool outCondtChecked)
{
    m_conditional->setVisible(outCondtChecked);
    m_manual->setVisible(!outCondtChecked);
}

void RelaySetup::loadSettings()
{
    const auto *params = qobject_cast<const RgaZ20Params *>(m_proxy->rgaParams());
    if (!params)
        return;
    const int force = params->relayForce();
    if (force == -1)
        m_conditionalButton->setChecked(true);
    else
        m_manualButton->setChecked(true);
    m_conditional->loadSettings();
    m_manual->setForceState(force);
}

void RelaySetup::applySettings()
{
    if (m_manualButton->isChecked())
        m_manual->applySettings();
    else
        m_conditional->applySettings();
}
