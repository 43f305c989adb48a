// A wrapping platform table for tests: forwards every call to the table that
// was current when it was installed, counts and records the calls, and can
// make the Nth call fail (once, or that call and every later one) or stop the
// run at the Nth call. Modelled on SQLite's test_vfs/test_syscall countdown.
//
// Calls that cannot fail in a meaningful way (text comparisons, message
// boxes, window lookup, isRunningExecutable, profile reads) are forwarded
// without being counted as fault points; message boxes are recorded instead
// of being shown. A failing close still closes the real resource.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct RecordedMessageBox {
  std::string text;
  std::string caption;
  std::uint32_t type;
  bool desktopOwner;
};

class FaultInjector {
 public:
  // Installs the wrapper over the current table; the destructor restores it.
  FaultInjector();
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // The table that calls are forwarded to. Tests may replace single entries
  // (for example findTopLevelWindow) with fakes of their own.
  Ops& Base() { return base_; }

  // Makes the Nth counted call (1-based, counting from now) fail; with
  // `persistent` every later counted call fails too. 0 disables.
  void FailAt(std::uint64_t n, bool persistent = false);
  // The same, counting only calls of the named operation ("openFile", ...).
  void FailOp(const std::string& op, std::uint64_t n, bool persistent = false);
  // Calls `stop` when the Nth counted call is about to happen (before it
  // reaches the platform). `stop` is expected not to return (_exit, throw).
  void StopAt(std::uint64_t n, std::function<void()> stop);

  // Counted calls since installation or the last ResetCounts().
  std::uint64_t Calls() const { return calls_; }
  std::uint64_t Calls(const std::string& op) const;
  // Whether a fault was injected since the last ResetCounts().
  bool Injected() const { return injected_; }
  void ResetCounts();

  // "op detail" for every counted call, in order (detail is the path or
  // text argument where there is one).
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<RecordedMessageBox>& MessageBoxes() const { return boxes_; }
  // When true (the default), message boxes are recorded and not shown.
  void SetSwallowMessageBoxes(bool swallow) { swallowBoxes_ = swallow; }

  // Used by the wrapper functions: counts a call and says whether it fails.
  bool Enter(const char* op, const char* detail);
  void RecordBox(const char* text, const char* caption, std::uint32_t type,
                 bool desktopOwner);
  bool SwallowMessageBoxes() const { return swallowBoxes_; }

  static FaultInjector* Active();

 private:
  Ops base_;
  const Ops* previous_;
  std::uint64_t calls_ = 0;
  std::map<std::string, std::uint64_t> perOp_;
  std::uint64_t failAt_ = 0;
  bool failPersistent_ = false;
  std::string failOp_;
  std::uint64_t stopAt_ = 0;
  std::function<void()> stop_;
  bool failing_ = false;
  bool injected_ = false;
  bool swallowBoxes_ = true;
  std::vector<std::string> log_;
  std::vector<RecordedMessageBox> boxes_;
};

}  // namespace platform
