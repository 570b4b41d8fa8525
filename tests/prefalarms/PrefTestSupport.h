#pragma once

#include "foundation/ArgvParser.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

// Switches the process between the normal and the HYV mode (-y).
inline void setHyvMode(bool hyv)
{
    ArgvParser::destroyInstance();
    QByteArray program("vapomon"), option("-y");
    std::vector<char *> argv {program.data()};
    if (hyv)
        argv.push_back(option.data());
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}

// A control of a page's form by its object name; a missing one ends the test
// program, since every later step would only report null pointers.
template<typename T>
T *control(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
