#pragma once

// Whether a window is whole for the person in front of it: its frame inside
// the part of the screen that windows may use, and on every page it shows
// (each tab of its tab widgets, each entry of a page list) no text cut and
// no sideways scroll bar (CutTexts). And the catch of the next window a
// command shows, also while it runs its own event loop.

#include "common/CutTexts.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace WindowsOnScreen {

// Lets the layouts, and what they post to each other, run to the end.
inline void settleLayouts()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// Waits until the window stands where the person sees it: shown on the
// screen and, under a window manager, framed and no longer moved (a desktop
// frames and places a window a moment after it is shown; the program may
// then still place it). Without a window manager there is no frame to wait
// for.
inline void waitUntilPlaced(QWidget *window)
{
    window = window->window();
    QWindow *handle = window->windowHandle();
    if (!handle || !QTest::qWaitForWindowExposed(handle, 10000))
        return;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        (void)QTest::qWaitFor([handle] { return !handle->frameMargins().isNull(); }, 3000);
    QRect last = window->frameGeometry();
    int still = 0;
    (void)QTest::qWaitFor(
        [&] {
            const QRect now = window->frameGeometry();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        },
        5000);
    settleLayouts();
}

// Empty when the window's frame lies inside the available area of its
// screen, else what reaches past it.
inline QString frameOutsideScreen(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QScreen *screen = window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (available.contains(frame))
        return QString();
    return QStringLiteral("%1: frame %2,%3 %4x%5 on a screen offering %6,%7 %8x%9")
        .arg(CutTexts::nameOf(window))
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(available.x())
        .arg(available.y())
        .arg(available.width())
        .arg(available.height());
}

// A control that turns the pages of a window: a tab widget, or a list whose
// rows choose the page of a stacked widget beside it.
struct PageTurner
{
    QPointer<QWidget> control;
    std::function<int()> count;
    std::function<bool(int)> usable;
    std::function<int()> current;
    std::function<void(int)> turnTo;
    std::function<QString(int)> label;
};

inline QList<PageTurner> pageTurners(QWidget *root)
{
    QList<PageTurner> turners;
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        turners.append({tabs, [tabs] { return tabs->count(); },
                        [tabs](int i) { return tabs->isTabEnabled(i) && tabs->isTabVisible(i); },
                        [tabs] { return tabs->currentIndex(); },
                        [tabs](int i) { tabs->setCurrentIndex(i); },
                        [tabs](int i) { return tabs->tabText(i); }});
    }
    for (QListWidget *list : root->findChildren<QListWidget *>()) {
        QWidget *parent = list->parentWidget();
        if (!list->isVisible() || !parent || !parent->findChild<QStackedWidget *>())
            continue;
        turners.append({list, [list] { return list->count(); },
                        [list](int i) { return !list->item(i)->isHidden(); },
                        [list] { return list->currentRow(); },
                        [list](int i) { list->setCurrentRow(i); },
                        [list](int i) { return list->item(i)->text(); }});
    }
    return turners;
}

// Runs look on the window as it stands and on every further page it can
// turn to (pages inside pages too), named by their tab or list texts; the
// pages shown at first are shown again afterwards.
inline void visitPages(QWidget *root, const std::function<void(const QString &page)> &look)
{
    look(QString());
    QSet<QPair<QWidget *, int>> seen;
    QList<QPair<PageTurner, int>> firstShown;
    for (;;) {
        bool turned = false;
        for (const PageTurner &turner : pageTurners(root)) {
            QWidget *control = turner.control;
            const int count = turner.count();
            bool known = false;
            for (const auto &first : std::as_const(firstShown))
                known = known || first.first.control == control;
            if (!known)
                firstShown.append({turner, turner.current()});
            for (int i = 0; i < count && !turned; ++i) {
                if (seen.contains({control, i}) || !turner.usable(i))
                    continue;
                seen.insert({control, i});
                if (i == turner.current())
                    continue;
                turner.turnTo(i);
                settleLayouts();
                look(turner.label(i).remove(QLatin1Char('&')));
                turned = true;
            }
            if (turned)
                break;
        }
        if (!turned)
            break;
    }
    for (auto it = firstShown.crbegin(); it != firstShown.crend(); ++it) {
        if (it->first.control)
            it->first.turnTo(it->second);
    }
    settleLayouts();
}

