#include "ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

// Where the rule last put a window; a window found elsewhere at its next
// showing was put there by the program or the user.
const char *const kPlacedAt = "_screenFitPlacedAt";
const char *const kCentred = "_screenFitCentred";
const char *const kFitPending = "_screenFitPending";
const char *const kLaidOut = "_screenFitLaidOut";
const char *const kMovedByProgram = "_screenFitMovedByProgram";
// From the showing until the desktop has framed the window and reports it
// where and as large as the program asked: its size may still change (a
// message box lays out its text as it is shown), and what the desktop
// reports meanwhile is not to be trusted (while it frames the window it
// reports it at the frame's first place, the screen's corner, and at the
// size it was mapped with, for a moment). Moving the window then would send
// that stale size along.
const char *const kSettling = "_screenFitSettling";
const char *const kExposed = "_screenFitExposed";
// Where the program last put the window itself, and where the rule did
// (the top left corner inside the frame, which the toolkit tells the same
// before and after framing); none when it has not. And the size it last
// gave it.
const char *const kAskedAt = "_screenFitAskedAt";
const char *const kPlacedInside = "_screenFitPlacedInside";
const char *const kAskedSize = "_screenFitAskedSize";
// While the rule itself moves or resizes a window: what that sends back is
// the rule's own doing, not a change to answer.
const char *const kPlacing = "_screenFitPlacing";
// The window's least size is kept within its screen's free area.
const char *const kLeastOnScreen = "_screenFitLeastOnScreen";
const char *const kBoundPending = "_screenFitBoundPending";
// How long the rule waits at most for the desktop's reports to agree.
constexpr int kFramingWaitMs = 2000;

struct Span
{
    int start;
    int length;
};

// How a window that reaches past the area comes back: a window that stands
// where it was put gives up size first, down to its least, and only then its
// place; one that was centred keeps its size and moves.
enum class Fit { ShrinkFirst, MoveFirst };

// One axis: the frame's span within the area's span.
Span fitSpan(Span frame, int least, Span area, Fit fit)
{
    const int end = area.start + area.length;
    frame.length = std::min(frame.length, area.length);
    frame.start = std::max(frame.start, area.start);
    if (frame.start + frame.length > end) {
        if (fit == Fit::ShrinkFirst)
            frame.length = std::max(end - frame.start, std::min(least, frame.length));
        frame.start = end - frame.length;
    }
    return frame;
}

// The desktop's frame around a window. Until the desktop has framed it, the
// frame is taken to be as wide as those of the windows already shown (the
// one it belongs to first): the toolkit knows a frame only once it is there.
QMargins frameMarginsOf(const QWidget *window)
{
    const auto framed = [](const QWidget *widget) {
        const QWindow *handle = widget ? widget->windowHandle() : nullptr;
        const QMargins margins
            = handle && handle->isVisible() ? handle->frameMargins() : QMargins();
        // While the desktop builds a frame, it may report one still smaller
        // than the window inside it: no frame yet.
        const bool whole = margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0
            && margins.bottom() >= 0;
        return whole ? margins : QMargins();
    };
    QMargins margins = framed(window);
    if (!margins.isNull())
        return margins;
    if (const QWidget *parent = window->parentWidget())
        margins = framed(parent->window());
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (int i = 0; margins.isNull() && i < windows.size(); ++i) {
        if (windows.at(i) != window && windows.at(i)->isVisible()
            && windows.at(i)->windowType() != Qt::Popup
            && windows.at(i)->windowType() != Qt::ToolTip)
            margins = framed(windows.at(i));
    }
    return margins;
}

QRect frameOf(const QWidget *window, const QMargins &margins)
{
    return window->geometry().marginsAdded(margins);
}

// Puts the frame's top left corner at the point. The toolkit places a shown
// window by what it last knew of its frame, which may be none yet; the
// window is moved by that, so that its frame lands where asked.
void moveFrameTo(QWidget *window, QPoint frameTopLeft, const QMargins &margins)
{
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        window->move(frameTopLeft);
        return;
    }
    const QPoint client = frameTopLeft + QPoint(margins.left(), margins.top());
    const QPoint knownFrame = window->geometry().topLeft() - window->pos();
    if (window->geometry().topLeft() != client)
        window->move(client - knownFrame);
}

QScreen *screenOf(const QWidget *window, const QRect &frame)
{
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    return screen ? screen : window->screen();
}

// The part of the window's screen that windows may use.
QRect workAreaOf(const QWidget *window, const QRect &frame)
{
    const QScreen *screen = screenOf(window, frame);
    return screen ? screen->availableGeometry() : QRect();
}

