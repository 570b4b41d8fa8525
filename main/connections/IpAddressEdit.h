#pragma once

#include <QLineEdit>

// An IPv4 address field with the input mask "000.000.000.000". While it holds
// no digit its cursor stays at the first group, wherever the user clicks, so
// that an address typed with its dots fills the groups in order.
class IpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool holdsNoDigit() const;
};
