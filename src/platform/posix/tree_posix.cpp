// Folder enumeration, attributes, folder creation and whole-file copies on
// POSIX, standing in for FindFirstFileA & co.
//
// Attribute mapping (the Win32 attribute word is used as-is by the core):
//  - a folder reports kAttrDirectory, nothing else;
//  - a regular file without owner write permission reports kAttrReadOnly
//    alone ("read-only alone");
//  - a regular file with owner write permission reports kAttrNormal;
//  - anything else (fifo, socket, device) reports kAttrDevice | kAttrSystem,
//    so that it is never taken for a file that can be opened or replaced;
//  - lookupEntry reports a symbolic link itself as kAttrReparsePoint (with
//    kAttrDirectory when it leads to a folder), as GetFileAttributesA does;
//  - kAttrHidden and kAttrArchive are never reported.
// Setting attributes: kAttrReadOnly in the word removes every write
// permission of a regular file; a word without it (kAttrNormal) gives the
// owner write permission back. Folders and other entries are left alone.
//
// A folder's attribute word comes from the entry type readdir gives; other
// entries are looked at with a stat, except in findFirstBasic searches.
//
// Enumeration: "*.*" and "*" select every entry; other patterns follow the
// Windows wildcard rules ('*' any run of characters, '?' one character,
// letters compared without regard to ASCII case). "." and ".." are
// delivered first, as Win32 does for every folder but a drive's root.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/ascii.h"
#include "platform/backend.h"
#include "platform/posix/native_path_posix.h"

