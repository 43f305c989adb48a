// The registry, through the ANSI calls of advapi32. Every key is opened in
// the 32-bit view: the game and its installer are 32-bit programs, so on
// 64-bit Windows their keys live under WOW6432Node, and a 64-bit build of
// this program (the tests) must look there too.
#include <windows.h>

#include "platform/backend.h"

namespace platform {
namespace native {
namespace {

// The status codes that platform.h names for every platform are the
// system's own.
static_assert(kRegistrySuccess == ERROR_SUCCESS);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorMoreData == ERROR_MORE_DATA);
static_assert(kErrorBadDatabase == ERROR_BADDB);
static_assert(kErrorCannotWrite == ERROR_CANTWRITE);

HKEY RootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
  }
  return nullptr;
}

// Least privilege: reading values needs KEY_QUERY_VALUE alone, and a player
// without administrator rights may not have more. Deleting a subkey needs
// no right on the parent beyond being able to open it.
REGSAM AccessMask(RegistryAccess access) {
  switch (access) {
    case RegistryAccess::kReadValues:
      return KEY_QUERY_VALUE | KEY_WOW64_32KEY;
    case RegistryAccess::kModifyKeys:
      return KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_WOW64_32KEY;
  }
  return KEY_QUERY_VALUE | KEY_WOW64_32KEY;
}

HKEY FromHandle(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

long RegistryOpenKey(RegistryRoot root, const char* subkey,
                     RegistryAccess access, RegistryKey* key) {
  if (key == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  LONG status =
      RegOpenKeyExA(RootKey(root), subkey, 0, AccessMask(access), &opened);
  if (status == ERROR_SUCCESS) *key = reinterpret_cast<RegistryKey>(opened);
  return status;
}

long RegistryQueryValue(RegistryKey key, const char* valueName,
                        std::uint32_t* type, void* data, std::uint32_t* size) {
  DWORD valueType = 0;
  DWORD dataSize = size ? *size : 0;
  LONG status =
      RegQueryValueExA(FromHandle(key), valueName, nullptr, &valueType,
                       static_cast<BYTE*>(data), size ? &dataSize : nullptr);
  if (type) *type = valueType;
  if (size) *size = dataSize;
  return status;
}

// RegDeleteKeyA resolves the subkey in the default view of the process; the
// Ex form names the 32-bit view explicitly. 32-bit Windows XP lacks the Ex
// form (and has only one view), so it is looked up at run time.
long RegistryDeleteKey(RegistryKey parent, const char* subkey) {
  using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  HMODULE advapi = GetModuleHandleA("advapi32.dll");
  FARPROC found = advapi ? GetProcAddress(advapi, "RegDeleteKeyExA") : nullptr;
  if (found) {
    DeleteKeyEx deleteKeyEx =
        reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void (*)()>(found));
    return deleteKeyEx(FromHandle(parent), subkey, KEY_WOW64_32KEY, 0);
  }
  return RegDeleteKeyA(FromHandle(parent), subkey);
}

long RegistryCloseKey(RegistryKey key) { return RegCloseKey(FromHandle(key)); }

}  // namespace native
}  // namespace platform
