// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/posix/backend_posix.h"

namespace platform {
namespace posix {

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

}  // namespace posix
}  // namespace platform
