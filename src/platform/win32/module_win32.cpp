// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
  (void)buffer;
  (void)size;
  return 0;
}

int LoadString(const void* module, std::uint32_t id, char* buffer, int size) {
  (void)module;
  (void)id;
  (void)buffer;
  (void)size;
  return 0;
}

}  // namespace win32
}  // namespace platform
