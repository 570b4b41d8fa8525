#pragma once

#include "Archive.h"

#include <QList>

class CAnalogData;

// One gas entry of a document's gas library; its members are only carried.
class TESSEL_EXPORT CGas : public CObject
{
    TESSEL_DECLARE_SERIAL(CGas)

public:
    CGas();
    ~CGas() override;
    void Serialize(CArchive &ar) override;

    CString name;
    qint32 value = 0;
    float factor1 = 0.0f;
    float factor2 = 0.0f;
    qint32 integerTable[10] = {};
    float valueTable[10] = {};
    qint32 setting = 0;
};

// The gas library a document carries: gas entries, the spectral configuration
// and the library display it was used with, and carried values.
class TESSEL_EXPORT CLibrary : public CObject
{
    TESSEL_DECLARE_SERIAL(CLibrary)

public:
    ~CLibrary() override;
    void Serialize(CArchive &ar) override;

    QList<CGas *> gases;            // owned; an entry may be null
    CAnalogData *config = nullptr;  // not owned
    CObject *display = nullptr;     // not owned
    qint32 values1[5] = {};
    qint32 list[10] = {};
    float spectrum[300] = {};
    qint32 values2[5] = {};
    float levels[5] = {};
    CString texts[5];

private:
    CLibrary();
};
