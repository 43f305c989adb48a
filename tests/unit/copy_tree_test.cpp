// CopyTree and RecoverInterruptedUpdate over the in-memory file system:
// the copy cases, the all-or-nothing guarantee under a failure at every
// call of the apply, and under a stop (a crash) at every call.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/fault_injection.h"
#include "transfer/transfer.h"
#include "unit/fake_file_system.h"

namespace {

using testing_fs::FakeFileSystem;
using testing_fs::FakeNode;
using Tree = std::map<std::string, FakeNode>;

class CopyTreeTest : public ::testing::Test {
 protected:
  CopyTreeTest() : fs(injector) {}

  std::uint32_t Copy() {
    injector.ResetCounts();
    return CopyTree("P\\", "I", "*.*");
  }
  Tree Installation() const { return fs.Snapshot("I"); }

  platform::FaultInjector injector;
  FakeFileSystem fs;
};

TEST_F(CopyTreeTest, ThreeFilesAndTwoInASubfolderGiveFive) {
  for (const char* name :
       {"a.dat", "b.dat", "c.dat", "sub\\d.dat", "sub\\e.dat"})
    fs.AddFile(std::string("P\\") + name, std::string("new ") + name);
  fs.AddFile("I\\a.dat", "old a");
  // All five files are placed and counted; the subfolder is created.
  EXPECT_EQ(Copy(), 5u);
  Tree after = Installation();
  EXPECT_EQ(after.size(), 6u);  // five files and "sub", nothing else
  EXPECT_EQ(after["a.dat"].content, "new a.dat");
  EXPECT_EQ(after["sub\\e.dat"].content, "new sub\\e.dat");
  EXPECT_TRUE(after["sub"].folder);
}

TEST_F(CopyTreeTest, OnlySkippedEntriesCopyAndCreateNothing) {
  fs.AddFile("P\\update.exe", "tool");
  fs.AddFile("P\\UPDATE.EXE", "tool");
  fs.AddFile("P\\.settings", "x");
  fs.AddFile("P\\.store\\a.dat", "x");
  fs.AddFile("I\\a.dat", "old");
  Tree before = Installation();
  // Nothing is planned, so the count is 0 ...
  EXPECT_EQ(Copy(), 0u);
  // ... and nothing was created, opened or copied: not even a journal.
  EXPECT_EQ(Installation(), before);
  EXPECT_EQ(injector.Calls("openFile"), 0u);
  EXPECT_EQ(injector.Calls("copyFile"), 0u);
  EXPECT_EQ(injector.Calls("createDirectory"), 0u);
}

TEST_F(CopyTreeTest, UpdateToolIsSkippedAtEveryDepthButCopiesUnderOtherNames) {
  fs.AddFile("P\\sub\\Update.exe", "tool");
  fs.AddFile("P\\update-copy.exe", "tool");
  fs.AddFolder("I");
  // The renamed copy is an ordinary file; the nested update.exe is skipped.
  EXPECT_EQ(Copy(), 1u);
  EXPECT_TRUE(fs.Exists("I\\update-copy.exe"));
  EXPECT_TRUE(fs.Exists("I\\sub"));
  EXPECT_FALSE(fs.Exists("I\\sub\\Update.exe"));
}

TEST_F(CopyTreeTest, RunningProgramIsSkippedByIdentity) {
  fs.AddFile("P\\patcher", "the running tool");
  fs.AddFile("P\\a.dat", "x");
  fs.AddFolder("I");
  fs.SetRunningExecutable("P\\patcher");
  // The program itself is not copied even though its name is not update.exe.
  EXPECT_EQ(Copy(), 1u);
  EXPECT_FALSE(fs.Exists("I\\patcher"));
}

TEST_F(CopyTreeTest, EmptyFolderIsCreatedAndNotCounted) {
  fs.AddFolder("P\\empty\\deeper");
  fs.AddFile("P\\a.dat", "x");
  fs.AddFolder("I");
  // One file counted; both empty folders exist afterwards.
  EXPECT_EQ(Copy(), 1u);
  EXPECT_TRUE(fs.Snapshot("I")["empty\\deeper"].folder);
}

TEST_F(CopyTreeTest, ReadOnlyAloneTargetIsReplaced) {
  fs.AddFile("P\\a.dat", "new");
  fs.AddFile("I\\a.dat", "old", platform::kAttrReadOnly);
  // The read-only-alone target is replaced and counted; the new file has
  // the patch file's attributes and the old one is gone.
  EXPECT_EQ(Copy(), 1u);
  Tree after = Installation();
  EXPECT_EQ(after.size(), 1u);
  EXPECT_EQ(after["a.dat"].content, "new");
  EXPECT_EQ(after["a.dat"].attributes, platform::kAttrNormal);
}

TEST_F(CopyTreeTest, ReadOnlyTargetWithOtherAttributesIsReplacedToo) {
  fs.AddFile("P\\a.dat", "new");
  fs.AddFile(
      "I\\a.dat", "old",
      platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrArchive);
  // Replacing by renaming is refused by no attribute: replaced and counted,
  // and the read-only backup does not stay behind.
  EXPECT_EQ(Copy(), 1u);
  Tree after = Installation();
  EXPECT_EQ(after.size(), 1u);
  EXPECT_EQ(after["a.dat"].content, "new");
}

struct RefusedCase {
  const char* what;
  bool patchFolder;            // the patch has a folder "x" (else a file)
  bool installFolder;          // the installation has a folder "x"
  std::uint32_t installAttrs;  // for an installation file "x"
};

class CopyRefusedTest : public CopyTreeTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CopyRefusedTest, WholeCopyFailsAndNothingChanges) {
  const RefusedCase& c = GetParam();
  fs.AddFile("P\\a.dat", "new a");
  if (c.patchFolder)
    fs.AddFile("P\\x\\inner.dat", "inner");
  else
    fs.AddFile("P\\x", "new x");
  fs.AddFile("P\\z.dat", "new z");
  fs.AddFile("I\\a.dat", "old a");
  if (c.installFolder)
    fs.AddFolder("I\\x");
  else
    fs.AddFile("I\\x", "old x", c.installAttrs);
  Tree before = Installation();
  // One entry cannot be copied, so nothing is: 0 and the installation as
  // it was, also the files that could have been copied.
  EXPECT_EQ(Copy(), 0u) << c.what;
  EXPECT_EQ(Installation(), before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CopyRefusedTest,
    ::testing::Values(RefusedCase{"folder over a file", true, false,
                                  platform::kAttrNormal},
                      RefusedCase{"file over a folder", false, true, 0}));

TEST_F(CopyTreeTest, FailedStagingUndoesFoldersAndFiles) {
  fs.AddFile("P\\a.dat", "new a");
  fs.AddFile("P\\new\\deep\\b.dat", "new b");
  fs.AddFile("P\\c.dat", "new c");
  fs.AddFile("I\\a.dat", "old a");
  Tree before = Installation();
  // The disk fills up at the last file: nothing of the copy remains, not
  // the created folders and not the staged files.
  injector.ResetCounts();
  injector.FailOp("copyFile", 3);
  EXPECT_EQ(CopyTree("P", "I", "*.*"), 0u);
  EXPECT_EQ(Installation(), before);
}

TEST_F(CopyTreeTest, SecondRunSeesTheJournalHeldAndStops) {
  fs.AddFile("P\\a.dat", "new");
  fs.AddFile("I\\a.dat", "old");
  fs.AddFile(std::string("I\\") + kJournalName, "UPDATE-JOURNAL 1\n");
  ASSERT_TRUE(fs.HoldOpen(std::string("I\\") + kJournalName));
  Tree before = Installation();
  // Recovery cannot take the journal another run holds: busy.
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kBusy);
  // A copy started anyway cannot create its journal and changes nothing.
  EXPECT_EQ(Copy(), 0u);
  EXPECT_EQ(Installation(), before);
}

