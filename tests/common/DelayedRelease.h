#pragma once

#include <QObject>
#include <QTimer>

// Whether an RGA driver's release of the link, three seconds after bytes it
// did not expect, is still to come.
inline bool linkReleasePending(const QObject *driver)
{
    for (const QTimer *timer : driver->findChildren<QTimer *>()) {
        if (timer->isSingleShot() && timer->interval() == 3000 && timer->isActive())
            return true;
    }
    return false;
}
