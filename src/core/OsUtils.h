#pragma once

// Everything the programs ask of the operating system beyond Qt: starting and
// stopping the image processors, noticing their end, locking the catalogue,
// large page buffers, putting finished files durably into place, and a few
// questions about files and the terminal. This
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
// of its own. The child is killed when the calling thread ends (on Linux the
// parent's death signal follows the thread that forked), so call it from a
// thread that lives as long as the child should: the interface thread. False
// when it cannot be started. With wait, blocks until the child ends; *pid
// receives its id.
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
  // The last Lock failed because another holder has the file (rather than
  // because it could not be opened).
  bool busy() const { return m_busy; }

private:
  int m_fd = -1;
  bool m_busy = false;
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

// Opens fileName for reading when it is a regular file (after any symbolic link),
// without ever waiting on what it opened: a FIFO, a device, a socket or a folder
// is refused. Returns the descriptor (closed with CloseDescriptor), or -1 with
// the reason in *error.
int OpenRegularFile(const QString &fileName, QString *error = nullptr);

// Flushes a file's data, or a folder's entries, to the disk. False, with the
// system's reason in *error, when it cannot be opened or flushed.
bool SyncPath(const QString &path, QString *error = nullptr);
// Gives from the name to, in one step; fails, changing nothing, when to
// exists (or, with replace, replaces it in the same step).
bool RenamePath(const QString &from, const QString &to, bool replace, QString *error = nullptr);

// How a finished file reaches its name so that a power cut leaves either the
// state before or the state after, never a name without its data. Each step
// is virtual, so that a test can stand in for the disk and watch the order.
class TDurableSteps {
public:
  virtual ~TDurableSteps() = default;
  virtual bool SyncFile(const QString &fileName, QString *error) const;
  virtual bool SyncFolder(const QString &folder, QString *error) const;
  virtual bool Rename(const QString &from, const QString &to, bool replace, QString *error) const;

  enum class Existing { Keep, Replace };
  // The file's data synced, the file renamed to `to` without replacing
  // anything (unless told to replace), then the folder now holding the name
  // synced. from may also be a folder, whose entries are synced first. False,
  // with the reason in *error, at the first step that fails; the name is
  // then in place only when the rename was done.
  bool PutInPlace(const QString &from, const QString &to, QString *error = nullptr,
                  Existing existing = Existing::Keep) const;
};

// True when the current user may create files in the folder: it exists, its
// file system is not read-only, and its permissions allow it.
bool UserCanWriteFolder(const QString &folder);
bool IsTerminal(std::FILE *stream);
// The processors this process may run on (its CPU mask, as a scheduler such as Slurm
// or taskset sets it); 0 when the system does not say.
int AllowedProcessorCount();

} // namespace OsUtils
