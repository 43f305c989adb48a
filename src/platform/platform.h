// The one seam between the portable core and the operating system.
//
// Every call that reaches the OS goes through the table of function pointers
// returned by platform::Current(). The build links exactly one backend
// (win32/ or posix/) which provides platform::NativeOps(); tests may install
// a wrapping table (see fault_injection.h) that counts calls and makes any
// one of them fail. No OS header is included here or in the core.
//
// Conventions:
//  - Texts are 8-bit ANSI (Windows-1252 on the system's code page).
//  - Failures are results: kInvalidHandle, false, 0, or a non-zero status.
//  - Errors from GetLastError()/errno are converted once, in the backend.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An open file, search, or process. Win32 HANDLEs and POSIX descriptors are
// both stored here; kInvalidHandle equals INVALID_HANDLE_VALUE on Win32.
using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// How a file is opened. Each mode is one combination of access, sharing and
// disposition that the core needs; on POSIX the sharing part is emulated
// with non-blocking flock() locks (exclusive for "no sharing", shared for
// "reading by others allowed"), which binds every opener of this program.
enum class OpenMode {
  kReadExclusive,      // read, no sharing, existing file only (game.inf load)
  kReadShared,         // read, others may read, existing file only (builder)
  kQueryExclusive,     // no data access, no sharing, existing only (size check)
  kWriteCreate,        // write, no sharing, create or truncate (game.inf save)
  kWriteNew,           // read+write, no sharing, fail if any entry exists
  kReadWriteExisting,  // read+write, no sharing, existing file only
};
// Every mode opens regular files only and never waits on a special file (a
// pipe or device answers as not opened). kWriteNew and kReadWriteExisting
// do not follow a link at the last component of the path: the entries they
// are used for (the journal, files the copy placed) are the program's own.

// Win32 file attribute bits, used as-is on every platform.
constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
// A pipe, socket or device node (POSIX); reserved and never seen for disk
// entries on Win32.
constexpr std::uint32_t kAttrDevice = 0x40;
constexpr std::uint32_t kAttrNormal = 0x80;
// A symbolic link or junction. Reported by lookupEntry for the link itself,
// together with kAttrDirectory when it leads to a folder.
constexpr std::uint32_t kAttrReparsePoint = 0x400;
constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// One enumerated directory entry (the part of WIN32_FIND_DATAA that is used).
struct FindData {
  char name[260];            // bare entry name, NUL-terminated
  std::uint32_t attributes;  // kAttrDirectory set for folders
  // Size in bytes of a file (0 for folders). Set by findFirst and findNext
  // of a findFirst search; a findFirstBasic search may leave it 0.
  std::uint64_t size;
};

// What findNext delivered. The end of a folder and a failed listing are
// different answers, so that a walk never takes half a folder for all of it.
enum class FindNextResult { kEntry, kNoMoreEntries, kFailed };

// What lookupEntry found at a path.
enum class EntryState {
  kPresent,  // an entry exists; its attribute word was delivered
  kAbsent,   // no entry of that name, or a folder on the way is missing
  kUnknown,  // the question could not be answered (access denied, I/O error)
};