// Every finding on every page of the window: what CutTexts finds and, for a
// window of its own, a frame past the screen's edge. A sideways scroll bar
// is allowed where the window's columns have fixed widths.
inline QStringList findings(QWidget *root, bool sidewaysBarAllowed,
                            const std::function<void(QWidget *, const QString &)> &shot = {})
{
    QStringList found;
    visitPages(root, [&](const QString &page) {
        if (shot)
            shot(root, page);
        for (const QString &finding : CutTexts::find(root)) {
            if (sidewaysBarAllowed && finding.endsWith(QLatin1String(": horizontal scroll bar")))
                continue;
            const QString named = page.isEmpty() ? finding : page + QStringLiteral(" | ") + finding;
            if (!found.contains(named))
                found << named;
        }
    });
    if (root->isWindow()) {
        const QString outside = frameOutsideScreen(root);
        if (!outside.isEmpty())
            found << outside;
    }
    return found;
}

// Closes a window the way a person backs out of it: Escape (a dialog's
// reject), or the close button where Escape does nothing.
inline void backOut(QWidget *window)
{
    QPointer<QWidget> shown(window);
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    if (shown && shown->isVisible())
        shown->close();
}

// Hands the first visible window of the class (QObject::inherits) that was
// not shown when the catcher was made to the action, once; a timer looks,
// so that it also finds a window whose command waits in its event loop.
// When none has come within the time, the new windows that did come are
// backed out of (so that a waiting command returns) and named in others().
class NewWindowCatcher : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    NewWindowCatcher(const QString &className, Action action, int timeoutMs = 20000)
        : m_className(className.toLatin1())
        , m_action(std::move(action))
        , m_timeoutMs(timeoutMs)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                m_before.insert(widget);
        }
        connect(&m_timer, &QTimer::timeout, this, &NewWindowCatcher::look);
        m_timer.start(50);
        m_clock.start();
    }

    bool caught() const { return m_caught; }
    QStringList others() const { return m_others; }

private:
    void look()
    {
        if (m_caught)
            return;
        QList<QPointer<QWidget>> shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = widget->windowType();
            if (widget->isVisible() && !m_before.contains(widget) && type != Qt::Popup
                && type != Qt::ToolTip)
                shown << widget;
        }
        for (const QPointer<QWidget> &widget : std::as_const(shown)) {
            if (!widget->inherits(m_className.constData()))
                continue;
            m_caught = true;
            m_timer.stop();
            m_action(widget);
            return;
        }
        if (m_clock.elapsed() < m_timeoutMs)
            return;
        m_timer.stop();
        for (const QPointer<QWidget> &widget : std::as_const(shown)) {
            if (!widget)
                continue;
            m_others << CutTexts::nameOf(widget);
            backOut(widget);
        }
    }

    QByteArray m_className;
    Action m_action;
    int m_timeoutMs;
    QSet<QWidget *> m_before;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_caught = false;
    QStringList m_others;
};

// The window's frame and its control panel against the widths they had when
// the watch began: each look, once the layouts have settled, notes a frame
// past the screen and a width that moved, with the panel's pages' least
// widths.
class KeptWidths
{
public:
    KeptWidths(QWidget *window, QTabWidget *panel)
        : m_window(window)
        , m_panel(panel)
    {
        settleLayouts();
        m_frameWidth = window->frameGeometry().width();
        m_panelWidth = panel->width();
    }

    void look(const QString &when)
    {
        settleLayouts();
        const QString outside = frameOutsideScreen(m_window);
        if (!outside.isEmpty())
            m_found << when + QStringLiteral(": ") + outside;
        if (m_window->frameGeometry().width() != m_frameWidth)
            m_found << QStringLiteral("%1: the window is %2 px wide, was %3")
                           .arg(when)
                           .arg(m_window->frameGeometry().width())
                           .arg(m_frameWidth);
        if (m_panel->width() == m_panelWidth)
            return;
        QStringList pages;
        for (int i = 0; i < m_panel->count(); ++i)
            pages << QStringLiteral("%1 %2 px")
                         .arg(m_panel->tabText(i))
                         .arg(m_panel->widget(i)->minimumSizeHint().width());
        m_found << QStringLiteral("%1: the panel is %2 px wide, was %3 (least widths: %4)")
                       .arg(when)
                       .arg(m_panel->width())
                       .arg(m_panelWidth)
                       .arg(pages.join(QStringLiteral(", ")));
    }

    QString findings() const { return m_found.join(QLatin1Char('\n')); }
    bool kept() const { return m_found.isEmpty(); }

private:
    QWidget *m_window;
    QTabWidget *m_panel;
    int m_frameWidth = 0;
    int m_panelWidth = 0;
    QStringList m_found;
};

} // namespace WindowsOnScreen
