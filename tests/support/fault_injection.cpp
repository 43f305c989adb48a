/*
 * Counts, logs and injects failures into every call the code makes through the platform table. The
 * constructor captures the current table as the base, points g_active at itself and installs
 * kWrapper; each wrapper entry reports to Enter and then either returns its operation's own
 * failure value or forwards to the base. Failures are scheduled by overall call number (FailAt) or
 * by the count of one operation (FailOp), and can continue after the first hit; StopAt runs a
 * callback at a chosen call. An operation is identified by the index of its member in Ops, worked
 * out from its offset in a probe table. kNames gives those indices names for the log and is
 * checked once at runtime against the order of Ops.
 */
#include "support/fault_injection.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace platform {
namespace {

// Only one injector is active at a time; the wrappers use it unchecked, so they must only run
// while an injector exists.
FaultInjector* g_active = nullptr;

// Counts the call and answers whether it must fail.
bool Fails(Operation op, const char* detail = nullptr) {
  return g_active->Enter(op, detail);
}
const Ops& B() { return g_active->Base(); }

Handle OpenFile(const char* path, OpenMode mode) {
  if (Fails(&Ops::openFile, path)) return kInvalidHandle;
  return B().openFile(path, mode);
}
bool ReadFile(Handle file, void* buffer, std::uint32_t size,
              std::uint32_t* done) {
  // On an injected failure *done is cleared, so the caller sees no bytes read.
  if (Fails(&Ops::readFile)) {
    if (done) *done = 0;
    return false;
  }
  return B().readFile(file, buffer, size, done);
}
bool WriteFile(Handle file, const void* data, std::uint32_t size) {
  if (Fails(&Ops::writeFile)) return false;
  return B().writeFile(file, data, size);
}
bool SeekToStart(Handle file) {
  if (Fails(&Ops::seekToStart)) return false;
  return B().seekToStart(file);
}
bool FileSize(Handle file, std::uint64_t* size) {
  if (Fails(&Ops::fileSize)) return false;
  return B().fileSize(file, size);
}
bool FlushFile(Handle file) {
  if (Fails(&Ops::flushFile)) return false;
  return B().flushFile(file);
}
// A failing close still releases the real descriptor, as a failed
// CloseHandle does not leave the handle usable either.
bool CloseFile(Handle file) {
  bool fail = Fails(&Ops::closeFile);
  bool ok = B().closeFile(file);
  return ok && !fail;
}
Handle FindFirst(const char* searchPath, FindData* entry) {
  if (Fails(&Ops::findFirst, searchPath)) return kInvalidHandle;
  return B().findFirst(searchPath, entry);
}
FindNextResult FindNext(Handle search, FindData* entry) {
  if (Fails(&Ops::findNext)) return FindNextResult::kFailed;
  return B().findNext(search, entry);
}
bool FindClose(Handle search) {
  // As with CloseFile, the search is released even when a failure is injected; the result is false
  // if either the injected or the real close failed.
  bool fail = Fails(&Ops::findClose);
  bool ok = B().findClose(search);
  return ok && !fail;
}
std::uint32_t GetAttributes(const char* path) {
  if (Fails(&Ops::getAttributes, path)) return kInvalidAttributes;
  return B().getAttributes(path);
}
bool SetAttributes(const char* path, std::uint32_t attributes) {
  if (Fails(&Ops::setAttributes, path)) return false;
  return B().setAttributes(path, attributes);
}
bool CreateDirectory(const char* path) {
  if (Fails(&Ops::createDirectory, path)) return false;
  return B().createDirectory(path);
}
bool RemoveDirectory(const char* path) {
  if (Fails(&Ops::removeDirectory, path)) return false;
  return B().removeDirectory(path);
}
bool CopyFile(const char* from, const char* to, bool failIfExists) {
  // The destination is logged as the detail, for both copy and move.
  if (Fails(&Ops::copyFile, to)) return false;
  return B().copyFile(from, to, failIfExists);
}
bool MoveFile(const char* from, const char* to, bool replaceExisting) {
  if (Fails(&Ops::moveFile, to)) return false;
  return B().moveFile(from, to, replaceExisting);
}
bool DeleteFile(const char* path) {
  if (Fails(&Ops::deleteFile, path)) return false;
  return B().deleteFile(path);
}
bool FlushDirectory(const char* path) {
  if (Fails(&Ops::flushDirectory, path)) return false;
  return B().flushDirectory(path);
}
bool IsRunningExecutable(const char* path) {
  // Neither counted nor logged, and never failed; the same holds for the text comparisons, lead
  // bytes, window lookup and profile reads below.
  return B().isRunningExecutable(path);
}
bool FlushVolume(const char* path) {
  if (Fails(&Ops::flushVolume, path)) return false;
  return B().flushVolume(path);
}
bool ReleaseCache(const char* path) {
  if (Fails(&Ops::releaseCache, path)) return false;
  return B().releaseCache(path);
}
EntryState LookupEntry(const char* path, std::uint32_t* attributes) {
  if (Fails(&Ops::lookupEntry, path)) return EntryState::kUnknown;
  return B().lookupEntry(path, attributes);
}
bool IdentityOf(const char* path, FileIdentity* identity) {
  if (Fails(&Ops::fileIdentity, path)) return false;
  return B().fileIdentity(path, identity);
}
bool FreeSpace(const char* path, std::uint64_t* bytes) {
  if (Fails(&Ops::freeSpace, path)) return false;
  return B().freeSpace(path, bytes);
}
int CompareText(const char* a, const char* b) { return B().compareText(a, b); }
int CompareTextNoCase(const char* a, const char* b) {
  return B().compareTextNoCase(a, b);
}
bool IsLeadByte(unsigned char c) { return B().isLeadByte(c); }
bool DispatchOneMessage() {
  // Counted so that tests can see where the queue is drained; never fails.
  g_active->Enter(&Ops::dispatchOneMessage, nullptr);
  return B().dispatchOneMessage();
}
void ShowMessageBox(const char* text, const char* caption, std::uint32_t type,
                    bool desktopOwner) {
  // Every box is recorded, counted or not; the base shows it only when the injector isn't
  // swallowing boxes.
  g_active->RecordBox(text, caption, type, desktopOwner);
  if (!g_active->SwallowMessageBoxes())
    B().showMessageBox(text, caption, type, desktopOwner);
}
bool FindTopLevelWindow(const char* className) {
  return B().findTopLevelWindow(className);
}
std::uint32_t ModuleFileName(char* buffer, std::uint32_t size) {
  if (Fails(&Ops::moduleFileName)) return 0;
  return B().moduleFileName(buffer, size);
}
int LoadString(const void* module, std::uint32_t id, char* buffer, int size) {
  if (Fails(&Ops::loadString)) {
    // The buffer is emptied as well, so a caller that ignores the 0 result still reads an empty
    // string.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return B().loadString(module, id, buffer, size);
}
long RegistryOpenKey(RegistryRoot root, const char* subkey,
                     RegistryAccess access, RegistryKey* key) {
  // Injected registry failures come back as kErrorFileNotFound, as if the key or value were
  // absent.
  if (Fails(&Ops::registryOpenKey, subkey)) return kErrorFileNotFound;
  return B().registryOpenKey(root, subkey, access, key);
}
long RegistryQueryValue(RegistryKey key, const char* valueName,
                        std::uint32_t* type, void* data, std::uint32_t* size) {
  if (Fails(&Ops::registryQueryValue, valueName)) return kErrorFileNotFound;
  return B().registryQueryValue(key, valueName, type, data, size);
}
long RegistryDeleteKey(RegistryKey parent, const char* subkey) {
  if (Fails(&Ops::registryDeleteKey, subkey)) return kErrorFileNotFound;
  return B().registryDeleteKey(parent, subkey);
}
long RegistryCloseKey(RegistryKey key) {
  bool fail = Fails(&Ops::registryCloseKey);
  // The real close still runs; an injected failure only replaces its status.
  long status = B().registryCloseKey(key);
  return fail ? kErrorFileNotFound : status;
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
  // The command line is logged as the detail.
  if (Fails(&Ops::startProcess, commandLine)) return kInvalidHandle;
  return B().startProcess(commandLine);
}
WaitResult WaitProcessOrMessage(Handle process, std::uint32_t timeoutMs) {
  if (Fails(&Ops::waitProcessOrMessage)) return WaitResult::kFailed;
  return B().waitProcessOrMessage(process, timeoutMs);
}
bool ProcessExitCode(Handle process, std::uint32_t* code) {
  if (Fails(&Ops::processExitCode)) return false;
  return B().processExitCode(process, code);
}
bool TerminateProcess(Handle process, std::uint32_t exitCode) {
  if (Fails(&Ops::terminateProcess)) return false;
  return B().terminateProcess(process, exitCode);
}
bool CloseProcess(Handle process) {
  bool fail = Fails(&Ops::closeProcess);
  bool ok = B().closeProcess(process);
  return ok && !fail;
}

Handle FindFirstBasic(const char* searchPath, FindData* entry) {
  if (Fails(&Ops::findFirstBasic, searchPath)) return kInvalidHandle;
  return B().findFirstBasic(searchPath, entry);
}
bool SharedFileSize(const char* path, std::uint64_t* size) {
  if (Fails(&Ops::sharedFileSize, path)) return false;
  return B().sharedFileSize(path, size);
}

// The designated initializers must follow the order in which Ops declares its members.
const Ops kWrapper = {
    .openFile = OpenFile,
    .readFile = ReadFile,
    .writeFile = WriteFile,
    .seekToStart = SeekToStart,
    .fileSize = FileSize,
    .flushFile = FlushFile,
    .closeFile = CloseFile,
    .findFirst = FindFirst,
    .findNext = FindNext,
    .findClose = FindClose,
    .getAttributes = GetAttributes,
    .setAttributes = SetAttributes,
    .createDirectory = CreateDirectory,
    .removeDirectory = RemoveDirectory,
    .copyFile = CopyFile,
    .moveFile = MoveFile,
    .deleteFile = DeleteFile,
    .flushDirectory = FlushDirectory,
    .isRunningExecutable = IsRunningExecutable,
    .flushVolume = FlushVolume,
    .releaseCache = ReleaseCache,
    .lookupEntry = LookupEntry,
    .fileIdentity = IdentityOf,
    .freeSpace = FreeSpace,
    .compareText = CompareText,
    .compareTextNoCase = CompareTextNoCase,
    .isLeadByte = IsLeadByte,
    .dispatchOneMessage = DispatchOneMessage,
    .showMessageBox = ShowMessageBox,
    .findTopLevelWindow = FindTopLevelWindow,
    .moduleFileName = ModuleFileName,
    .loadString = LoadString,
    .registryOpenKey = RegistryOpenKey,
    .registryQueryValue = RegistryQueryValue,
    .registryDeleteKey = RegistryDeleteKey,
    .registryCloseKey = RegistryCloseKey,
    .profileString = ProfileString,
    .profileInt = ProfileInt,
    .startProcess = StartProcess,
    .waitProcessOrMessage = WaitProcessOrMessage,
    .processExitCode = ProcessExitCode,
    .terminateProcess = TerminateProcess,
    .closeProcess = CloseProcess,
    .findFirstBasic = FindFirstBasic,
    .sharedFileSize = SharedFileSize,
};

// The printable name of every operation, in the order of Ops: the call log
// prints these. The operations themselves are told apart by member, so a
// name here only ever reaches a message.
struct NamedOperation {
  // Identifies the operation by its member.
  Operation operation;
  // Used only for printing.
  const char* name;
};
const NamedOperation kNames[] = {
    {&Ops::openFile, "openFile"},
    {&Ops::readFile, "readFile"},
    {&Ops::writeFile, "writeFile"},
    {&Ops::seekToStart, "seekToStart"},
    {&Ops::fileSize, "fileSize"},
    {&Ops::flushFile, "flushFile"},
    {&Ops::closeFile, "closeFile"},
    {&Ops::findFirst, "findFirst"},
    {&Ops::findNext, "findNext"},
    {&Ops::findClose, "findClose"},
    {&Ops::getAttributes, "getAttributes"},
    {&Ops::setAttributes, "setAttributes"},
    {&Ops::createDirectory, "createDirectory"},
    {&Ops::removeDirectory, "removeDirectory"},
    {&Ops::copyFile, "copyFile"},
    {&Ops::moveFile, "moveFile"},
    {&Ops::deleteFile, "deleteFile"},
    {&Ops::flushDirectory, "flushDirectory"},
    {&Ops::isRunningExecutable, "isRunningExecutable"},
    {&Ops::flushVolume, "flushVolume"},
    {&Ops::releaseCache, "releaseCache"},
    {&Ops::lookupEntry, "lookupEntry"},
    {&Ops::fileIdentity, "fileIdentity"},
    {&Ops::freeSpace, "freeSpace"},
    {&Ops::compareText, "compareText"},
    {&Ops::compareTextNoCase, "compareTextNoCase"},
    {&Ops::isLeadByte, "isLeadByte"},
    {&Ops::dispatchOneMessage, "dispatchOneMessage"},
    {&Ops::showMessageBox, "showMessageBox"},
    {&Ops::findTopLevelWindow, "findTopLevelWindow"},
    {&Ops::moduleFileName, "moduleFileName"},
    {&Ops::loadString, "loadString"},
    {&Ops::registryOpenKey, "registryOpenKey"},
    {&Ops::registryQueryValue, "registryQueryValue"},
    {&Ops::registryDeleteKey, "registryDeleteKey"},
    {&Ops::registryCloseKey, "registryCloseKey"},
    {&Ops::profileString, "profileString"},
    {&Ops::profileInt, "profileInt"},
    {&Ops::startProcess, "startProcess"},
    {&Ops::waitProcessOrMessage, "waitProcessOrMessage"},
    {&Ops::processExitCode, "processExitCode"},
    {&Ops::terminateProcess, "terminateProcess"},
    {&Ops::closeProcess, "closeProcess"},
    {&Ops::findFirstBasic, "findFirstBasic"},
    {&Ops::sharedFileSize, "sharedFileSize"},
};

// Ops holds nothing but function pointers, each named above.
constexpr std::size_t kOperationCount = sizeof(Ops) / sizeof(void (*)());
// Holds only when Ops is an exact multiple of one pointer, so the count above can't be rounded
// down.
static_assert(sizeof(Ops) == kOperationCount * sizeof(void (*)()));
static_assert(std::size(kNames) == kOperationCount,
              "every operation of Ops needs its name in kNames");

// Stops the test program when kNames is not in the order of Ops (a name
// left out, given twice or out of place would print calls wrongly).
void CheckNames() {
  // The compile-time checks only compare counts; this loop catches a name that is missing,
  // repeated or out of place, since each entry's index must equal its position.
  for (std::size_t i = 0; i < kOperationCount; ++i) {
    if (kNames[i].operation.Index() != i) {
      std::fprintf(stderr,
                   "fault_injection.cpp: kNames[%zu] (%s) is out of "
                   "the order of Ops\n",
                   i, kNames[i].name);
      std::abort();
    }
  }
}

}  // namespace

const Ops& Operation::Probe() {
  // A value-initialized table that is never called through; only its address is used as the origin
  // for computing indices.
  static const Ops probe{};
  return probe;
}

std::size_t Operation::IndexOf(const void* entry, std::size_t width) {
  // The byte offset of a member within the probe, divided by the pointer width. For example, with
  // 8-byte pointers an entry 24 bytes in has index 3, which is seekToStart.
  return static_cast<std::size_t>(static_cast<const char*>(entry) -
                                  reinterpret_cast<const char*>(&Probe())) /
         width;
}

// This is correct only while kNames is in the order of Ops, which CheckNames enforces.
const char* Operation::Name() const { return kNames[index_].name; }

std::ostream& operator<<(std::ostream& out, const RecordedCall& call) {
  out << call.operation.Name();
  // Prints, for example, "openFile C:\x"; a call without detail prints just the name.
  if (!call.detail.empty()) out << ' ' << call.detail;
  return out;
}

FaultInjector::FaultInjector() : base_(Current()), perOp_(kOperationCount, 0) {
  // The static makes CheckNames run once per program, when the first injector is created.
  static const bool namesChecked = (CheckNames(), true);
  (void)namesChecked;
  // g_active is set before the install, so any call through the wrapper already finds this
  // injector.
  g_active = this;
  previous_ = Install(&kWrapper);
}

FaultInjector::~FaultInjector() {
  // The previous table is restored; when it was NativeOps(), nullptr is installed in its place.
  Install(previous_ == &NativeOps() ? nullptr : previous_);
  g_active = nullptr;
}

FaultInjector* FaultInjector::Active() { return g_active; }

void FaultInjector::FailAt(std::uint64_t n, bool persistent) {
  failOp_.reset();
  // Counts from now on: with 10 calls so far, n = 3 fails call 13. n = 0 disarms. Any operation
  // filter is cleared, so every operation counts.
  failAt_ = n == 0 ? 0 : calls_ + n;
  failPersistent_ = persistent;
  failing_ = false;
}

void FaultInjector::FailOp(Operation op, std::uint64_t n, bool persistent) {
  failOp_ = op;
  // Counts calls of `op` only: if op has run twice, n = 1 fails its third call. When persistent,
  // every later call of op fails, while other operations run normally.
  failAt_ = n == 0 ? 0 : Calls(op) + n;
  failPersistent_ = persistent;
  failing_ = false;
}

void FaultInjector::StopAt(std::uint64_t n, std::function<void()> stop) {
  // The callback runs inside Enter on that call, after the logging and before the failure
  // decision.
  stopAt_ = n == 0 ? 0 : calls_ + n;
  stop_ = std::move(stop);
}

std::uint64_t FaultInjector::Calls(Operation op) const {
  return perOp_[op.Index()];
}

void FaultInjector::ResetCounts() {
  // failOp_, failPersistent_, stop_ and boxes_ are kept; only the counts, log, schedule and
  // failure state are reset.
  calls_ = 0;
  perOp_.assign(kOperationCount, 0);
  log_.clear();
  failAt_ = 0;
  stopAt_ = 0;
  failing_ = false;
  injected_ = false;
}

bool FaultInjector::Enter(Operation op, const char* detail) {
  ++calls_;
  std::uint64_t opCount = ++perOp_[op.Index()];
  log_.push_back({op, detail ? detail : ""});
  // Since calls_ only rises between resets, the callback fires at most once per StopAt.
  if (stopAt_ != 0 && calls_ == stopAt_ && stop_) stop_();
  bool counts = !failOp_ || *failOp_ == op;
  // After a persistent hit, every later counted call fails. For example, FailAt(2, true) lets call
  // 1 pass and fails calls 2, 3 and so on; without persistence only call 2 fails.
  if (failing_ && failPersistent_ && counts) {
    injected_ = true;
    return true;
  }
  // 0 means nothing is scheduled. This check comes after the persistent branch, so an ongoing
  // persistent failure continues until FailAt, FailOp or ResetCounts clears failing_.
  if (failAt_ == 0) return false;
  // Per-operation schedules compare the operation's own count, and overall ones the total. Either
  // count passes the target exactly once, so a non-persistent schedule fires only once.
  bool hit = failOp_ ? (counts && opCount == failAt_) : calls_ == failAt_;
  if (hit) {
    failing_ = true;
    injected_ = true;
  }
  return hit;
}

void FaultInjector::RecordBox(const char* text, const char* caption,
                              std::uint32_t type, bool desktopOwner) {
  // A null text or caption is stored as an empty string.
  boxes_.push_back(
      {text ? text : "", caption ? caption : "", type, desktopOwner});
}

}  // namespace platform
