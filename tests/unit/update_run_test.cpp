// The patch run over a fake registry, window lookup, module path and message
// box, with real game.inf files and real walks in a scratch folder.
#include "update/update_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gameinfo/game_info.h"
#include "platform/platform.h"
#include "support/fault_injection.h"
#include "support/scratch_folder.h"
#include "transfer/transfer.h"
#include "update/message_catalogue.h"
#include "update/registry_value.h"

namespace {

using platform::Ops;
using platform::RecordedCall;

// Whether the call starts a listing of a folder, of either kind.
bool StartsEnumeration(const RecordedCall& call) {
  // Compares the recorded member pointer against both listing entry points of Ops, so a walk
  // counts whichever of the two starts it.
  return call.operation == &Ops::findFirst ||
         call.operation == &Ops::findFirstBasic;
}

namespace fs = std::filesystem;

// Every outcome-table case writes the installation's game.exe at this size, except the
// bad-installation case, which writes 1000 bytes so that validation rejects it.
constexpr std::uint32_t kAcceptedGameSize = 2703360;  // a known game.exe
// Expected as the box type of every error outcome in these tests.
constexpr std::uint32_t kWarning = 0x30;
// Expected as the box type only when files were replaced.
constexpr std::uint32_t kInformation = 0x40;

// ---- fakes
// --------------------------------------------------------------------

struct FakeState {
  // When false, FakeOpenKey fails before counting an open, so no close is expected either.
  bool keyExists = true;
  bool valuePresent = true;
  std::uint32_t valueType = platform::kRegTypeString;
  std::string valueData;        // raw bytes, NUL included when wanted
  bool reportOversize = false;  // claims success with a size beyond the buffer
  // Holds the access the code under test last asked for; it is also recorded when the open fails.
  platform::RegistryAccess access = platform::RegistryAccess::kModifyKeys;
  std::string subkey;
  // Counters that the registry tests compare with exact numbers; SetUp and each ReadRegistryString
  // case reset them.
  int opened = 0;
  int queried = 0;
  int closed = 0;

  bool windowPresent = false;
  int windowLookups = 0;
  std::string windowClass;

  bool fakeModulePath = false;
  std::string modulePath;
  std::uint32_t moduleResult = 0;  // used when non-zero
};
// Reset to defaults in SetUp, and again for each ReadRegistryString case, since fields set by one
// case would otherwise reach the next.
FakeState g_fake;

// Hands out key 42, which FakeQueryValue checks, so a query on any other handle fails the test.
long FakeOpenKey(platform::RegistryRoot, const char* subkey,
                 platform::RegistryAccess access, platform::RegistryKey* key) {
  g_fake.access = access;
  g_fake.subkey = subkey;
  if (!g_fake.keyExists) return platform::kErrorFileNotFound;
  ++g_fake.opened;
  *key = 42;
  return platform::kRegistrySuccess;
}

// Follows the size protocol: a buffer smaller than the value gets the needed size and
// kErrorMoreData with nothing copied; a large enough one gets the bytes and their exact count,
// e.g. "C:\\G" with its NUL is 5 bytes.
long FakeQueryValue(platform::RegistryKey key, const char* valueName,
                    std::uint32_t* type, void* data, std::uint32_t* size) {
  ++g_fake.queried;
  EXPECT_EQ(key, 42);
  EXPECT_STREQ(valueName, kInstallValue);
  if (!g_fake.valuePresent) return platform::kErrorFileNotFound;
  // The type is reported before any size check, so it comes back even with kErrorMoreData.
  if (type) *type = g_fake.valueType;
  std::uint32_t needed = static_cast<std::uint32_t>(g_fake.valueData.size());
  // Claims success and 300 bytes without writing any data; the matching case expects the reader to
  // return empty text rather than trust the count.
  if (g_fake.reportOversize) {
    *size = 300;
    return platform::kRegistrySuccess;
  }
  if (*size < needed) {
    *size = needed;
    return platform::kErrorMoreData;
  }
  std::memcpy(data, g_fake.valueData.data(), needed);
  *size = needed;
  return platform::kRegistrySuccess;
}

long FakeCloseKey(platform::RegistryKey) {
  ++g_fake.closed;
  return platform::kRegistrySuccess;
}

// The class name is kept so the outcome table can check that it came from game.inf.
bool FakeFindWindow(const char* className) {
  ++g_fake.windowLookups;
  g_fake.windowClass = className;
  return g_fake.windowPresent;
}

// Copies and terminates the path as far as the buffer allows; if the path fits it returns its
// length, otherwise the whole buffer size, which signals a cut path.
std::uint32_t FakeModuleFileName(char* buffer, std::uint32_t size) {
  std::size_t length = g_fake.modulePath.size();
  // With a 1000-byte buffer, a 1214-character path copies 999 characters plus the NUL, and the
  // call returns 1000.
  std::size_t copied = length < size ? length : size - 1;
  std::memcpy(buffer, g_fake.modulePath.data(), copied);
  buffer[copied] = '\0';
  // A non-zero moduleResult overrides the computed count, so a short, complete path can still be
  // reported as cut.
  if (g_fake.moduleResult != 0) return g_fake.moduleResult;
  return length < size ? static_cast<std::uint32_t>(length) : size;
}

// ---- fixture
// --------------------------------------------------------------------

// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::vector<std::uint8_t>> Snapshot(
    const fs::path& root) {
  // Only regular files are kept, so a folder created or removed by itself does not change the
  // snapshot; keys use '/' separators.
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).generic_string()] =
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
  }
  return files;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // Truncation makes a rewrite replace the old bytes rather than overlay them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WriteSizedFile(const fs::path& path, std::uint32_t size, char fill) {
  WriteFile(path, std::string(size, fill));
}