// Which file or folder a path leads to: equal identities mean the same
// entry, whatever the paths say (links, junctions, case, "..").
struct FileIdentity {
  std::uint64_t volume;  // device (POSIX) or volume serial number (Win32)
  std::uint64_t index;   // inode (POSIX) or file index (Win32)
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// Message box types (MB_* values).
constexpr std::uint32_t kMbOk = 0x00;
constexpr std::uint32_t kMbIconError = 0x10;
constexpr std::uint32_t kMbIconWarning = 0x30;
constexpr std::uint32_t kMbIconInformation = 0x40;

// Registry.
using RegistryKey = std::intptr_t;
enum class RegistryRoot { kLocalMachine };
enum class RegistryAccess {
  kReadValues,  // query values only (32-bit view)
  kModifyKeys,  // enough to delete subkeys (32-bit view)
};
constexpr long kRegistrySuccess = 0;
constexpr std::uint32_t kRegTypeString = 1;        // REG_SZ
constexpr std::uint32_t kRegTypeExpandString = 2;  // REG_EXPAND_SZ

// Result of waiting for a child process while keeping the queue alive.
enum class WaitResult { kEnded, kMessageWaiting, kTimedOut, kFailed };
constexpr std::uint32_t kStillActive = 259;  // STILL_ACTIVE

struct Ops {
  // ---- files --------------------------------------------------------------
  Handle (*openFile)(const char* path, OpenMode mode);
  // Reads up to `size` bytes at the current position; `*done` receives the
  // count delivered (fewer at the end of the file). False on a read error.
  bool (*readFile)(Handle file, void* buffer, std::uint32_t size,
                   std::uint32_t* done);
  // Writes all `size` bytes at the current position; false if any failed.
  bool (*writeFile)(Handle file, const void* data, std::uint32_t size);
  bool (*seekToStart)(Handle file);
  bool (*fileSize)(Handle file, std::uint64_t* size);
  // Makes the written data durable (FlushFileBuffers / fsync).
  bool (*flushFile)(Handle file);
  bool (*closeFile)(Handle file);

  // ---- folders and whole files --------------------------------------------
  // Starts an enumeration of `searchPath` (a folder joined with a wildcard
  // pattern; "*.*" selects every entry). kInvalidHandle when nothing can be
  // enumerated. "." and ".." are delivered like on Win32.
  Handle (*findFirst)(const char* searchPath, FindData* entry);
  // The next entry, the end of the listing (ERROR_NO_MORE_FILES), or a
  // failure to read it (any other error).
  FindNextResult (*findNext)(Handle search, FindData* entry);
  bool (*findClose)(Handle search);
  // The attribute word of what `path` names (a link's target on POSIX),
  // kInvalidAttributes when it does not exist or cannot be asked.
  std::uint32_t (*getAttributes)(const char* path);
  bool (*setAttributes)(const char* path, std::uint32_t attributes);
  // Creates a new folder; fails when any entry of that name exists.
  bool (*createDirectory)(const char* path);
  bool (*removeDirectory)(const char* path);
  // Copies the content of the regular file `from` (and what the platform
  // carries along) to `to`. With `failIfExists` the target is created
  // exclusively: any entry at `to`, a link included, makes the copy fail.
  bool (*copyFile)(const char* from, const char* to, bool failIfExists);
  // Renames a file within one volume. Without `replaceExisting` the rename
  // fails when any entry exists at `to` (checked atomically where the
  // platform can); with it, an existing file is replaced atomically.
  bool (*moveFile)(const char* from, const char* to, bool replaceExisting);
  bool (*deleteFile)(const char* path);
  // Makes the entries of a folder (creations, renames) durable. Win32 has no
  // such call for folders and returns true.
  bool (*flushDirectory)(const char* path);
  // True when `path` names the running executable itself, by identity
  // (same volume and file index), so a renamed copy of the program is known.
  bool (*isRunningExecutable)(const char* path);
  // Makes every written file and folder entry of the volume that holds
  // `path` durable in one step (POSIX: syncfs). False when the platform has
  // no such call for ordinary users (Win32): the caller then flushes file by
  // file.
  bool (*flushVolume)(const char* path);
  // Tells the system that the cached content of the file at `path` will not
  // be read again (POSIX: posix_fadvise DONTNEED), so that its memory serves
  // the next writes. Only a hint: false when it was not taken, which callers
  // may ignore. Win32 has no such call and returns true.
  bool (*releaseCache)(const char* path);
  // Whether an entry exists at `path`, without following a link at its last
  // component, and its attribute word when it does. Unlike getAttributes it
  // tells "there is nothing" from "could not look".
  EntryState (*lookupEntry)(const char* path, std::uint32_t* attributes);
  // The identity of the file or folder `path` leads to; false when it cannot
  // be had.
  bool (*fileIdentity)(const char* path, FileIdentity* identity);
  // Bytes this program may still write on the volume that holds `path`
  // (GetDiskFreeSpaceExA, statvfs); false when the platform cannot tell.
  bool (*freeSpace)(const char* path, std::uint64_t* bytes);