// The least size the window can be given. One whose least size is kept
// within the screen may be smaller than its content asks.
QSize leastSizeOf(const QWidget *window)
{
    if (window->property(kLeastOnScreen).toBool())
        return window->minimumSize();
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

// Where the frame goes to be inside the area: the size within the area, down
// to the window's least, and the place as fit says.
QRect fittedFrame(const QWidget *window, const QRect &frame, const QMargins &margins, Fit fit)
{
    // A place on a screen that is gone counts as on the window's own screen.
    const QRect area = workAreaOf(window, frame);
    if (!area.isValid())
        return frame;
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize least = leastSizeOf(window) + frameExtra;
    const Span x
        = fitSpan({frame.x(), frame.width()}, least.width(), {area.x(), area.width()}, fit);
    const Span y
        = fitSpan({frame.y(), frame.height()}, least.height(), {area.y(), area.height()}, fit);
    return {x.start, y.start, x.length, y.length};
}

// Gives the window the frame in one step. What the window sends meanwhile
// is the rule's own doing.
void applyFrame(QWidget *window, const QRect &frame, const QMargins &margins)
{
    const QVariant wasPlacing = window->property(kPlacing);
    window->setProperty(kPlacing, true);
    const QSize size = frame.size().shrunkBy(margins);
    if (size != window->size()) {
        window->resize(size);
        window->setProperty(kAskedSize, window->size());
    }
    if (frame.topLeft() != frameOf(window, margins).topLeft()) {
        moveFrameTo(window, frame.topLeft(), margins);
        window->setProperty(kAskedAt, window->geometry().topLeft());
    }
    window->setProperty(kPlacing, wasPlacing);
}

// The window's least size: what its layout asks, but no more than the free
// area of the screen where its frame goes leaves inside the frame.
void boundLeastSize(QWidget *window, const QRect &frame, const QMargins &margins)
{
    QLayout *layout = window->layout();
    if (!layout || !window->property(kLeastOnScreen).toBool())
        return;
    const QRect area = workAreaOf(window, frame);
    QSize least = layout->totalMinimumSize();
    if (area.isValid())
        least = least.boundedTo(area.size().shrunkBy(margins));
    // A window that grows to its new least size and then reaches past the
    // screen's edge comes back as one the program made larger.
    if (least != window->minimumSize())
        window->setMinimumSize(least);
}

// Once the window's layout has taken in what its content asks now: before
// that, layouts nested in it still answer with what they last knew.
void boundLeastSizeLater(QWidget *window)
{
    if (!window->property(kLeastOnScreen).toBool() || window->property(kBoundPending).toBool())
        return;
    window->setProperty(kBoundPending, true);
    QTimer::singleShot(0, window, [window] {
        window->setProperty(kBoundPending, false);
        const QMargins margins = frameMarginsOf(window);
        boundLeastSize(window, frameOf(window, margins), margins);
    });
}

void fitFrame(QWidget *window, Fit fit = Fit::ShrinkFirst)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    const QMargins margins = frameMarginsOf(window);
    boundLeastSize(window, frameOf(window, margins), margins);
    applyFrame(window, fittedFrame(window, frameOf(window, margins), margins, fit), margins);
}

// The window the user worked in when a dialog without an owner of its own
// came: the dialog belongs there, also once it is itself the active one.
class WindowInUse : public QObject
{
public:
    WindowInUse(QWidget *dialog, QWidget *window)
        : QObject(dialog)
        , window(window)
    {
        setObjectName(QLatin1String(kWindowInUse));
    }

    static constexpr const char *kWindowInUse = "_screenFitWindowInUse";
    QPointer<QWidget> window;
};

QWidget *ownerOf(QWidget *window)
{
    if (window->parentWidget())
        return window->parentWidget()->window();
    if (!qobject_cast<QDialog *>(window))
        return nullptr;
    auto *inUse = window->findChild<WindowInUse *>(QLatin1String(WindowInUse::kWindowInUse),
                                                   Qt::FindDirectChildrenOnly);
    if (!inUse) {
        QWidget *active = QApplication::activeWindow();
        inUse = new WindowInUse(window, active != window ? active : nullptr);
    }
    return inUse->window;
}

