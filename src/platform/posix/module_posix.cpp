// The running program's own path and its string resources.
#include <unistd.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/posix/string_resources.h"

namespace platform {
namespace {

const posix::StringResource* g_resources = nullptr;
std::size_t g_resourceCount = 0;

}  // namespace

namespace posix {

bool RegisterStringResources(const StringResource* entries, std::size_t count) {
  g_resources = entries;
  g_resourceCount = count;
  return true;
}

}  // namespace posix

namespace native {

// GetModuleFileNameA: the path of the executable from /proc/self/exe. A path
// that does not fit is cut to size - 1 bytes and NUL-terminated, and the
// result is `size`, as on Windows XP and later; the caller tells a cut path
// by that. 0 when the link cannot be read.
std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // readlink does not terminate and reports a cut silently: read one byte
  // more than fits so that a cut shows as a full buffer.
  char path[4097];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  if (static_cast<std::size_t>(length) >= sizeof path) length = sizeof path;
  if (static_cast<std::uint64_t>(length) >= size) {
    std::memcpy(buffer, path, size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, path, static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

// LoadStringA over the registered table. `module` has no meaning here: a
// POSIX program has one table. Identifiers above 65535 name no resource.
int LoadString(const void* module, std::uint32_t id, char* buffer, int size) {
  (void)module;
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  if (id > 0xFFFFu) return 0;
  for (std::size_t i = 0; i < g_resourceCount; ++i) {
    if (g_resources[i].id != id) continue;
    std::size_t length = std::strlen(g_resources[i].text);
    if (length > static_cast<std::size_t>(size - 1))
      length = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, g_resources[i].text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  return 0;
}

}  // namespace native
}  // namespace platform
