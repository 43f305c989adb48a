// Fuzzes the POSIX registry stand-in with arbitrary file contents: opening
// the installer's key, reading its value into the run's 256-byte buffer, and
// deleting the key (which rewrites the file) must never crash, overflow or
// leak, and a key that was deleted must be gone when the file is read again.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

char g_folder[] = "/tmp/registry_fuzz_XXXXXX";
std::string g_path;

// Removes the fuzzer's folder when the process ends.
void RemoveFolder() {
  unlink(g_path.c_str());
  rmdir(g_folder);
}

std::string RegistryPath() {
  if (g_path.empty()) {
    if (!mkdtemp(g_folder)) std::abort();
    g_path = std::string(g_folder) + "/registry.reg";
    setenv("UPDATE_REGISTRY_FILE", g_path.c_str(), 1);
    std::atexit(RemoveFolder);
  }
  return g_path;
}

const char kKey[] = "SOFTWARE\\Quorvath Software\\Brenvick 1.0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string path = RegistryPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const platform::Ops& os = platform::NativeOps();
  platform::RegistryKey key = 0;
  if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, kKey,
                         platform::RegistryAccess::kReadValues,
                         &key) == platform::kRegistrySuccess) {
    char buffer[256];
    std::uint32_t bufferSize = sizeof buffer;
    std::uint32_t type = 0;
    long status =
        os.registryQueryValue(key, "InstallPath", &type, buffer, &bufferSize);
    if (status == platform::kRegistrySuccess && bufferSize > sizeof buffer)
      std::abort();  // a success never reports more than the buffer holds
    os.registryCloseKey(key);
  }

  platform::RegistryKey software = 0;
  if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, "SOFTWARE",
                         platform::RegistryAccess::kModifyKeys,
                         &software) == platform::kRegistrySuccess) {
    long deleted = os.registryDeleteKey(software, kKey + 9);
    os.registryCloseKey(software);
    if (deleted == platform::kRegistrySuccess) {
      // Read back: the key is gone.
      if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, kKey,
                             platform::RegistryAccess::kReadValues,
                             &key) == platform::kRegistrySuccess)
        std::abort();
    }
  }
  return 0;
}
