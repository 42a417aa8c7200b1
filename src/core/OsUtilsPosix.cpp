#include "core/OsUtils.h"

#include "core/NativeNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace OsUtils {
namespace {
TProcessEnd EndOf(int status) {
  TProcessEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signalled = true;
    end.signal = WTERMSIG(status);
  }
  return end;
}

QString SystemError(const QString &path, int error) {
  return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(ShownName(path)),
                                      QString::fromLocal8Bit(std::strerror(error)));
}

// Returns false in every case, so that a caller can record the reason and leave in one statement;
// error may be null.
bool Failed(QString *error, const QString &path, int code) {
  if (error)
    *error = SystemError(path, code);
  return false;
}

bool InGroup(gid_t gid) {
  // The effective group is tested by itself because getgroups need not include it in the list.
  if (getegid() == gid)
    return true;
  // With a size of 0, getgroups only returns the number of groups, which sizes the buffer for the
  // second call.
  const int count = getgroups(0, nullptr);
  if (count <= 0)
    return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid)
      return true;
  return false;
}
} // namespace

qint64 CurrentProcessId() {
  return qint64(getpid());
}

bool StartProcess(const QStringList &programAndArguments, bool wait, ProcessId *pid) {
  if (programAndArguments.isEmpty())
    return false;
  // argv points into these byte arrays, so they must outlive it unchanged. Both are built before
  // the fork, since the child may not allocate memory.
  std::vector<QByteArray> storage;
  storage.reserve(size_t(programAndArguments.size()));
  for (const QString &p : programAndArguments)
    storage.push_back(QFile::encodeName(p));
  std::vector<char *> argv;
  for (QByteArray &b : storage)
    argv.push_back(b.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return false;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    setpgid(0, 0);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) // the parent ended before the request took effect
      _exit(127);
#else
    (void)parent;
#endif
    execv(argv[0], argv.data());
    const int error = errno;
    ssize_t written;
    do {
      written = write(report[1], &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    _exit(127);
  }
  // The parent must drop its own write end first; otherwise the read below would never see the end
  // of the pipe after a successful exec.
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  TProcessEnd end;
  // A whole int means that exec failed and sent its errno; a successful exec closes the pipe and
  // gives 0 bytes. The failed child is still waited for, so that it does not stay a zombie.
  if (got == ssize_t(sizeof error)) {
    WaitForEnd(child, end);
    return false;
  }
  if (pid)
    *pid = child;
  // The way the child ended is dropped here: true means that it was started, not that it
  // succeeded.
  if (wait)
    WaitForEnd(child, end);
  return true;
}

bool CollectIfEnded(ProcessId pid, TProcessEnd &end) {
  int status = 0;
  // With WNOHANG the result is 0 while the child still runs, which falls through to false.
  const pid_t result = waitpid(pid_t(pid), &status, WNOHANG);
  if (result == pid_t(pid)) {
    end = EndOf(status);
    return true;
  }
  // Not our child (any more): nothing left to wait for.
  if (result < 0 && errno != EINTR) {
    end = TProcessEnd{};
    return true;
  }
  return false;
}

void WaitForEnd(ProcessId pid, TProcessEnd &end) {
  int status = 0;
  pid_t result;
  while ((result = waitpid(pid_t(pid), &status, 0)) < 0 && errno == EINTR) {
  }
  // When the wait itself fails, for instance because the child was already collected, end has
  // neither exited nor signalled set.
  end = result == pid_t(pid) ? EndOf(status) : TProcessEnd{};
}

void StopProcessGroup(ProcessId pid, bool outright) {
  // A negative id addresses a whole group. This relies on StartProcess, whose child calls
  // setpgid(0, 0) and so leads a group numbered like its own pid.
  kill(-pid_t(pid), outright ? SIGKILL : SIGTERM);
}

int OpenProcessEndDescriptor(ProcessId pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
  (void)pid;
  return -1;
#endif
}

void CloseDescriptor(int fd) {
  if (fd >= 0)
    close(fd);
}

bool TFileLock::Lock(const QString &fileName, bool exclusive) {
  // The old lock is given up before the new one is tried, so going from exclusive to shared leaves
  // a moment in which another holder can get in.
  Unlock();
  m_busy = false;
  m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (m_fd < 0)
    return false;
  if (::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // errno is read before Unlock, whose close could overwrite it. Only EWOULDBLOCK means another
    // holder; other failures leave busy false.
    m_busy = errno == EWOULDBLOCK;
    Unlock();
    return false;
  }
  return true;
}

bool TFileLock::LockCreating(const QString &fileName) {
  Unlock();
  m_busy = false;
  const QByteArray path = QFile::encodeName(fileName);
  for (int attempt = 0; attempt < 16; ++attempt) {
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (m_fd < 0)
      return false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      m_busy = errno == EWOULDBLOCK;
      Unlock();
      return false;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(m_fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      m_created = fileName;
      return true;
    }
    // The holder before removed the file as it let go: lock the one now named.
    Unlock();
  }
  return false;
}

void TFileLock::UnlockRemoving() {
  // Removed while still held, so that nobody locks a file that is gone.
  if (m_fd >= 0 && !m_created.isEmpty())
    ::unlink(QFile::encodeName(m_created).constData());
  Unlock();
}

void TFileLock::Unlock() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  m_created.clear();
}

