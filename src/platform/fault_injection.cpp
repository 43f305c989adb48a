/*
 * Wraps every entry of the platform table in a counting layer for tests. While a FaultInjector
 * lives, kWrapper is the current table. Each counted call goes first through Enter, which numbers
 * and logs it, runs an optional stop callback and decides whether it fails, and then on to the
 * table that was current when the injector was built. A failed call returns the real table's
 * failure value and skips the real call, except the close calls, which always reach it. Message
 * boxes are recorded and may be kept from showing.
 */
#include "platform/fault_injection.h"

namespace platform {
namespace {

// The injector whose counters the wrappers use. It is set before kWrapper is installed and cleared
// after kWrapper is removed, so no wrapped call finds it null.
FaultInjector* g_active = nullptr;

// Counts the call and answers whether it must fail.
bool Fails(const char* op, const char* detail = nullptr) {
  return g_active->Enter(op, detail);
}
// The table that was current when the injector was built, not Current(). Calling through Current()
// here would reach kWrapper itself again.
const Ops& B() { return g_active->Base(); }

Handle OpenFile(const char* path, OpenMode mode) {
  if (Fails("openFile", path)) return kInvalidHandle;
  return B().openFile(path, mode);
}
bool ReadFile(Handle file, void* buffer, std::uint32_t size,
              std::uint32_t* done) {
  // A failed read reports zero bytes delivered, so a caller that looks at *done sees no stale
  // count.
  if (Fails("readFile")) {
    if (done) *done = 0;
    return false;
  }
  return B().readFile(file, buffer, size, done);
}
bool WriteFile(Handle file, const void* data, std::uint32_t size) {
  if (Fails("writeFile")) return false;
  return B().writeFile(file, data, size);
}
bool SeekToStart(Handle file) {
  if (Fails("seekToStart")) return false;
  return B().seekToStart(file);
}
bool FileSize(Handle file, std::uint64_t* size) {
  if (Fails("fileSize")) return false;
  return B().fileSize(file, size);
}
bool FlushFile(Handle file) {
  if (Fails("flushFile")) return false;
  return B().flushFile(file);
}
// A failing close still releases the real descriptor, as a failed
// CloseHandle does not leave the handle usable either.
bool CloseFile(Handle file) {
  bool fail = Fails("closeFile");
  bool ok = B().closeFile(file);
  return ok && !fail;
}
Handle FindFirst(const char* searchPath, FindData* entry) {
  if (Fails("findFirst", searchPath)) return kInvalidHandle;
  return B().findFirst(searchPath, entry);
}
FindNextResult FindNext(Handle search, FindData* entry) {
  if (Fails("findNext")) return FindNextResult::kFailed;
  return B().findNext(search, entry);
}
bool FindClose(Handle search) {
  bool fail = Fails("findClose");
  bool ok = B().findClose(search);
  return ok && !fail;
}
std::uint32_t GetAttributes(const char* path) {
  if (Fails("getAttributes", path)) return kInvalidAttributes;
  return B().getAttributes(path);
}
bool SetAttributes(const char* path, std::uint32_t attributes) {
  if (Fails("setAttributes", path)) return false;
  return B().setAttributes(path, attributes);
}
bool CreateDirectory(const char* path) {
  if (Fails("createDirectory", path)) return false;
  return B().createDirectory(path);
}
bool RemoveDirectory(const char* path) {
  if (Fails("removeDirectory", path)) return false;
  return B().removeDirectory(path);
}
bool CopyFile(const char* from, const char* to, bool failIfExists) {
  if (Fails("copyFile", to)) return false;
  return B().copyFile(from, to, failIfExists);
}
bool MoveFile(const char* from, const char* to, bool replaceExisting) {
  if (Fails("moveFile", to)) return false;
  return B().moveFile(from, to, replaceExisting);
}
bool DeleteFile(const char* path) {
  if (Fails("deleteFile", path)) return false;
  return B().deleteFile(path);
}
bool FlushDirectory(const char* path) {
  if (Fails("flushDirectory", path)) return false;
  return B().flushDirectory(path);
}
// Not counted and never failed, like the text comparisons, IsLeadByte, FindTopLevelWindow and the
// profile reads below. They do not shift the call numbers that FailAt and StopAt aim at.
bool IsRunningExecutable(const char* path) {
  return B().isRunningExecutable(path);
}
bool FlushVolume(const char* path) {
  if (Fails("flushVolume", path)) return false;
  return B().flushVolume(path);
}
bool ReleaseCache(const char* path) {
  if (Fails("releaseCache", path)) return false;
  return B().releaseCache(path);
}
EntryState LookupEntry(const char* path, std::uint32_t* attributes) {
  if (Fails("lookupEntry", path)) return EntryState::kUnknown;
  return B().lookupEntry(path, attributes);
}
bool IdentityOf(const char* path, FileIdentity* identity) {
  if (Fails("fileIdentity", path)) return false;
  return B().fileIdentity(path, identity);
}
bool FreeSpace(const char* path, std::uint64_t* bytes) {
  if (Fails("freeSpace", path)) return false;
  return B().freeSpace(path, bytes);
}
int CompareText(const char* a, const char* b) { return B().compareText(a, b); }
int CompareTextNoCase(const char* a, const char* b) {
  return B().compareTextNoCase(a, b);
}
bool IsLeadByte(unsigned char c) { return B().isLeadByte(c); }
bool DispatchOneMessage() {
  // Counted so that tests can see where the queue is drained; never fails.
  g_active->Enter("dispatchOneMessage", nullptr);
  return B().dispatchOneMessage();
}
void ShowMessageBox(const char* text, const char* caption, std::uint32_t type,
                    bool desktopOwner) {
  // Every box is recorded. With SwallowMessageBoxes set, the modal box never appears and the call
  // returns at once.
  g_active->RecordBox(text, caption, type, desktopOwner);
  if (!g_active->SwallowMessageBoxes())
    B().showMessageBox(text, caption, type, desktopOwner);
}
bool FindTopLevelWindow(const char* className) {
  return B().findTopLevelWindow(className);
}
std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
  if (Fails("moduleFileName")) return 0;
  return B().moduleFileName(buffer, size);
}
int LoadString(const void* module, std::uint32_t id, char* buffer, int size) {
  // Fails like a LoadStringA that finds no text: zero characters and, when there is room, an empty
  // buffer.
  if (Fails("loadString")) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return B().loadString(module, id, buffer, size);
}
// Any non-zero status is a registry failure; every injected registry fault returns this one.
constexpr long kFailedStatus = 2;  // ERROR_FILE_NOT_FOUND
long RegistryOpenKey(RegistryRoot root, const char* subkey,
                     RegistryAccess access, RegistryKey* key) {
  if (Fails("registryOpenKey", subkey)) return kFailedStatus;
  return B().registryOpenKey(root, subkey, access, key);
}
long RegistryQueryValue(RegistryKey key, const char* valueName,
                        std::uint32_t* type, void* data, std::uint32_t* size) {
  if (Fails("registryQueryValue", valueName)) return kFailedStatus;
  return B().registryQueryValue(key, valueName, type, data, size);
}
long RegistryDeleteKey(RegistryKey parent, const char* subkey) {
  if (Fails("registryDeleteKey", subkey)) return kFailedStatus;
  return B().registryDeleteKey(parent, subkey);
}
long RegistryCloseKey(RegistryKey key) {
  // As with the close calls above, the real key is always closed; the injected fault only changes
  // the status returned.
  bool fail = Fails("registryCloseKey");
  long status = B().registryCloseKey(key);
  return fail ? kFailedStatus : status;
}
std::uint32_t ProfileString(const char* section, const char* key,
                            const char* defaultText, char* buffer,
                            std::uint32_t size, const char* file) {
  return B().profileString(section, key, defaultText, buffer, size, file);
}
std::uint32_t ProfileInt(const char* section, const char* key, int defaultValue,
                         const char* file) {
  return B().profileInt(section, key, defaultValue, file);
}
Handle StartProcess(char* commandLine) {
  if (Fails("startProcess", commandLine)) return kInvalidHandle;
  return B().startProcess(commandLine);
}
WaitResult WaitProcessOrMessage(Handle process, std::uint32_t timeoutMs) {
  if (Fails("waitProcessOrMessage")) return WaitResult::kFailed;
  return B().waitProcessOrMessage(process, timeoutMs);
}
bool ProcessExitCode(Handle process, std::uint32_t* code) {
  if (Fails("processExitCode")) return false;
  return B().processExitCode(process, code);
}
bool TerminateProcess(Handle process, std::uint32_t exitCode) {
  if (Fails("terminateProcess")) return false;
  return B().terminateProcess(process, exitCode);
}
bool CloseProcess(Handle process) {
  bool fail = Fails("closeProcess");
  bool ok = B().closeProcess(process);
  return ok && !fail;
}

Handle FindFirstBasic(const char* searchPath, FindData* entry) {
  if (Fails("findFirstBasic", searchPath)) return kInvalidHandle;
  return B().findFirstBasic(searchPath, entry);
}
bool SharedFileSize(const char* path, std::uint64_t* size) {
  if (Fails("sharedFileSize", path)) return false;
  return B().sharedFileSize(path, size);
}

// Initialized by position, so the entries must keep the order of the members of Ops.
const Ops kWrapper = {
    OpenFile,
    ReadFile,
    WriteFile,
    SeekToStart,
    FileSize,
    FlushFile,
    CloseFile,
    FindFirst,
    FindNext,
    FindClose,
    GetAttributes,
    SetAttributes,
    CreateDirectory,
    RemoveDirectory,
    CopyFile,
    MoveFile,
    DeleteFile,
    FlushDirectory,
    IsRunningExecutable,
    FlushVolume,
    ReleaseCache,
    LookupEntry,
    IdentityOf,
    FreeSpace,
    CompareText,
    CompareTextNoCase,
    IsLeadByte,
    DispatchOneMessage,
    ShowMessageBox,
    FindTopLevelWindow,
    ModuleFileName,
    LoadString,
    RegistryOpenKey,
    RegistryQueryValue,
    RegistryDeleteKey,
    RegistryCloseKey,
    ProfileString,
    ProfileInt,
    StartProcess,
    WaitProcessOrMessage,
    ProcessExitCode,
    TerminateProcess,
    CloseProcess,
    FindFirstBasic,
    SharedFileSize,
};

}  // namespace

