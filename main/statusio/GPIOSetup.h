#pragma once

#include <QWidget>

class DeviceProxy;

// The "&GPIO" page of the I/O setup dialog. For now it loads and sends
// nothing; the dialog already calls it at the points where the digital line's
// settings load and apply.
class GPIOSetup : public QWidget
{
    Q_OBJECT

public:
    explicit GPIOSetup(DeviceProxy *proxy, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

private:
    DeviceProxy *m_proxy;
};