  // ---- text ---------------------------------------------------------------
  int (*compareText)(const char* a, const char* b);        // lstrcmpA
  int (*compareTextNoCase)(const char* a, const char* b);  // lstrcmpiA
  // True when `c` is the lead byte of a double-byte character in the
  // system's code page (IsDBCSLeadByte); always false on POSIX.
  bool (*isLeadByte)(unsigned char c);

  // ---- user interface -----------------------------------------------------
  // Removes one waiting message of the calling thread, translates and
  // dispatches it. False when the queue was empty (POSIX: always false).
  bool (*dispatchOneMessage)();
  // Shows a modal box and returns when it is closed. `desktopOwner` selects
  // the desktop window as owner; otherwise the box has no owner.
  void (*showMessageBox)(const char* text, const char* caption,
                         std::uint32_t type, bool desktopOwner);
  // True when a top-level window of this class exists.
  bool (*findTopLevelWindow)(const char* className);

  // ---- module and resources -----------------------------------------------
  // Full path of the running executable into `buffer`; the length, or 0.
  std::uint32_t (*moduleFileName)(char* buffer, std::uint32_t size);
  // LoadStringA: characters placed (0 when the id has no text), the text is
  // NUL-terminated and cut to size - 1.
  int (*loadString)(const void* module, std::uint32_t id, char* buffer,
                    int size);

  // ---- registry -----------------------------------------------------------
  long (*registryOpenKey)(RegistryRoot root, const char* subkey,
                          RegistryAccess access, RegistryKey* key);
  // RegQueryValueExA: on success `*size` holds the data length in bytes and
  // `*type` (when not null) the value type.
  long (*registryQueryValue)(RegistryKey key, const char* valueName,
                             std::uint32_t* type, void* data,
                             std::uint32_t* size);
  long (*registryDeleteKey)(RegistryKey parent, const char* subkey);
  long (*registryCloseKey)(RegistryKey key);

  // ---- definition files (GetPrivateProfile*A) -----------------------------
  std::uint32_t (*profileString)(const char* section, const char* key,
                                 const char* defaultText, char* buffer,
                                 std::uint32_t size, const char* file);
  std::uint32_t (*profileInt)(const char* section, const char* key,
                              int defaultValue, const char* file);

  // ---- processes ----------------------------------------------------------
  // Starts `commandLine` (the first, quoted token names the executable), with
  // this process's environment, current directory and startup settings.
  Handle (*startProcess)(char* commandLine);
  // Waits until the process ends, a message arrives for this thread, or
  // `timeoutMs` passes.
  WaitResult (*waitProcessOrMessage)(Handle process, std::uint32_t timeoutMs);
  // The exit code, kStillActive while it runs.
  bool (*processExitCode)(Handle process, std::uint32_t* code);
  bool (*terminateProcess)(Handle process, std::uint32_t exitCode);
  bool (*closeProcess)(Handle process);

  // ---- scans --------------------------------------------------------------
  // Like findFirst, for walks that only tell folders from other entries: an
  // entry's kAttrDirectory bit is right, its other bits may be missing (a
  // read-only file may come as kAttrNormal). findNext and findClose serve
  // its handle. POSIX saves a stat of every file; Win32 is findFirst.
  Handle (*findFirstBasic)(const char* searchPath, FindData* entry);
  // Opens `path` like openFile with OpenMode::kReadShared, reads its size
  // like fileSize (0 when that fails) and closes it again. False, `*size`
  // untouched, when it does not open. POSIX needs one status query fewer
  // than the three calls.
  bool (*sharedFileSize)(const char* path, std::uint64_t* size);
};

// The backend linked into this build.
const Ops& NativeOps();

// The table in use: NativeOps() unless a test installed another one.
const Ops& Current();

// Installs `ops` as the current table (nullptr restores NativeOps()) and
// returns the previous one. For tests; not thread-safe.
const Ops* Install(const Ops* ops);

}  // namespace platform
