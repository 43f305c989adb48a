// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

std::uint32_t ProfileString(const char* section, const char* key, const char* defaultText, char* buffer, std::uint32_t size, const char* file) {
  (void)section;
  (void)key;
  (void)defaultText;
  (void)buffer;
  (void)size;
  (void)file;
  return 0;
}

std::uint32_t ProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
  (void)section;
  (void)key;
  (void)defaultValue;
  (void)file;
  return 0;
}

}  // namespace win32
}  // namespace platform
