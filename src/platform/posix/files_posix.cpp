// Files on POSIX: open(2) descriptors stand in for Win32 file handles.
//
// Paths arrive in Windows form; every backslash is taken as a '/'.
//
// Sharing. Win32 share modes have no POSIX equivalent, so they are emulated
// with advisory flock(2) locks taken without waiting at open time:
//   - "no sharing" (share mode 0)            -> LOCK_EX | LOCK_NB
//   - "others may read" (FILE_SHARE_READ)    -> LOCK_SH | LOCK_NB
// An open whose lock is already taken in a conflicting way fails, as
// CreateFileA fails with a sharing violation. The locks bind every opener
// that goes through this backend (this program and its tools), not foreign
// programs, which is all the emulation needs.
//
// kQueryExclusive (access 0, share mode 0) opens O_RDONLY and takes no lock:
// Windows applies share modes only to opens that read, write or delete, so
// such an open neither waits for nor blocks any other opener (checked under
// Wine: it succeeds beside a holder of either kind, and others still get in
// beside it).
//
// Note: a file created by kWriteCreate is truncated only after its lock is
// held, so a failed open never empties a file that someone else has open.
//
// Only regular files are opened, and never with a wait: every open is
// non-blocking (a pipe would otherwise wait for a writer) and anything that
// is not a regular file is closed again at once. kWriteNew and
// kReadWriteExisting add O_NOFOLLOW, so a link planted at the name of one of
// the program's own files is refused rather than followed.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/backend_posix.h"
#include "platform/posix/native_path_posix.h"

namespace platform {
namespace posix {
namespace {

int Descriptor(Handle file) { return static_cast<int>(file); }

// Retries calls that a signal interrupted.
int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Handle OpenFile(const char* path, OpenMode mode) {
  if (!path || !*path) return kInvalidHandle;
  int flags = O_CLOEXEC | O_NONBLOCK;
  int lock = LOCK_EX;
  bool truncate = false;
  switch (mode) {
    case OpenMode::kReadExclusive:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReadShared:
      flags |= O_RDONLY;
      lock = LOCK_SH;
      break;
    case OpenMode::kQueryExclusive:
      flags |= O_RDONLY;
      lock = 0;
      break;
    case OpenMode::kWriteCreate:
      flags |= O_WRONLY | O_CREAT;
      truncate = true;
      break;
    case OpenMode::kWriteNew:
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case OpenMode::kReadWriteExisting:
      flags |= O_RDWR | O_NOFOLLOW;
      break;
  }
  std::string native = NativePath(path);
  int fd = OpenRetrying(native.c_str(), flags, 0666);
  if (fd < 0) return kInvalidHandle;
  // Folders are not files here, as CreateFileA refuses them without
  // backup semantics; pipes, sockets and devices are not game files.
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      (lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) ||
      (truncate && ::ftruncate(fd, 0) != 0) ||
      ::fcntl(fd, F_SETFL, flags & ~(O_NONBLOCK | O_CREAT | O_EXCL)) != 0) {
    ::close(fd);
    return kInvalidHandle;
  }
  return static_cast<Handle>(fd);
}

// Delivers `size` bytes unless the end of the file comes first, as ReadFile
// does on a disk file (read(2) may return less than asked).
bool ReadFile(Handle file, void* buffer, std::uint32_t size,
              std::uint32_t* done) {
  std::uint32_t total = 0;
  auto* bytes = static_cast<char*>(buffer);
  bool ok = true;
  while (total < size) {
    ssize_t got = ::read(Descriptor(file), bytes + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;  // end of file
    total += static_cast<std::uint32_t>(got);
  }
  if (done) *done = total;
  return ok;
}

bool WriteFile(Handle file, const void* data, std::uint32_t size) {
  std::uint32_t total = 0;
  const auto* bytes = static_cast<const char*>(data);
  while (total < size) {
    ssize_t put = ::write(Descriptor(file), bytes + total, size - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    total += static_cast<std::uint32_t>(put);
  }
  return true;
}

bool SeekToStart(Handle file) {
  return ::lseek(Descriptor(file), 0, SEEK_SET) == 0;
}

bool FileSize(Handle file, std::uint64_t* size) {
  struct stat info;
  if (::fstat(Descriptor(file), &info) != 0) return false;
  if (size) *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

// OpenFile(kReadShared), FileSize and CloseFile in one: the status query
// that refuses a folder also gives the size, read once the lock is held.
// A scan calls it for every file, so a path of usual length is converted
// on the stack.
bool SharedFileSize(const char* path, std::uint64_t* size) {
  if (!path || !*path) return false;
  char buffer[512];
  std::string longPath;
  const char* native = buffer;
  std::size_t length = std::strlen(path);
  if (length < sizeof buffer) {
    for (std::size_t i = 0; i <= length; ++i)
      buffer[i] = path[i] == '\\' ? '/' : path[i];
  } else {
    longPath = NativePath(path);
    native = longPath.c_str();
  }
  int fd = OpenRetrying(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat info;
  bool opened = ::flock(fd, LOCK_SH | LOCK_NB) == 0 &&
                ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (opened && size) *size = static_cast<std::uint64_t>(info.st_size);
  return opened;
}

bool FlushFile(Handle file) { return ::fsync(Descriptor(file)) == 0; }

// The descriptor is released even when close reports an error (POSIX
// leaves it closed); the lock goes with it.
bool CloseFile(Handle file) {
  if (file == kInvalidHandle) return false;
  return ::close(Descriptor(file)) == 0;
}

// rename(2) replaces atomically. Without `replaceExisting` an existing
// target makes the move fail, as MoveFileExA does; renameat2's
// RENAME_NOREPLACE decides that in the same step as the rename, so nothing
// planted between a look and the rename can be replaced. A target that
// another opener holds under the sharing emulation cannot be replaced, as on
// Win32.
bool MoveFile(const char* from, const char* to, bool replaceExisting) {
  if (!from || !to) return false;
  std::string source = NativePath(from);
  std::string target = NativePath(to);
  struct stat info;
  if (!replaceExisting) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                    RENAME_NOREPLACE) == 0)
      return true;
    // File systems without the flag: look, then rename.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::lstat(target.c_str(), &info) == 0 || errno != ENOENT) return false;
    return ::rename(source.c_str(), target.c_str()) == 0;
  }
  int targetFd = -1;
  if (::lstat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return false;
    targetFd = OpenRetrying(target.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (targetFd >= 0 && ::flock(targetFd, LOCK_EX | LOCK_NB) != 0) {
      ::close(targetFd);
      return false;
    }
  }
  bool moved = ::rename(source.c_str(), target.c_str()) == 0;
  if (targetFd >= 0) ::close(targetFd);
  return moved;
}

bool DeleteFile(const char* path) {
  if (!path) return false;
  std::string native = NativePath(path);
  return ::unlink(native.c_str()) == 0;
}

// fsync on the folder makes its entries (a rename in particular) durable.
// An empty folder name means the current folder.
bool FlushDirectory(const char* path) {
  std::string native = NativePath(path);
  if (native.empty()) native = ".";
  int fd = OpenRetrying(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

}  // namespace posix
}  // namespace platform
