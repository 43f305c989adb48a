// The running program's own path and its string resources.
#include <windows.h>
// windows.h maps LoadString to LoadStringA; the seam function keeps its name.
#undef LoadString

#include "platform/backend.h"

namespace platform {
namespace native {

// GetModuleFileNameA of the executable. A path that does not fit comes back
// cut, and the result then equals `size` (Windows XP leaves such a buffer
// unterminated, so it is terminated here).
std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  DWORD length = GetModuleFileNameA(nullptr, buffer, size);
  if (length == 0) {
    buffer[0] = '\0';
    return 0;
  }
  if (length >= size) {
    buffer[size - 1] = '\0';
    return size;
  }
  return length;
}

// LoadStringA from `module` (null: the executable). LoadStringA takes only
// the low 16 bits of an identifier, so larger ones are refused here rather
// than finding some other text.
int LoadString(const void* module, std::uint32_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (id > 0xFFFFu) return 0;
  HINSTANCE instance = module
                           ? static_cast<HINSTANCE>(const_cast<void*>(module))
                           : GetModuleHandleA(nullptr);
  int placed = LoadStringA(instance, id, buffer, size);
  if (placed <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  return placed;
}

}  // namespace native
}  // namespace platform
