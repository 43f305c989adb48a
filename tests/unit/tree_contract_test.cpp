// Contract of the enumeration, attribute, folder and copy calls: the same
// cases against the real backend of this build (POSIX natively, Win32 under
// Wine) and against the in-memory file system that the transfer tests run
// over. Where the backends differ by design (attribute words beyond
// read-only, volume flush, links) the expectation says so, and so it does
// where the fake differs from Win32 on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/contract_folder.h"

namespace {

namespace fs = std::filesystem;

using contract::Backend;

class TreeContractTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The path the core would form: folder, '\\', name.
  std::string Path(const std::string& relative) const {
    return folder->Path(relative);
  }
  void Write(const std::string& relative, const std::string& content) {
    folder->Write(relative, content);
  }
  std::string Read(const std::string& relative) const {
    return folder->Read(relative);
  }
  void MakeReadOnly(const std::string& relative) {
    folder->MakeReadOnly(relative);
  }
  bool Is(Backend backend) const { return GetParam() == backend; }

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

  std::unique_ptr<contract::ContractFolder> folder =
      contract::MakeContractFolder(GetParam());
  const platform::Ops& os = folder->Ops();
};

TEST_P(TreeContractTest, StarDotStarDeliversDotsFirstThenEveryEntry) {
  Write("plain", "no dot in the name");
  Write("game.exe", "x");
  Write(".hidden", "x");
  folder->AddFolder("Data");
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

TEST_P(TreeContractTest, OtherPatternsFollowWindowsWildcards) {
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

TEST_P(TreeContractTest, AttributesTellFoldersAndReadOnlyAlone) {
  Write("writable.dat", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  folder->AddFolder("folder");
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
  // A file without write permission is read-only; on POSIX (and in the
  // fake) read-only alone, where Win32 may add other bits.
  std::uint32_t locked = os.getAttributes(Path("locked.dat").c_str());
  EXPECT_TRUE(locked & platform::kAttrReadOnly);
  if (!Is(Backend::kWin32)) {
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

TEST_P(TreeContractTest, EnumeratedAttributesEqualThoseOfThePath) {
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
    // read-only for locked.dat, the folder bit for ".", ".." and sub. The
    // fake differs on purpose: a path's "." and ".." are names to it (it
    // resolves them for identities only), so it cannot be asked for the
    // dots by path; their word is the folder bit alone.
    std::string name = entry.name;
    bool dots = name == "." || name == "..";
    EXPECT_EQ(entry.attributes, Is(Backend::kFake) && dots
                                    ? platform::kAttrDirectory
                                    : os.getAttributes(Path(name).c_str()))
        << name;
    seen.insert(name);
  } while (os.findNext(search, &entry) == platform::FindNextResult::kEntry);
  EXPECT_TRUE(os.findClose(search));
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "writable.dat",
                                         "locked.dat", "sub"}));
}

TEST_P(TreeContractTest, BasicSearchTellsFoldersFromOtherEntries) {
  Write("plain", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  Write(".hidden", "x");
  Write("Data/inner.txt", "x");
  if (Is(Backend::kPosix)) {
    // Links are followed as by findFirst: to a folder it is a folder, a
    // dangling one is not. (The fake has no links.)
    fs::path root = folder->Root();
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
  if (Is(Backend::kPosix)) expected.insert("linked");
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

TEST_P(TreeContractTest, FoldersAreCreatedOnceAndRemovedOnlyWhenEmpty) {
  // A new folder is created; a second creation fails.
  EXPECT_TRUE(os.createDirectory(Path("new").c_str()));
  EXPECT_TRUE(folder->IsFolder("new"));
  EXPECT_FALSE(os.createDirectory(Path("new").c_str()));
  // A folder cannot be created over a file or inside a missing folder.
  Write("file", "x");
  EXPECT_FALSE(os.createDirectory(Path("file").c_str()));
  EXPECT_FALSE(os.createDirectory(Path("missing\\inner").c_str()));
  // A folder with content stays; an empty one goes.
  Write("new/inside.dat", "x");
  EXPECT_FALSE(os.removeDirectory(Path("new").c_str()));
  folder->Remove("new/inside.dat");
  EXPECT_TRUE(os.removeDirectory(Path("new").c_str()));
  EXPECT_FALSE(folder->Exists("new"));
}

TEST_P(TreeContractTest, CopyReplacesContentAndRefusesWhatWin32Refuses) {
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
  // stand-in and the fake, which follow Windows, are held to it here. The
  // transfer core does not rely on it either way.
  Write("locked.bin", "locked");
  MakeReadOnly("locked.bin");
  if (!Is(Backend::kWin32)) {
    EXPECT_FALSE(os.copyFile(Path("short.bin").c_str(),
                             Path("locked.bin").c_str(), false));
    EXPECT_EQ(Read("locked.bin"), "locked");
  }
  // A missing source copies nothing and creates nothing.
  EXPECT_FALSE(os.copyFile(Path("missing.bin").c_str(),
                           Path("never.bin").c_str(), false));
  EXPECT_FALSE(folder->Exists("never.bin"));
}

TEST_P(TreeContractTest, CopyCarriesReadOnlyAlong) {
  Write("locked.src", "data");
  MakeReadOnly("locked.src");
  // The copy of a read-only file is read-only too, as CopyFileA makes it.
  EXPECT_TRUE(
      os.copyFile(Path("locked.src").c_str(), Path("copy.dat").c_str(), false));
  EXPECT_TRUE(os.getAttributes(Path("copy.dat").c_str()) &
              platform::kAttrReadOnly);
}

TEST_P(TreeContractTest, RunningProgramByIdentityAndVolumeFlush) {
  Write("some.exe", "x");
  // An ordinary file is never the running program.
  EXPECT_FALSE(os.isRunningExecutable(Path("some.exe").c_str()));
  // The program itself is recognised by identity, whatever its name ...
  // (The fake knows the program by its path, with "." and ".." resolved.)
  std::string self = folder->Program();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(os.isRunningExecutable(self.c_str()));
  // ... so a copy of it under any name, a browser's download name
  // included, is not the program.
  folder->CopyProgram("update (1).exe");
  EXPECT_FALSE(os.isRunningExecutable(Path("update (1).exe").c_str()));
  // One flush covers the whole volume on POSIX; Win32 flushes file by file,
  // and so does the fake unless a test asks it for the POSIX answer.
  EXPECT_EQ(os.flushVolume(folder->Root().c_str()), Is(Backend::kPosix));
}

TEST_P(TreeContractTest, LookupTellsAbsentFromPresent) {
  Write("file.dat", "x");
  Write("locked.dat", "x");
  MakeReadOnly("locked.dat");
  folder->AddFolder("folder");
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

TEST_P(TreeContractTest, IdentityFollowsTheEntryNotTheName) {
  Write("a.dat", "a");
  Write("b.dat", "a");
  folder->AddFolder("sub");
  platform::FileIdentity a, aAgain, b, top, topAgain;
  // One file reached by two paths has one identity; an equal file has
  // another; ".." is resolved.
  ASSERT_TRUE(os.fileIdentity(Path("a.dat").c_str(), &a));
  ASSERT_TRUE(os.fileIdentity(Path("sub\\..\\a.dat").c_str(), &aAgain));
  ASSERT_TRUE(os.fileIdentity(Path("b.dat").c_str(), &b));
  EXPECT_TRUE(a == aAgain);
  EXPECT_FALSE(a == b);
  ASSERT_TRUE(os.fileIdentity(folder->Root().c_str(), &top));
  ASSERT_TRUE(os.fileIdentity(Path("sub\\..").c_str(), &topAgain));
  EXPECT_TRUE(top == topAgain);
  EXPECT_FALSE(os.fileIdentity(Path("missing").c_str(), &b));
  // The volume has room, and says how much.
  std::uint64_t free = 0;
  EXPECT_TRUE(os.freeSpace(folder->Root().c_str(), &free));
  EXPECT_GT(free, 0u);
}

TEST_P(TreeContractTest, ExclusiveCreationNeverReplaces) {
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
  folder->AddFolder("folder");
  EXPECT_FALSE(os.createDirectory(Path("folder").c_str()));
  EXPECT_FALSE(
      os.copyFile(Path("source.dat").c_str(), Path("folder").c_str(), true));
}

TEST_P(TreeContractTest, LargeCopyIsExactAndReleasingTheCacheKeepsContent) {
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
  // POSIX answers false for a missing file; Win32 has nothing to do. The
  // fake answers as POSIX does: it has a cache to let go of only for a file
  // that exists.
  EXPECT_EQ(os.releaseCache(Path("missing.dat").c_str()), Is(Backend::kWin32));
}

INSTANTIATE_TEST_SUITE_P(Backends, TreeContractTest,
                         ::testing::Values(contract::NativeBackend(),
                                           Backend::kFake),
                         ::testing::PrintToStringParamName());

}  // namespace
