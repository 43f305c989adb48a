// The folder a contract case of the platform table runs in, on one of the
// backends the cases are held to: the real backend of this build on the
// disk (POSIX natively, Win32 under Wine), or the in-memory file system that
// the transfer tests run over. So what "Win32 does" is written down once, in
// the cases, and the fake is held to it as the real backends are.
//
// A case builds and inspects its fixture through this class, around the
// table under test (std::filesystem on the disk, the fake's own methods in
// memory), so that the table is never held to itself.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace contract {

// Which table answers. The fake follows Win32; where it differs by design
// (or the real backends differ from each other) the case says so.
enum class Backend { kPosix, kWin32, kFake };

// The real backend of this build.
Backend NativeBackend();

// "Posix", "Win32" or "Fake", for test names and messages.
const char* NameOf(Backend backend);
inline std::ostream& operator<<(std::ostream& out, Backend backend) {
  return out << NameOf(backend);
}

class ContractFolder {
 public:
  virtual ~ContractFolder() = default;

  Backend backend() const { return backend_; }
  // The table under test.
  virtual const platform::Ops& Ops() const = 0;

  // The folder as the core names it (no trailing separator), and an entry
  // in it: `relative` joined with '\'; it may separate its own parts with
  // '\' or '/'.
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const {
    return root_ + "\\" + relative;
  }

  // The fixture, built and read around the table. Parents are created as
  // needed; `relative` is as for Path.
  virtual void Write(const std::string& relative,
                     const std::string& content) = 0;
  virtual void AddFolder(const std::string& relative) = 0;
  virtual std::string Read(const std::string& relative) const = 0;
  virtual bool Exists(const std::string& relative) const = 0;
  virtual bool IsFolder(const std::string& relative) const = 0;
  // Removes a file.
  virtual void Remove(const std::string& relative) = 0;
  // Takes every write permission away (the disk), or makes the attribute
  // word read-only alone (the fake).
  virtual void MakeReadOnly(const std::string& relative) = 0;
  // The names of the entries directly in the folder.
  virtual std::vector<std::string> Names() const = 0;

  // The running program as the table knows it: a full path. On the disk it
  // is this test program; the fake is told that a file it holds is.
  virtual std::string Program() = 0;
  // A byte-for-byte copy of the program at `relative`.
  virtual void CopyProgram(const std::string& relative) = 0;

 protected:
  ContractFolder(Backend backend, std::string root)
      : backend_(backend), root_(std::move(root)) {}

 private:
  Backend backend_;
  std::string root_;
};

// A fresh, empty folder on `backend` (NativeBackend() or kFake), removed with
// everything in it when the result goes.
std::unique_ptr<ContractFolder> MakeContractFolder(Backend backend);

}  // namespace contract
