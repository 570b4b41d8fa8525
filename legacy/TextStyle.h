#pragma once

#include "Archive.h"

// A text style of the earlier software's charts, as the configuration records
// store it: face name, size, style flag and style value.
struct TextStyle
{
    char faceName[30];
    qint32 size;
    qint32 styleFlag;
    qint32 styleValue;

    void exchange(CArchive &ar)
    {
        ar.exchangeText(faceName);
        ar.exchange(size);
        ar.exchange(styleFlag);
        ar.exchange(styleValue);
    }
};
