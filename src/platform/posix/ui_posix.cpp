// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/posix/backend_posix.h"

namespace platform {
namespace posix {

bool DispatchOneMessage() {
  return false;
}

void ShowMessageBox(const char* text, const char* caption, std::uint32_t type, bool desktopOwner) {
  (void)text;
  (void)caption;
  (void)type;
  (void)desktopOwner;
}

}  // namespace posix
}  // namespace platform