// The window's frame centred on the window it belongs to, a dialog of none
// on the window the user works in (or its screen); none when it belongs
// nowhere.
std::optional<QRect> centredFrame(QWidget *window, const QMargins &margins)
{
    QWidget *owner = ownerOf(window);
    if (owner && !owner->isVisible())
        owner = nullptr;
    QRect around;
    if (owner) {
        around = frameOf(owner, frameMarginsOf(owner));
    } else if (qobject_cast<QDialog *>(window)) {
        const QScreen *screen = window->screen();
        around = screen ? screen->availableGeometry() : QRect();
    }
    if (!around.isValid())
        return std::nullopt;
    const QSize frame = window->size().grownBy(margins);
    const QPoint middle(around.x() + around.width() / 2, around.y() + around.height() / 2);
    return QRect(middle - QPoint(frame.width() / 2, frame.height() / 2), frame);
}

// The frame centred where it belongs, or where it stands, at the least size
// the screen there allows.
QRect centredOrStanding(QWidget *window, const QMargins &margins)
{
    const auto frame = [window, &margins] {
        return centredFrame(window, margins).value_or(frameOf(window, margins));
    };
    boundLeastSize(window, frame(), margins);
    return frame();
}

bool outsideScreen(const QWidget *window)
{
    const QRect frame = frameOf(window, frameMarginsOf(window));
    const QScreen *screen = screenOf(window, frame);
    return screen && !screen->availableGeometry().contains(frame);
}

// Centred by the rule and not moved by the program since.
bool centredByRule(const QWidget *window)
{
    return window->property(kCentred).toBool()
        && window->property(kAskedAt).toPoint() == window->property(kPlacedInside).toPoint();
}

// Nor moved by the user (who cannot move it before it is framed). Its place
// inside the frame tells, which stays the same as the desktop frames it.
bool stillCentred(const QWidget *window)
{
    return centredByRule(window)
        && (window->property(kSettling).toBool()
            || window->geometry().topLeft() == window->property(kPlacedInside).toPoint());
}

// Notes where the rule put the window.
void notePlace(QWidget *window, bool asked)
{
    window->setProperty(kPlacedAt, window->pos());
    window->setProperty(kPlacedInside, window->geometry().topLeft());
    window->setProperty(kAskedAt, asked ? QVariant(window->geometry().topLeft()) : QVariant());
    window->setProperty(kAskedSize, window->size());
}

// Centres the window again at its present size, within the screen.
void recentre(QWidget *window)
{
    const QMargins margins = frameMarginsOf(window);
    const QRect frame = centredOrStanding(window, margins);
    applyFrame(window, fittedFrame(window, frame, margins, Fit::MoveFirst), margins);
    notePlace(window, true);
}

// Once framed, and reported where and as large as the program asked, the
// window is fitted again with the frame it now has (or at the latest after
// kFramingWaitMs, whatever is reported then). One the rule centred is
// centred again: a desktop slower than that may still report it where it
// first put the frame, and it would stay there.
void endSettling(QWidget *window, bool waitedLongEnough)
{
    if (!window->isVisible() || !window->property(kSettling).toBool()
        || !window->property(kExposed).toBool())
        return;
    const QVariant askedAt = window->property(kAskedAt);
    const bool asAsked = (!askedAt.isValid() || window->geometry().topLeft() == askedAt.toPoint())
        && window->size() == window->property(kAskedSize).toSize();
    if (!asAsked && !waitedLongEnough)
        return;
    window->setProperty(kSettling, false);
    if (centredByRule(window))
        recentre(window);
    else
        fitFrame(window, window->property(kCentred).toBool() ? Fit::MoveFirst : Fit::ShrinkFirst);
}

// A desktop adds its frame when the window comes on the screen, and only
// then does the frame's size show.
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
            if (m_window) {
                QWidget *window = m_window;
                window->setProperty(kExposed, true);
                endSettling(window, false);
                QTimer::singleShot(kFramingWaitMs, window, [window] { endSettling(window, true); });
            }
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

void fitOnceFramed(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    const bool waiting = handle && !handle->isExposed();
    window->setProperty(kSettling, waiting);
    window->setProperty(kExposed, false);
    if (waiting)
        new FitWhenFramed(window, handle);
}

// Windows the rule places: those the desktop frames and the user arranges.
bool placed(const QWidget *widget)
{
    if (!widget->isWindow() || widget->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        // A dock being dragged follows the pointer.
        return !widget->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    }
}

// What the program did to a shown window since the rule last looked at it.
enum class Change { LaidOut, MovedByProgram };

