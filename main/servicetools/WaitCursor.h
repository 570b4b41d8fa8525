#pragma once

#include <QApplication>

// The application's wait cursor for a dialog's run: set and restored at
// most once each, and restored when the dialog goes.
class WaitCursor
{
public:
    WaitCursor() = default;
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    ~WaitCursor() { set(false); }

    void set(bool waiting)
    {
        if (waiting == m_waiting)
            return;
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        m_waiting = waiting;
    }

private:
    bool m_waiting = false;
};
