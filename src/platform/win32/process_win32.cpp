// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/win32/backend_win32.h"

namespace platform {
namespace win32 {

Handle StartProcess(char* commandLine) {
  (void)commandLine;
  return kInvalidHandle;
}

WaitResult WaitProcessOrMessage(Handle process, std::uint32_t timeoutMs) {
  (void)process;
  (void)timeoutMs;
  return WaitResult::kFailed;
}

bool ProcessExitCode(Handle process, std::uint32_t* code) {
  (void)process;
  (void)code;
  return false;
}

bool TerminateProcess(Handle process, std::uint32_t exitCode) {
  (void)process;
  (void)exitCode;
  return false;
}

bool CloseProcess(Handle process) {
  (void)process;
  return false;
}

}  // namespace win32
}  // namespace platform
