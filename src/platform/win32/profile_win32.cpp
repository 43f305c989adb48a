// Definition files through the system's own profile functions.
#include <windows.h>

#include "platform/backend.h"

namespace platform {
namespace native {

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

}  // namespace native
}  // namespace platform
