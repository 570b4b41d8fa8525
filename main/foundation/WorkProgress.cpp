#include "WorkProgress.h"

#include "Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QProgressDialog>

#include <algorithm>

namespace {

// Work shorter than this shows no dialog.
constexpr qint64 showAfterMs = 500;
// How often the dialog is drawn anew.
constexpr qint64 paintEveryMs = 100;

// Lets no socket be read: not every event dispatcher leaves socket
// notifiers out when asked to. A socket's notifier tells again as long as
// bytes wait on it, so nothing is lost.
class SocketsWait : public QObject
{
public:
    SocketsWait() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketsWait() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::SockAct;
    }
};

// The dialog has no title bar: its window could only offer buttons that do
// nothing, since the work takes no input and cannot be cancelled, and some
// window managers (openbox) put minimise, maximise and close on every title
// bar whatever a window asks. It takes no focus, so that a close request
// from the keyboard goes to the window below, which handles it once the work
// is done; one that reaches the dialog leaves it as it is. A line of its own
// sets it off that window.
class FramedProgressDialog : public QProgressDialog
{
public:
    FramedProgressDialog(const QString &label, QWidget *parent)
        : QProgressDialog(label, QString(), 0, 1000, parent,
                          Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QProgressDialog::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Painting alone: what waits is handled once the work is done.
void paintOnly()
{
    const SocketsWait socketsWait;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                    | QEventLoop::ExcludeSocketNotifiers
                                    | QEventLoop::X11ExcludeTimers);
}

} // namespace

WorkProgress::WorkProgress(const QString &label)
    : m_label(label)
{
    m_clock.start();
}

WorkProgress::~WorkProgress()
{
    if (m_dialog) {
        delete m_dialog.data();
        QApplication::restoreOverrideCursor();
    }
}

void WorkProgress::advance(qint64 done, qint64 total)
{
    const qint64 now = m_clock.elapsed();
    if (now < showAfterMs || now - m_paintedAt < paintEveryMs)
        return;
    if (!m_dialog)
        show();
    if (!m_dialog)
        return;
    m_paintedAt = now;
    // Permille: a total of bytes may not fit the bar's int range.
    m_dialog->setValue(total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0);
    paintOnly();
}

void WorkProgress::show()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Owned by the window whose work it shows (or the modal dialog over
    // it), so that the window manager keeps it above that window while the
    // work lasts: a dialog of no window, or of the program as a whole, goes
    // behind the window at one click on it and stays there, over a window
    // that takes no input. The active window is no guide: right after the
    // file dialog that asked where to save closed, there is none.
    QWidget *owner = Prompts::window() ? Prompts::boxParent(Prompts::window())
                                       : QApplication::activeWindow();
    // Not modal: a modal dialog handles every event on each step. Input
    // waits all the same (see paintOnly).
    m_dialog = new FramedProgressDialog(m_label, owner);
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setWindowTitle(QCoreApplication::applicationName());
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_dialog->show();
    paintOnly();
}
