#include "IpAddressEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include <algorithm>

IpAddressEdit::IpAddressEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("000.000.000.000"));
}

bool IpAddressEdit::holdsNoDigit() const
{
    const QString shown = text();
    return std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); });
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