// A window the rule centred that the program gives another size while
// shown (a list appears in it) is centred again, unless the user or the
// program moved it meanwhile. A window that the program made reach past the
// screen's edge while shown, by its size or by a move, comes back: to the
// middle of its owner where the rule had put it, one moved by the program
// whole and at its size, else as fitWindowToScreen fits. What the desktop
// or the user does to a framed window (a move, a resize, the desktop's own
// rule that keeps a window inside its free area) is theirs: answered with a
// move, it would be moved back and forth between the two.
void refitLater(QWidget *window, Change change)
{
    window->setProperty(change == Change::LaidOut ? kLaidOut : kMovedByProgram, true);
    if (window->property(kFitPending).toBool())
        return;
    window->setProperty(kFitPending, true);
    QTimer::singleShot(0, window, [window] {
        window->setProperty(kFitPending, false);
        const bool laidOut = window->property(kLaidOut).toBool();
        const bool movedByProgram = window->property(kMovedByProgram).toBool();
        window->setProperty(kLaidOut, false);
        window->setProperty(kMovedByProgram, false);
        // While the desktop frames it, the framing's end fits it.
        if (!window->isVisible() || window->property(kSettling).toBool())
            return;
        if (laidOut && stillCentred(window)) {
            recentre(window);
            return;
        }
        if (!outsideScreen(window))
            return;
        if (stillCentred(window))
            recentre(window);
        else
            fitFrame(window, movedByProgram ? Fit::MoveFirst : Fit::ShrinkFirst);
    });
}

class WindowPlacer : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move
            && type != QEvent::LayoutRequest)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!placed(widget) || widget->property(kPlacing).toBool())
            return false;
        if (type == QEvent::LayoutRequest) {
            boundLeastSizeLater(widget);
        } else if (type == QEvent::Show && !event->spontaneous()) {
            placeWindowOnScreen(widget);
        } else if (widget->isVisible() && widget->property(kPlacedAt).isValid()) {
            const bool settling = widget->property(kSettling).toBool();
            if (event->spontaneous()) {
                // The desktop's word, or the user's through it: while the
                // desktop frames the window it only tells whether the
                // framing is done.
                if (settling)
                    endSettling(widget, false);
            } else if (type == QEvent::Resize) {
                // Laid out anew as it is shown: centred at the size it
                // shows with.
                widget->setProperty(kAskedSize, widget->size());
                if (settling && stillCentred(widget))
                    recentre(widget);
                else
                    refitLater(widget, Change::LaidOut);
            } else {
                widget->setProperty(kAskedAt, widget->geometry().topLeft());
                refitLater(widget, Change::MovedByProgram);
            }
        }
        return false;
    }
};

} // namespace

void fitWindowToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    fitFrame(window);
    fitOnceFramed(window);
}

void placeWindowOnScreen(QWidget *window)
{
    if (!window || !placed(window) || window->isMaximized() || window->isFullScreen())
        return;
    // Moved by the program (or, between two showings, by the user): kept
    // there, within the screen.
    const QVariant placedAt = window->property(kPlacedAt);
    const bool centredBefore = window->property(kCentred).toBool() && placedAt.isValid()
        && placedAt.toPoint() == window->pos();
    const bool movedElsewhere = window->testAttribute(Qt::WA_Moved) && !centredBefore;
    // Shown anew, a dialog without an owner belongs to the window in use now.
    delete window->findChild<WindowInUse *>(QLatin1String(WindowInUse::kWindowInUse),
                                            Qt::FindDirectChildrenOnly);
    const QMargins margins = frameMarginsOf(window);
    const bool centred = !movedElsewhere && centredFrame(window, margins).has_value();
    const QRect frame = centred ? centredOrStanding(window, margins) : frameOf(window, margins);
    if (!centred)
        boundLeastSize(window, frame, margins);
    applyFrame(window,
               fittedFrame(window, frame, margins, centred ? Fit::MoveFirst : Fit::ShrinkFirst),
               margins);
    // Placed now: the dialog's own centring, which would come after, keeps off.
    if (centred)
        window->setAttribute(Qt::WA_Moved);
    window->setProperty(kCentred, centred);
    // A window nobody put anywhere is placed by the desktop.
    notePlace(window, window->testAttribute(Qt::WA_Moved));
    fitOnceFramed(window);
}

void keepLeastSizeOnScreen(QWidget *window)
{
    if (!window || !window->layout())
        return;
    // The layout would make the window as large as its content asks.
    window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    window->setProperty(kLeastOnScreen, true);
    const QMargins margins = frameMarginsOf(window);
    boundLeastSize(window, frameOf(window, margins), margins);
}

void placeWindowsOnScreen()
{
    static QPointer<WindowPlacer> placer;
    if (placer || !qApp)
        return;
    placer = new WindowPlacer(qApp);
    qApp->installEventFilter(placer);
}

int titleBarWidth(const QWidget *window)
{
    QFont bold = window->font();
    bold.setBold(true);
    const int barHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // The icon, three buttons and the room at both ends of the title.
    const int furniture = 6 * barHeight;
    return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + furniture;
}