TEST_F(CopyTreeTest, RecoveryOfJournalsThatChangedNothingOrAreForeign) {
  fs.AddFile("I\\a.dat", "old");
  const std::string journal = std::string("I\\") + kJournalName;
  // No journal: clean.
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kClean);
  // A journal whose plan was torn: nothing had changed; it is removed.
  fs.AddFile(journal, "UPDATE-JOURNAL 1\nR I\\a.dat\nPLAN 1");
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kRolledBack);
  EXPECT_FALSE(fs.Exists(journal));
  EXPECT_EQ(fs.Snapshot("I")["a.dat"].content, "old");
  // A file that is not a journal of this program is left alone.
  fs.AddFile(journal, "something else\n");
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kFailed);
  EXPECT_TRUE(fs.Exists(journal));
  // A plan whose count does not match its records is not guessed at.
  fs.AddFile(journal, "UPDATE-JOURNAL 1\nR I\\a.dat\nPLAN 2\n");
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kFailed);
}

// ---- the all-or-nothing sweeps ----------------------------------------------

// A patch of several files and folders over an installation that has a
// read-only file, an untouched file and a dot file of its own.
void BuildInstallationAndPatch(FakeFileSystem& fs) {
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFile("I\\b.dat", "old b", platform::kAttrReadOnly);
  fs.AddFile("I\\g.dat", "old g",
             platform::kAttrReadOnly | platform::kAttrArchive);
  fs.AddFile("I\\keep.txt", "keep");
  fs.AddFile("I\\.cfg", "dot file of the installation");
  fs.AddFile("I\\sub\\d.dat", "old d");
  fs.AddFile("P\\update.exe", "tool");
  fs.AddFile("P\\a.dat", "new a");
  fs.AddFile("P\\b.dat", "new b");
  fs.AddFile("P\\c.dat", "new c", platform::kAttrReadOnly);
  fs.AddFile("P\\g.dat", "new g");
  fs.AddFile("P\\sub\\d.dat", "new d");
  fs.AddFile("P\\sub\\e.dat", "new e");
  fs.AddFile("P\\fresh\\deep\\f.dat", "new f");
  fs.AddFolder("P\\empty");
  fs.AddFile("P\\.secret", "never copied");
}

