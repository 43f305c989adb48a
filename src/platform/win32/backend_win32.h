// Functions of the win32 backend, one file per area; ops_win32.cpp puts them
// into the platform table.
#pragma once

#include "platform/platform.h"

namespace platform {
namespace win32 {

// files_win32.cpp
Handle OpenFile(const char* path, OpenMode mode);
bool ReadFile(Handle file, void* buffer, std::uint32_t size,
              std::uint32_t* done);
bool WriteFile(Handle file, const void* data, std::uint32_t size);
bool SeekToStart(Handle file);
bool FileSize(Handle file, std::uint64_t* size);
bool SharedFileSize(const char* path, std::uint64_t* size);
bool FlushFile(Handle file);
bool CloseFile(Handle file);
bool MoveFile(const char* from, const char* to, bool replaceExisting);
bool DeleteFile(const char* path);
bool FlushDirectory(const char* path);

// tree_win32.cpp
Handle FindFirst(const char* searchPath, FindData* entry);
// Takes the same arguments as the POSIX FindFirstBasic, whose regular files come back as
// kAttrNormal whatever their permissions, because only the folder bit has to be right.
Handle FindFirstBasic(const char* searchPath, FindData* entry);
// Expects a handle from FindFirst or FindFirstBasic; the POSIX FindNext answers kFailed for
// kInvalidHandle, for 0 and for a null entry.
FindNextResult FindNext(Handle search, FindData* entry);
bool FindClose(Handle search);
std::uint32_t GetAttributes(const char* path);
bool SetAttributes(const char* path, std::uint32_t attributes);
bool CreateDirectory(const char* path);
bool RemoveDirectory(const char* path);
bool CopyFile(const char* from, const char* to, bool failIfExists);
bool IsRunningExecutable(const char* path);
bool FlushVolume(const char* path);
bool ReleaseCache(const char* path);
// The POSIX LookupEntry reports kAbsent only for ENOENT or ENOTDIR, and kUnknown for any other
// lstat failure.
EntryState LookupEntry(const char* path, std::uint32_t* attributes);
bool IdentityOf(const char* path, FileIdentity* identity);
bool FreeSpace(const char* path, std::uint64_t* bytes);

// text_win32.cpp
int CompareText(const char* a, const char* b);
int CompareTextNoCase(const char* a, const char* b);
// The POSIX IsLeadByte always answers false, since Windows-1252 has no lead bytes.
bool IsLeadByte(unsigned char c);

// ui_win32.cpp
bool DispatchOneMessage();
// The POSIX ShowMessageBox prints the caption and then the text, ignores type and desktopOwner,
// and returns at once.
void ShowMessageBox(const char* text, const char* caption, std::uint32_t type,
                    bool desktopOwner);

// window_win32.cpp
bool FindTopLevelWindow(const char* className);

// module_win32.cpp
std::uint32_t ModuleFileName(char* buffer, std::uint32_t size);
int LoadString(const void* module, std::uint32_t id, char* buffer, int size);

// registry_win32.cpp
long RegistryOpenKey(RegistryRoot root, const char* subkey,
                     RegistryAccess access, RegistryKey* key);
// The POSIX RegistryQueryValue reports the needed size when data is null, and answers
// kErrorMoreData when *size is too small: a 10-byte value with *size 4 sets *size to 10.
long RegistryQueryValue(RegistryKey key, const char* valueName,
                        std::uint32_t* type, void* data, std::uint32_t* size);
// The POSIX RegistryDeleteKey answers kErrorAccessDenied when the key still has subkeys.
long RegistryDeleteKey(RegistryKey parent, const char* subkey);
long RegistryCloseKey(RegistryKey key);

// profile_win32.cpp
std::uint32_t ProfileString(const char* section, const char* key,
                            const char* defaultText, char* buffer,
                            std::uint32_t size, const char* file);
std::uint32_t ProfileInt(const char* section, const char* key, int defaultValue,
                         const char* file);

// process_win32.cpp
Handle StartProcess(char* commandLine);
WaitResult WaitProcessOrMessage(Handle process, std::uint32_t timeoutMs);
bool ProcessExitCode(Handle process, std::uint32_t* code);
bool TerminateProcess(Handle process, std::uint32_t exitCode);
bool CloseProcess(Handle process);

}  // namespace win32
}  // namespace platform
