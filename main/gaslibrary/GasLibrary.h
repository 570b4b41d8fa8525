#pragma once

#include <QString>

// The gas library and its file.
class GasLibrary
{
public:
    // The application data folder, "/" and "gaslib.json".
    static QString defaultFilePath();
};
