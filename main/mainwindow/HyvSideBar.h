#pragma once

#include <QFrame>
#include <QMap>
#include <QString>

class ConnectionManager;
class DeviceProxy;
class IconButtonWatcher;
class QLabel;
class QMovie;
class QPushButton;

// The HYV analyzer's system mode as an LED with a word under it, animated
// while the analyzer changes mode. Shown above the run panel in HYV mode; it
// only listens.
class HyvSideBar : public QFrame
{
    Q_OBJECT

public:
    HyvSideBar(DeviceProxy *proxy, ConnectionManager *connections, QWidget *parent);

    QPushButton *ledButton() const { return m_led; }
    QLabel *modeLabel() const { return m_text; }
    QMovie *animation() const { return m_animation; }

    // The word shown for a mode; empty for modes without one.
    static QString modeText(int sysMode);
    // The LED of a mode that is not animated.
    static QString modeIcon(int sysMode);
    // Modes shown by the animation: the transitions and the leak test.
    static bool isAnimated(int sysMode);

private Q_SLOTS:
    void onHyvConnected();
    void onHyvDisconnected();
    void onConnectionError();
    void onSystemModeAvail(int sysMode);
    void onSysModePoweringAniFrameChanged();

private:
    void buildForm();

    DeviceProxy *m_proxy = nullptr;
    ConnectionManager *m_connections = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_led = nullptr;
    QLabel *m_text = nullptr;
    IconButtonWatcher *m_watcher = nullptr;
    QMovie *m_animation = nullptr;
};
