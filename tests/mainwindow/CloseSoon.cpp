// Preloaded into the real program by the end-to-end settings test: closes the
// connect dialog the program opens at start-up and then the main window, the
// way a user does, so that the program runs its close handling and quits when
// its last window has gone.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// Through the platform window, as a click on the title bar's close button arrives.
void closeAsUser(QWidget *window)
{
    if (QWindow *handle = window->windowHandle())
        handle->close();
    else
        window->close();
}

void closeMainWindowWhenShown()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    // The window is closed only after the connect dialog: closed before the
    // dialog opens (which a loaded machine may delay past the first look),
    // the program would keep running behind the dialog, and the dialog
    // blocks a close while it is open.
    auto connectDialogClosed = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, connectDialogClosed] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal->objectName() == QLatin1String("ConnectDialog"))
                *connectDialogClosed = true;
            closeAsUser(modal);
            return;
        }
        if (!*connectDialogClosed)
            return;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (qobject_cast<QMainWindow *>(window) && window->isVisible()) {
                timer->stop();
                closeAsUser(window);
                return;
            }
        }
    });
    const int delay = qEnvironmentVariableIntValue("VAPOMON_TEST_CLOSE_AFTER_MS");
    timer->start(delay > 0 ? delay : 200);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeMainWindowWhenShown)
