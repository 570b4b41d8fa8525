// Preloaded into the real program by the end-to-end settings test: once the
// main window is shown it closes it the way a user does, so that the program
// runs its close handling and quits when its last window has gone. A message
// box the close brings up (a save that failed) is written to the standard
// error output, "BOX: <text>", and answered with its default button.
#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void answerBoxes()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box || !box->isVisible())
            continue;
        std::fprintf(stderr, "BOX: %s\n", qPrintable(box->text()));
        std::fflush(stderr);
        QAbstractButton *button = box->defaultButton();
        if (!button)
            button = box->escapeButton();
        if (button)
            button->click();
        else
            box->close();
        return;
    }
}

void closeMainWindowWhenShown()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (qobject_cast<QMainWindow *>(window) && window->isVisible()) {
                timer->stop();
                // A timer of its own: the close shows its box within this
                // timer's call, and a timer does not fire again inside its
                // own call.
                auto *boxes = new QTimer(QCoreApplication::instance());
                QObject::connect(boxes, &QTimer::timeout, boxes, answerBoxes);
                boxes->start(100);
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
