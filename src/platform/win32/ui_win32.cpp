// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

bool DispatchOneMessage() {
  return false;
}

void ShowMessageBox(const char* text, const char* caption, std::uint32_t type, bool desktopOwner) {
  (void)text;
  (void)caption;
  (void)type;
  (void)desktopOwner;
}

}  // namespace win32
}  // namespace platform
