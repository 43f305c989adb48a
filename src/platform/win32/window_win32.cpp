// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

bool FindTopLevelWindow(const char* className) {
  (void)className;
  return false;
}

}  // namespace win32
}  // namespace platform
