/*
 * Presents the GPIO settings as a page whose mode buttons switch between an input group with the
 * comparator level and an output group with manual or conditional control. The toggled signals
 * keep the visible groups in step with the buttons, for clicks and for loaded values alike.
 * loadSettings() fills the widgets from the parameter set; applySettings() writes through the
 * proxy, and only what belongs to the chosen direction.
 */
#include "GPIOSetup.h"

#include "DigitalConditionalOutput.h"
#include "DigitalManualOutput.h"
#include "DigitalOutputPages.h"
#include "SpinBoxes.h"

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
    m_levelSpinBox = new DoubleSpinBox(m_inputGroup);
    m_levelSpinBox->setObjectName(QStringLiteral("comparatorLevelSpinBox"));
    m_levelSpinBox->setDecimals(4);
    m_levelSpinBox->setRange(0.0, 3.3);
    m_levelSpinBox->setValue(3.3);
    // The adaptive step is one power of ten below the value: 0.1 at 3.3, 0.001 at 0.05.
    m_levelSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    inputLayout->addWidget(m_levelSpinBox);
    inputLayout->addStretch();
    layout->addWidget(m_inputGroup);

    m_outputGroup = new QGroupBox(tr("GPIO Output"), this);
    m_outputGroup->setObjectName(QStringLiteral("gpioOutputGroup"));
    auto *outputLayout = new QVBoxLayout(m_outputGroup);
    outputLayout->setSpacing(20);
    // The pointer owns just the choice object; its widgets are children of m_outputGroup and are
    // deleted with it.
    m_output = std::make_unique<DigitalOutputChoice>(0, proxy, m_outputGroup, outputLayout);
    layout->addWidget(m_outputGroup);
    layout->addStretch();

    setTabOrder(m_inputButton, m_outputButton);
    setTabOrder(m_outputButton, m_levelSpinBox);
    setTabOrder(m_levelSpinBox, m_output->manualButton);

    // Connected before the buttons are first checked below, so those calls run both slots and hide
    // the input group and the manual group.
    connect(m_outputButton, &QRadioButton::toggled, this, &GPIOSetup::toggleInOutGroup);
    connect(m_output->conditionalButton, &QRadioButton::toggled, this,
            &GPIOSetup::toggleOutputGroup);
    m_outputButton->setChecked(true);
    m_output->conditionalButton->setChecked(true);
}

// Defined where DigitalOutputChoice is a complete type, which std::unique_ptr needs to delete it.
GPIOSetup::~GPIOSetup() = default;

DigitalManualOutput *GPIOSetup::manualOutput() const
{
    return m_output->manual;
}

DigitalConditionalOutput *GPIOSetup::conditionalOutput() const
{
    return m_output->conditional;
}

void GPIOSetup::toggleInOutGroup(bool outputChecked)
{
    m_outputGroup->setVisible(outputChecked);
    m_inputGroup->setVisible(!outputChecked);
}

void GPIOSetup::toggleOutputGroup(bool outCondtChecked)
{
    m_output->showGroup(outCondtChecked);
}

void GPIOSetup::loadSettings()
{
    // The cast gives null for parameters of another type as well as for none, and the page then
    // keeps what it shows.
    const auto *params = qobject_cast<const RgaZ20Params *>(m_proxy->rgaParams());
    if (!params)
        return;
    // Any direction other than 1 counts as input. Checking the input button unchecks the output
    // button, whose toggled signal then swaps the groups.
    if (params->gpioDirection() == 1)
        m_outputButton->setChecked(true);
    else
        m_inputButton->setChecked(true);
    // Output choice and level are both loaded whatever the direction, so the hidden group is up to
    // date when the user changes the mode.
    m_output->load(params->gpioForce());
    m_levelSpinBox->setValue(params->gpioThreshold());
}

void GPIOSetup::applySettings()
{
    // In input mode the output choice is not sent, and in output mode the level is not; the
    // direction goes first in both cases.
    if (m_inputButton->isChecked()) {
        m_proxy->setGpioDirection(false);
        m_proxy->setGpioThreshold(m_levelSpinBox->value());
        return;
    }
    m_proxy->setGpioDirection(true);
    m_output->apply();
}
