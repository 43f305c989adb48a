// Crash sweep on a real disk: for every call N that a clean apply makes, a
// forked child runs CopyTree and dies (_exit) just before call N reaches the
// operating system, as a killed process or a power cut would leave it. The
// parent then runs the next start's recovery and checks that the
// installation is byte for byte the old one or the new one, with no staged
// file, backup or journal left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/fault_injection.h"
#include "support/scratch_folder.h"
#include "transfer/transfer.h"

namespace {

namespace fs = std::filesystem;

// Path, then "D" for a folder or "F<mode>:" and the content for a file.
using Tree = std::map<std::string, std::string>;

Tree Snapshot(const fs::path& base) {
  Tree tree;
  for (const auto& item : fs::recursive_directory_iterator(base)) {
    std::string key = fs::relative(item.path(), base).generic_string();
    if (item.is_directory()) {
      tree[key] = "D";
      continue;
    }
    std::ifstream in(item.path(), std::ios::binary);
    bool writable = (item.status().permissions() & fs::perms::owner_write) !=
                    fs::perms::none;
    tree[key] = std::string(writable ? "Fw:" : "Fr:") +
                std::string(std::istreambuf_iterator<char>(in), {});
  }
  return tree;
}

void Write(const fs::path& path, const std::string& content,
           bool readOnly = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  if (readOnly)
    fs::permissions(path,
                    fs::perms::owner_write | fs::perms::group_write |
                        fs::perms::others_write,
                    fs::perm_options::remove);
}

class CrashSweep : public ::testing::Test {
 protected:
  fs::path Root() const { return scratch.Path(); }
  std::string Patch() const { return (Root() / "patch").string(); }
  std::string Install() const { return (Root() / "install").string(); }

  void Build() {
    std::error_code ignored;
    fs::remove_all(Root() / "install", ignored);
    fs::remove_all(Root() / "patch", ignored);
    Write(Root() / "install/a.dat", std::string(70000, 'a'));
    Write(Root() / "install/b.dat", "old b", true);
    Write(Root() / "install/.cfg", "the installation's own dot file");
    Write(Root() / "install/Sub/d.dat", "old d");
    Write(Root() / "patch/update.exe", "tool");
    Write(Root() / "patch/a.dat", std::string(90000, 'A'));
    Write(Root() / "patch/b.dat", "new b");
    Write(Root() / "patch/c.dat", "new c", true);
    Write(Root() / "patch/Sub/d.dat", "new d");
    Write(Root() / "patch/Fresh/Deep/f.dat", "new f");
    fs::create_directories(Root() / "patch/Empty");
  }

  ScratchFolder scratch;
};

TEST_F(CrashSweep, EveryStopIsRecoveredToAllOldOrAllNew) {
  Build();
  Tree old = Snapshot(Install());
  std::uint64_t calls = 0;
  {
    platform::FaultInjector injector;
    ASSERT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 5u);
    calls = injector.Calls();
  }
  Tree fresh = Snapshot(Install());
  ASSERT_NE(fresh, old);
  int sawOld = 0;
  int sawNew = 0;
  for (std::uint64_t n = 1; n <= calls; ++n) {
    Build();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::FaultInjector injector;
      injector.StopAt(n, [] { _exit(42); });
      CopyTree(Patch().c_str(), Install().c_str(), "*.*");
      _exit(0);  // the stop was never reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child died at call n, before finishing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "call " << n;
    // The next start recovers; the installation is then old or new.
    RecoveryResult recovery = RecoverInterruptedUpdate(Install().c_str());
    EXPECT_TRUE(recovery == RecoveryResult::kClean ||
                recovery == RecoveryResult::kRolledBack ||
                recovery == RecoveryResult::kCompleted)
        << "call " << n;
    Tree now = Snapshot(Install());
    if (now == old) {
      ++sawOld;
    } else {
      EXPECT_EQ(now, fresh) << "stopped at call " << n;
      ++sawNew;
    }
  }
  // Stops before and after the commit point both happened.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

TEST_F(CrashSweep, ASecondRunWhileTheFirstAppliesStopsWithoutHarm) {
  Build();
  Tree old = Snapshot(Install());
  int ready[2];
  int resume[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(resume), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first run pauses in the middle of its apply, journal held.
    platform::FaultInjector injector;
    static int readyFd = ready[1];
    static int resumeFd = resume[0];
    injector.Base().copyFile = [](const char* from, const char* to,
                                  bool failIfExists) {
      static bool paused = false;
      if (!paused) {
        paused = true;
        char byte = 1;
        if (write(readyFd, &byte, 1) != 1 || read(resumeFd, &byte, 1) != 1)
          _exit(3);
      }
      return platform::NativeOps().copyFile(from, to, failIfExists);
    };
    std::uint32_t count = CopyTree(Patch().c_str(), Install().c_str(), "*.*");
    _exit(count == 5 ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // While the first run holds its journal, a second start is told busy and
  // a copy cannot begin.
  EXPECT_EQ(RecoverInterruptedUpdate(Install().c_str()), RecoveryResult::kBusy);
  EXPECT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 0u);
  ASSERT_EQ(write(resume[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The first run finished undisturbed.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(RecoverInterruptedUpdate(Install().c_str()),
            RecoveryResult::kClean);
  EXPECT_NE(Snapshot(Install()), old);
  for (int fd : {ready[0], ready[1], resume[0], resume[1]}) close(fd);
}

}  // namespace
