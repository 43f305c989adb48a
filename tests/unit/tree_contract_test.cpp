// Contract of the enumeration, attribute, folder and copy calls of the real
// backend of this build (POSIX natively, Win32 under Wine), in a temporary
// folder. The same cases run against both; where the platforms differ by
// design (attribute words beyond read-only, volume flush, recognising the
// running program) the expectation says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// POSIX backends join with '/', Win32 with '\'; only what the platforms
// promise differently depends on it.
constexpr bool kPosix = fs::path::preferred_separator == '/';

class TreeContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root =
        fs::temp_directory_path() /
        ("tree_contract_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
      fs::permissions(entry.path(), fs::perms::owner_write,
                      fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }

  // The path the core would form: folder, '\', name.
  std::string Path(const std::string& relative) const {
    return root.string() + "\\" + relative;
  }
  void Write(const std::string& relative, const std::string& content) {
    fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void MakeReadOnly(const std::string& relative) {
    fs::permissions(root / relative,
                    fs::perms::owner_write | fs::perms::group_write |
                        fs::perms::others_write,
                    fs::perm_options::remove);
  }

  // Every name one enumeration delivers, in order.
  // With `basic` the enumeration is started by findFirstBasic.
  std::vector<std::string> Enumerate(const std::string& searchPath,
                                     std::set<std::string>* folders = nullptr,
                                     bool basic = false) {
    std::vector<std::string> names;
    platform::FindData entry;
    platform::Handle search =
        basic ? os.findFirstBasic(searchPath.c_str(), &entry)
              : os.findFirst(searchPath.c_str(), &entry);
    if (search == platform::kInvalidHandle) return names;
    platform::FindNextResult next;
    do {
      names.push_back(entry.name);
      if (folders && (entry.attributes & platform::kAttrDirectory))
        folders->insert(entry.name);
      next = os.findNext(search, &entry);
    } while (next == platform::FindNextResult::kEntry);
    // A listing read to its end says so; it is not a failure.
    EXPECT_EQ(next, platform::FindNextResult::kNoMoreEntries);
    EXPECT_TRUE(os.findClose(search));
    return names;
  }

  const platform::Ops& os = platform::NativeOps();
  fs::path root;
};

TEST_F(TreeContractTest, StarDotStarDeliversDotsFirstThenEveryEntry) {
  Write("plain", "no dot in the name");
  Write("game.exe", "x");
  Write(".hidden", "x");
  fs::create_directory(root / "Data");
  std::set<std::string> folders;
  std::vector<std::string> names = Enumerate(Path("*.*"), &folders);
  // "." and ".." come first, then all four entries, names without a dot too.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
  EXPECT_EQ(std::set<std::string>(names.begin() + 2, names.end()),
            (std::set<std::string>{"plain", "game.exe", ".hidden", "Data"}));
  // The folder test: ".", ".." and Data carry the folder bit, files not.
  EXPECT_EQ(folders, (std::set<std::string>{".", "..", "Data"}));
}

TEST_F(TreeContractTest, OtherPatternsFollowWindowsWildcards) {
  for (const char* name : {"a.TXT", "b.txt", "c.dat", "ab.dat", "x.txt.bak"})
    Write(name, "x");
  struct Case {
    const char* pattern;
    std::set<std::string> expected;
  };
  for (const Case& c :
       {Case{"*.txt", {"a.TXT", "b.txt"}}, Case{"?.dat", {"c.dat"}},
        Case{"A*", {"a.TXT", "ab.dat"}}, Case{"*.bak", {"x.txt.bak"}}}) {
    std::vector<std::string> names = Enumerate(Path(c.pattern));
    // Only the matching names, letters compared without regard to case.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.expected)
        << c.pattern;
  }
  // A pattern that matches nothing starts no enumeration at all.
  platform::FindData entry;
  EXPECT_EQ(os.findFirst(Path("*.none").c_str(), &entry),
            platform::kInvalidHandle);
  // Nor does a folder that does not exist.
  EXPECT_EQ(os.findFirst(Path("missing\\*.*").c_str(), &entry),
            platform::kInvalidHandle);
}

TEST_F(TreeContractTest, AttributesTellFoldersAndReadOnlyAlone) {
  Write("writable.dat", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  fs::create_directory(root / "folder");
  // A missing path has no attributes.
  EXPECT_EQ(os.getAttributes(Path("missing").c_str()),
            platform::kInvalidAttributes);
  // A folder has the folder bit.
  EXPECT_TRUE(os.getAttributes(Path("folder").c_str()) &
              platform::kAttrDirectory);
  // A writable file is neither a folder nor read-only.
  std::uint32_t writable = os.getAttributes(Path("writable.dat").c_str());
  EXPECT_EQ(writable & (platform::kAttrDirectory | platform::kAttrReadOnly),
            0u);
  // A file without write permission is read-only; on POSIX read-only alone.
  std::uint32_t locked = os.getAttributes(Path("locked.dat").c_str());
  EXPECT_TRUE(locked & platform::kAttrReadOnly);
  if (kPosix) {
    EXPECT_EQ(locked, platform::kAttrReadOnly);
  }
  // Setting the normal attributes makes it writable again ...
  EXPECT_TRUE(
      os.setAttributes(Path("locked.dat").c_str(), platform::kAttrNormal));
  EXPECT_FALSE(os.getAttributes(Path("locked.dat").c_str()) &
               platform::kAttrReadOnly);
  // ... and setting read-only takes the write permission away.
  EXPECT_TRUE(
      os.setAttributes(Path("writable.dat").c_str(), platform::kAttrReadOnly));
  EXPECT_TRUE(os.getAttributes(Path("writable.dat").c_str()) &
              platform::kAttrReadOnly);
}

TEST_F(TreeContractTest, EnumeratedAttributesEqualThoseOfThePath) {
  Write("writable.dat", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  Write("sub/inner.txt", "x");
  platform::FindData entry;
  platform::Handle search = os.findFirst(Path("*.*").c_str(), &entry);
  ASSERT_NE(search, platform::kInvalidHandle);
  std::set<std::string> seen;
  do {
    // Each entry's word is the one getAttributes gives for its path:
    // read-only for locked.dat, the folder bit for ".", ".." and sub.
    EXPECT_EQ(entry.attributes, os.getAttributes(Path(entry.name).c_str()))
        << entry.name;
    seen.insert(entry.name);
  } while (os.findNext(search, &entry) == platform::FindNextResult::kEntry);
  EXPECT_TRUE(os.findClose(search));
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "writable.dat",
                                         "locked.dat", "sub"}));
}