namespace platform {
namespace native {
namespace {

struct Search {
  DIR* dir;
  std::string pattern;
  bool everyEntry;    // the pattern selects every name ("*.*" or "*")
  int dotsDelivered;  // how many of "." and ".." were delivered so far
  bool basic;         // only the folder bit must be right (findFirstBasic)
};

// "*.*" selects every entry on Windows, names without a dot included.
bool SelectsEveryEntry(const std::string& pattern) {
  return pattern == "*.*" || pattern == "*";
}

bool PatternMatches(const Search* search, const char* name) {
  return search->everyEntry ||
         ascii::WildcardMatch(search->pattern.c_str(), name);
}

std::uint32_t AttributesOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return kAttrDirectory;
  if (S_ISREG(info.st_mode))
    return (info.st_mode & S_IWUSR) ? kAttrNormal : kAttrReadOnly;
  return kAttrDevice | kAttrSystem;
}

// Follows symbolic links like Win32 follows junctions; a dangling link is
// reported by the link itself.
bool StatEntry(int dirFd, const char* name, struct stat* info) {
  if (fstatat(dirFd, name, info, 0) == 0) return true;
  return fstatat(dirFd, name, info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The attribute word as far as the entry's type from readdir tells it
// without a stat: always for folders and special files, for a regular file
// only when the search need not tell read-only files apart or know sizes
// (both live in its status). kInvalidAttributes when a stat must decide, as
// for links, which are followed, and for file systems that give no type.
std::uint32_t AttributesOfType(unsigned char type, bool basic) {
  switch (type) {
    case DT_DIR:
      return kAttrDirectory;
    case DT_REG:
      return basic ? kAttrNormal : kInvalidAttributes;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
      return kAttrDevice | kAttrSystem;
    default:
      return kInvalidAttributes;
  }
}

enum class Filled { kDelivered, kVanished, kFailed };

Filled Fill(Search* search, const char* name, unsigned char type,
            FindData* entry) {
  std::size_t length = std::strlen(name);
  // Cannot be delivered whole: the listing would be incomplete.
  if (length >= sizeof(entry->name)) return Filled::kFailed;
  std::uint32_t attributes = AttributesOfType(type, search->basic);
  std::uint64_t size = 0;
  if (attributes == kInvalidAttributes) {
    struct stat info;
    if (!StatEntry(dirfd(search->dir), name, &info))
      // Removed since readdir saw it: as if it had never been listed.
      return errno == ENOENT ? Filled::kVanished : Filled::kFailed;
    attributes = AttributesOf(info);
    if (S_ISREG(info.st_mode)) size = static_cast<std::uint64_t>(info.st_size);
  }
  std::memcpy(entry->name, name, length + 1);
  entry->attributes = attributes;
  entry->size = size;
  return Filled::kDelivered;
}

// Delivers the next matching entry: first "." and "..", then what readdir
// gives, in its order. readdir answers null both at the end and on an
// error; only errno tells them apart.
FindNextResult NextEntry(Search* search, FindData* entry) {
  while (search->dotsDelivered < 2) {
    const char* dotName = search->dotsDelivered == 0 ? "." : "..";
    ++search->dotsDelivered;
    if (PatternMatches(search, dotName))
      return Fill(search, dotName, DT_DIR, entry) == Filled::kDelivered
                 ? FindNextResult::kEntry
                 : FindNextResult::kFailed;
  }
  for (;;) {
    errno = 0;
    struct dirent* found = readdir(search->dir);
    if (!found)
      return errno == 0 ? FindNextResult::kNoMoreEntries
                        : FindNextResult::kFailed;
    const char* name = found->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!PatternMatches(search, name)) continue;
    switch (Fill(search, name, found->d_type, entry)) {
      case Filled::kDelivered:
        return FindNextResult::kEntry;
      case Filled::kVanished:
        continue;
      case Filled::kFailed:
        return FindNextResult::kFailed;
    }
  }
}

}  // namespace

namespace {

Handle StartSearch(const char* searchPath, FindData* entry, bool basic) {
  if (!searchPath || !entry) return kInvalidHandle;
  std::string native = NativePath(searchPath);
  std::string::size_type slash = native.rfind('/');
  std::string folder;
  std::string pattern;
  if (slash == std::string::npos) {
    folder = ".";
    pattern = native;
  } else {
    folder = slash == 0 ? "/" : native.substr(0, slash);
    pattern = native.substr(slash + 1);
  }
  if (pattern.empty()) return kInvalidHandle;  // Win32 refuses "dir\" too
  DIR* dir = opendir(folder.c_str());
  if (!dir) return kInvalidHandle;
  Search* search = new (std::nothrow)
      Search{dir, pattern, SelectsEveryEntry(pattern), 0, basic};
  if (!search) {
    closedir(dir);
    return kInvalidHandle;
  }
  if (NextEntry(search, entry) != FindNextResult::kEntry) {
    // Nothing matches (Win32 answers ERROR_FILE_NOT_FOUND with no handle),
    // or the listing failed at once.
    closedir(dir);
    delete search;
    return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(search);
}

}  // namespace

Handle FindFirst(const char* searchPath, FindData* entry) {
  return StartSearch(searchPath, entry, false);
}

// A regular file comes as kAttrNormal whatever its permissions, so no entry
// but a link or one of a type-less file system costs a stat.
Handle FindFirstBasic(const char* searchPath, FindData* entry) {
  return StartSearch(searchPath, entry, true);
}

FindNextResult FindNext(Handle handle, FindData* entry) {
  if (handle == kInvalidHandle || handle == 0 || !entry)
    return FindNextResult::kFailed;
  return NextEntry(reinterpret_cast<Search*>(handle), entry);
}

bool FindClose(Handle handle) {
  if (handle == kInvalidHandle || handle == 0) return false;
  Search* search = reinterpret_cast<Search*>(handle);
  bool closed = closedir(search->dir) == 0;
  delete search;
  return closed;
}

std::uint32_t GetAttributes(const char* path) {
  if (!path || !*path) return kInvalidAttributes;
  struct stat info;
  if (stat(NativePath(path).c_str(), &info) != 0) return kInvalidAttributes;
  return AttributesOf(info);
}

bool SetAttributes(const char* path, std::uint32_t attributes) {
  if (!path || !*path) return false;
  std::string native = NativePath(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;  // nothing to map for folders
  mode_t mode = info.st_mode & 07777;
  if (attributes & kAttrReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return chmod(native.c_str(), mode) == 0;
}

bool CreateDirectory(const char* path) {
  if (!path || !*path) return false;
  return mkdir(NativePath(path).c_str(), 0777) == 0;
}

bool RemoveDirectory(const char* path) {
  if (!path || !*path) return false;
  return rmdir(NativePath(path).c_str()) == 0;
}

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Plain read/write copy for file systems where the kernel cannot copy.
bool CopyByReading(int in, int out, off_t done) {
  if (lseek(in, done, SEEK_SET) < 0 || lseek(out, done, SEEK_SET) < 0)
    return false;
  static constexpr std::size_t kChunk = 1 << 20;
  char* buffer = new (std::nothrow) char[kChunk];
  if (!buffer) return false;
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, buffer, kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!WriteAll(out, buffer, static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  delete[] buffer;
  return ok;
}

// Copies the content with the kernel's in-place copy where the file system
// offers it (no trip through user space, reflinks on btrfs/xfs), falling
// back to reading and writing. The size seen at the start is copied, as a
// file that changes while it is copied has no defined copy anyway.
//
// Large files go in chunks, and the write-back of every full chunk is
// started at once (without waiting for it): the disk then writes while the
// next chunk is copied, instead of all of it in the flush that follows a
// copy. Files below one chunk are left to that flush, which writes them
// together.
bool CopyContent(int in, int out, off_t size) {
  static constexpr off_t kChunk = off_t{8} << 20;
  off_t done = 0;
  off_t started = 0;  // write-back was started for [0, started)
  while (done < size) {
    off_t want = size - done < kChunk ? size - done : kChunk;
    ssize_t copied = copy_file_range(in, nullptr, out, nullptr,
                                     static_cast<std::size_t>(want), 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
          errno == EOPNOTSUPP || errno == EPERM)
        return CopyByReading(in, out, done);
      return false;
    }
    if (copied == 0) break;  // the source shrank meanwhile
    done += copied;
    if (done - started >= kChunk) {
      // Only a hint: a refusal leaves the data to the later flush.
      sync_file_range(out, started, done - started, SYNC_FILE_RANGE_WRITE);
      started = done;
    }
  }
  return true;
}

}  // namespace

// CopyFileA stand-in: replaces the content of `to` (created when missing),
// carries the permission bits and the modification time along, and refuses,
// like Win32, to replace a read-only target (also when running as root).
// The source is opened without waiting, so a pipe planted in its place is
// refused instead of blocking the copy. With `failIfExists` the target is
// created exclusively and never through a link.
bool CopyFile(const char* from, const char* to, bool failIfExists) {
  if (!from || !to || !*from || !*to) return false;
  std::string source = NativePath(from);
  std::string target = NativePath(to);
  int in = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat sourceInfo;
  if (fstat(in, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    close(in);
    return false;
  }
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (failIfExists) {
    flags |= O_EXCL | O_NOFOLLOW;
  } else {
    struct stat targetInfo;
    if (stat(target.c_str(), &targetInfo) == 0) {
      bool sameFile = targetInfo.st_dev == sourceInfo.st_dev &&
                      targetInfo.st_ino == sourceInfo.st_ino;
      if (!S_ISREG(targetInfo.st_mode) || !(targetInfo.st_mode & S_IWUSR) ||
          sameFile) {
        close(in);
        errno = EACCES;
        return false;
      }
    }
    flags |= O_TRUNC;
  }
  int out = open(target.c_str(), flags, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = CopyContent(in, out, sourceInfo.st_size);
  if (ok) {
    struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    futimens(out, times);  // times are carried where allowed
    ok = fchmod(out, sourceInfo.st_mode & 07777) == 0;
  }
  if (close(out) != 0) ok = false;
  close(in);
  // A failed copy leaves no half-written target behind.
  if (!ok) unlink(target.c_str());
  return ok;
}

// Compares device and inode with those of /proc/self/exe, so a copy of the
// program under another name is not taken for the program itself.
// The program's own identity is looked up once: the walks ask for every
// file they meet.
bool IsRunningExecutable(const char* path) {
  static const struct SelfIdentity {
    bool known;
    struct stat info;
  } self = [] {
    SelfIdentity identity{};
    identity.known = stat("/proc/self/exe", &identity.info) == 0;
    return identity;
  }();
  if (!self.known || !path || !*path) return false;
  struct stat other;
  if (stat(NativePath(path).c_str(), &other) != 0) return false;
  return self.info.st_dev == other.st_dev && self.info.st_ino == other.st_ino;
}

// syncfs() writes back every dirty file and folder entry of the file system
// that holds `path`: one call per phase instead of an fsync per file.
bool FlushVolume(const char* path) {
  if (!path || !*path) return false;
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = syncfs(fd) == 0;
  close(fd);
  return ok;
}

// Drops the file's clean cached pages. Dirty ones are not dropped (their
// write-back is merely started), so nothing unwritten is lost.
bool ReleaseCache(const char* path) {
  if (!path || !*path) return false;
  int fd = open(NativePath(path).c_str(),
                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  close(fd);
  return ok;
}

// lstat(2) looks at a link itself. "Absent" is only what the system says is
// absent: no such entry, or a folder on the way that is missing or is not a
// folder; every other failure leaves the question open.
EntryState LookupEntry(const char* path, std::uint32_t* attributes) {
  if (!path || !*path) return EntryState::kAbsent;
  std::string native = NativePath(path);
  struct stat info;
  if (lstat(native.c_str(), &info) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? EntryState::kAbsent
                                                 : EntryState::kUnknown;
  std::uint32_t word = AttributesOf(info);
  if (S_ISLNK(info.st_mode)) {
    struct stat target;
    word = kAttrReparsePoint;
    if (stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
      word |= kAttrDirectory;
  }
  if (attributes) *attributes = word;
  return EntryState::kPresent;
}

bool IdentityOf(const char* path, FileIdentity* identity) {
  if (!path || !*path || !identity) return false;
  struct stat info;
  if (stat(NativePath(path).c_str(), &info) != 0) return false;
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

// f_bavail counts the blocks an unprivileged writer may still use; the
// space kept for root is left out, so the answer errs on the safe side.
bool FreeSpace(const char* path, std::uint64_t* bytes) {
  if (!path || !*path || !bytes) return false;
  struct statvfs info;
  if (statvfs(NativePath(path).c_str(), &info) != 0) return false;
  *bytes = static_cast<std::uint64_t>(info.f_bavail) *
           static_cast<std::uint64_t>(info.f_frsize);
  return true;
}

}  // namespace native
}  // namespace platform
