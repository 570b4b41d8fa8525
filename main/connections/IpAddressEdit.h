#pragma once

#include <QBasicTimer>
#include <QLineEdit>

// An IPv4 address field with the input mask "000.000.000.000". The mask's
// blanks take no room, so an address shows as it is written ("127.0.0.1",
// not "127.0  .0  .1  "), and copying it takes the address without them.
// While it holds no digit its cursor stays at the first group, wherever the
// user clicks, so that an address typed with its dots fills the groups in
// order. Where the cursor stands on a blank, or past the last group, the
// field draws a text cursor of its own: the mask's cursor is a block over
// the character there, as wide as the blank, that is none.
class IpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool holdsNoDigit() const;
    // The selection without the mask's blanks to the clipboard.
    void copySelection();
    void cutSelection();
    // The same for the selection a middle click pastes, where the system
    // has one; the field's own puts the blanks there too.
    void selectionToPrimary();
    // Whether the mask's block cursor shows nothing where the cursor stands.
    bool cursorOnBlank() const;
    // Shows the cursor at once and blinks it from there, as the field does
    // after each key and click.
    void restartBlink();

    QBasicTimer m_blinkTimer;
    bool m_cursorShown = false;
};
