// Path conversion for the POSIX backend.
//
// The core forms every path by the Windows rule and only ever adds '\' as a
// separator. On POSIX both '\' and '/' separate components, so a path is
// turned into its native form by replacing each '\' with '/'. A name that
// itself contains '\' therefore cannot be reached through the seam; such
// names do not occur in a game installation.
#pragma once

#include <string>

namespace platform {
namespace native {

inline std::string NativePath(const char* path) {
  std::string native = path ? path : "";
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace native
}  // namespace platform
