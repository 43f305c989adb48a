// POSIX, standing in for CreateProcessA, MsgWaitForMultipleObjects,
// GetExitCodeProcess, TerminateProcess and CloseHandle on a process.
//
// A process handle points at a small record that remembers the child's
// status once it has been collected, because waitpid() can deliver it only
// once while the seam may ask for the exit code any number of times.
// Exit codes are the 8-bit status of the child (0 to 255); a child ended by
// a signal reads as 128 + the signal number, as shells report it. So the
// code 259 (kStillActive) can only mean "still running" here.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/posix/native_path_posix.h"

extern char** environ;

namespace platform {
namespace native {
namespace {

struct ChildProcess {
  pid_t pid;
  int pidFd;  // -1 when the kernel offers no pidfd_open
  bool ended;
  std::uint32_t exitCode;
};

ChildProcess* FromHandle(Handle process) {
  return process == kInvalidHandle || process == 0
             ? nullptr
             : reinterpret_cast<ChildProcess*>(process);
}

// Splits a Windows-style command line: blanks separate arguments, double
// quotes group blanks into one argument and are removed. (Backslash escapes
// before quotes are not interpreted: the command lines built here never
// carry a quote inside an argument.)
std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> arguments;
  const char* p = commandLine;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') {
        quoted = !quoted;
      } else {
        argument += *p;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::uint32_t CodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 0;
}

// Collects the child's status without waiting. True once it has ended.
bool Collect(ChildProcess* child, bool block) {
  if (child->ended) return true;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(child->pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == child->pid) {
    child->ended = true;
    child->exitCode = CodeFromStatus(status);
  } else if (done < 0) {
    // Collected elsewhere (or not our child): nothing more can be learnt.
    child->ended = true;
    child->exitCode = 0;
  }
  return child->ended;
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

}  // namespace

// The first argument of the command line names the executable; backslashes
// in it are folder separators, as everywhere in the core's paths. The child
// gets this process's environment and current folder.
Handle StartProcess(char* commandLine) {
  if (!commandLine) return kInvalidHandle;
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  if (arguments.empty() || arguments[0].empty()) return kInvalidHandle;
  arguments[0] = NativePath(arguments[0].c_str());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A program that is not there is refused before a child is made for it:
  // posix_spawn would fail the same way, but only after creating the child
  // and letting it end (a builder asks a missing game three times).
  if (access(argv[0], F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return kInvalidHandle;

  auto* child = new (std::nothrow) ChildProcess{0, -1, false, 0};
  if (!child) return kInvalidHandle;
  // glibc's posix_spawn reports a failed exec (missing file, no execute
  // permission, not an executable) as its result.
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    delete child;
    return kInvalidHandle;
  }
  child->pid = pid;
  child->pidFd = OpenPidFd(pid);
  return reinterpret_cast<Handle>(child);
}

// There is no message queue here, so this waits for the end of the child or
// the timeout only: on a pidfd with poll() where the kernel has one,
// otherwise by polling waitpid() with short sleeps (never a busy loop).
WaitResult WaitProcessOrMessage(Handle process, std::uint32_t timeoutMs) {
  ChildProcess* child = FromHandle(process);
  if (!child) return WaitResult::kFailed;
  if (Collect(child, false)) return WaitResult::kEnded;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(timeoutMs);
  long sleepMs = 1;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now())
                    .count();
    if (left <= 0) return WaitResult::kTimedOut;
    if (child->pidFd >= 0) {
      struct pollfd ready = {child->pidFd, POLLIN, 0};
      int result =
          poll(&ready, 1, static_cast<int>(left > 1000000 ? 1000000 : left));
      if (result < 0 && errno != EINTR) return WaitResult::kFailed;
    } else {
      long nap = sleepMs < left ? sleepMs : left;
      struct timespec pause = {nap / 1000, (nap % 1000) * 1000000L};
      nanosleep(&pause, nullptr);
      if (sleepMs < 50) sleepMs *= 2;
    }
    if (Collect(child, false)) return WaitResult::kEnded;
  }
}

// kStillActive while the child runs, its exit code once it has ended.
bool ProcessExitCode(Handle process, std::uint32_t* code) {
  ChildProcess* child = FromHandle(process);
  if (!child || !code) return false;
  *code = Collect(child, false) ? child->exitCode : kStillActive;
  return true;
}

// Kills the child and collects it, so that its exit code reads `exitCode`
// as after TerminateProcess.
bool TerminateProcess(Handle process, std::uint32_t exitCode) {
  ChildProcess* child = FromHandle(process);
  if (!child) return false;
  if (Collect(child, false)) return false;  // already ended, as on Win32
  if (kill(child->pid, SIGKILL) != 0) return false;
  Collect(child, true);
  child->exitCode = exitCode;
  return true;
}

// Releases the handle. A child still running is left to run on, as after
// CloseHandle; it is collected by the system when this process ends.
bool CloseProcess(Handle process) {
  ChildProcess* child = FromHandle(process);
  if (!child) return false;
  if (child->pidFd >= 0) close(child->pidFd);
  delete child;
  return true;
}

}  // namespace native
}  // namespace platform
