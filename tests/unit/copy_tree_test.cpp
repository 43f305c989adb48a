// CopyTree and RecoverInterruptedUpdate over the in-memory file system:
// the copy cases, the all-or-nothing guarantee under a failure at every
// call of the apply, and under a stop (a crash) at every call.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/fault_injection.h"
#include "transfer/journal.h"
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

// ---- edges the copy refuses whole ------------------------------------------

struct EdgeCase {
  const char* what;
  void (*build)(FakeFileSystem& fs);
  const char* patch;
  const char* install;
  transfer::CopyRefusal refusal;
};

class CopyEdgeTest : public CopyTreeTest,
                     public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(CopyEdgeTest, RefusedBeforeAnythingIsWritten) {
  const EdgeCase& c = GetParam();
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFile("P\\a.dat", "new a");
  fs.AddFile("P\\sub\\b.dat", "new b");
  c.build(fs);
  Tree before = fs.Snapshot("");
  // The dry run names the reason ...
  transfer::CopyPreview preview;
  transfer::PreviewCopy(c.patch, c.install, "*.*", &preview);
  EXPECT_EQ(preview.refusal, c.refusal) << c.what;
  // ... and the copy copies nothing, leaving no journal or work folder, and
  // it never started staging.
  injector.ResetCounts();
  EXPECT_EQ(CopyTree(c.patch, c.install, "*.*"), 0u) << c.what;
  EXPECT_EQ(fs.Snapshot(""), before) << c.what;
  EXPECT_EQ(injector.Calls("copyFile"), 0u) << c.what;
}

using transfer::CopyRefusal;
INSTANTIATE_TEST_SUITE_P(
    Edges, CopyEdgeTest,
    ::testing::Values(
        EdgeCase{"a patch folder whose listing fails half-way",
                 [](FakeFileSystem& fs) {
                   fs.AddFile("P\\sub\\c.dat", "new c");
                   fs.BreakListing("P\\sub", 3);  // ".", "..", b.dat
                 },
                 "P", "I", CopyRefusal::kPatchUnreadable},
        EdgeCase{"a patch root whose listing fails after the dots",
                 [](FakeFileSystem& fs) { fs.BreakListing("P", 2); }, "P", "I",
                 CopyRefusal::kPatchUnreadable},
        EdgeCase{"a pipe in the patch",
                 [](FakeFileSystem& fs) {
                   fs.AddFile("P\\sub\\pipe", "", platform::kAttrDevice);
                 },
                 "P", "I", CopyRefusal::kSpecialFile},
        EdgeCase{"the patch folder is the installation", [](FakeFileSystem&) {},
                 "I", "I\\", CopyRefusal::kOverlap},
        EdgeCase{"the installation inside the patch folder",
                 [](FakeFileSystem& fs) { fs.AddFile("P\\game\\x", "x"); }, "P",
                 "P\\game", CopyRefusal::kOverlap},
        EdgeCase{
            "the installation below a dot-named patch folder",
            [](FakeFileSystem& fs) { fs.AddFile("P\\.keep\\game\\x", "x"); },
            "P", "P\\.keep\\game", CopyRefusal::kOverlap},
        EdgeCase{"a patch folder that leads to the installation",
                 [](FakeFileSystem& fs) {
                   fs.AddFile("P\\mirror\\x.dat", "x");
                   fs.SetSameIdentity("P\\mirror", "I");
                 },
                 "P", "I", CopyRefusal::kOverlap},
        EdgeCase{"an installation folder that is a junction",
                 [](FakeFileSystem& fs) {
                   fs.AddFile("I\\sub\\b.dat", "old b");
                   fs.MarkJunction("I\\sub");
                 },
                 "P", "I", CopyRefusal::kLink},
        EdgeCase{"less free space than the files to stage",
                 [](FakeFileSystem& fs) { fs.SetFreeSpace(8191); }, "P", "I",
                 CopyRefusal::kNoSpace},
        EdgeCase{"a target that cannot be looked at",
                 [](FakeFileSystem& fs) { fs.MakeUnreadable("I\\a.dat"); }, "P",
                 "I", CopyRefusal::kInstallationUnreadable},
        EdgeCase{"a folder left at the work folder's name",
                 [](FakeFileSystem& fs) {
                   fs.AddFile(std::string("I\\") + kWorkFolderName + "\\0.new",
                              "planted");
                 },
                 "P", "I", CopyRefusal::kBusy},
        EdgeCase{"a file planted at the work folder's name",
                 [](FakeFileSystem& fs) {
                   fs.AddFile(std::string("I\\") + kWorkFolderName, "planted");
                 },
                 "P", "I", CopyRefusal::kBusy}));

TEST_F(CopyTreeTest, JustEnoughFreeSpaceIsEnough) {
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFile("P\\a.dat", std::string(5000, 'n'));
  // Two blocks for the file and one for the journal.
  fs.SetFreeSpace(3 * 4096);
  EXPECT_EQ(Copy(), 1u);
}

