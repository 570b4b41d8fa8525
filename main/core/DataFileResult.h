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
    // An object that cannot be made (a failed allocation) or is not of the
    // class the data need.
    DataFile_WrongClass = 211,
    // The file needs more memory than the process can take: refused before
    // it is read, or when an allocation fails while it is read, with a
    // message that gives the file's size and what it needs.
    DataFile_NoMemory = 212
};
