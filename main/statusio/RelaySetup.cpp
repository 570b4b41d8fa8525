#include "RelaySetup.h"

RelaySetup::RelaySetup(DeviceProxy *proxy, QWidget *parent)
    : QWidget(parent)
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("RelaySetup"));
}

void RelaySetup::loadSettings() { }

void RelaySetup::applySettings() { }