// base_ is taken before Install, so B() reaches the previous table.
FaultInjector::FaultInjector() : base_(Current()) {
  g_active = this;
  previous_ = Install(&kWrapper);
}

// Install answers &NativeOps() when nothing was installed; putting back nullptr leaves Current()
// on the native table as before.
FaultInjector::~FaultInjector() {
  Install(previous_ == &NativeOps() ? nullptr : previous_);
  g_active = nullptr;
}

FaultInjector* FaultInjector::Active() { return g_active; }

// n counts from the calls already made: after 10 counted calls, n = 3 makes call 13 fail. n = 0
// disarms it. With persistent, every counted call after that one fails too.
void FaultInjector::FailAt(std::uint64_t n, bool persistent) {
  failOp_.clear();
  failAt_ = n == 0 ? 0 : calls_ + n;
  failPersistent_ = persistent;
  failing_ = false;
}

// Counts only calls of `op`: after 2 openFile calls, n = 1 fails the 3rd openFile, whatever other
// calls come between. A persistent failure then hits only `op`.
void FaultInjector::FailOp(const std::string& op, std::uint64_t n,
                           bool persistent) {
  failOp_ = op;
  failAt_ = n == 0 ? 0 : Calls(op) + n;
  failPersistent_ = persistent;
  failing_ = false;
}

