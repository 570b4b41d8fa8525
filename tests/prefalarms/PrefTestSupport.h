#pragma once

#include "common/HyvMode.h"

#include <QObject>
#include <QString>

// A control of a page's form by its object name; a missing one ends the test
// program, since every later step would only report null pointers.
template<typename T> T *control(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
