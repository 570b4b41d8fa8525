// Preloaded into the real program by the end-to-end settings test: as soon
// as the main window is shown it closes it the way a user does, so that the
// program runs its close handling and quits when its last window has gone. A
// message box the close brings up (a save that failed) is written to the
// standard error output, "BOX: <text>", and answered with its default button.
#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QEvent>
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

// Closes the main window once it has been shown, the way a user's click on
// the title bar's close button arrives: through its platform window.
void closeMainWindow(QWidget *window)
{
    // A timer of its own answers the boxes: the close shows its box within
    // this call, and a timer does not fire again inside its own call. A box
    // is answered after a second, as a user reads it: longer than the window
    // waits before what it opens by itself after it is shown.
    auto *boxes = new QTimer(QCoreApplication::instance());
    QObject::connect(boxes, &QTimer::timeout, boxes, answerBoxes);
    boxes->start(1000);
    if (QWindow *handle = window->windowHandle())
        handle->close();
    else
        window->close();
}

// Watches for the main window's show event rather than polling for a
// visible window: a poll that comes late on a busy machine leaves the
// window open long enough for what it starts half a second after it is
// shown (the connect dialog), which a user closing it at once never sees.
class CloseWhenShown : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !qobject_cast<QMainWindow *>(watched))
            return false;
        auto *window = static_cast<QWidget *>(watched);
        QCoreApplication::instance()->removeEventFilter(this);
        // Queued: the window finishes its own show handling first.
        QTimer::singleShot(0, window, [window] { closeMainWindow(window); });
        deleteLater();
        return false;
    }
};

void closeMainWindowWhenShown()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new CloseWhenShown(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeMainWindowWhenShown)
