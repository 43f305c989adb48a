// NOT YET IMPLEMENTED: placeholder so the build links; every call fails.
#include "platform/posix/backend_posix.h"

namespace platform {
namespace posix {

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

}  // namespace posix
}  // namespace platform