TEST_F(CopyTreeTest, EmptyPatchFoldersOverAnInstallationFileAddNothing) {
  fs.AddFile("I\\x", "an installation file");
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFolder("P\\x\\deeper");
  fs.AddFile("P\\a.dat", "new a");
  // The rest of the patch is applied; the folders cannot be created over
  // the file, which stays as it was.
  EXPECT_EQ(Copy(), 1u);
  Tree after = Installation();
  EXPECT_EQ(after["x"].content, "an installation file");
  EXPECT_EQ(after["a.dat"].content, "new a");
  EXPECT_EQ(after.size(), 2u);
}

TEST_F(CopyTreeTest, PatchUnpackedInsideTheInstallationIsOrdinary) {
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFile("I\\patch\\a.dat", "new a");
  fs.AddFile("I\\patch\\sub\\b.dat", "new b");
  // The patch folder lies inside the installation: its files are mirrored
  // to the top, and the patch folder itself stays.
  EXPECT_EQ(CopyTree("I\\patch\\", "I", "*.*"), 2u);
  Tree after = Installation();
  EXPECT_EQ(after["a.dat"].content, "new a");
  EXPECT_EQ(after["sub\\b.dat"].content, "new b");
  EXPECT_EQ(after["patch\\a.dat"].content, "new a");
}

TEST_F(CopyTreeTest, PreviewNamesWhatTheCopyWouldDoAndChangesNothing) {
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFile("I\\keep.dat", "keep");
  fs.AddFile("P\\a.dat", std::string(4097, 'a'));
  fs.AddFile("P\\new\\deep\\b.dat", "b");
  fs.AddFile("P\\update.exe", "tool");
  Tree before = fs.Snapshot("");
  injector.ResetCounts();
  transfer::CopyPreview preview;
  transfer::PreviewCopy("P\\", "I", "*.*", &preview);
  // Two folders to create, one file replaced and one added, in walk order,
  // staged in whole blocks; nothing was opened, created or copied.
  EXPECT_EQ(preview.refusal, transfer::CopyRefusal::kNone);
  EXPECT_EQ(preview.folders, (std::vector<std::string>{"new", "new\\deep"}));
  ASSERT_EQ(preview.files.size(), 2u);
  EXPECT_EQ(preview.files[0].path, "a.dat");
  EXPECT_TRUE(preview.files[0].replaces);
  EXPECT_EQ(preview.files[0].size, 4097u);
  EXPECT_EQ(preview.files[1].path, "new\\deep\\b.dat");
  EXPECT_FALSE(preview.files[1].replaces);
  EXPECT_EQ(preview.bytesToStage, 3u * 4096u);
  EXPECT_TRUE(preview.freeBytesKnown);
  EXPECT_EQ(fs.Snapshot(""), before);
  EXPECT_EQ(injector.Calls("openFile") + injector.Calls("copyFile") +
                injector.Calls("createDirectory") + injector.Calls("moveFile"),
            0u);
}

TEST_F(CopyTreeTest, UndoThatCannotLookKeepsTheJournalUntilItCan) {
  fs.AddFile("I\\a.dat", "old a");
  fs.AddFile("P\\a.dat", "new a");
  fs.AddFile("P\\b.dat", "new b");
  Tree before = Installation();
  const std::string staged = std::string("I\\") + kWorkFolderName + "\\0.new";
  // The second staging fails, and the first staged file can be neither
  // looked at nor deleted: the undo is not complete, so it does not claim
  // to be, and the journal stays.
  injector.ResetCounts();
  injector.FailOp("copyFile", 2);
  fs.MakeUnreadable(staged);
  EXPECT_EQ(CopyTree("P", "I", "*.*"), 0u);
  EXPECT_TRUE(fs.Exists(staged));
  EXPECT_TRUE(fs.Exists(std::string("I\\") + kJournalName));
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kFailed);
  // Once the name can be handled again, recovery finishes the undo.
  fs.ClearUnreadable();
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kRolledBack);
  EXPECT_EQ(Installation(), before);
}

TEST_F(CopyTreeTest, ValidationPassesWhatAFailedListingHides) {
  fs.AddFile("P\\sub\\game.exe", "x");
  fs.BreakListing("P", 2);
  // The validation keeps its rule (a listing that fails ends the folder),
  // and the copy refuses the patch.
  ClearExaminedMarks();
  EXPECT_TRUE(ValidateTree("P", "I", "*.*"));
  EXPECT_EQ(CopyTree("P", "I", "*.*"), 0u);
}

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
  fs.AddFile(std::string("I\\") + kJournalName, "UPDATE-JOURNAL 2\n");
  ASSERT_TRUE(fs.HoldOpen(std::string("I\\") + kJournalName));
  Tree before = Installation();
  // Recovery cannot take the journal another run holds: busy.
  EXPECT_EQ(RecoverInterruptedUpdate("I"), RecoveryResult::kBusy);
  // A copy started anyway cannot create its journal and changes nothing.
  EXPECT_EQ(Copy(), 0u);
  EXPECT_EQ(Installation(), before);
}

