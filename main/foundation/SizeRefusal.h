#pragma once

#include <QString>
#include <QtGlobal>

// Whether what a file holds fits into the memory this process can still
// take (SystemMemory::available), and the one message that refuses it when
// it does not. Every reader of a large file asks here before it takes
// anything, so that a file is refused whole instead of running out of
// memory halfway.
namespace SizeRefusal {

// "The file <path>" as the messages about memory name a file; "The run
// data" for data read from memory without a file.
QString fileNamed(const QString &path);

// What a reader is about to take.
struct Load
{
    QString path; // empty: data held in memory
    qint64 fileSize = 0;
    qint64 needed = 0; // bytes reading and showing it takes
    // What the file holds ("3 records"), counted from its header. Empty when
    // it cannot be told before reading: the need is then a bound from the
    // file's size alone.
    QString contents;
};

// Empty when the load fits into the bytes available (-1: no bound), else
// the message that refuses it with the file's size and what it needs.
QString problem(const Load &load, qint64 available);
// The same against what the system tells now.
QString problem(const Load &load);

} // namespace SizeRefusal
