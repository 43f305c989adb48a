// Text comparison on POSIX. Only equality matters to the callers, so the
// order is plain byte order. Case folding covers ASCII letters only;
// Windows-1252 letters beyond ASCII compare exactly.
#include <cstring>

#include "platform/ascii.h"
#include "platform/backend.h"

namespace platform {
namespace native {

int CompareText(const char* a, const char* b) {
  int result = std::strcmp(a, b);
  return (result > 0) - (result < 0);
}

int CompareTextNoCase(const char* a, const char* b) {
  return ascii::CompareNoCase(a, b);
}

// POSIX stand-in for a single-byte code page (Windows-1252): no lead bytes.
bool IsLeadByte(unsigned char) { return false; }

}  // namespace native
}  // namespace platform