class UpdateRunTest : public ::testing::Test {
 protected:
  // Each test starts with no loaded game info and default fakes; the registry points at the
  // scratch installation, and the module path puts update.exe in the patch folder.
  void SetUp() override {
    g_gameInfo.Clear();
    g_fake = FakeState();
    install_ = scratch_.Path("install");
    patch_ = scratch_.Path("patch");
    fs::create_directories(install_);
    fs::create_directories(patch_);
    // The stored value carries its terminating NUL, as a registry string would.
    g_fake.valueData = install_ + std::string(1, '\0');
    g_fake.fakeModulePath = true;
    g_fake.modulePath = (fs::path(patch_) / "update.exe").string();
    // Only the registry, window-lookup and module-path calls are routed to the fakes; the rest of
    // the Base table is left as it is.
    faults_.Base().registryOpenKey = FakeOpenKey;
    faults_.Base().registryQueryValue = FakeQueryValue;
    faults_.Base().registryCloseKey = FakeCloseKey;
    faults_.Base().findTopLevelWindow = FakeFindWindow;
    faults_.Base().moduleFileName = FakeModuleFileName;
  }
  // Clears the global game info again so that a game.inf loaded by this test cannot carry over to
  // the next.
  void TearDown() override { g_gameInfo.Clear(); }

  // Writes install/game.inf with `Save`.
  void WriteGameInf(std::uint16_t language, const char* gameClass) {
    // A minimal game.inf: the game program name, the window class that the run looks for, the
    // language, and empty tables.
    GameInfo info;
    info._gameInfo.dwSize = 1752;
    std::strcpy(info._gameInfo.szGameExe, "game.exe");
    std::strcpy(info._gameInfo.szGameClass, gameClass);
    info._gameInfo.wLanguage = language;
    // ASSERT inside a void helper only returns from the helper; the test continues and fails later
    // on the missing game.inf.
    ASSERT_TRUE(info.AllocateTables(0, 0));
    ASSERT_TRUE(info.Save(install_.c_str()));
  }

  // Runs once; exactly one box must come of it and the result must be 0.
  platform::RecordedMessageBox Run() {
    faults_.ResetCounts();
    // Boxes are counted before the run so that exactly one new box is required, even when earlier
    // runs in the same test left boxes.
    std::size_t boxesBefore = faults_.MessageBoxes().size();
    EXPECT_EQ(RunUpdate(nullptr), 0);
    EXPECT_EQ(faults_.MessageBoxes().size(), boxesBefore + 1);
    // A placeholder is returned so the caller's checks fail on its text instead of reading past an
    // empty or unchanged list.
    if (faults_.MessageBoxes().size() != boxesBefore + 1)
      return {"<no single box>", "", 0, false};
    return faults_.MessageBoxes().back();
  }

  // Whether the run enumerated any folder (a walk ran).
  bool WalkRan() const {
    for (const RecordedCall& call : faults_.Log())
      if (StartsEnumeration(call)) return true;
    return false;
  }
  // A substring match on the detail of each openFile call, so a fragment such as "game.inf"
  // matches whatever folder precedes it.
  bool Opened(const std::string& fragment) const {
    for (const RecordedCall& call : faults_.Log())
      if (call.operation == &Ops::openFile &&
          call.detail.find(fragment) != std::string::npos)
        return true;
    return false;
  }

