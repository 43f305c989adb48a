// ValidateTree, CopyTree and RecoverInterruptedUpdate over the real backend
// of this build (POSIX natively, Win32 under Wine) in a temporary folder:
// the copy cases and a failure at every call of the apply, checked byte for
// byte on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/fault_injection.h"
#include "transfer/transfer.h"
#include "unit/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct DiskEntry {
  bool folder = false;
  bool readOnly = false;
  std::string content;
  bool operator==(const DiskEntry& other) const {
    return folder == other.folder && readOnly == other.readOnly &&
           content == other.content;
  }
};

void PrintTo(const DiskEntry& entry, std::ostream* out) {
  if (entry.folder)
    *out << "folder";
  else
    *out << (entry.readOnly ? "read-only \"" : "\"") << entry.content << "\"";
}

using DiskTree = std::map<std::string, DiskEntry>;

class TransferDiskTest : public ::testing::Test {
 protected:
  ~TransferDiskTest() override {
    // Read-only files would keep the scratch folder from being removed.
    std::error_code ignored;
    for (const auto& entry :
         fs::recursive_directory_iterator(scratch.Path(), ignored))
      fs::permissions(entry.path(), fs::perms::owner_write,
                      fs::perm_options::add, ignored);
  }

  std::string Patch() const { return scratch.Path("patch"); }
  std::string Install() const { return scratch.Path("install"); }

  void Write(const std::string& relative, const std::string& content,
             bool readOnly = false) {
    fs::path path = fs::path(scratch.Path()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    if (readOnly)
      fs::permissions(path,
                      fs::perms::owner_write | fs::perms::group_write |
                          fs::perms::others_write,
                      fs::perm_options::remove);
  }
  void Folder(const std::string& relative) {
    fs::create_directories(fs::path(scratch.Path()) / relative);
  }

  // Everything below `top`, with contents and the read-only state.
  DiskTree Snapshot(const std::string& top) const {
    DiskTree tree;
    fs::path base = fs::path(scratch.Path()) / top;
    for (const auto& item : fs::recursive_directory_iterator(base)) {
      DiskEntry entry;
      entry.folder = item.is_directory();
      if (!entry.folder) {
        std::ifstream in(item.path(), std::ios::binary);
        entry.content.assign(std::istreambuf_iterator<char>(in), {});
        entry.readOnly = (item.status().permissions() &
                          fs::perms::owner_write) == fs::perms::none;
      }
      tree[fs::relative(item.path(), base).generic_string()] = entry;
    }
    return tree;
  }

  ScratchFolder scratch;
};

TEST_F(TransferDiskTest, ValidatesByInstalledSize) {
  Write("patch/game.exe", "new program");
  Write("install/game.exe", std::string(2699264, 'g'));
  ClearExaminedMarks();
  // The installed game.exe has an accepted size: valid.
  EXPECT_TRUE(ValidateTree(Patch().c_str(), Install().c_str(), "*.*"));
  // One byte more is no known version.
  Write("install/game.exe", std::string(2699265, 'g'));
  ClearExaminedMarks();
  EXPECT_FALSE(ValidateTree(Patch().c_str(), Install().c_str(), "*.*"));
}

TEST_F(TransferDiskTest, CopiesThreePlusTwoAndCreatesFolders) {
  for (const char* name : {"a.dat", "b.dat", "c.dat", "Sub/d.dat", "Sub/e.dat"})
    Write(std::string("patch/") + name, std::string("new ") + name);
  Write("patch/update.exe", "tool");
  Write("patch/.hidden", "x");
  Folder("patch/Empty");
  Write("install/a.dat", "old a");
  Write("install/b.dat", "old b", true);
  // Five files, the read-only-alone target among them; the tool, the dot
  // name and nothing else are left out, and the empty folder is made.
  EXPECT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 5u);
  DiskTree expected = {
      {"a.dat", {false, false, "new a.dat"}},
      {"b.dat", {false, false, "new b.dat"}},
      {"c.dat", {false, false, "new c.dat"}},
      {"Sub", {true, false, ""}},
      {"Sub/d.dat", {false, false, "new Sub/d.dat"}},
      {"Sub/e.dat", {false, false, "new Sub/e.dat"}},
      {"Empty", {true, false, ""}},
  };
  EXPECT_EQ(Snapshot("install"), expected);
}

TEST_F(TransferDiskTest, OnlySkippedEntriesCreateNothing) {
  Write("patch/UPDATE.EXE", "tool");
  Write("patch/.cache/a.dat", "x");
  Folder("install");
  // Nothing to copy: 0, and not even a journal was made.
  EXPECT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 0u);
  EXPECT_TRUE(Snapshot("install").empty());
}

