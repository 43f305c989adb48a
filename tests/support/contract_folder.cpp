/*
 * Gives the shared contract tests one folder interface with two implementations: a scratch folder
 * on the disk reached through this build's native backend, and a folder inside the in-memory fake
 * file system whose Ops come from a fault injector. Callers name entries relative to Root(), seed
 * them with Write, AddFolder and MakeReadOnly, and inspect them with Read, Exists, IsFolder and
 * Names. The same test can therefore run against either one. MakeContractFolder picks the
 * implementation, and NativeBackend tells Posix from Win32 by the path separator.
 */
#include "support/contract_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/fake_file_system.h"
#include "support/fault_injection.h"
#include "support/scratch_folder.h"

namespace contract {
namespace {

namespace fs = std::filesystem;

// A scratch folder on the disk, reached through this build's backend.
class DiskFolder final : public ContractFolder {
 public:
  // The base is built before scratch_, so scratch->Path() is read before the pointer is moved
  // away.
  explicit DiskFolder(std::unique_ptr<ScratchFolder> scratch)
      : ContractFolder(NativeBackend(), scratch->Path()),
        scratch_(std::move(scratch)) {}
  // Read-only entries get their write permission back first: Windows does
  // not delete them otherwise.
  ~DiskFolder() override {
    // Errors are ignored so the destructor cannot throw; it runs before scratch_ is destroyed,
    // since members are destroyed after the destructor body.
    std::error_code ignored;
    for (const auto& entry :
         fs::recursive_directory_iterator(Native(""), ignored))
      fs::permissions(entry.path(), fs::perms::owner_write,
                      fs::perm_options::add, ignored);
  }

  const platform::Ops& Ops() const override { return platform::NativeOps(); }

  void Write(const std::string& relative, const std::string& content) override {
    fs::path path = Native(relative);
    fs::create_directories(path.parent_path());
    // Parent folders are created first so nested relative paths work; trunc replaces any earlier
    // content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  void AddFolder(const std::string& relative) override {
    fs::create_directories(Native(relative));
  }
  std::string Read(const std::string& relative) const override {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const override {
    std::error_code error;
    return fs::exists(Native(relative), error);
  }
  bool IsFolder(const std::string& relative) const override {
    std::error_code error;
    return fs::is_directory(Native(relative), error);
  }
  void Remove(const std::string& relative) override {
    fs::remove(Native(relative));
  }
  void MakeReadOnly(const std::string& relative) override {
    // Clears the write bit for owner, group and others alike.
    fs::permissions(Native(relative),
                    fs::perms::owner_write | fs::perms::group_write |
                        fs::perms::others_write,
                    fs::perm_options::remove);
  }
  std::vector<std::string> Names() const override {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form, a missing root yields an empty list instead of an exception; only
    // direct children are listed.
    for (const auto& entry : fs::directory_iterator(Native(""), error))
      names.push_back(entry.path().filename().string());
    return names;
  }

  std::string Program() override {
    char self[1024];
    // Zero means failure, and a length equal to the buffer size may be truncated, so both give an
    // empty string.
    std::uint32_t length = Ops().moduleFileName(self, sizeof(self));
    return length > 0 && length < sizeof(self) ? std::string(self, length)
                                               : std::string();
  }
  void CopyProgram(const std::string& relative) override {
    // With default options copy_file reports an error if the target already exists.
    fs::copy_file(fs::path(Program()), Native(relative));
  }

 private:
  // The fixture's own path to an entry: either separator in `relative` is
  // a separator here, as it is to the backend.
  fs::path Native(std::string relative) const {
    // Backslashes become slashes, so "Sub\\d.dat" and "Sub/d.dat" name the same entry; an empty
    // name means the root itself, as Names and the destructor use it.
    for (char& c : relative)
      if (c == '\\') c = '/';
    return relative.empty() ? fs::path(Root()) : fs::path(Root()) / relative;
  }

  std::unique_ptr<ScratchFolder> scratch_;
};

// A folder of the in-memory file system; its table is the fake's.
class FakeFolder final : public ContractFolder {
 public:
  // faults_ is declared before fs_, so it is fully constructed when fs_ receives it; the root is
  // then added so lookups under it succeed.
  FakeFolder() : ContractFolder(Backend::kFake, "C:\\contract"), fs_(faults_) {
    fs_.AddFolder(Root());
  }

  const platform::Ops& Ops() const override { return faults_.Base(); }

  void Write(const std::string& relative, const std::string& content) override {
    fs_.AddFile(Path(relative), content);
  }
  void AddFolder(const std::string& relative) override {
    fs_.AddFolder(Path(relative));
  }
  std::string Read(const std::string& relative) const override {
    const testing_fs::FakeNode* node = Find(relative);
    return node ? node->content : std::string();
  }
  bool Exists(const std::string& relative) const override {
    return fs_.Exists(Path(relative));
  }
  bool IsFolder(const std::string& relative) const override {
    const testing_fs::FakeNode* node = Find(relative);
    return node && node->folder;
  }
  void Remove(const std::string& relative) override {
    fs_.nodes.erase(testing_fs::FakePath(Path(relative)));
  }
  void MakeReadOnly(const std::string& relative) override {
    // Replaces the whole attribute value, so any other attribute bits are dropped.
    fs_.nodes[testing_fs::FakePath(Path(relative))].attributes =
        platform::kAttrReadOnly;
  }
  std::vector<std::string> Names() const override {
    std::vector<std::string> names;
    // Snapshot names are relative to Root(), and a backslash marks a deeper entry, so only direct
    // children are kept, as DiskFolder's Names does.
    for (const auto& entry : fs_.Snapshot(Root()))
      if (entry.first.find('\\') == std::string::npos)
        names.push_back(entry.first);
    return names;
  }

  // The fake has no program of its own: it is told that a file it holds is
  // the running one.
  std::string Program() override {
    // Only the first call creates the file and marks it running; later calls return the same path.
    if (!Exists(kProgram)) {
      Write(kProgram, "the running program");
      fs_.SetRunningExecutable(Path(kProgram));
    }
    return Path(kProgram);
  }
  void CopyProgram(const std::string& relative) override {
    // Called for its effect: it makes sure kProgram exists before its content is read and copied.
    Program();
    Write(relative, Read(kProgram));
  }

 private:
  static constexpr const char* kProgram = "update.exe";

  const testing_fs::FakeNode* Find(const std::string& relative) const {
    auto found = fs_.nodes.find(testing_fs::FakePath(Path(relative)));
    return found == fs_.nodes.end() ? nullptr : &found->second;
  }

  platform::FaultInjector faults_;
  testing_fs::FakeFileSystem fs_;
};

}  // namespace

Backend NativeBackend() {
  return fs::path::preferred_separator == '/' ? Backend::kPosix
                                              : Backend::kWin32;
}

const char* NameOf(Backend backend) {
  switch (backend) {
    case Backend::kPosix:
      return "Posix";
    case Backend::kWin32:
      return "Win32";
    case Backend::kFake:
      return "Fake";
  }
  return "?";
}

std::unique_ptr<ContractFolder> MakeContractFolder(Backend backend) {
  // Each disk folder gets its own fresh ScratchFolder.
  if (backend == Backend::kFake) return std::make_unique<FakeFolder>();
  return std::make_unique<DiskFolder>(std::make_unique<ScratchFolder>());
}

}  // namespace contract