void *AllocateLargeBlock(size_t size) {
  void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // This is only advice, so its result is ignored: the block works in ordinary pages as well.
  madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

void FreeLargeBlock(void *block, size_t size) {
  if (block)
    munmap(block, size);
}

void KeepLargeBlocksInHeap() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    // Grown once, ahead, by enough for a page; only address space is taken
    // until it is used.
    constexpr size_t kAhead = size_t(160) << 20;
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    // Both settings must precede the malloc. The first makes it extend the heap instead of mapping
    // a separate block, and the second keeps the freed 160 MiB from being trimmed, being below the
    // 512 MiB threshold.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    void *block = std::malloc(kAhead);
    if (!block)
      return;
    // The advice covers whole 2 MiB pages, so the start is rounded up and the heap's end down: a
    // block at 3 MiB with the end at 163 MiB gives 4 to 162 MiB.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHuge - 1);
    std::free(block);
#ifdef MADV_HUGEPAGE
    if (to > from)
      madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
  });
#endif
}

int OpenRegularFile(const QString &fileName, QString *error) {
  int fd;
  // Opening a FIFO for reading would wait for a writer; O_NONBLOCK never waits.
  while ((fd = ::open(NativeNameBytes(fileName).constData(),
                      O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) < 0 &&
         errno == EINTR) {
  }
  if (fd < 0) {
    Failed(error, fileName, errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    Failed(error, fileName, code);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (S_ISDIR(info.st_mode))
      Failed(error, fileName, EISDIR);
    else if (error)
      *error = QStringLiteral("%1: not a regular file")
                   .arg(QDir::toNativeSeparators(ShownName(fileName)));
    return -1;
  }
  // Reads of a regular file never wait anyway; the flag is taken off for the libraries.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ListFolder(const QString &folder, std::vector<TFolderEntry> &entries) {
  entries.clear();
  DIR *dir = ::opendir(NativeNameBytes(folder).constData());
  if (!dir)
    return false;
  const int dirFd = ::dirfd(dir);
  const auto timeOf = [](const struct statx_timestamp &t) {
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000, QTimeZone::utc());
  };
  while (const dirent *entry = ::readdir(dir)) {
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      continue;
    TFolderEntry item;
    item.name = QByteArray(name);
    struct statx info {};
    const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    // A link is taken for what it leads to; one that leads nowhere for itself.
    if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, mask, &info) == 0 ||
        ::statx(dirFd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &info) == 0) {
      item.isFolder = S_ISDIR(info.stx_mode);
      item.size = S_ISLNK(info.stx_mode) ? 0 : static_cast<qint64>(info.stx_size);
      item.created = (info.stx_mask & STATX_BTIME) && info.stx_btime.tv_sec != 0
                         ? timeOf(info.stx_btime)
                         : timeOf(info.stx_mtime);
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  return true;
}

bool SyncPath(const QString &path, QString *error) {
  int fd;
  while ((fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) <
             0 &&
         errno == EINTR) {
  }
  if (fd < 0)
    return Failed(error, path, errno);
  int result;
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  // Saved before close can change it. It means something only when result is not 0, since a
  // successful fsync does not reset errno.
  const int code = errno;
  ::close(fd);
  // A file system that cannot flush a folder keeps its entries in order by itself.
  if (result != 0 && code != EINVAL)
    return Failed(error, path, code);
  return true;
}

bool RenamePath(const QString &from, const QString &to, bool replace, QString *error) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (replace) {
    if (::rename(source.constData(), target.constData()) != 0)
      return Failed(error, to, errno);
    return true;
  }
  // The kernel checks for an existing target and renames in one step, so no other process can
  // create the name in between.
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0)
    return true;
  // These two codes mean that the flag or the call is unsupported. Any other, such as EEXIST, is
  // the real answer and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS)
    return Failed(error, to, errno);
  // A file system without the flag: a second name, then the first one removed;
  // link never replaces. A folder cannot be linked and is renamed after a look.
  if (::link(source.constData(), target.constData()) == 0) {
    ::unlink(source.constData());
    return true;
  }
  // EPERM is what link gives for a folder, so only that case goes on to the plain rename.
  if (errno != EPERM || !QFileInfo(from).isDir())
    return Failed(error, to, errno);
  if (QFileInfo::exists(to))
    return Failed(error, to, EEXIST);
  if (::rename(source.constData(), target.constData()) != 0)
    return Failed(error, to, errno);
  return true;
}

