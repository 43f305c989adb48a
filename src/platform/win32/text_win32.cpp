// Text comparison through the ANSI calls of the system's code page.
#include <windows.h>

#include "platform/backend.h"

namespace platform {
namespace native {

int CompareText(const char* a, const char* b) { return lstrcmpA(a, b); }

int CompareTextNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

}  // namespace native
}  // namespace platform