constexpr std::uint32_t kPatchFiles = 7;

Tree ExpectedNewInstallation(Tree old) {
  old["a.dat"].content = "new a";
  old["b.dat"] = old["a.dat"];
  old["b.dat"].content = "new b";
  FakeNode file = old["a.dat"];
  file.content = "new c";
  file.attributes = platform::kAttrReadOnly;
  old["c.dat"] = file;
  old["g.dat"] = old["a.dat"];
  old["g.dat"].content = "new g";
  old["sub\\d.dat"].content = "new d";
  file.attributes = platform::kAttrNormal;
  file.content = "new e";
  old["sub\\e.dat"] = file;
  file.content = "new f";
  old["fresh\\deep\\f.dat"] = file;
  FakeNode folder;
  folder.folder = true;
  old["fresh"] = folder;
  old["fresh\\deep"] = folder;
  old["empty"] = folder;
  return old;
}

// Runs the whole apply once without faults and returns its calls, in order.
std::vector<std::string> CallsOfACleanApply(bool volumeFlush) {
  platform::FaultInjector injector;
  FakeFileSystem fs(injector);
  fs.SetVolumeFlush(volumeFlush);
  BuildInstallationAndPatch(fs);
  Tree old = fs.Snapshot("I");
  injector.ResetCounts();
  EXPECT_EQ(CopyTree("P\\", "I", "*.*"), kPatchFiles);
  EXPECT_EQ(fs.Snapshot("I"), ExpectedNewInstallation(old));
  return injector.Log();
}

