// User interface on POSIX: there is no message queue, and a message box is
// printed to standard output (caption on one line, then the text) so that a
// run can be followed in a terminal or captured by a test.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/windows_1252.h"

namespace platform {
namespace native {
namespace {

// Windows-1252 text as UTF-8, with CR LF line ends turned into LF.
std::string TerminalText(const char* text) {
  if (!text) return std::string();
  std::string lines;
  for (const char* p = text; *p; ++p)
    if (!(p[0] == '\r' && p[1] == '\n')) lines += *p;
  return windows1252::ToUtf8(lines.data(), lines.size());
}

}  // namespace

bool DispatchOneMessage() { return false; }

// Returns at once, as a box closed by the user would. The box type and the
// owner have no meaning in a terminal.
void ShowMessageBox(const char* text, const char* caption, std::uint32_t type,
                    bool desktopOwner) {
  (void)type;
  (void)desktopOwner;
  std::string out = TerminalText(caption);
  out += '\n';
  out += TerminalText(text);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace native
}  // namespace platform