TEST_F(TransferDiskTest, FolderOverAFileFailsTheWholeCopy) {
  Write("patch/a.dat", "new a");
  Write("patch/Maps/m1.map", "new map");
  Write("install/a.dat", "old a");
  Write("install/Maps", "a file where the patch has a folder");
  DiskTree before = Snapshot("install");
  // The copy cannot place Maps, so it places nothing at all.
  EXPECT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 0u);
  EXPECT_EQ(Snapshot("install"), before);
}

TEST_F(TransferDiskTest, HeldJournalMakesRecoveryBusyAndCopyRefuse) {
  Write("patch/a.dat", "new a");
  Write("install/a.dat", "old a");
  std::string journal = Install() + "\\" + kJournalName;
  Write(std::string("install/") + kJournalName, "UPDATE-JOURNAL 2\n");
  const platform::Ops& os = platform::Current();
  platform::Handle held =
      os.openFile(journal.c_str(), platform::OpenMode::kReadWriteExisting);
  ASSERT_NE(held, platform::kInvalidHandle);
  DiskTree before = Snapshot("install");
  // Another run holds the journal: recovery says busy ...
  EXPECT_EQ(RecoverInterruptedUpdate(Install().c_str()), RecoveryResult::kBusy);
  // ... and a copy started anyway changes nothing.
  EXPECT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 0u);
  EXPECT_EQ(Snapshot("install"), before);
  os.closeFile(held);
  // Once released, the torn journal (no plan) is cleared.
  EXPECT_EQ(RecoverInterruptedUpdate(Install().c_str()),
            RecoveryResult::kRolledBack);
  EXPECT_FALSE(scratch.Exists(std::string("install/") + kJournalName));
}

TEST_F(TransferDiskTest, LongestNamesAreStagedAndReplaced) {
  // The longest name the platform takes for the target: 255 bytes, or what
  // leaves the whole path within the 259 characters of Win32's ANSI calls.
  const bool posix = fs::path::preferred_separator == '/';
  std::size_t length = posix ? 255 : 259 - Install().size() - 1;
  ASSERT_GT(length, 20u);
  std::string name(length - 4, 'n');
  name += ".dat";
  Write("patch/" + name, "new long");
  Write("patch/short.dat", "new short");
  Write("install/" + name, "old long");
  // Staging names do not grow with the target's name: both files are
  // replaced and nothing of the copy's own is left.
  EXPECT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 2u);
  DiskTree expected = {{name, {false, false, "new long"}},
                       {"short.dat", {false, false, "new short"}}};
  EXPECT_EQ(Snapshot("install"), expected);
}

class TransferDiskSweepTest : public TransferDiskTest {
 protected:
  void Build() {
    std::error_code ignored;
    for (const auto& entry :
         fs::recursive_directory_iterator(scratch.Path(), ignored))
      fs::permissions(entry.path(), fs::perms::owner_write,
                      fs::perm_options::add, ignored);
    fs::remove_all(Patch(), ignored);
    fs::remove_all(Install(), ignored);
    Write("install/a.dat", "old a");
    Write("install/b.dat", "old b", true);
    Write("install/.cfg", "the installation's own dot file");
    Write("install/Sub/d.dat", "old d");
    Write("patch/update.exe", "tool");
    Write("patch/a.dat", "new a");
    Write("patch/b.dat", "new b");
    Write("patch/c.dat", "new c", true);
    Write("patch/Sub/d.dat", "new d");
    Write("patch/Fresh/Deep/f.dat", "new f");
    Folder("patch/Empty");
  }
};

TEST_F(TransferDiskSweepTest, FailureAtAnyCallLeavesAllOldOrAllNew) {
  Build();
  DiskTree old = Snapshot("install");
  std::vector<std::string> calls;
  DiskTree fresh;
  {
    platform::FaultInjector injector;
    ASSERT_EQ(CopyTree(Patch().c_str(), Install().c_str(), "*.*"), 5u);
    calls = injector.Log();
    fresh = Snapshot("install");
  }
  // The new installation: patched files, new folders, no leftovers.
  EXPECT_EQ(fresh.size(), old.size() + 5);
  EXPECT_EQ(fresh["c.dat"], (DiskEntry{false, true, "new c"}));
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    // The queue drain never fails; enumeration calls do.
    if (calls[n - 1].rfind("dispatch", 0) == 0) continue;
    Build();
    std::uint32_t count;
    {
      platform::FaultInjector injector;
      injector.FailAt(n);
      count = CopyTree(Patch().c_str(), Install().c_str(), "*.*");
    }
    RecoveryResult recovery = RecoverInterruptedUpdate(Install().c_str());
    EXPECT_NE(recovery, RecoveryResult::kFailed) << calls[n - 1];
    // Failed: all old. Succeeded: all new. Never a mix or a leftover.
    EXPECT_EQ(Snapshot("install"), count == 0 ? old : fresh)
        << "failing call " << n << ": " << calls[n - 1];
  }
}

}  // namespace
