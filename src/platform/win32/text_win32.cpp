// Text comparison through the ANSI calls of the system's code page.
#include <windows.h>

#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

int CompareText(const char* a, const char* b) { return lstrcmpA(a, b); }

int CompareTextNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

}  // namespace win32
}  // namespace platform
