// Preloaded into the installed program by tst_installed: once the main window
// is active it presses F1 as a user does; when the file named by
// VAPOMON_TEST_DONE_FILE appears it closes the window, so that the program
// ends its help viewer as it quits.
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

QMainWindow *activeMainWindow()
{
    auto *window = qobject_cast<QMainWindow *>(QApplication::activeWindow());
    return window && window->isVisible() ? window : nullptr;
}

void pressHelpKeyThenCloseWhenDone()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pressed] {
        QMainWindow *window = activeMainWindow();
        if (!window)
            return;
        if (!*pressed) {
            QTest::keyClick(window, Qt::Key_F1);
            *pressed = true;
            return;
        }
        if (!QFileInfo::exists(qEnvironmentVariable("VAPOMON_TEST_DONE_FILE")))
            return;
        timer->stop();
        if (QWindow *handle = window->windowHandle())
            handle->close();
        else
            window->close();
    });
    timer->start(200);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pressHelpKeyThenCloseWhenDone)