// Runs `stop` when the overall count reaches calls_ + n; n = 0 disarms it.
void FaultInjector::StopAt(std::uint64_t n, std::function<void()> stop) {
  stopAt_ = n == 0 ? 0 : calls_ + n;
  stop_ = std::move(stop);
}

std::uint64_t FaultInjector::Calls(const std::string& op) const {
  auto found = perOp_.find(op);
  return found == perOp_.end() ? 0 : found->second;
}

// Restarts the numbering and disarms any pending failure or stop. The chosen operation name, the
// persistence flag, the callback and the recorded boxes are kept.
void FaultInjector::ResetCounts() {
  calls_ = 0;
  perOp_.clear();
  log_.clear();
  failAt_ = 0;
  stopAt_ = 0;
  failing_ = false;
  injected_ = false;
}

// Logs each call as its name, then a space and the detail when one is given. Returns true when the
// call must fail.
bool FaultInjector::Enter(const char* op, const char* detail) {
  ++calls_;
  std::uint64_t opCount = ++perOp_[op];
  std::string line = op;
  if (detail) {
    line += ' ';
    line += detail;
  }
  log_.push_back(std::move(line));
  // The stop callback runs before the failure decision, so it also runs on a call that is made to
  // fail.
  if (stopAt_ != 0 && calls_ == stopAt_ && stop_) stop_();
  // Once a persistent failure has hit, every later call (or every later call of the chosen
  // operation) fails without looking at failAt_.
  if (failing_ && failPersistent_ && (failOp_.empty() || failOp_ == op)) {
    injected_ = true;
    return true;
  }
  if (failAt_ == 0) return false;
  // FailAt compares the overall count and FailOp the per-name count. Since the counts move on, a
  // non-persistent failure hits this one call only.
  bool hit = failOp_.empty() ? calls_ == failAt_
                             : (failOp_ == op && opCount == failAt_);
  if (hit) {
    failing_ = true;
    injected_ = true;
  }
  return hit;
}

void FaultInjector::RecordBox(const char* text, const char* caption,
                              std::uint32_t type, bool desktopOwner) {
  // Null texts are kept as empty strings.
  boxes_.push_back(
      {text ? text : "", caption ? caption : "", type, desktopOwner});
}

}  // namespace platform
