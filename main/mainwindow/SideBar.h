#pragma once

#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QString>

class ConfigurationManager;
class ConnectionManager;
class DeviceProxy;
class Preferences;
class QAction;
class QLabel;
class QPushButton;
class QScrollArea;
class HyvSideBar;
class RgaSideBar;

// The dark strip at the left of the main window: the connect button, the
// run panel (and the HYV panel in HYV mode), a help button and the logo. It
// forwards the window's run, filament, CEM and alarm requests to the run
// panel and the run panel's button signals to the window.
class SideBar : public QFrame
{
    Q_OBJECT

public:
    SideBar(DeviceProxy *proxy, ConnectionManager *connections, ConfigurationManager *configurations,
            Preferences *preferences, QWidget *parent);

    RgaSideBar *runPanel() const { return m_runPanel; }
    // The HYV panel above the run panel; null outside HYV mode.
    HyvSideBar *hyvPanel() const { return m_hyvPanel; }
    QPushButton *connectButton() const { return m_connect; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // Button ids: 0 Run, 1 Run Once, 2 Stop, 3 End, 4 audible alarm.
    void buttonChanged(int buttonId, QIcon icon, QString buttonText, QString toolTip);
    void buttonStateChanged(int buttonId, bool enabled);
    void openConnectionsRequested();
    void disconnectRequested();
    void helpRequested();

public Q_SLOTS:
    void run();
    void runOnce();
    void stop();
    void end();
    void toggleFilament();
    void toggleCem();
    // The alarm source is the sender of the signal that invoked this slot.
    void setAlarmStatus(bool triggered);
    void setAlarmAudioIcon(bool audioEnabled);

private Q_SLOTS:
    void onHyvConnected();
    void onHyvDisconnected();
    void onRgaConnected();
    void onRgaDisconnected();
    void onConnectionError();
    void onConnectClicked();

private:
    void buildForm();
    void setConnected(bool connected);
    void fitLogo();
    void setLogoHeight(int height);

    DeviceProxy *m_proxy = nullptr;
    ConnectionManager *m_connections = nullptr;
    ConfigurationManager *m_configurations = nullptr;
    Preferences *m_preferences = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_help = nullptr;
    QLabel *m_logo = nullptr;
    QPixmap m_logoImage;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_disconnectAction = nullptr;
    RgaSideBar *m_runPanel = nullptr;
    HyvSideBar *m_hyvPanel = nullptr;
};
