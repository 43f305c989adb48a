// Definition files on POSIX: our own reader of them (profile_file.h), the
// one that the likeness check holds to the Windows functions.
#include "platform/backend.h"
#include "platform/posix/profile_file.h"

namespace platform {
namespace native {

std::uint32_t ProfileString(const char* section, const char* key,
                            const char* defaultText, char* buffer,
                            std::uint32_t size, const char* file) {
  return posix::ReadProfileString(section, key, defaultText, buffer, size,
                                  file);
}

std::uint32_t ProfileInt(const char* section, const char* key, int defaultValue,
                         const char* file) {
  return posix::ReadProfileInt(section, key, defaultValue, file);
}

}  // namespace native
}  // namespace platform