// An enumeration that fails reads as the end of the folder (the seam cannot
// tell the two apart), so a fault there shrinks the patch instead of
// failing it; those calls and the never-failing drain are left out.
bool IsEnumeration(const std::string& call) {
  return call.rfind("findFirst", 0) == 0 || call.rfind("findNext", 0) == 0 ||
         call.rfind("findClose", 0) == 0 ||
         call.rfind("dispatchOneMessage", 0) == 0;
}

class CopySweepTest : public ::testing::TestWithParam<bool> {};

TEST_P(CopySweepTest, FailureAtAnyCallLeavesAllOldOrAllNew) {
  const bool volumeFlush = GetParam();
  std::vector<std::string> calls = CallsOfACleanApply(volumeFlush);
  ASSERT_GT(calls.size(), 30u);
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    if (IsEnumeration(calls[n - 1])) continue;
    platform::FaultInjector injector;
    FakeFileSystem fs(injector);
    fs.SetVolumeFlush(volumeFlush);
    BuildInstallationAndPatch(fs);
    Tree old = fs.Snapshot("I");
    injector.ResetCounts();
    injector.FailAt(n);
    std::uint32_t count = CopyTree("P\\", "I", "*.*");
    injector.FailAt(0);
    // The next start's recovery settles whatever was left for it.
    RecoveryResult recovery = RecoverInterruptedUpdate("I");
    EXPECT_NE(recovery, RecoveryResult::kFailed) << calls[n - 1];
    // With the failure at this call, the copy either failed and left the
    // old installation, or succeeded and left the new one; nothing else,
    // no staged file, backup or journal.
    Tree now = fs.Snapshot("I");
    if (count == 0)
      EXPECT_EQ(now, old) << "failing call " << n << ": " << calls[n - 1];
    else
      EXPECT_EQ(now, ExpectedNewInstallation(old))
          << "failing call " << n << ": " << calls[n - 1];
    EXPECT_TRUE(count == 0 || count == kPatchFiles) << count;
  }
}

struct Crash {};

TEST_P(CopySweepTest, CrashAtAnyCallIsRecoveredToAllOldOrAllNew) {
#if !defined(__cpp_exceptions)
  // The crash is a throw from inside the copy; a build without exceptions
  // (the shipping flags) cannot unwind it. There the same sweep runs with a
  // real crash on a real disk: transfer_crash_tests (POSIX, fork and _exit).
  GTEST_SKIP() << "simulating the crash needs exceptions";
#else
  const bool volumeFlush = GetParam();
  std::vector<std::string> calls = CallsOfACleanApply(volumeFlush);
  int sawOld = 0;
  int sawNew = 0;
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    platform::FaultInjector injector;
    FakeFileSystem fs(injector);
    fs.SetVolumeFlush(volumeFlush);
    BuildInstallationAndPatch(fs);
    Tree old = fs.Snapshot("I");
    injector.ResetCounts();
    injector.StopAt(n, [] { throw Crash(); });
    bool crashed = false;
    try {
      CopyTree("P\\", "I", "*.*");
    } catch (const Crash&) {
      crashed = true;
    }
    ASSERT_TRUE(crashed) << n;
    // The process is gone: its handles are closed, its journal no longer
    // held. The next start recovers.
    fs.CloseAllHandles();
    injector.StopAt(0, nullptr);
    RecoveryResult recovery = RecoverInterruptedUpdate("I");
    EXPECT_NE(recovery, RecoveryResult::kFailed) << calls[n - 1];
    EXPECT_NE(recovery, RecoveryResult::kBusy) << calls[n - 1];
    // Recovery leaves the old installation or, past the commit point, the
    // new one, without leftovers.
    Tree now = fs.Snapshot("I");
    if (now == old) {
      ++sawOld;
    } else {
      EXPECT_EQ(now, ExpectedNewInstallation(old))
          << "crash at call " << n << ": " << calls[n - 1];
      ++sawNew;
    }
  }
  // Both outcomes occur: crashes before and after the commit point.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(VolumeFlush, CopySweepTest, ::testing::Bool());

}  // namespace
