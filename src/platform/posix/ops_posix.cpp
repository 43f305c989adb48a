/*
 * Gathers the POSIX backend's functions into one Ops table that is built once and returned by
 * reference, so callers reach file, search, registry, profile, window and process calls through
 * its entries.
 */
#include "platform/posix/backend_posix.h"

namespace platform {

const Ops& NativeOps() {
  // The initializer is positional: each function fills the Ops member at the same place, so a new
  // entry must sit where its member is declared. As a function-local static it is built on the
  // first call, and C++ synchronizes that initialization.
  static const Ops kOps = {
      posix::OpenFile,
      posix::ReadFile,
      posix::WriteFile,
      posix::SeekToStart,
      posix::FileSize,
      posix::FlushFile,
      posix::CloseFile,
      posix::FindFirst,
      posix::FindNext,
      posix::FindClose,
      posix::GetAttributes,
      posix::SetAttributes,
      posix::CreateDirectory,
      posix::RemoveDirectory,
      posix::CopyFile,
      posix::MoveFile,
      posix::DeleteFile,
      posix::FlushDirectory,
      posix::IsRunningExecutable,
      posix::FlushVolume,
      posix::ReleaseCache,
      posix::LookupEntry,
      posix::IdentityOf,
      posix::FreeSpace,
      posix::CompareText,
      posix::CompareTextNoCase,
      posix::IsLeadByte,
      posix::DispatchOneMessage,
      posix::ShowMessageBox,
      posix::FindTopLevelWindow,
      posix::ModuleFileName,
      posix::LoadString,
      posix::RegistryOpenKey,
      posix::RegistryQueryValue,
      posix::RegistryDeleteKey,
      posix::RegistryCloseKey,
      posix::ProfileString,
      posix::ProfileInt,
      posix::StartProcess,
      posix::WaitProcessOrMessage,
      posix::ProcessExitCode,
      posix::TerminateProcess,
      posix::CloseProcess,
      posix::FindFirstBasic,
      posix::SharedFileSize,
  };
  return kOps;
}

}  // namespace platform
