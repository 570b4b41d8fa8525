#pragma once

#include "foundation/ArgvParser.h"

#include <QByteArray>

#include <vector>

// Switches the process between the normal and the HYV mode (-y), as the
// command line would. The test links foundation_core.
inline void setHyvMode(bool hyv)
{
    ArgvParser::destroyInstance();
    QByteArray program("vapomon"), option("-y");
    std::vector<char *> argv {program.data()};
    if (hyv)
        argv.push_back(option.data());
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
}
