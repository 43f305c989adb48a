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

bool FindNext(Handle search, FindData* entry) {
  if (search == kInvalidHandle || !entry) return false;
  WIN32_FIND_DATAA found;
  if (!::FindNextFileA(reinterpret_cast<HANDLE>(search), &found)) return false;
  Fill(found, entry);
  return true;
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

// The walks recognise the tool by its name "update.exe" on Windows.
bool IsRunningExecutable(const char* path) {
  (void)path;
  return false;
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

}  // namespace win32
}  // namespace platform
