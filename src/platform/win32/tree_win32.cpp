// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

Handle FindFirst(const char* searchPath, FindData* entry) {
  (void)searchPath;
  (void)entry;
  return kInvalidHandle;
}

bool FindNext(Handle search, FindData* entry) {
  (void)search;
  (void)entry;
  return false;
}

bool FindClose(Handle search) {
  (void)search;
  return false;
}

std::uint32_t GetAttributes(const char* path) {
  (void)path;
  return kInvalidAttributes;
}

bool SetAttributes(const char* path, std::uint32_t attributes) {
  (void)path;
  (void)attributes;
  return false;
}

bool CreateDirectory(const char* path) {
  (void)path;
  return false;
}

bool RemoveDirectory(const char* path) {
  (void)path;
  return false;
}

bool CopyFile(const char* from, const char* to, bool failIfExists) {
  (void)from;
  (void)to;
  (void)failIfExists;
  return false;
}

bool IsRunningExecutable(const char* path) {
  (void)path;
  return false;
}

}  // namespace win32
}  // namespace platform
