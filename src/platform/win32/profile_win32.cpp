// Definition files through the system's own profile functions.
#include <windows.h>

#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

// GetPrivateProfileStringA: the value cut to size - 1 and NUL-terminated, or
// the default when the section or key is missing. Note: a file name without
// a folder is looked up in the Windows folder, so callers pass full paths.
std::uint32_t ProfileString(const char* section, const char* key,
                            const char* defaultText, char* buffer,
                            std::uint32_t size, const char* file) {
  return GetPrivateProfileStringA(section, key, defaultText, buffer, size,
                                  file);
}

// GetPrivateProfileIntA: the key's integer value, or the default when the
// key is missing.
std::uint32_t ProfileInt(const char* section, const char* key, int defaultValue,
                         const char* file) {
  return GetPrivateProfileIntA(section, key, defaultValue, file);
}

}  // namespace win32
}  // namespace platform
