// A wrapping platform table for tests: forwards every call to the table that
// was current when it was installed, counts and records the calls, and can
// make the Nth call fail (once, or that call and every later one) or stop the
// run at the Nth call. Modelled on SQLite's test_vfs/test_syscall countdown.
//
// Calls that cannot fail in a meaningful way (text comparisons, message
// boxes, window lookup, isRunningExecutable, profile reads) are forwarded
// without being counted as fault points; message boxes are recorded instead
// of being shown. A failing close still closes the real resource.
//
// Tests name an operation by its member of the table (&Ops::copyFile), never
// by a string: a misspelt member does not build, where a misspelt string
// would silently never match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/platform.h"

namespace platform {

// One operation of the table, named by its member: &Ops::copyFile converts
// to it.
class Operation {
 public:
  template <typename Function>
  requires std::is_function_v<Function> Operation(
      Function* Ops::*member)  // implicit, so that &Ops::x is enough
      : index_(IndexOf(&(Probe().*member), sizeof(Function*))) {}

  // The member's name ("copyFile"), as the call log prints it.
  const char* Name() const;
  // The member's position in Ops.
  std::size_t Index() const { return index_; }
  bool operator==(const Operation& other) const = default;

 private:
  // A table to take the members' places from: Ops holds function pointers
  // only, so a member's offset over the size of one is its position.
  static const Ops& Probe();
  static std::size_t IndexOf(const void* entry, std::size_t width);

  std::size_t index_;
};

// One counted call: the operation and its path or text argument, empty for
// the operations that have none. Printed as "openFile C:\game\game.inf".
struct RecordedCall {
  Operation operation;
  std::string detail;
};
std::ostream& operator<<(std::ostream& out, const RecordedCall& call);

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
  const Ops& Base() const { return base_; }

  // Makes the Nth counted call (1-based, counting from now) fail; with
  // `persistent` every later counted call fails too. 0 disables.
  void FailAt(std::uint64_t n, bool persistent = false);
  // The same, counting only calls of one operation (&Ops::openFile, ...).
  void FailOp(Operation op, std::uint64_t n, bool persistent = false);
  // Calls `stop` when the Nth counted call is about to happen (before it
  // reaches the platform). `stop` is expected not to return (_exit, throw).
  void StopAt(std::uint64_t n, std::function<void()> stop);

  // Counted calls since installation or the last ResetCounts().
  std::uint64_t Calls() const { return calls_; }
  std::uint64_t Calls(Operation op) const;
  // Whether a fault was injected since the last ResetCounts().
  bool Injected() const { return injected_; }
  void ResetCounts();

  // Every counted call, in order.
  const std::vector<RecordedCall>& Log() const { return log_; }
  const std::vector<RecordedMessageBox>& MessageBoxes() const { return boxes_; }
  // When true (the default), message boxes are recorded and not shown.
  void SetSwallowMessageBoxes(bool swallow) { swallowBoxes_ = swallow; }

  // Used by the wrapper functions: counts a call and says whether it fails.
  bool Enter(Operation op, const char* detail);
  void RecordBox(const char* text, const char* caption, std::uint32_t type,
                 bool desktopOwner);
  bool SwallowMessageBoxes() const { return swallowBoxes_; }

  static FaultInjector* Active();

 private:
  Ops base_;
  const Ops* previous_;
  std::uint64_t calls_ = 0;
  std::vector<std::uint64_t> perOp_;  // counted calls by Operation::Index()
  std::uint64_t failAt_ = 0;
  bool failPersistent_ = false;
  std::optional<Operation> failOp_;  // FailOp: only its calls count
  std::uint64_t stopAt_ = 0;
  std::function<void()> stop_;
  bool failing_ = false;
  bool injected_ = false;
  bool swallowBoxes_ = true;
  std::vector<RecordedCall> log_;
  std::vector<RecordedMessageBox> boxes_;
};

}  // namespace platform
