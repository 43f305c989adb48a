// Looking for another program's main window by its class.
#include <windows.h>

#include "platform/backend.h"

namespace platform {
namespace native {

// FindWindowA with no window name: any top-level window of that class,
// whatever its title.
bool FindTopLevelWindow(const char* className) {
  if (className == nullptr) return false;
  return FindWindowA(className, nullptr) != nullptr;
}

}  // namespace native
}  // namespace platform
