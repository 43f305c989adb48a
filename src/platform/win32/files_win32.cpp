// Files through the ANSI Win32 calls. Each OpenMode is one combination of
// access, share mode and disposition for CreateFileA.
#include <windows.h>
// The seam's names, not the A/W macros of <windows.h>.
#undef MoveFile
#undef DeleteFile

#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {
namespace {

HANDLE Native(Handle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

Handle OpenFile(const char* path, OpenMode mode) {
  if (!path) return kInvalidHandle;
  DWORD access = 0;
  DWORD share = 0;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = 0;
  switch (mode) {
    case OpenMode::kReadExclusive:
      access = GENERIC_READ;
      break;
    case OpenMode::kReadShared:
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      break;
    case OpenMode::kQueryExclusive:
      access = 0;  // attributes and size only
      break;
    case OpenMode::kWriteCreate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case OpenMode::kWriteNew:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = CREATE_NEW;
      flags = FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case OpenMode::kReadWriteExisting:
      access = GENERIC_READ | GENERIC_WRITE;
      // The program's own files: a link in their place is opened as
      // itself, never followed.
      flags = FILE_FLAG_OPEN_REPARSE_POINT;
      break;
  }
  // No security attributes, no template.
  HANDLE file =
      CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  // INVALID_HANDLE_VALUE is kInvalidHandle.
  return reinterpret_cast<Handle>(file);
}

bool ReadFile(Handle file, void* buffer, std::uint32_t size,
              std::uint32_t* done) {
  DWORD got = 0;
  BOOL ok = ::ReadFile(Native(file), buffer, size, &got, nullptr);
  if (done) *done = got;
  return ok != FALSE;
}

// WriteFile on a disk file writes everything or fails; a short count is
// treated as a failure all the same.
bool WriteFile(Handle file, const void* data, std::uint32_t size) {
  DWORD put = 0;
  BOOL ok = ::WriteFile(Native(file), data, size, &put, nullptr);
  return ok != FALSE && put == size;
}

// INVALID_SET_FILE_POINTER is also a valid low word of a large position,
// but position 0 is asked for, so the value alone means failure.
bool SeekToStart(Handle file) {
  return SetFilePointer(Native(file), 0, nullptr, FILE_BEGIN) !=
         INVALID_SET_FILE_POINTER;
}

// INVALID_FILE_SIZE is a failure only when GetLastError says so.
bool FileSize(Handle file, std::uint64_t* size) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  DWORD low = GetFileSize(Native(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  if (size) *size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

// The three calls a scan makes: CreateFileA, GetFileSize, CloseHandle.
bool SharedFileSize(const char* path, std::uint64_t* size) {
  Handle file = OpenFile(path, OpenMode::kReadShared);
  if (file == kInvalidHandle) return false;
  std::uint64_t found = 0;
  if (!FileSize(file, &found)) found = 0;
  CloseFile(file);
  if (size) *size = found;
  return true;
}

bool FlushFile(Handle file) { return FlushFileBuffers(Native(file)) != FALSE; }

bool CloseFile(Handle file) { return CloseHandle(Native(file)) != FALSE; }

bool MoveFile(const char* from, const char* to, bool replaceExisting) {
  DWORD flags = MOVEFILE_WRITE_THROUGH;
  if (replaceExisting) flags |= MOVEFILE_REPLACE_EXISTING;
  return MoveFileExA(from, to, flags) != FALSE;
}

bool DeleteFile(const char* path) { return DeleteFileA(path) != FALSE; }

// Win32 offers no flush for a folder's entries; MOVEFILE_WRITE_THROUGH
// already waited for the rename.
bool FlushDirectory(const char* path) {
  (void)path;
  return true;
}

}  // namespace win32
}  // namespace platform
