#pragma once

// Everything the programs ask of the operating system beyond Qt: starting and
// stopping the image processors, noticing their end, locking the catalogue,
// large page buffers, and a few questions about files and the terminal. This
// is the only place that includes system headers; a build for another desktop
// system replaces OsUtilsPosix.cpp and nothing else.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace OsUtils {

using ProcessId = int64_t;

qint64 CurrentProcessId();

// How a child process ended.
struct TProcessEnd {
  bool exited = false; // by itself, with exitCode
  int exitCode = 0;
  bool signalled = false; // stopped by the system or by us, with signal
  int signal = 0;
};

// Starts programAndArguments[0] (a path, not searched for) in a process group
// of its own that ends with the calling process. False when it cannot be
// started. With wait, blocks until the child ends; *pid receives its id.
bool StartProcess(const QStringList &programAndArguments, bool wait, ProcessId *pid);
// True when the child has ended, which is then collected; never blocks.
bool CollectIfEnded(ProcessId pid, TProcessEnd &end);
// Blocks until the child has ended and collects it.
void WaitForEnd(ProcessId pid, TProcessEnd &end);
// Asks the child's whole process group to stop, or stops it outright.
void StopProcessGroup(ProcessId pid, bool outright);

// A descriptor that becomes readable when the child ends (for a socket
// notifier), or -1 where the system has none; closed with CloseDescriptor.
int OpenProcessEndDescriptor(ProcessId pid);
void CloseDescriptor(int fd);

// An advisory lock on a file, shared or exclusive, held until Unlock or the
// end of the object; never waits for another holder.
class TFileLock {
public:
  TFileLock() = default;
  ~TFileLock() { Unlock(); }
  TFileLock(const TFileLock &) = delete;
  TFileLock &operator=(const TFileLock &) = delete;

  bool Lock(const QString &fileName, bool exclusive);
  void Unlock();

private:
  int m_fd = -1;
};

// Memory of at least kLargeBlock bytes straight from the system, in large
// pages where offered: fewer faults on first use and fewer translation misses
// when a page is turned column by column. Throws std::bad_alloc.
constexpr size_t kLargeBlock = size_t(2) << 20;
void *AllocateLargeBlock(size_t size);
void FreeLargeBlock(void *block, size_t size);
// Keeps the large blocks of the C heap in the heap, in large pages, instead
// of mapping and unmapping each one; for processes that allocate pages over
// and over.
void KeepLargeBlocksInHeap();

// True when the current user may create files in the folder: it exists, its
// file system is not read-only, and its permissions allow it.
bool UserCanWriteFolder(const QString &folder);
bool IsTerminal(std::FILE *stream);

} // namespace OsUtils
