#pragma once

#include <QtGlobal>

// What the system tells of the memory this process can still take, so that a
// large read can be refused before it runs out of memory halfway.
namespace SystemMemory {

// Bytes the process can still allocate and fill: the least of the address
// space left under its limit (RLIMIT_AS) and the memory the system can give
// without ending a process (its available memory and free swap). -1 when the
// system tells neither.
qint64 available();

// Asks the system to back the block with large pages where it can: a large
// block filled at once then takes far fewer page faults. Only whole large
// pages inside the block are affected; nothing happens where the system
// has no such pages.
void preferLargePages(void *block, qint64 bytes);

} // namespace SystemMemory
