#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

struct Span
{
    int start;
    int length;
};

// One axis: the frame's span within the area's span, shrunk down to least
// before it is moved.
Span fitSpan(Span frame, int least, Span area)
{
    const int end = area.start + area.length;
    frame.length = std::min(frame.length, area.length);
    frame.start = std::max(frame.start, area.start);
    if (frame.start + frame.length > end) {
        frame.length = std::max(end - frame.start, std::min(least, frame.length));
        frame.start = end - frame.length;
    }
    return frame;
}

void fitFrame(QWidget *window)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    const QRect frame = window->frameGeometry();
    // A place on a screen that is gone counts as on the window's own screen.
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frameExtra = frame.size() - window->size();
    const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint()) + frameExtra;
    const Span x = fitSpan({frame.x(), frame.width()}, least.width(), {area.x(), area.width()});
    const Span y = fitSpan({frame.y(), frame.height()}, least.height(), {area.y(), area.height()});
    const QSize size(x.length - frameExtra.width(), y.length - frameExtra.height());
    if (size != window->size())
        window->resize(size);
    if (x.start != frame.x() || y.start != frame.y())
        window->move(x.start, y.start);
}

// A desktop adds its frame when the window comes on the screen, and only
// then does the frame's size show: the window is fitted again once, then.
class FitWhenFramed : public QObject
{
public:
    FitWhenFramed(QWidget *window, QWindow *handle)
        : QObject(window)
        , m_window(window)
    {
        handle->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *handle = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            handle->removeEventFilter(this);
            if (m_window)
                fitFrame(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void fitWindowToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    fitFrame(window);
    QWindow *handle = window->windowHandle();
    if (handle && !handle->isExposed())
        new FitWhenFramed(window, handle);
}
