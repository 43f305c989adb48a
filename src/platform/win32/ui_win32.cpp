// Message queue and message boxes through the ANSI user32 calls.
#include <windows.h>

#include "platform/backend.h"

namespace platform {
namespace native {

// PeekMessageA with no window filter and no message range removes the next
// message of this thread without waiting.
bool DispatchOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void ShowMessageBox(const char* text, const char* caption, std::uint32_t type,
                    bool desktopOwner) {
  HWND owner = desktopOwner ? GetDesktopWindow() : nullptr;
  MessageBoxA(owner, text, caption, type);
}

}  // namespace native
}  // namespace platform