  ScratchFolder scratch_;
  platform::FaultInjector faults_;
  std::string install_;
  std::string patch_;
};

std::string Expected(std::uint32_t id, std::uint16_t language) {
  // A message missing from the catalogue compares as an empty string.
  const char* text = LoadMessageInLanguage(id, language);
  return text ? text : "";
}

// Only the first "%d" is replaced, e.g. "2" for two files; a pattern without it is returned
// unchanged.
std::string ExpectedReplaced(std::uint16_t language, const char* count) {
  std::string text = Expected(IDS_FILES_REPLACED, language);
  std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, count);
  return text;
}

// ---- the outcome table
// ---------------------------------------------------------

enum class Patch { kNothing, kGameAndData, kOneReadme, kBadInstallation };

TEST_F(UpdateRunTest, OutcomeTable) {
  struct Case {
    const char* what;
    bool registryValue;
    bool gameInf;
    std::uint16_t language;
    bool window;
    Patch patch;
    std::string expectedText;  // filled below (needs the catalogue)
    const char* caption;
    std::uint32_t type;
    bool walks;    // whether any walk may run
    bool changes;  // whether the installation changes
  };
  // Missing installation outranks a running game: with no game.inf the window is never looked up,
  // so that case still reports no installation.
  std::vector<Case> cases = {
      {"no registry value", false, true, 1, false, Patch::kGameAndData,
       Expected(IDS_NO_INSTALLATION, 0), "Error", kWarning, false, false},
      {"no game.inf", true, false, 0, false, Patch::kGameAndData,
       Expected(IDS_NO_INSTALLATION, 0), "Error", kWarning, false, false},
      {"no installation wins over game running", true, false, 0, true,
       Patch::kGameAndData, Expected(IDS_NO_INSTALLATION, 0), "Error", kWarning,
       false, false},
      {"game running, German", true, true, 1, true, Patch::kGameAndData,
       Expected(IDS_GAME_RUNNING, 1), "Error", kWarning, false, false},
      {"bad installation, French", true, true, 2, false,
       Patch::kBadInstallation, Expected(IDS_BAD_INSTALLATION, 2), "Error",
       kWarning, true, false},
      {"nothing to copy, language 7 falls back to English", true, true, 7,
       false, Patch::kNothing, Expected(IDS_NOTHING_COPIED, 0), "Error",
       kWarning, true, false},
      {"two files replaced, German", true, true, 1, false, Patch::kGameAndData,
       ExpectedReplaced(1, "2"), "Info", kInformation, true, true},
      {"one file: the same plural pattern, English", true, true, 0, false,
       Patch::kOneReadme, ExpectedReplaced(0, "1"), "Info", kInformation, true,
       true},
      {"French success", true, true, 2, false, Patch::kGameAndData,
       ExpectedReplaced(2, "2"), "Info", kInformation, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh installation and patch folder for each case.
    fs::remove_all(install_);
    fs::remove_all(patch_);
    fs::create_directories(install_);
    fs::create_directories(patch_);
    g_gameInfo.Clear();
    g_fake.valuePresent = c.registryValue;
    g_fake.windowPresent = c.window;
    // Only the lookup count is reset here; the registry counters keep growing over the cases, and
    // this test does not check them.
    g_fake.windowLookups = 0;
    if (c.gameInf) WriteGameInf(c.language, "BrenvickMainWindow");
    // With 1000 bytes instead of the accepted size, the bad-installation case passes the earlier
    // checks and walks, yet changes nothing.
    WriteSizedFile(
        fs::path(install_) / "game.exe",
        c.patch == Patch::kBadInstallation ? 1000 : kAcceptedGameSize, 'o');
    WriteFile(fs::path(patch_) / "update.exe", "the tool itself");
    if (c.patch == Patch::kGameAndData || c.patch == Patch::kBadInstallation) {
      WriteSizedFile(fs::path(patch_) / "game.exe", kAcceptedGameSize, 'n');
      WriteFile(fs::path(patch_) / "Data" / "x.dat", "new data");
    } else if (c.patch == Patch::kOneReadme) {
      WriteFile(fs::path(patch_) / "readme.txt", "read me");
    }
    // Taken after the folders are rebuilt and before the run, so an unchanged installation
    // compares equal byte for byte.
    auto before = Snapshot(install_);

    platform::RecordedMessageBox box = Run();
    // The outcome's text, caption and type, owned by the desktop window.
    EXPECT_EQ(box.text, c.expectedText);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.type, c.type);
    EXPECT_TRUE(box.desktopOwner);
    // The walks run only past the installation and game checks.
    EXPECT_EQ(WalkRan(), c.walks);
    // The game window is looked for only when an installation was found.
    EXPECT_EQ(g_fake.windowLookups, c.gameInf && c.registryValue ? 1 : 0);
    if (g_fake.windowLookups) {
      EXPECT_EQ(g_fake.windowClass, "BrenvickMainWindow");
    }
    // Without a registry value game.inf is never opened.
    if (!c.registryValue) {
      EXPECT_FALSE(Opened("game.inf"));
    }
    auto after = Snapshot(install_);
    if (!c.changes) {
      EXPECT_EQ(after, before);
    } else if (c.patch == Patch::kGameAndData) {
      // Checked only for the two-file patch; the readme case relies on the box text alone.
      EXPECT_EQ(after["game.exe"],
                std::vector<std::uint8_t>(kAcceptedGameSize, 'n'));
      EXPECT_EQ(
          after["Data/x.dat"],
          std::vector<std::uint8_t>({'n', 'e', 'w', ' ', 'd', 'a', 't', 'a'}));
      EXPECT_EQ(after.count("update.exe"), 0u);
    }
  }
}

