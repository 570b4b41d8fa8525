// Preloaded into the program by tst_installed and tst_helpviewer: once the
// main window is shown it presses F1 in the active window as a user does;
// when the file named by VAPOMON_TEST_DONE_FILE appears it closes the window,
// so that the program ends its help viewer as it quits.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

QMainWindow *visibleMainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *main = qobject_cast<QMainWindow *>(window); main && main->isVisible())
            return main;
    }
    return nullptr;
}

void pressHelpKeyThenCloseWhenDone()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pressed] {
        QMainWindow *window = visibleMainWindow();
        // The key goes where a user's would: to the active window, which may
        // be the connect dialog that the program opens at start.
        QWidget *active = QApplication::activeWindow();
        if (!window || !active)
            return;
        if (!*pressed) {
            QTest::keyClick(active, Qt::Key_F1);
            *pressed = true;
            return;
        }
        if (!QFileInfo::exists(qEnvironmentVariable("VAPOMON_TEST_DONE_FILE")))
            return;
        timer->stop();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
        if (QWindow *handle = window->windowHandle())
            handle->close();
        else
            window->close();
    });
    timer->start(200);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pressHelpKeyThenCloseWhenDone)
