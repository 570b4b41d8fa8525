#pragma once

#include <QList>
#include <QMainWindow>

class ContextHelp;
class DeviceProxy;
class HelpMapper;
class ProgressDialog;
class QAction;
class Preferences;
class RegistryManager;

// The program's one main window. It sets the application identity, reads the
// command line and owns everything the program does while it runs.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(int &argc, char **argv, QWidget *parent = nullptr);
    ~MainWindow() override;

    static MainWindow *instance();

    // The facade the run start switches the filament through.
    void setDeviceProxy(DeviceProxy *proxy) { m_deviceProxy = proxy; }
    // Switches the filament when its present state differs.
    void setFilamentOn(bool on);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Callbacks of message boxes with a "do not show again" check box; they
    // act only when the box was accepted with its check box ticked.
    // Stores true in the settings cache under the box's object name.
    static void rememberCheckBoxChoice(QObject *box);
    // Silences the instrument status code named by the box's object name.
    static void rememberSuppressedCode(QObject *box);

    // Status codes whose box the user silenced; kept until the program ends.
    static inline QList<unsigned int> suppressedNotificationCodes;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupHelp();
    void applyCommandLineGeometry();

    ContextHelp *m_contextHelp = nullptr;
    HelpMapper *m_helpMapper = nullptr;
    ProgressDialog *m_progressDialog = nullptr;
    QAction *m_helpContentsAction = nullptr;
    RegistryManager *m_registry = nullptr;
    Preferences *m_preferences = nullptr;
    DeviceProxy *m_deviceProxy = nullptr;
};