TEST_F(UpdateRunTest, RegistryIsReadOnlyAndClosedOnce) {
  WriteGameInf(0, "X");
  Run();
  // The installer's key, opened for reading only, queried and closed once.
  EXPECT_EQ(g_fake.subkey, "SOFTWARE\\Quorvath Software\\Brenvick 1.0");
  EXPECT_EQ(g_fake.access, platform::RegistryAccess::kReadValues);
  EXPECT_EQ(g_fake.opened, 1);
  EXPECT_EQ(g_fake.queried, 1);
  EXPECT_EQ(g_fake.closed, 1);
}

TEST_F(UpdateRunTest, PatchFolderIsTheExecutablesFolder) {
  WriteGameInf(0, "X");
  // The module path names a folder that does not exist, so the walks find nothing, but their
  // search paths still show where they looked.
  g_fake.modulePath = "C:\\Games\\Patch\\update.exe";
  Run();
  // Both walks enumerate C:\Games\Patch\ (which does not exist here).
  int enumerations = 0;
  for (const RecordedCall& call : faults_.Log())
    if (StartsEnumeration(call)) {
      // rfind at position 0 tests whether the detail starts with the folder prefix.
      EXPECT_EQ(call.detail.rfind("C:\\Games\\Patch\\", 0), 0u) << call;
      ++enumerations;
    }
  // At least two, one for each walk; a walk may start more listings for subfolders.
  EXPECT_GE(enumerations, 2);
}

TEST_F(UpdateRunTest, AnExecutablePathThatCannotBeHadCopiesNothing) {
  struct Case {
    const char* what;
    std::string path;
    std::uint32_t result;  // 0: as the fake computes it
  };
  // A folder part of 300 characters is longer than a path component, while the whole path stays
  // short of the buffer.
  std::string longFolder = "C:\\" + std::string(300, 'a') + "\\update.exe";
  // 1214 characters, more than the 1000-byte buffer, so the fake cuts the path and returns the
  // full buffer size.
  std::string fullBuffer = "C:\\" + std::string(1200, 'b') + "\\update.exe";
  const Case kCases[] = {
      {"path not obtained", "", 0},
      {"path fills the 1000-byte buffer", fullBuffer, 0},
      {"folder part longer than a path component", longFolder, 0},
      {"count says cut although the text is short", "C:\\P\\update.exe", 1000},
  };
  // Only the installation is rebuilt; the patch folder keeps whatever SetUp left in it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    g_gameInfo.Clear();
    fs::remove_all(install_);
    fs::create_directories(install_);
    WriteGameInf(0, "X");
    WriteSizedFile(fs::path(install_) / "game.exe", kAcceptedGameSize, 'o');
    g_fake.modulePath = c.path;
    g_fake.moduleResult = c.result;
    auto before = Snapshot(install_);
    platform::RecordedMessageBox box = Run();
    // Nothing copied, no walk, the installation as it was.
    EXPECT_EQ(box.text, Expected(IDS_NOTHING_COPIED, 0));
    EXPECT_EQ(box.caption, "Error");
    EXPECT_FALSE(WalkRan());
    EXPECT_EQ(Snapshot(install_), before);
  }
}

