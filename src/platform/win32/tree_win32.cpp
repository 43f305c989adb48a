// Folder enumeration, attributes, folder creation and whole-file copies
// through the ANSI calls of kernel32.
#include <windows.h>

#include <cstring>

// <windows.h> maps these names onto their A/W forms by macro; the backend's
// own functions keep the plain names that backend_win32.h declares.
#undef CreateDirectory
#undef RemoveDirectory
#undef CopyFile

#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {
namespace {

void Fill(const WIN32_FIND_DATAA& found, FindData* entry) {
  static_assert(sizeof(entry->name) == sizeof(found.cFileName),
                "FindData mirrors WIN32_FIND_DATAA's name field");
  std::memcpy(entry->name, found.cFileName, sizeof(entry->name));
  entry->name[sizeof(entry->name) - 1] = '\0';
  entry->attributes = found.dwFileAttributes;
  entry->size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) |
                found.nFileSizeLow;
}

// Opens any file or folder for its identity only: no data access, every
// kind of sharing, folders included (backup semantics).
bool IdentityOfPath(const char* path, FileIdentity* identity,
                    std::uint64_t* size) {
  HANDLE file = ::CreateFileA(
      path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  if (!ok) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                    info.nFileIndexLow;
  if (size)
    *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
            info.nFileSizeLow;
  return true;
}

}  // namespace

Handle FindFirst(const char* searchPath, FindData* entry) {
  if (!searchPath || !entry) return kInvalidHandle;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA(searchPath, &found);
  if (search == INVALID_HANDLE_VALUE) return kInvalidHandle;
  Fill(found, entry);
  return reinterpret_cast<Handle>(search);
}

// FindFirstFileA already delivers every attribute with the name.
Handle FindFirstBasic(const char* searchPath, FindData* entry) {
  return FindFirst(searchPath, entry);
}

// FindNextFileA answers FALSE both at the end of the listing and when the
// listing fails; only ERROR_NO_MORE_FILES means the end.
FindNextResult FindNext(Handle search, FindData* entry) {
  if (search == kInvalidHandle || !entry) return FindNextResult::kFailed;
  WIN32_FIND_DATAA found;
  if (!::FindNextFileA(reinterpret_cast<HANDLE>(search), &found))
    return ::GetLastError() == ERROR_NO_MORE_FILES
               ? FindNextResult::kNoMoreEntries
               : FindNextResult::kFailed;
  Fill(found, entry);
  return FindNextResult::kEntry;
}

bool FindClose(Handle search) {
  if (search == kInvalidHandle) return false;
  return ::FindClose(reinterpret_cast<HANDLE>(search)) != FALSE;
}

std::uint32_t GetAttributes(const char* path) {
  if (!path) return kInvalidAttributes;
  return ::GetFileAttributesA(path);  // INVALID_FILE_ATTRIBUTES on failure
}

bool SetAttributes(const char* path, std::uint32_t attributes) {
  if (!path) return false;
  return ::SetFileAttributesA(path, attributes) != FALSE;
}

bool CreateDirectory(const char* path) {
  if (!path) return false;
  return ::CreateDirectoryA(path, nullptr) != FALSE;
}

bool RemoveDirectory(const char* path) {
  if (!path) return false;
  return ::RemoveDirectoryA(path) != FALSE;
}

bool CopyFile(const char* from, const char* to, bool failIfExists) {
  if (!from || !to) return false;
  return ::CopyFileA(from, to, failIfExists ? TRUE : FALSE) != FALSE;
}

// The program's own identity and size are looked up once; a candidate is
// first compared by size (one attribute query, no open), and only a file of
// the same size is opened for its identity.
bool IsRunningExecutable(const char* path) {
  static const struct SelfIdentity {
    bool known;
    FileIdentity identity;
    std::uint64_t size;
  } self = [] {
    SelfIdentity found{};
    char buffer[1024];
    DWORD length = ::GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    found.known = length > 0 && length < sizeof(buffer) &&
                  IdentityOfPath(buffer, &found.identity, &found.size);
    return found;
  }();
  if (!self.known || !path || !*path) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                       data.nFileSizeLow;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || size != self.size)
    return false;
  FileIdentity other;
  return IdentityOfPath(path, &other, nullptr) && other == self.identity;
}

// Flushing a whole volume needs administrator rights on Windows
// (FlushFileBuffers on "\\.\C:"); callers flush file by file instead.
bool FlushVolume(const char* path) {
  (void)path;
  return false;
}

// Windows offers no per-file way to drop cached content; nothing to do.
bool ReleaseCache(const char* path) {
  (void)path;
  return true;
}

// GetFileAttributesA reports a link or junction itself. Only "file not
// found" and "path not found" mean absent; any other error (access denied,
// a bad name, a device error) leaves the question open.
EntryState LookupEntry(const char* path, std::uint32_t* attributes) {
  if (!path || !*path) return EntryState::kAbsent;
  DWORD word = ::GetFileAttributesA(path);
  if (word == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
               ? EntryState::kAbsent
               : EntryState::kUnknown;
  }
  if (attributes) *attributes = word;
  return EntryState::kPresent;
}

bool IdentityOf(const char* path, FileIdentity* identity) {
  if (!path || !*path || !identity) return false;
  return IdentityOfPath(path, identity, nullptr);
}

// The bytes available to the calling user, which quotas may lower below the
// volume's free bytes.
bool FreeSpace(const char* path, std::uint64_t* bytes) {
  if (!path || !*path || !bytes) return false;
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExA(path, &available, nullptr, nullptr)) return false;
  *bytes = available.QuadPart;
  return true;
}

}  // namespace win32
}  // namespace platform
