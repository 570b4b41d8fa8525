#include "GPIOSetup.h"

GPIOSetup::GPIOSetup(DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("GPIOSetup"));
}

void GPIOSetup::loadSettings() { }

void GPIOSetup::applySettings() { }
