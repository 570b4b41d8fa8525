#pragma once

// Result codes of the data-file and step-filling operations.
enum DataFileResult {
    DataFile_Ok = 0,
    DataFile_Cancelled = 2,
    DataFile_NotFound = 200,
    DataFile_CannotOpen = 201,
    DataFile_Invalid = 202,
    DataFile_BadVersion = 203,
    DataFile_Corrupted = 205,
    DataFile_NoData = 206,
    DataFile_NoCfgs = 207,
    DataFile_NoRgaParams = 208,
    DataFile_Unsupported = 209,
    DataFile_UnsupportedOperation = 210,
    DataFile_WrongClass = 211,
    // The records need more memory than the process can take; like any
    // failed allocation of a reader it is shown by its message.
    DataFile_NoMemory = 211
};
