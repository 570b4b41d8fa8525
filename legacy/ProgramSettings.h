#pragma once

#include "Archive.h"

// The process-wide settings record of the reader, made with its start values
// on the first request and never deleted. Only the file versions and the
// software version are read by this library; the other members keep the
// earlier software's start values.
struct TESSEL_EXPORT ProgramSettings
{
    qint32 firstValue = 1;
    CString firstPath = "C:\\";
    CString secondPath = "C:\\";
    qint64 secondValue = 0;
    qint32 thirdValue = 1;
    qint32 defaultFileVersion = 0;
    // The version number of the head the document read last, as read.
    qint32 lastFileVersion = 0;
    qint32 fourthValue = 1;
    CString softwareVersion;
    CString texts1[2];
    qint32 fifthValue = 0;
    CString texts2[2];
    qint64 sixthValue = 0;
    qint32 values[2] = {0, 0};
    CString texts3[2];

    static ProgramSettings &instance();
};
