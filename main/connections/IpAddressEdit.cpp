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
        return action->text().section(QLatin1Char('\t'), 0, 0) == wanted;
    });
    return found != actions.cend() ? *found : nullptr;
}

} // namespace

IpAddressEdit::IpAddressEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("000.000.000.000;") + kBlank);
}

bool IpAddressEdit::holdsNoDigit() const
{
    const QString shown = text();
    return std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); });
}

void IpAddressEdit::copySelection()
{
    const QString selected = selectedText().remove(kBlank);
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void IpAddressEdit::cutSelection()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    copySelection();
    del();
}

void IpAddressEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (holdsNoDigit())
        setCursorPosition(0);
}

void IpAddressEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (holdsNoDigit())
        setCursorPosition(0);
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
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

// The standard menu, whose Cut and Copy take the address without blanks.
void IpAddressEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->setObjectName(QStringLiteral("addressMenu"));
    if (QAction *cut = standardAction(*menu, "Cu&t")) {
        cut->disconnect(this);
        connect(cut, &QAction::triggered, this, &IpAddressEdit::cutSelection);
    }
    if (QAction *copy = standardAction(*menu, "&Copy")) {
        copy->disconnect(this);
        connect(copy, &QAction::triggered, this, &IpAddressEdit::copySelection);
    }
    menu->exec(event->globalPos());
}
