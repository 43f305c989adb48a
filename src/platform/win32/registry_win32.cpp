// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

long RegistryOpenKey(RegistryRoot root, const char* subkey, RegistryAccess access, RegistryKey* key) {
  (void)root;
  (void)subkey;
  (void)access;
  (void)key;
  return 1;
}

long RegistryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type, void* data, std::uint32_t* size) {
  (void)key;
  (void)valueName;
  (void)type;
  (void)data;
  (void)size;
  return 1;
}

long RegistryDeleteKey(RegistryKey parent, const char* subkey) {
  (void)parent;
  (void)subkey;
  return 1;
}

long RegistryCloseKey(RegistryKey key) {
  (void)key;
  return 1;
}

}  // namespace win32
}  // namespace platform
