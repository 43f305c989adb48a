// String resources of a program on POSIX systems, which have no resource
// section: each program links a generated table (from the same source as the
// Windows string table) that registers itself before main() runs, and
// LoadString reads from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
namespace posix {

struct StringResource {
  std::uint32_t id;  // 0..65535, like a Win32 string identifier
  const char* text;  // Windows-1252 bytes, NUL-terminated
};

// Makes `entries` the string resources of the running program (the last
// registration wins). Returns true so that it can initialise a static.
bool RegisterStringResources(const StringResource* entries, std::size_t count);

}  // namespace posix
}  // namespace platform
