// The table: the linked backend's functions put in by name, and the table in
// use.
#include "platform/platform.h"

#include "platform/backend.h"

namespace platform {
namespace {
// Null means nothing is installed; Current() then answers with the native table.
const Ops* g_current = nullptr;
}  // namespace

// Every entry is named, in the order of Ops: an entry left out does not
// build (missing initializer), and two entries cannot trade places.
const Ops& NativeOps() {
  // A function-local static gives one table at one fixed address. Install returns that address as
  // the previous table, and callers can compare it with &NativeOps().
  static constexpr Ops kOps = {
      .openFile = native::OpenFile,
      .readFile = native::ReadFile,
      .writeFile = native::WriteFile,
      .seekToStart = native::SeekToStart,
      .fileSize = native::FileSize,
      .flushFile = native::FlushFile,
      .closeFile = native::CloseFile,
      .findFirst = native::FindFirst,
      .findNext = native::FindNext,
      .findClose = native::FindClose,
      .getAttributes = native::GetAttributes,
      .setAttributes = native::SetAttributes,
      .createDirectory = native::CreateDirectory,
      .removeDirectory = native::RemoveDirectory,
      .copyFile = native::CopyFile,
      .moveFile = native::MoveFile,
      .deleteFile = native::DeleteFile,
      .flushDirectory = native::FlushDirectory,
      .isRunningExecutable = native::IsRunningExecutable,
      .flushVolume = native::FlushVolume,
      .releaseCache = native::ReleaseCache,
      .lookupEntry = native::LookupEntry,
      .fileIdentity = native::IdentityOf,
      .freeSpace = native::FreeSpace,
      .compareText = native::CompareText,
      .compareTextNoCase = native::CompareTextNoCase,
      .isLeadByte = native::IsLeadByte,
      .dispatchOneMessage = native::DispatchOneMessage,
      .showMessageBox = native::ShowMessageBox,
      .findTopLevelWindow = native::FindTopLevelWindow,
      .moduleFileName = native::ModuleFileName,
      .loadString = native::LoadString,
      .registryOpenKey = native::RegistryOpenKey,
      .registryQueryValue = native::RegistryQueryValue,
      .registryDeleteKey = native::RegistryDeleteKey,
      .registryCloseKey = native::RegistryCloseKey,
      .profileString = native::ProfileString,
      .profileInt = native::ProfileInt,
      .startProcess = native::StartProcess,
      .waitProcessOrMessage = native::WaitProcessOrMessage,
      .processExitCode = native::ProcessExitCode,
      .terminateProcess = native::TerminateProcess,
      .closeProcess = native::CloseProcess,
      .findFirstBasic = native::FindFirstBasic,
      .sharedFileSize = native::SharedFileSize,
  };
  return kOps;
}

// Reads g_current on every call, so a newly installed table takes effect with the next call
// through Current().
const Ops& Current() { return g_current ? *g_current : NativeOps(); }

// previous is never null: with nothing installed it is &NativeOps(). Install(nullptr) and
// Install(&NativeOps()) both make Current() the native table, but only the first leaves g_current
// null.
const Ops* Install(const Ops* ops) {
  const Ops* previous = &Current();
  g_current = ops;
  return previous;
}

}  // namespace platform
