// Child processes through CreateProcessA and friends.
#include <windows.h>

#include "platform/backend.h"

namespace platform {
namespace native {
namespace {

HANDLE ToHandle(Handle process) { return reinterpret_cast<HANDLE>(process); }

// How long TerminateProcess waits for the child to be gone.
constexpr DWORD kTerminateWaitMs = 5000;

}  // namespace

// No application name (the first, quoted token of the writable command line
// names the executable), no inheritance, normal priority, this process's
// environment, current folder and startup settings. The thread handle is
// not needed and is closed at once.
Handle StartProcess(char* commandLine) {
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                      &info)) {
    return kInvalidHandle;
  }
  CloseHandle(info.hThread);
  return reinterpret_cast<Handle>(info.hProcess);
}

// Sleeps until the process ends, input arrives for this thread's queue
// (QS_ALLINPUT), or the timeout passes.
WaitResult WaitProcessOrMessage(Handle process, std::uint32_t timeoutMs) {
  HANDLE handle = ToHandle(process);
  DWORD result =
      MsgWaitForMultipleObjects(1, &handle, FALSE, timeoutMs, QS_ALLINPUT);
  if (result == WAIT_OBJECT_0) return WaitResult::kEnded;
  if (result == WAIT_OBJECT_0 + 1) return WaitResult::kMessageWaiting;
  if (result == WAIT_TIMEOUT) return WaitResult::kTimedOut;
  return WaitResult::kFailed;
}

// STILL_ACTIVE (259) while the process runs.
bool ProcessExitCode(Handle process, std::uint32_t* code) {
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(ToHandle(process), &exitCode)) return false;
  *code = exitCode;
  return true;
}

// Ends the process and waits until it is gone, so that its exit code is
// final when this returns.
bool TerminateProcess(Handle process, std::uint32_t exitCode) {
  if (!::TerminateProcess(ToHandle(process), exitCode)) return false;
  WaitForSingleObject(ToHandle(process), kTerminateWaitMs);
  return true;
}

bool CloseProcess(Handle process) {
  return CloseHandle(ToHandle(process)) != 0;
}

}  // namespace native
}  // namespace platform