TEST_F(TreeContractTest, BasicSearchTellsFoldersFromOtherEntries) {
  Write("plain", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  Write(".hidden", "x");
  Write("Data/inner.txt", "x");
  if (kPosix) {
    // Links are followed as by findFirst: to a folder it is a folder, a
    // dangling one is not.
    fs::create_directory_symlink(root / "Data", root / "linked");
    fs::create_symlink(root / "missing", root / "dangling");
  }
  std::set<std::string> folders;
  std::vector<std::string> names = Enumerate(Path("*.*"), &folders, true);
  // The same names as findFirst delivers, dots first.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], ".");
  EXPECT_EQ(names[1], "..");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), [&] {
    std::vector<std::string> full = Enumerate(Path("*.*"));
    return std::set<std::string>(full.begin(), full.end());
  }());
  // Only the folders carry the folder bit.
  std::set<std::string> expected{".", "..", "Data"};
  if (kPosix) expected.insert("linked");
  EXPECT_EQ(folders, expected);
  // Patterns select as with findFirst; nothing matching starts nothing.
  std::vector<std::string> inner =
      Enumerate(Path("Data\\*.TXT"), nullptr, true);
  EXPECT_EQ(inner, std::vector<std::string>{"inner.txt"});
  platform::FindData entry;
  EXPECT_EQ(os.findFirstBasic(Path("*.none").c_str(), &entry),
            platform::kInvalidHandle);
  EXPECT_EQ(os.findFirstBasic(Path("missing\\*.*").c_str(), &entry),
            platform::kInvalidHandle);
}

