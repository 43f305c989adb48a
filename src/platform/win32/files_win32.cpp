// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

Handle OpenFile(const char* path, OpenMode mode) {
  (void)path;
  (void)mode;
  return kInvalidHandle;
}

bool ReadFile(Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) {
  (void)file;
  (void)buffer;
  (void)size;
  (void)done;
  return false;
}

bool WriteFile(Handle file, const void* data, std::uint32_t size) {
  (void)file;
  (void)data;
  (void)size;
  return false;
}

bool SeekToStart(Handle file) {
  (void)file;
  return false;
}

bool FileSize(Handle file, std::uint64_t* size) {
  (void)file;
  (void)size;
  return false;
}

bool FlushFile(Handle file) {
  (void)file;
  return false;
}

bool CloseFile(Handle file) {
  (void)file;
  return false;
}

bool MoveFile(const char* from, const char* to, bool replaceExisting) {
  (void)from;
  (void)to;
  (void)replaceExisting;
  return false;
}

bool DeleteFile(const char* path) {
  (void)path;
  return false;
}

bool FlushDirectory(const char* path) {
  (void)path;
  return false;
}

}  // namespace win32
}  // namespace platform