bool TDurableSteps::SyncFile(const QString &fileName, QString *error) const {
  return SyncPath(fileName, error);
}

bool TDurableSteps::SyncFolder(const QString &folder, QString *error) const {
  return SyncPath(folder, error);
}

bool TDurableSteps::Rename(const QString &from, const QString &to, bool replace,
                           QString *error) const {
  return RenamePath(from, to, replace, error);
}

bool TDurableSteps::PutInPlace(const QString &from, const QString &to, QString *error,
                               Existing existing) const {
  QString reason;
  // The && chain stops at the first failure, so the name never appears before the data is flushed,
  // and reason holds the message of the step that failed.
  const bool done = SyncFile(from, &reason) &&
                    Rename(from, to, existing == Existing::Replace, &reason) &&
                    SyncFolder(QFileInfo(to).absolutePath(), &reason);
  if (!done && error)
    *error = reason;
  return done;
}

bool TDurableSteps::MakeFolders(const QString &folder, QString *error) const {
  QStringList missing;
  for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
       !QFileInfo(path).isDir();) {
    missing.prepend(path);
    const QString parent = QFileInfo(path).path();
    if (parent == path)
      break;
    path = parent;
  }
  for (const QString &path : missing) {
    // Another copy may have made it meanwhile; its holder is synced all the same.
    if (::mkdir(NativeNameBytes(path).constData(), 0777) != 0 && errno != EEXIST)
      return Failed(error, path, errno);
    if (!SyncFolder(QFileInfo(path).path(), error))
      return false;
  }
  return true;
}

bool UserCanWriteFolder(const QString &folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat info {};
  if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  struct statvfs mount {};
  if (::statvfs(path.constData(), &mount) == 0 && (mount.f_flag & ST_RDONLY))
    return false;
  // Only the first matching class counts, as in the system's own permission check: with mode 0575
  // the owner is refused although the group may write.
  if (info.st_uid == geteuid())
    return (info.st_mode & S_IWUSR) != 0;
  if (InGroup(info.st_gid))
    return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

int AllowedProcessorCount() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  int count = online > 0 ? int(online) : 1;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
    const int allowed = CPU_COUNT(&mask);
    if (allowed > 0 && allowed < count)
      count = allowed;
  }
  return count;
}

bool IsTerminal(std::FILE *stream) {
  return isatty(fileno(stream)) != 0;
}

QString UserName() {
  const uid_t uid = geteuid();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(uid);
}

} // namespace OsUtils