TEST_F(TreeContractTest, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
  // A new folder is created; a second creation fails.
  EXPECT_TRUE(os.createDirectory(Path("new").c_str()));
  EXPECT_TRUE(fs::is_directory(root / "new"));
  EXPECT_FALSE(os.createDirectory(Path("new").c_str()));
  // A folder cannot be created over a file or inside a missing folder.
  Write("file", "x");
  EXPECT_FALSE(os.createDirectory(Path("file").c_str()));
  EXPECT_FALSE(os.createDirectory(Path("missing\\inner").c_str()));
  // A folder with content stays; an empty one goes.
  Write("new/inside.dat", "x");
  EXPECT_FALSE(os.removeDirectory(Path("new").c_str()));
  fs::remove(root / "new" / "inside.dat");
  EXPECT_TRUE(os.removeDirectory(Path("new").c_str()));
  EXPECT_FALSE(fs::exists(root / "new"));
}

TEST_F(TreeContractTest, CopyReplacesContentAndRefusesWhatWin32Refuses) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 131 % 251);
  Write("source.bin", big);
  Write("short.bin", "short");
  Write("target.bin", std::string(5 * 1024 * 1024, 'x'));
  // A longer target is replaced by exactly the source's bytes.
  EXPECT_TRUE(os.copyFile(Path("source.bin").c_str(),
                          Path("target.bin").c_str(), false));
  EXPECT_EQ(Read("target.bin"), big);
  // A missing target is created.
  EXPECT_TRUE(
      os.copyFile(Path("short.bin").c_str(), Path("made.bin").c_str(), false));
  EXPECT_EQ(Read("made.bin"), "short");
  // With fail-if-exists an existing target is left alone.
  EXPECT_FALSE(
      os.copyFile(Path("short.bin").c_str(), Path("target.bin").c_str(), true));
  EXPECT_EQ(Read("target.bin").size(), big.size());
  // A read-only target is not replaced. Windows documents this refusal
  // (ERROR_ACCESS_DENIED) but Wine replaces the file, so only the POSIX
  // stand-in, which follows Windows, is held to it here. The transfer core
  // does not rely on it either way.
  Write("locked.bin", "locked");
  MakeReadOnly("locked.bin");
  if (kPosix) {
    EXPECT_FALSE(os.copyFile(Path("short.bin").c_str(),
                             Path("locked.bin").c_str(), false));
    EXPECT_EQ(Read("locked.bin"), "locked");
  }
  // A missing source copies nothing and creates nothing.
  EXPECT_FALSE(os.copyFile(Path("missing.bin").c_str(),
                           Path("never.bin").c_str(), false));
  EXPECT_FALSE(fs::exists(root / "never.bin"));
}

TEST_F(TreeContractTest, CopyCarriesReadOnlyAlong) {
  Write("locked.src", "data");
  MakeReadOnly("locked.src");
  // The copy of a read-only file is read-only too, as CopyFileA makes it.
  EXPECT_TRUE(
      os.copyFile(Path("locked.src").c_str(), Path("copy.dat").c_str(), false));
  EXPECT_TRUE(os.getAttributes(Path("copy.dat").c_str()) &
              platform::kAttrReadOnly);
}

TEST_F(TreeContractTest, RunningProgramByIdentityAndVolumeFlush) {
  Write("some.exe", "x");
  // An ordinary file is never the running program.
  EXPECT_FALSE(os.isRunningExecutable(Path("some.exe").c_str()));
  // The program itself is recognised by identity, whatever its name ...
  char self[1024];
  std::uint32_t length = os.moduleFileName(self, sizeof(self));
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof(self));
  EXPECT_TRUE(os.isRunningExecutable(self));
  // ... so a copy of it under any name, a browser's download name
  // included, is not the program.
  fs::copy_file(fs::path(self), root / "update (1).exe");
  EXPECT_FALSE(os.isRunningExecutable(Path("update (1).exe").c_str()));
  // One flush covers the whole volume on POSIX; Win32 flushes file by file.
  EXPECT_EQ(os.flushVolume(root.string().c_str()), kPosix);
}