TEST_F(UpdateRunTest, ABusyJournalCopiesNothing) {
  WriteGameInf(1, "X");
  WriteSizedFile(fs::path(install_) / "game.exe", kAcceptedGameSize, 'o');
  WriteSizedFile(fs::path(patch_) / "game.exe", kAcceptedGameSize, 'n');
  std::string journal = (fs::path(install_) / kJournalName).string();
  // The content is not a journal at all; what is checked is that the run cannot take the journal
  // while it is held.
  WriteFile(journal, "held by another run");
  // Taken before the journal is held: a file held without sharing cannot be
  // read on Windows.
  auto before = Snapshot(install_);
  // Another run holds its journal open without sharing.
  platform::Handle held = platform::NativeOps().openFile(
      journal.c_str(), platform::OpenMode::kReadWriteExisting);
  ASSERT_NE(held, platform::kInvalidHandle);
  platform::RecordedMessageBox box = Run();
  // Released only after the run, so the whole run sees the journal held.
  platform::NativeOps().closeFile(held);
  // The failure outcome in the installation's language; nothing changed.
  EXPECT_EQ(box.text, Expected(IDS_NOTHING_COPIED, 1));
  EXPECT_FALSE(WalkRan());
  EXPECT_EQ(Snapshot(install_), before);
}

// Writes an empty string when the buffer has room and reports zero characters, so every text load
// yields nothing.
int NoText(const void*, std::uint32_t, char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}

TEST_F(UpdateRunTest, AMissingTextShowsAnEmptyBoxOfTheOutcome) {
  faults_.Base().loadString = NoText;
  WriteGameInf(1, "X");
  WriteFile(fs::path(patch_) / "readme.txt", "read me");
  platform::RecordedMessageBox box = Run();
  // Files were replaced, the pattern is missing: an empty text, still with
  // the success caption and type.
  EXPECT_EQ(box.text, "");
  EXPECT_EQ(box.caption, "Info");
  EXPECT_EQ(box.type, kInformation);
}

// ---- ReadRegistryString
// ---------------------------------------------------------

TEST_F(UpdateRunTest, ReadRegistryStringTakesOnlyTextThatFits) {
  struct Case {
    const char* what;
    bool keyExists;
    bool valuePresent;
    std::uint32_t type;
    std::string data;
    bool oversize;
    std::string expected;
    int expectedCloses;
  };
  // 255 characters plus the NUL fill a 256-byte buffer exactly; 256 plus the NUL need one byte
  // more.
  const std::string k255(255, 'p');
  const std::string k256(256, 'q');
  const Case kCases[] = {
      {"plain text", true, true, 1, std::string("C:\\G\0", 5), false, "C:\\G",
       1},
      {"255 characters and the NUL fill the buffer", true, true, 1,
       k255 + std::string(1, '\0'), false, k255, 1},
      {"256 characters and the NUL do not fit", true, true, 1,
       k256 + std::string(1, '\0'), false, "", 1},
      {"256 characters without a NUL", true, true, 1, k256, false, k256, 1},
      {"text stops at the first NUL", true, true, 1, std::string("ab\0cd\0", 6),
       false, "ab", 1},
      {"expandable text is text, taken as stored", true, true, 2,
       std::string("%P%\0", 4), false, "%P%", 1},
      {"a number is not text", true, true, 4, std::string("\1\0\0\0", 4), false,
       "", 1},
      {"binary is not text", true, true, 3, std::string("C:\\G", 4), false, "",
       1},
      {"a backend claiming more than the buffer", true, true, 1,
       std::string("x\0", 2), true, "", 1},
      {"value missing: the key is still closed", true, false, 1, "", false, "",
       1},
      {"key missing: nothing to close", false, true, 1, "", false, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // ReadRegistryString is called directly without Run, so each case resets the fake completely,
    // counters included.
    g_fake = FakeState();
    g_fake.keyExists = c.keyExists;
    g_fake.valuePresent = c.valuePresent;
    g_fake.valueType = c.type;
    g_fake.valueData = c.data;
    g_fake.reportOversize = c.oversize;
    TextString value = ReadRegistryString(platform::RegistryRoot::kLocalMachine,
                                          kInstallKey, kInstallValue);
    // The text as stated, the key closed once when it was opened.
    EXPECT_EQ(std::string(value.GetText(), value.GetLength()), c.expected);
    // Two outcomes: one close whenever the open succeeded, even if the value was missing or
    // rejected, and none when the key was never opened.
    EXPECT_EQ(g_fake.closed, c.expectedCloses);
  }
}

}  // namespace
