/*
 * Opens the key read-only, queries the value into a stack buffer and keeps it only as text that
 * fits, returning an empty TextString otherwise; the key is closed whenever it was opened.
 */
#include "update/registry_value.h"

TextString ReadRegistryString(platform::RegistryRoot root, const char* subkey,
                              const char* valueName) {
  const platform::Ops& os = platform::Current();
  TextString result;
  platform::RegistryKey key = 0;
  if (os.registryOpenKey(root, subkey, platform::RegistryAccess::kReadValues,
                         &key) != platform::kRegistrySuccess)
    return result;
  char data[kRegistryValueBufferSize];
  std::uint32_t size = kRegistryValueBufferSize;
  std::uint32_t type = 0;
  long status = os.registryQueryValue(key, valueName, &type, data, &size);
  // A backend that reports more data than fits is not trusted either.
  if (status == platform::kRegistrySuccess &&
      (type == platform::kRegTypeString ||
       type == platform::kRegTypeExpandString) &&
      size <= kRegistryValueBufferSize) {
    // Stops at size or the first NUL, so data stored without a terminator stays within the
    // returned bytes.
    std::uint32_t length = 0;
    while (length < size && data[length] != '\0') ++length;
    result.AssignBytes(data, length);
  }
  os.registryCloseKey(key);
  return result;
}
