#pragma once

#include <QWidget>

class DeviceProxy;

// The "&Relay" page of the I/O setup dialog. For now it loads and sends
// nothing; the dialog already calls it at the points where the relay's
// settings load and apply.
class RelaySetup : public QWidget
{
    Q_OBJECT

public:
    explicit RelaySetup(DeviceProxy *proxy, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

private:
    DeviceProxy *m_proxy;
};
