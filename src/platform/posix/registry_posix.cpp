// The registry on POSIX systems: one text file in the registry editor's
// export format, the format that `reg export` and `regedit /E` write (Wine's
// included). It stands in for the machine's registry and is read afresh on
// every open, so an edit of the file shows at once. The file's reader and
// writer are in reg_file.h; this file finds, reads and replaces the file and
// gives out the key handles.
//
// Location: $UPDATE_REGISTRY_FILE when set and not empty, otherwise
// /etc/brenvick/registry.reg (machine-wide, like HKEY_LOCAL_MACHINE).
//
// The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE\X is SOFTWARE\WOW6432Node\X
// when the file holds any key under WOW6432Node (an export from 64-bit
// Windows), otherwise SOFTWARE\X (an export from 32-bit Windows, or a file
// written by hand).
//
// Texts reach the caller as the ANSI (Windows-1252) form of RegQueryValueExA:
// characters outside Windows-1252 become '?'. Deleting a key rewrites the
// whole file in its own encoding and header, through a temporary file that
// replaces the old one by rename, so a reader sees either the old or the new
// file. Comments and the layout of the old file are not kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/posix/reg_file.h"

namespace platform {
namespace native {
namespace {

namespace reg = posix::reg;
using reg::Text;

constexpr const char* kDefaultRegistryFile = "/etc/brenvick/registry.reg";
constexpr std::size_t kMaxFileSize = 64u << 20;

// Reads the whole file into memory; false when it cannot be read.
bool ReadWholeFile(const char* path, std::string* bytes) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes->append(chunk, static_cast<std::size_t>(got));
    if (bytes->size() > kMaxFileSize) {
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

const char* RegistryFilePath() {
  const char* path = std::getenv("UPDATE_REGISTRY_FILE");
  return (path && *path) ? path : kDefaultRegistryFile;
}

// Loads the registry file; a status code other than 0 when it is missing or
// not an export file.
long LoadRegistry(const std::string& path, reg::File* file) {
  std::string bytes;
  if (!ReadWholeFile(path.c_str(), &bytes)) return kErrorFileNotFound;
  return reg::Parse(bytes, file) ? kRegistrySuccess : kErrorBadDatabase;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Replaces the file by a new one through a temporary file and rename.
long StoreRegistry(const std::string& path, const reg::File& file) {
  std::string bytes = reg::Serialize(file);
  struct stat info;
  mode_t mode = 0644;
  if (stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno == EACCES ? kErrorAccessDenied : kErrorCannotWrite;
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return kErrorCannotWrite;
  }
  // Make the rename itself durable.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  int dirFd = open(folder.empty() ? "." : folder.c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return kRegistrySuccess;
}

// ---- open keys --------------------------------------------------------------

struct OpenKey {
  std::string file;  // the registry file it was read from
  Text requested;    // the path as asked for, before the 32-bit view
  Text resolved;     // the path the values were taken from
  std::vector<reg::Value> values;
};

OpenKey* FromHandle(RegistryKey key) { return reinterpret_cast<OpenKey*>(key); }

Text JoinPath(const Text& parent, const char* subkey) {
  Text relative =
      reg::CanonicalPath(reg::FromAnsi(subkey, std::strlen(subkey)));
  if (relative.empty()) return parent;
  return parent + u"\\" + relative;
}

}  // namespace

long RegistryOpenKey(RegistryRoot root, const char* subkey,
                     RegistryAccess access, RegistryKey* key) {
  (void)access;  // the file has no access control of its own
  if (key == nullptr || subkey == nullptr || subkey[0] == '\\')
    return kErrorInvalidParameter;
  if (root != RegistryRoot::kLocalMachine) return kErrorFileNotFound;
  std::string path = RegistryFilePath();
  reg::File file;
  long status = LoadRegistry(path, &file);
  if (status != kRegistrySuccess) return status;
  Text requested = JoinPath(u"HKEY_LOCAL_MACHINE", subkey);
  Text resolved = reg::ResolveView(file, requested);
  if (!reg::SameName(resolved, u"HKEY_LOCAL_MACHINE") &&
      !reg::KeyExists(file, resolved))
    return kErrorFileNotFound;
  OpenKey* open = new OpenKey{path, requested, resolved, {}};
  if (const reg::Key* found = reg::FindKey(file, resolved))
    open->values = found->values;
  *key = reinterpret_cast<RegistryKey>(open);
  return kRegistrySuccess;
}

long RegistryQueryValue(RegistryKey key, const char* valueName,
                        std::uint32_t* type, void* data, std::uint32_t* size) {
  OpenKey* open = FromHandle(key);
  if (open == nullptr) return kErrorInvalidHandle;
  Text name =
      valueName ? reg::FromAnsi(valueName, std::strlen(valueName)) : Text();
  for (const reg::Value& value : open->values) {
    if (!reg::SameName(value.name, name)) continue;
    std::string bytes = reg::AnsiData(value);
    if (type) *type = value.type;
    if (size == nullptr)
      return data ? kErrorInvalidParameter : kRegistrySuccess;
    std::uint32_t needed = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr) {
      *size = needed;
      return kRegistrySuccess;
    }
    if (*size < needed) {
      *size = needed;
      return kErrorMoreData;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *size = needed;
    return kRegistrySuccess;
  }
  return kErrorFileNotFound;
}

// RegDeleteKeyA: removes `subkey` below `parent`, which must have no subkeys
// of its own, and rewrites the file.
long RegistryDeleteKey(RegistryKey parent, const char* subkey) {
  OpenKey* open = FromHandle(parent);
  if (open == nullptr) return kErrorInvalidHandle;
  if (subkey == nullptr || subkey[0] == '\0' || subkey[0] == '\\')
    return kErrorInvalidParameter;
  reg::File file;
  long status = LoadRegistry(open->file, &file);
  if (status != kRegistrySuccess) return status;
  Text target = reg::ResolveView(file, JoinPath(open->requested, subkey));
  if (!reg::KeyExists(file, target)) return kErrorFileNotFound;
  if (reg::HasSubkeys(file, target)) return kErrorAccessDenied;
  reg::RemoveKey(&file, target);
  return StoreRegistry(open->file, file);
}

long RegistryCloseKey(RegistryKey key) {
  OpenKey* open = FromHandle(key);
  if (open == nullptr) return kErrorInvalidHandle;
  delete open;
  return kRegistrySuccess;
}

}  // namespace native
}  // namespace platform
