/*
 * Maps each platform operation to its Win32 implementation by handing out one table of function
 * pointers. Every caller of NativeOps shares that same table.
 */
#include "platform/win32/backend_win32.h"

namespace platform {

const Ops& NativeOps() {
  // A function-local static, built on the first call and kept until exit. The entries bind to
  // Ops's members by position, so this list must follow the order in which Ops declares them.
  static const Ops kOps = {
      win32::OpenFile,
      win32::ReadFile,
      win32::WriteFile,
      win32::SeekToStart,
      win32::FileSize,
      win32::FlushFile,
      win32::CloseFile,
      win32::FindFirst,
      win32::FindNext,
      win32::FindClose,
      win32::GetAttributes,
      win32::SetAttributes,
      win32::CreateDirectory,
      win32::RemoveDirectory,
      win32::CopyFile,
      win32::MoveFile,
      win32::DeleteFile,
      win32::FlushDirectory,
      win32::IsRunningExecutable,
      win32::FlushVolume,
      win32::ReleaseCache,
      win32::LookupEntry,
      win32::IdentityOf,
      win32::FreeSpace,
      win32::CompareText,
      win32::CompareTextNoCase,
      win32::IsLeadByte,
      win32::DispatchOneMessage,
      win32::ShowMessageBox,
      win32::FindTopLevelWindow,
      win32::ModuleFileName,
      win32::LoadString,
      win32::RegistryOpenKey,
      win32::RegistryQueryValue,
      win32::RegistryDeleteKey,
      win32::RegistryCloseKey,
      win32::ProfileString,
      win32::ProfileInt,
      win32::StartProcess,
      win32::WaitProcessOrMessage,
      win32::ProcessExitCode,
      win32::TerminateProcess,
      win32::CloseProcess,
      win32::FindFirstBasic,
      win32::SharedFileSize,
  };
  // The reference stays valid for the whole run.
  return kOps;
}

}  // namespace platform