// A journal as the copy writes it, for a plan of the given records.
std::string JournalOf(
    std::initializer_list<std::pair<transfer::EntryKind, std::string>> records,
    const std::string& after = "") {
  transfer::Plan plan;
  for (const auto& record : records)
    plan.entries.push_back({record.first, 0, record.second});
  return transfer::PlanText(plan) + after;
}

struct JournalCase {
  const char* what;
  std::string text;
  RecoveryResult result;
  bool journalStays;
};

class RecoveryJournalTest : public CopyTreeTest,
                            public ::testing::WithParamInterface<JournalCase> {
};

TEST_P(RecoveryJournalTest, OnlyAJournalThatChecksOutIsActedOn) {
  const JournalCase& c = GetParam();
  const std::string journal = std::string("I\\") + kJournalName;
  fs.AddFile("I\\a.dat", "old");
  fs.AddFile("outside.dat", "not the installation's");
  fs.AddFile("I\\sub\\b.dat", "old b");
  fs.AddFile(journal, c.text);
  Tree before = fs.Snapshot("");
  RecoveryResult result = RecoverInterruptedUpdate("I");
  // The expected answer; files inside and outside the installation as they
  // were (what a refused journal names is never touched); the journal gone
  // only when it was acted on.
  EXPECT_EQ(result, c.result) << c.what;
  Tree after = fs.Snapshot("");
  if (!c.journalStays) before.erase(journal);
  EXPECT_EQ(after, before) << c.what;
}

using transfer::EntryKind;
INSTANTIATE_TEST_SUITE_P(
    Journals, RecoveryJournalTest,
    ::testing::Values(
        JournalCase{"a plan torn before its end: nothing had changed",
                    "UPDATE-JOURNAL 2\nR a.dat\nPLAN 1",
                    RecoveryResult::kRolledBack, false},
        JournalCase{"a whole plan whose staging never began",
                    JournalOf({{EntryKind::kReplace, "a.dat"},
                               {EntryKind::kNew, "sub\\c.dat"}}),
                    RecoveryResult::kRolledBack, false},
        JournalCase{"not a journal at all", "something else\n",
                    RecoveryResult::kFailed, true},
        JournalCase{"a journal of the earlier format",
                    "UPDATE-JOURNAL 1\nR I\\a.dat\nPLAN 1\n",
                    RecoveryResult::kFailed, true},
        JournalCase{"a count that does not match its records",
                    "UPDATE-JOURNAL 2\nR a.dat\nPLAN 2 0000000000000000\n",
                    RecoveryResult::kFailed, true},
        JournalCase{"a path edited after the checksum was taken",
                    [] {
                      std::string text = JournalOf(
                          {{EntryKind::kNew, "sub\\b.dat"}}, "COMMIT\n");
                      text.replace(text.find("sub\\b.dat"), 9, "sub\\x.dat");
                      return text;
                    }(),
                    RecoveryResult::kFailed, true},
        JournalCase{
            "a path that climbs out of the installation",
            JournalOf({{EntryKind::kNew, "..\\outside.dat"}}, "COMMIT\n"),
            RecoveryResult::kFailed, true},
        JournalCase{"a path that climbs out from a subfolder",
                    JournalOf({{EntryKind::kNew, "sub\\..\\..\\outside.dat"}},
                              "COMMIT\n"),
                    RecoveryResult::kFailed, true},
        JournalCase{"a path from the root",
                    JournalOf({{EntryKind::kNew, "\\outside.dat"}}, "COMMIT\n"),
                    RecoveryResult::kFailed, true},
        JournalCase{"a path with an empty component",
                    JournalOf({{EntryKind::kNew, "sub\\\\b.dat"}}, "COMMIT\n"),
                    RecoveryResult::kFailed, true},
        JournalCase{"a record after the commit point that is not one",
                    JournalOf({{EntryKind::kNew, "sub\\b.dat"}}, "DELETE\n"),
                    RecoveryResult::kFailed, true}));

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

// The queue drain never fails; every other call, enumeration included, is
// a fault point.
bool NeverFails(const std::string& call) {
  return call.rfind("dispatchOneMessage", 0) == 0;
}

class CopySweepTest : public ::testing::TestWithParam<bool> {};

TEST_P(CopySweepTest, FailureAtAnyCallLeavesAllOldOrAllNew) {
  const bool volumeFlush = GetParam();
  std::vector<std::string> calls = CallsOfACleanApply(volumeFlush);
  ASSERT_GT(calls.size(), 30u);
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    if (NeverFails(calls[n - 1])) continue;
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
}

INSTANTIATE_TEST_SUITE_P(VolumeFlush, CopySweepTest, ::testing::Bool());

}  // namespace
