// Looking for another program's main window by its class.
#include <windows.h>

#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

// FindWindowA with no window name: any top-level window of that class,
// whatever its title.
bool FindTopLevelWindow(const char* className) {
  if (className == nullptr) return false;
  return FindWindowA(className, nullptr) != nullptr;
}

}  // namespace win32
}  // namespace platform
