#pragma once

#include <QDialog>
#include <QPoint>

class DeviceProxy;
class QLabel;
class QTimer;

// The remaining bake time as "h:mm hours", "N/A" when negative.
QString formatRemainingBakeTime(int minutes);

// "System Bake": a frameless window showing the remaining bake time while
// the analyzer is in system-bake mode; it closes itself when the mode ends
// and is moved by dragging it with the mouse.
class HyvBakeCountDownDialog : public QDialog
{
    Q_OBJECT

public:
    HyvBakeCountDownDialog(DeviceProxy *proxy, QWidget *parent = nullptr);

    // Multiplies the mode check and the remaining-time requests (tests
    // shorten them).
    void setTimeScale(double scale);
    QString timeText() const;

public Q_SLOTS:
    void checkBakeMode();
    void reqRemainingTime();
    void updateRemainingTime(int minutes);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int scaled(int ms) const;

    DeviceProxy *m_proxy;
    QLabel *m_timeLabel = nullptr;
    QTimer *m_modeTimer = nullptr;
    QTimer *m_remainingTimer = nullptr;
    QPoint m_lastPos;
    bool m_resizing = false;
    double m_timeScale = 1.0;
};
