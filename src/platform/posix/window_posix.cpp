// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/posix/backend_posix.h"

namespace platform {
namespace posix {

bool FindTopLevelWindow(const char* className) {
  (void)className;
  return false;
}

}  // namespace posix
}  // namespace platform
