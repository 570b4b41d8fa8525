#pragma once

#include <QLineEdit>

// An IPv4 address field with the input mask "000.000.000.000". The mask's
// blanks take no room, so an address shows as it is written ("127.0.0.1",
// not "127.0  .0  .1  "), and copying it takes the address without them.
// While it holds no digit its cursor stays at the first group, wherever the
// user clicks, so that an address typed with its dots fills the groups in
// order.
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
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool holdsNoDigit() const;
    // The selection without the mask's blanks to the clipboard.
    void copySelection();
    void cutSelection();
};
