// Preloaded into the real program by the end-to-end settings test: once the
// main window is shown it closes it the way a user does, so that the program
// runs its close handling and quits when its last window has gone.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

namespace {

void closeMainWindowWhenShown()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (qobject_cast<QMainWindow *>(window) && window->isVisible()) {
                timer->stop();
                // Through the platform window, as a click on the title bar's close button arrives.
                if (QWindow *handle = window->windowHandle())
                    handle->close();
                else
                    window->close();
                return;
            }
        }
    });
    const int delay = qEnvironmentVariableIntValue("VAPOMON_TEST_CLOSE_AFTER_MS");
    timer->start(delay > 0 ? delay : 200);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeMainWindowWhenShown)
