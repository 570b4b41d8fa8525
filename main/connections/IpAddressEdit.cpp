/*
 * A line edit for dotted IPv4 addresses whose unfilled positions are invisible. The input mask
 * fills them with a zero width character, and the rest of the class deals with the consequences:
 * it strips that character from copied text, keeps the cursor at the start of an empty field and
 * paints its own blinking cursor where Qt's would not be seen. Most event handlers run the
 * QLineEdit behaviour first and then correct its result.
 */
#include "IpAddressEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>
#include <memory>

namespace {

// The mask's blank: a zero width space, which the field draws as nothing.
constexpr QChar kBlank(0x200B);

// The standard menu's entry of that text (QLineEdit's own translation),
// or none.
QAction *standardAction(const QMenu &menu, const char *text)
{
    const QString wanted = QCoreApplication::translate("QLineEdit", text);
    const QList<QAction *> actions = menu.actions();
    const auto found = std::find_if(actions.cbegin(), actions.cend(), [&wanted](QAction *action) {
        // Menu texts can carry a shortcut after a tab, so "Cu&t" followed by a tab and "Ctrl+X" is
        // compared as "Cu&t".
        return action->text().section(QLatin1Char('\t'), 0, 0) == wanted;
    });
    return found != actions.cend() ? *found : nullptr;
}

} // namespace

IpAddressEdit::IpAddressEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Each 0 in the mask allows a digit without requiring one, so short groups such as 10 are
    // possible. The character after the semicolon is the blank.
    setInputMask(QStringLiteral("000.000.000.000;") + kBlank);
    connect(this, &QLineEdit::cursorPositionChanged, this, &IpAddressEdit::restartBlink);
    connect(this, &QLineEdit::textChanged, this, &IpAddressEdit::restartBlink);
    connect(this, &QLineEdit::selectionChanged, this, &IpAddressEdit::selectionToPrimary);
}

// isEmpty() would not do here, because the mask's dots remain in text() when nothing has been
// typed.
bool IpAddressEdit::holdsNoDigit() const
{
    const QString shown = text();
    return std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); });
}

void IpAddressEdit::copySelection()
{
    // The selected text still contains the mask's blanks. If nothing is left once they are
    // removed, the clipboard keeps its content.
    const QString selected = selectedText().remove(kBlank);
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

// QLineEdit puts its selection, blanks included, into the primary selection found on systems such
// as X11. Calling this after the base handlers overwrites that with the stripped text; masked echo
// modes are left out.
void IpAddressEdit::selectionToPrimary()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString selected = selectedText().remove(kBlank);
    if (clipboard->supportsSelection() && !selected.isEmpty() && echoMode() == Normal)
        clipboard->setText(selected, QClipboard::Selection);
}

void IpAddressEdit::cutSelection()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    // The copy must come first, since del() removes the selection it reads.
    copySelection();
    del();
}

void IpAddressEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // With no digit entered, the cursor goes to the first group wherever the focus change has put
    // it.
    if (holdsNoDigit())
        setCursorPosition(0);
    restartBlink();
}

void IpAddressEdit::focusOutEvent(QFocusEvent *event)
{
    m_blinkTimer.stop();
    m_cursorShown = false;
    QLineEdit::focusOutEvent(event);
}

void IpAddressEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The base handler has just placed the cursor under the mouse, which in an empty field could
    // be the middle of the mask.
    if (holdsNoDigit())
        setCursorPosition(0);
}

void IpAddressEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    selectionToPrimary();
}

void IpAddressEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    selectionToPrimary();
}

// An empty field has nothing to select; a drag would only move the cursor
// off the first group.
void IpAddressEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (holdsNoDigit())
        return;
    QLineEdit::mouseMoveEvent(event);
}

void IpAddressEdit::keyPressEvent(QKeyEvent *event)
{
    // Copy and Cut are caught before QLineEdit sees them, as it would put the blanks on the
    // clipboard.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
    } else {
        QLineEdit::keyPressEvent(event);
        selectionToPrimary();
    }
}

// True at the end of the text or on an unfilled position. With only 10 typed, position 2 holds a
// blank, whereas position 1 holds the 0. displayText() is used because it still contains the
// blanks.
bool IpAddressEdit::cursorOnBlank() const
{
    const QString shown = displayText();
    const int at = cursorPosition();
    return at >= shown.size() || shown.at(at) == kBlank;
}

void IpAddressEdit::restartBlink()
{
    if (!hasFocus())
        return;
    // Moving or typing shows the cursor at once and starts a fresh half period: a flash time of
    // 1000 ms toggles it every 500 ms. Below 2 ms the timer stops and the cursor stays visible.
    m_cursorShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime >= 2)
        m_blinkTimer.start(flashTime / 2, this);
    else
        m_blinkTimer.stop();
    update();
}

void IpAddressEdit::timerEvent(QTimerEvent *event)
{
    // QLineEdit runs timers of its own, so events from those must be passed on.
    if (event->timerId() != m_blinkTimer.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    m_cursorShown = !m_cursorShown;
    update();
}

void IpAddressEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    // With a mask, Qt marks the cursor by highlighting the character beneath it, which shows
    // nothing on a zero width blank. Only that case is painted here; on a digit or dot Qt's own
    // mark suffices.
    if (!m_cursorShown || !hasFocus() || isReadOnly() || hasSelectedText() || !cursorOnBlank())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this));
    // The field's cursor rectangle stands 5 pixels left of the cursor.
    const QRect around = cursorRect();
    QPainter painter(this);
    painter.fillRect(QRect(around.x() + 5, around.y(), width, around.height()),
                     palette().color(QPalette::Text));
}

// The standard menu, whose Cut and Copy take the address without blanks.
void IpAddressEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->setObjectName(QStringLiteral("addressMenu"));
    if (QAction *cut = standardAction(*menu, "Cu&t")) {
        // The entry's existing connection to this field is removed first; otherwise QLineEdit's
        // own cut would run as well and copy the blanks.
        cut->disconnect(this);
        connect(cut, &QAction::triggered, this, &IpAddressEdit::cutSelection);
    }
    if (QAction *copy = standardAction(*menu, "&Copy")) {
        copy->disconnect(this);
        connect(copy, &QAction::triggered, this, &IpAddressEdit::copySelection);
    }
    // exec() returns only after the menu has closed, so the menu can be owned by this function and
    // deleted at its end.
    menu->exec(event->globalPos());
}
