#include "GPIOSetup.h"

#include "DigitalConditionalOutput.h"
#include "DigitalManualOutput.h"
#include "DigitalOutputPages.h"

#include "instrument/RgaZ20Params.h"
#include "scan/DeviceProxy.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

GPIOSetup::GPIOSetup(DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("GPIOSetup"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);

    auto *modeFrame = new QFrame(this);
    modeFrame->setFrameShape(QFrame::StyledPanel);
    auto *modeLayout = new QHBoxLayout(modeFrame);
    modeLayout->setSpacing(20);
    modeLayout->addWidget(new QLabel(tr("GPIO Mode"), modeFrame));
    m_inputButton = new QRadioButton(tr("Input"), modeFrame);
    m_inputButton->setObjectName(QStringLiteral("inputButton"));
    m_outputButton = new QRadioButton(tr("Output"), modeFrame);
    m_outputButton->setObjectName(QStringLiteral("outputButton"));
    modeLayout->addWidget(m_inputButton);
    modeLayout->addWidget(m_outputButton);
    modeLayout->addStretch();
    layout->addWidget(modeFrame);

    m_inputGroup = new QGroupBox(tr("GPIO Input"), this);
    m_inputGroup->setObjectName(QStringLiteral("gpioInputGroup"));
    auto *inputLayout = new QHBoxLayout(m_inputGroup);
    inputLayout->setSpacing(20);
    inputLayout->addWidget(new QLabel(tr("Input Comparator Level (V)"), m_inputGroup));
    m_levelSpinBox = new QDoubleSpinBox(m_inputGroup);
    m_levelSpinBox->setObjectName(QStringLiteral("comparatorLevelSpinBox"));
    m_levelSpinBox->setDecimals(4);
    m_levelSpinBox->setRange(0.0, 3.3);
    m_levelSpinBox->setValue(3.3);
    m_levelSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    inputLayout->addWidget(m_levelSpinBox);
    inputLayout->addStretch();
    layout->addWidget(m_inputGroup);

    m_outputGroup = new QGroupBox(tr("GPIO Output"), this);
    m_outputGroup->setObjectName(QStringLiteral("gpioOutputGroup"));
    auto *outputLayout = new QVBoxLayout(m_outputGroup);
    outputLayout->setSpacing(20);
    outputLayout->addWidget(
        makeOutputOptionFrame(m_outputGroup, m_manualButton, m_conditionalButton));
    m_manual = new DigitalManualOutput(0, proxy, m_outputGroup);
    m_conditional = new DigitalConditionalOutput(0, proxy, m_outputGroup);
    outputLayout->addWidget(m_manual);
    outputLayout->addWidget(m_conditional);
    layout->addWidget(m_outputGroup);
    layout->addStretch();

    setTabOrder(m_inputButton, m_outputButton);
    setTabOrder(m_outputButton, m_levelSpinBox);
    setTabOrder(m_levelSpinBox, m_manualButton);
    setTabOrder(m_manualButton, m_conditionalButton);
    setTabOrder(m_conditionalButton, m_manual->firstButton());
    setTabOrder(m_manual->firstButton(), m_manual->secondButton());
    setTabOrder(m_manual->secondButton(), m_conditional->table());

    connect(m_outputButton, &QRadioButton::toggled, this, &GPIOSetup::toggleInOutGroup);
    connect(m_conditionalButton, &QRadioButton::toggled, this, &GPIOSetup::toggleOutputGroup);
    m_outputButton->setChecked(true);
    m_conditionalButton->setChecked(true);
}

void GPIOSetup::toggleInOutGroup(bool outputChecked)
{
    m_outputGroup->setVisible(outputChecked);
    m_inputGroup->setVisible(!outputChecked);
}

void GPIOSetup::toggleOutputGroup(bool outCondtChecked)
{
    m_conditional->setVisible(outCondtChecked);
    m_manual->setVisible(!outCondtChecked);
}

void GPIOSetup::loadSettings()
{
    const auto *params = qobject_cast<const RgaZ20Params *>(m_proxy->rgaParams());
    if (!params)
        return;
    if (params->gpioDirection() == 1)
        m_outputButton->setChecked(true);
    else
        m_inputButton->setChecked(true);
    const int force = params->gpioForce();
    if (force == -1)
        m_conditionalButton->setChecked(true);
    else
        m_manualButton->setChecked(true);
    m_conditional->loadSettings();
    m_manual->setForceState(force);
    m_levelSpinBox->setValue(params->gpioThreshold());
}

void GPIOSetup::applySettings()
{
    if (m_inputButton->isChecked()) {
        m_proxy->setGpioDirection(false);
        m_proxy->setGpioThreshold(m_levelSpinBox->value());
        return;
    }
    m_proxy->setGpioDirection(true);
    if (m_manualButton->isChecked())
        m_manual->applySettings();
    else
        m_conditional->applySettings();
}