TEST_F(TreeContractTest, LookupTellsAbsentFromPresent) {
  Write("file.dat", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  fs::create_directories(root / "folder");
  struct Case {
    const char* path;
    platform::EntryState state;
    std::uint32_t bitsSet;
  } cases[] = {
      {"file.dat", platform::EntryState::kPresent, 0},
      {"locked.dat", platform::EntryState::kPresent, platform::kAttrReadOnly},
      {"folder", platform::EntryState::kPresent, platform::kAttrDirectory},
      {"missing.dat", platform::EntryState::kAbsent, 0},
      {"missing\\inner.dat", platform::EntryState::kAbsent, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t attributes = 0;
    // Absent only where nothing is; a present entry's word as the path has.
    EXPECT_EQ(os.lookupEntry(Path(c.path).c_str(), &attributes), c.state)
        << c.path;
    if (c.state == platform::EntryState::kPresent) {
      EXPECT_EQ(attributes & c.bitsSet, c.bitsSet) << c.path;
      EXPECT_EQ(attributes & platform::kAttrReparsePoint, 0u) << c.path;
    }
  }
}

TEST_F(TreeContractTest, IdentityFollowsTheEntryNotTheName) {
  Write("a.dat", "a");
  Write("b.dat", "a");
  fs::create_directories(root / "sub");
  platform::FileIdentity a, aAgain, b, folder, folderAgain;
  // One file reached by two paths has one identity; an equal file has
  // another; ".." is resolved.
  ASSERT_TRUE(os.fileIdentity(Path("a.dat").c_str(), &a));
  ASSERT_TRUE(os.fileIdentity(Path("sub\\..\\a.dat").c_str(), &aAgain));
  ASSERT_TRUE(os.fileIdentity(Path("b.dat").c_str(), &b));
  EXPECT_TRUE(a == aAgain);
  EXPECT_FALSE(a == b);
  ASSERT_TRUE(os.fileIdentity(root.string().c_str(), &folder));
  ASSERT_TRUE(os.fileIdentity(Path("sub\\..").c_str(), &folderAgain));
  EXPECT_TRUE(folder == folderAgain);
  EXPECT_FALSE(os.fileIdentity(Path("missing").c_str(), &b));
  // The volume has room, and says how much.
  std::uint64_t free = 0;
  EXPECT_TRUE(os.freeSpace(root.string().c_str(), &free));
  EXPECT_GT(free, 0u);
}

TEST_F(TreeContractTest, ExclusiveCreationNeverReplaces) {
  Write("source.dat", "new");
  Write("taken.dat", "old");
  // A copy and a rename that must not replace leave an existing entry as
  // it was ...
  EXPECT_FALSE(
      os.copyFile(Path("source.dat").c_str(), Path("taken.dat").c_str(), true));
  EXPECT_FALSE(os.moveFile(Path("source.dat").c_str(),
                           Path("taken.dat").c_str(), false));
  EXPECT_EQ(Read("taken.dat"), "old");
  EXPECT_EQ(Read("source.dat"), "new");
  // ... and create a free name.
  EXPECT_TRUE(
      os.copyFile(Path("source.dat").c_str(), Path("copy.dat").c_str(), true));
  EXPECT_TRUE(
      os.moveFile(Path("copy.dat").c_str(), Path("moved.dat").c_str(), false));
  EXPECT_EQ(Read("moved.dat"), "new");
  // A folder is a taken name too.
  fs::create_directories(root / "folder");
  EXPECT_FALSE(os.createDirectory(Path("folder").c_str()));
  EXPECT_FALSE(
      os.copyFile(Path("source.dat").c_str(), Path("folder").c_str(), true));
}

TEST_F(TreeContractTest, LargeCopyIsExactAndReleasingTheCacheKeepsContent) {
  // Several copy chunks and a tail, every byte told apart by its position.
  std::string content(2 * (8u << 20) + 12345, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 131u) ^ (i >> 16));
  Write("big.src", content);
  // The copy is byte for byte the source.
  ASSERT_TRUE(
      os.copyFile(Path("big.src").c_str(), Path("big.dat").c_str(), false));
  EXPECT_TRUE(Read("big.dat") == content);
  // Letting the cache of a freshly written file go loses none of it.
  EXPECT_TRUE(os.releaseCache(Path("big.dat").c_str()));
  EXPECT_TRUE(Read("big.dat") == content);
  // POSIX answers false for a missing file; Win32 has nothing to do.
  EXPECT_EQ(os.releaseCache(Path("missing.dat").c_str()), !kPosix);
}

}  // namespace
