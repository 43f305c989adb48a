// GameInfo::BuildFromDefinition over real definition files, a real game
// stand-in (tests/programs/exit_with) and real installation folders, with
// the platform wrapped so that calls can be seen or replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gameinfo/game_info.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "support/fault_injection.h"
#include "support/scratch_folder.h"

namespace {

using platform::Ops;

namespace fs = std::filesystem;

// The names of one list of szExclude, from `start` to the first empty name.
std::vector<std::string> ListAt(const SetInfo& set, std::size_t start) {
  std::vector<std::string> names;
  while (start < sizeof set.szExclude && set.szExclude[start] != '\0') {
    names.emplace_back(set.szExclude + start);
    start += names.back().size() + 1;
  }
  return names;
}

// How many calls of `operation` with exactly this argument the log holds.
std::size_t CountOf(const std::vector<platform::RecordedCall>& log,
                    platform::Operation operation, const std::string& detail) {
  std::size_t count = 0;
  for (const platform::RecordedCall& call : log)
    if (call.operation == operation && call.detail == detail) ++count;
  return count;
}

// An installation folder with a definition file beside it (in the same
// scratch folder, outside the scanned tree).
class BuilderTest : public ::testing::Test {
 protected:
  std::string Install() const { return scratch_.Path("install"); }
  std::string InstallPath(const std::string& relative) const {
    return (fs::path(Install()) / relative).string();
  }
  std::string Definition() const { return scratch_.Path("definition.ini"); }

  void SetUp() override { fs::create_directories(Install()); }

  void WriteDefinition(const std::string& text) {
    std::ofstream(Definition(), std::ios::binary) << text;
  }
  void WriteFile(const std::string& relative, const std::string& content) {
    fs::path path = fs::path(Install()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  // Puts the game stand-in at bin/game.exe answering the given lines.
  void AddGame(const std::string& answers) {
    fs::create_directories(InstallPath("bin"));
    fs::copy_file(EXIT_WITH_PATH, InstallPath("bin/game.exe"),
                  fs::copy_options::overwrite_existing);
    fs::permissions(InstallPath("bin/game.exe"), fs::perms::owner_all,
                    fs::perm_options::add);
    WriteFile("bin/exit_with.txt", answers);
  }
  std::string GameLog() const {
    std::ifstream in(InstallPath("bin/exit_with.log"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Build(GameInfo& info) {
    return info.BuildFromDefinition(Definition().c_str(), Install().c_str());
  }
  ScratchFolder scratch_;
};

// No Version: with a version text the build would delete a key of the
// machine's registry. Tests that set one keep the registry away.
constexpr char kHeader[] = "[Description]\nGameExe=game.exe\nRelDir=bin\n";

// Makes every registry open fail, so that a build touches no real key.
void KeepRegistryAway(platform::FaultInjector& faults) {
  faults.FailOp(&Ops::registryOpenKey, 1, true);
}

TEST_F(BuilderTest, NullOrEmptyPathsChangeNothing) {
  platform::FaultInjector faults;
  GameInfo info;
  info._gameInfo.wLanguage = 7;
  for (const char* definition : {static_cast<const char*>(nullptr), ""}) {
    // Nothing is read or shown and the record keeps its content.
    EXPECT_FALSE(info.BuildFromDefinition(definition, Install().c_str()));
    EXPECT_EQ(info._gameInfo.dwSize, 0u);
    EXPECT_EQ(info._gameInfo.wLanguage, 7);
  }
  // An empty or missing installation folder is refused the same way.
  WriteDefinition(kHeader);
  for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_FALSE(info.BuildFromDefinition(Definition().c_str(), folder));
    EXPECT_EQ(info._gameInfo.dwSize, 0u);
  }
  EXPECT_EQ(faults.Calls(), 0u);
  EXPECT_TRUE(faults.MessageBoxes().empty());
}

TEST_F(BuilderTest, DefinitionWithoutGameExeWarnsAndStops) {
  platform::FaultInjector faults;
  GameInfo info;
  const std::string missing = scratch_.Path("no such definition.ini");
  // The box names the path unchanged, with caption "Warning" and the error
  // icon; no game is started, no key deleted, no table made, nothing saved.
  EXPECT_FALSE(info.BuildFromDefinition(missing.c_str(), Install().c_str()));
  ASSERT_EQ(faults.MessageBoxes().size(), 1u);
  EXPECT_EQ(faults.MessageBoxes()[0].text,
            "The game.inf header is not valid.\r\nPlease check the "
            "definition file " +
                missing);
  EXPECT_EQ(faults.MessageBoxes()[0].caption, "Warning");
  EXPECT_EQ(faults.MessageBoxes()[0].type, platform::kMbIconError);
  EXPECT_FALSE(faults.MessageBoxes()[0].desktopOwner);
  EXPECT_EQ(faults.Calls(&Ops::startProcess), 0u);
  EXPECT_EQ(faults.Calls(&Ops::registryOpenKey), 0u);
  EXPECT_EQ(info._gameInfo.pSets, nullptr);
  EXPECT_FALSE(fs::exists(InstallPath("game.inf")));

  // A definition with counts but no GameExe leaves the new counts, the
  // fixed header fields and no tables.
  WriteDefinition("[Description]\nSets=3\nLinks=2\nVersion=9\n");
  EXPECT_FALSE(Build(info));
  EXPECT_EQ(info._gameInfo.dwSize, kGameInfoHeaderSize);
  EXPECT_EQ(info._gameInfo.nReserved, -1);
  EXPECT_EQ(info._gameInfo.wSets, 3);
  EXPECT_EQ(info._gameInfo.wLinks, 2);
  EXPECT_EQ(info._gameInfo.pSets, nullptr);
  EXPECT_EQ(info._gameInfo.pLinkInfo, nullptr);
  EXPECT_FALSE(fs::exists(InstallPath("game.inf")));
}

TEST_F(BuilderTest, ExclusionLists) {
  struct Case {
    const char* value;
    std::uint16_t length;
    std::uint16_t fileStart;
    std::vector<std::string> directories;
    std::vector<std::string> files;
  };
  const std::string longValue = std::string(130, 'd') + "@@f";
  const Case cases[] = {
      {"bin@@readme.txt@x.dat", 21, 5, {"bin"}, {"readme.txt", "x.dat"}},
      {"a@b", 3, 0, {"a", "b"}, {"a", "b"}},
      {"@@x.txt", 7, 2, {}, {"x.txt"}},
      {"a@@", 3, 0, {"a"}, {"a"}},
      {"a@@b@@c", 7, 6, {"a"}, {"c"}},
      {"a@@@b", 5, 4, {"a"}, {"b"}},
      {"a@@b@@", 6, 3, {"a"}, {"b"}},
      {"@a", 2, 0, {}, {}},
      {"", 0, 0, {}, {}},
      // Longer than 126 characters: cut to 126, so the file list is lost.
      {longValue.c_str(),
       126,
       0,
       {std::string(126, 'd')},
       {std::string(126, 'd')}},
  };
  std::string definition = "[Description]\nGameExe=game.exe\nSets=10\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    char section[16];
    std::snprintf(section, sizeof section, "Set%.2zu", i + 1);
    definition +=
        std::string("[") + section + "]\nExlude=" + cases[i].value + "\n";
  }
  WriteDefinition(definition);
  GameInfo info;
  ASSERT_TRUE(Build(info));
  ASSERT_NE(info._gameInfo.pSets, nullptr);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const SetInfo& set = info._gameInfo.pSets[i];
    const Case& c = cases[i];
    SCOPED_TRACE(c.value);
    // Length, file-list start and both lists as the value's separators say;
    // every byte after the stored text is zero.
    EXPECT_EQ(set.wExcludeLen, c.length);
    EXPECT_EQ(set.wFileExclude, c.fileStart);
    EXPECT_EQ(ListAt(set, 0), c.directories);
    EXPECT_EQ(ListAt(set, set.wFileExclude), c.files);
    for (std::size_t p = c.length; p < sizeof set.szExclude; ++p)
      ASSERT_EQ(set.szExclude[p], '\0') << p;
  }
}

TEST_F(BuilderTest, FlagKeys) {
  struct Case {
    const char* keys;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {"", 7},
      {"DirectX=0\n", 6},
      {"DirectX=1\n", 7},
      {"DirectX=2\n", 6},
      {"DirectX=-1\nProtected=yes\n", 4},
      {"DirectX=1\nProtected=0\nDemo=0\n", 1},
      {"DirectX=0\nProtected=1\nDemo=2\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteDefinition(std::string(kHeader) + c.keys);
    GameInfo info;
    // An absent flag key sets its bit; only the value 1 sets it otherwise.
    ASSERT_TRUE(Build(info));
    EXPECT_EQ(info._gameInfo.bFlags, c.flags);
  }
}

TEST_F(BuilderTest, HeaderTextsAndLinks) {
  const std::string name70(70, 'n');
  const std::string target300(300, 't');
  WriteDefinition(
      "[Description]\nSets=0\nLinks=3\nVersion=1.02\nReadMeFile=Liesmich.txt\n"
      "GameExe=game.exe\nGameClass=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n"
      "DestDir=C:\\Games\\Brenvick\nAddDestDir=Extras\nRelDir=bin\n"
      "LangDir=lang\nLangDef=lang.def\n"
      "[L01]\nTyp=300\nName=" +
      name70 + "\nTarget=" + target300 +
      "\nDescription=Play\nGroupName=Brenvick\n"
      "[L2]\nTyp=9\n[L02]\nTyp=-1\nName=Second\n");
  platform::FaultInjector faults;
  KeepRegistryAway(faults);
  GameInfo info;
  ASSERT_TRUE(Build(info));
  const GameInfoHeader& h = info._gameInfo;
  // Texts land in their fields, cut to the width less one.
  EXPECT_STREQ(h.szVersion, "1.02");
  EXPECT_STREQ(h.szReadMeFile, "Liesmich.txt");
  EXPECT_STREQ(h.szGameClass, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_STREQ(h.szDestDir, "C:\\Games\\Brenvick");
  EXPECT_STREQ(h.szAddDestDir, "Extras");
  EXPECT_STREQ(h.szLangDir, "lang");
  EXPECT_STREQ(h.szLangDef, "lang.def");
  ASSERT_NE(h.pLinkInfo, nullptr);
  ASSERT_EQ(h.wLinks, 3);
  // Typ=300 keeps its low 8 bits (44); a 70-character Name keeps 63.
  EXPECT_EQ(h.pLinkInfo[0].bType, 44);
  EXPECT_EQ(std::string(h.pLinkInfo[0].szName), name70.substr(0, 63));
  EXPECT_EQ(std::string(h.pLinkInfo[0].szTarget), target300.substr(0, 255));
  EXPECT_STREQ(h.pLinkInfo[0].szDescription, "Play");
  EXPECT_STREQ(h.pLinkInfo[0].szGroupName, "Brenvick");
  // The second link comes from L02, not from L2; the third has no section.
  EXPECT_EQ(h.pLinkInfo[1].bType, 255);
  EXPECT_STREQ(h.pLinkInfo[1].szName, "Second");
  EXPECT_EQ(h.pLinkInfo[2].bType, 0);
  EXPECT_STREQ(h.pLinkInfo[2].szName, "");
}

TEST_F(BuilderTest, SetSectionsAreNumberedWithTwoDigitsAtLeast) {
  std::string definition = "[Description]\nGameExe=game.exe\nSets=100\n";
  definition += "[Set1]\nExlude=wrong\n";
  for (int i = 1; i <= 12; ++i)
    definition += "[Set" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                  "]\nExlude=s" + std::to_string(i) + "\n";
  definition += "[Set100]\nExlude=hundred\n";
  WriteDefinition(definition);
  GameInfo info;
  ASSERT_TRUE(Build(info));
  // Sets 1 to 12 read Set01 to Set12, set 100 reads Set100, the rest none.
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(ListAt(info._gameInfo.pSets[i - 1], 0),
              std::vector<std::string>{"s" + std::to_string(i)});
  EXPECT_EQ(ListAt(info._gameInfo.pSets[99], 0),
            std::vector<std::string>{"hundred"});
  EXPECT_EQ(info._gameInfo.pSets[12].wExcludeLen, 0);
}

TEST_F(BuilderTest, VersionQueriesAskTheGameInOrder) {
  AddGame("-GETMAJORVER 3\n-GETMINORVER 14\n-GETBUILDVER 159\n");
  WriteDefinition(kHeader);
  GameInfo info;
  // Each field holds the exit code of its own run, asked in the order
  // major, minor, build.
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(info._gameInfo.dwMajorVer, 3u);
  EXPECT_EQ(info._gameInfo.dwMinorVer, 14u);
  EXPECT_EQ(info._gameInfo.dwBuildVer, 159u);
  EXPECT_EQ(GameLog(), "-GETMAJORVER\n-GETMINORVER\n-GETBUILDVER\n");
}

TEST_F(BuilderTest, GameThatCannotBeStartedGivesZeroAndTheBuildSaves) {
  WriteFile("bin/game.exe", "not a program");
  WriteDefinition(kHeader);
  GameInfo info;
  info._gameInfo.dwMajorVer = 5;
  // All three fields are 0 and game.inf is still written.
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(info._gameInfo.dwMajorVer, 0u);
  EXPECT_EQ(info._gameInfo.dwMinorVer, 0u);
  EXPECT_EQ(info._gameInfo.dwBuildVer, 0u);
  EXPECT_TRUE(fs::exists(InstallPath("game.inf")));
}

TEST_F(BuilderTest, PathWithAQuoteIsNeverStarted) {
  platform::FaultInjector faults;
  WriteDefinition("[Description]\nGameExe=game.exe\" -evil\nRelDir=bin\n");
  GameInfo info;
  // No process is started and the fields are 0.
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(faults.Calls(&Ops::startProcess), 0u);
  EXPECT_EQ(info._gameInfo.dwMajorVer, 0u);
}

TEST_F(BuilderTest, GameThatNeverEndsIsEndedAndGivesZero) {
  AddGame("-GETMAJORVER hang\n-GETMINORVER 2\n-GETBUILDVER 3\n");
  WriteDefinition(kHeader);
  platform::FaultInjector faults;
  // The wait for the first run reports the time as spent at once.
  static int waits = 0;
  waits = 0;
  faults.Base().waitProcessOrMessage = [](platform::Handle process,
                                          std::uint32_t timeoutMs) {
    if (++waits == 1) return platform::WaitResult::kTimedOut;
    return platform::NativeOps().waitProcessOrMessage(process, timeoutMs);
  };
  GameInfo info;
  // The hanging run is ended (field 0) and the next queries go on.
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(info._gameInfo.dwMajorVer, 0u);
  EXPECT_EQ(info._gameInfo.dwMinorVer, 2u);
  EXPECT_EQ(info._gameInfo.dwBuildVer, 3u);
  EXPECT_EQ(faults.Calls(&Ops::terminateProcess), 1u);
  EXPECT_EQ(faults.Calls(&Ops::closeProcess), 3u);
}

TEST_F(BuilderTest, MessagesAreDrainedWhileTheGameRuns) {
  AddGame("-GETMAJORVER 1\n-GETMINORVER 2\n-GETBUILDVER 3\n");
  WriteDefinition(kHeader);
  platform::FaultInjector faults;
  // Each wait first reports a waiting message, then really waits.
  static bool message = false;
  message = false;
  faults.Base().waitProcessOrMessage = [](platform::Handle process,
                                          std::uint32_t timeoutMs) {
    message = !message;
    if (message) return platform::WaitResult::kMessageWaiting;
    return platform::NativeOps().waitProcessOrMessage(process, timeoutMs);
  };
  GameInfo info;
  // The queue is drained once per reported message and the codes arrive.
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(faults.Calls(&Ops::dispatchOneMessage), 3u);
  EXPECT_EQ(info._gameInfo.dwBuildVer, 3u);
  EXPECT_EQ(faults.Calls(&Ops::terminateProcess), 0u);
}

TEST_F(BuilderTest, LanguageIndexFromTheFirstTwoBytes) {
  struct Case {
    std::string bytes;
    bool exists;
    std::uint16_t language;
  };
  const Case cases[] = {
      {"", false, 0},
      {"", true, 0},
      {"\x03", true, 3},
      {"\x02\x01", true, 258},
      {"\x02\x01\x07\x08", true, 258},
  };
  WriteDefinition(std::string(kHeader) + "LangDir=lang\nLangDef=lang.def\n");
  for (const Case& c : cases) {
    fs::remove(InstallPath("lang/lang.def"));
    if (c.exists) WriteFile("lang/lang.def", c.bytes);
    GameInfo info;
    info._gameInfo.wLanguage = 99;
    // Missing or empty gives 0, one byte its value, more the first two.
    ASSERT_TRUE(Build(info));
    EXPECT_EQ(info._gameInfo.wLanguage, c.language) << c.bytes.size();
  }
}

TEST_F(BuilderTest, RegistryKeyOfTheVersionOnly) {
  struct Case {
    const char* version;
    const char* deleted;  // null: nothing may be opened or deleted
  };
  const Case cases[] = {
      {"1.0", "Quorvath Software\\1.0"},
      {"", nullptr},
      {"..\\Other", nullptr},
      {"1.0\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WriteDefinition(std::string("[Description]\nGameExe=game.exe\nVersion=") +
                    c.version + "\n");
    platform::FaultInjector faults;
    faults.Base().registryOpenKey =
        [](platform::RegistryRoot, const char* subkey,
           platform::RegistryAccess access, platform::RegistryKey* key) {
          EXPECT_EQ(access, platform::RegistryAccess::kModifyKeys);
          *key = 42;
          return std::strcmp(subkey, "SOFTWARE") == 0
                     ? platform::kRegistrySuccess
                     : platform::kErrorFileNotFound;
        };
    faults.Base().registryDeleteKey = [](platform::RegistryKey parent,
                                         const char*) {
      EXPECT_EQ(parent, 42);
      return platform::kRegistrySuccess;
    };
    faults.Base().registryCloseKey = [](platform::RegistryKey) {
      return platform::kRegistrySuccess;
    };
    GameInfo info;
    // Only a plain version text deletes its own key below SOFTWARE.
    ASSERT_TRUE(Build(info));
    if (c.deleted) {
      EXPECT_EQ(CountOf(faults.Log(), &Ops::registryOpenKey, "SOFTWARE"), 1u);
      EXPECT_EQ(CountOf(faults.Log(), &Ops::registryDeleteKey, c.deleted), 1u);
      EXPECT_EQ(faults.Calls(&Ops::registryCloseKey), 1u);
    } else {
      EXPECT_EQ(faults.Calls(&Ops::registryOpenKey), 0u);
      EXPECT_EQ(faults.Calls(&Ops::registryDeleteKey), 0u);
    }
  }
}

TEST_F(BuilderTest, FailingRegistryDoesNotStopTheBuild) {
  WriteDefinition(std::string(kHeader) + "Version=1.0\n");
  platform::FaultInjector faults;
  KeepRegistryAway(faults);
  GameInfo info;
  // With SOFTWARE not opened, nothing is deleted and the build saves.
  EXPECT_TRUE(Build(info));
  EXPECT_EQ(faults.Calls(&Ops::registryOpenKey), 1u);
  EXPECT_EQ(faults.Calls(&Ops::registryDeleteKey), 0u);
  EXPECT_TRUE(fs::exists(InstallPath("game.inf")));
}

TEST_F(BuilderTest, BuildThenLoadGivesBackEveryField) {
  AddGame("-GETMAJORVER 1\n-GETMINORVER 2\n-GETBUILDVER 3\n");
  WriteFile("lang/lang.def", "\x01\x00");
  WriteFile("bin/data/x.dat", "12345");
  WriteDefinition(
      "[Description]\nSets=2\nLinks=2\nVersion=1.0\nReadMeFile=r.txt\n"
      "GameExe=game.exe\nGameClass=Wnd\nDestDir=D\nAddDestDir=Add\n"
      "RelDir=bin\nLangDir=lang\nLangDef=lang.def\nDemo=0\n"
      "[Set01]\nExlude=data@@x.dat\n[Set02]\nExlude=@@game.exe\n"
      "[L01]\nTyp=1\nName=A\nTarget=T\nDescription=D\nGroupName=G\n"
      "[L02]\nTyp=2\nName=B\n");
  platform::FaultInjector faults;
  KeepRegistryAway(faults);
  GameInfo built;
  ASSERT_TRUE(Build(built));
  GameInfo loaded;
  // Load of the saved file gives the same header image and tables.
  ASSERT_TRUE(loaded.Load(Install().c_str()));
  std::uint8_t a[kGameInfoHeaderSize];
  std::uint8_t b[kGameInfoHeaderSize];
  EncodeRecord(built._gameInfo, a);
  EncodeRecord(loaded._gameInfo, b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  ASSERT_EQ(loaded._gameInfo.wSets, 2);
  ASSERT_EQ(loaded._gameInfo.wLinks, 2);
  for (int i = 0; i < 2; ++i) {
    std::uint8_t x[kSetInfoSize];
    std::uint8_t y[kSetInfoSize];
    EncodeRecord(built._gameInfo.pSets[i], x);
    EncodeRecord(loaded._gameInfo.pSets[i], y);
    EXPECT_EQ(std::memcmp(x, y, sizeof x), 0) << i;
    std::uint8_t u[kLinkInfoSize];
    std::uint8_t v[kLinkInfoSize];
    EncodeRecord(built._gameInfo.pLinkInfo[i], u);
    EncodeRecord(loaded._gameInfo.pLinkInfo[i], v);
    EXPECT_EQ(std::memcmp(u, v, sizeof u), 0) << i;
  }
  EXPECT_EQ(loaded._gameInfo.dwMajorVer, 1u);
  EXPECT_EQ(loaded._gameInfo.wLanguage, 1);
  EXPECT_EQ(loaded._gameInfo.bFlags, 3);
  EXPECT_STREQ(loaded._gameInfo.szAddDestDir, "Add");
  EXPECT_STREQ(loaded.GetInfDir().GetText(), Install().c_str());
}

// ---- what a build reports
// ----------------------------------------------------

// A registry whose one key (the version's) holds InstallPath; opening any
// other key below SOFTWARE fails, deleting succeeds once.
struct FakeRegistry {
  static bool present;
  static void Install(platform::FaultInjector& faults) {
    present = true;
    faults.Base().registryOpenKey =
        [](platform::RegistryRoot, const char* subkey, platform::RegistryAccess,
           platform::RegistryKey* key) {
          bool software = std::strcmp(subkey, "SOFTWARE") == 0;
          bool own = std::strcmp(subkey, "SOFTWARE\\Quorvath Software\\9") == 0;
          *key = software ? 1 : 2;
          return software || (own && present) ? platform::kRegistrySuccess : 2L;
        };
    faults.Base().registryQueryValue = [](platform::RegistryKey key,
                                          const char* name, std::uint32_t* type,
                                          void* data, std::uint32_t* size) {
      if (key != 2 || std::strcmp(name, "InstallPath") != 0) return 2L;
      if (type) *type = platform::kRegTypeString;
      std::memcpy(data, "C:\\Brenvick", 12);
      *size = 12;
      return platform::kRegistrySuccess;
    };
    faults.Base().registryDeleteKey = [](platform::RegistryKey, const char*) {
      bool was = present;
      present = false;
      return was ? platform::kRegistrySuccess : 2L;
    };
    faults.Base().registryCloseKey = [](platform::RegistryKey) {
      return platform::kRegistrySuccess;
    };
  }
};
bool FakeRegistry::present = false;

TEST_F(BuilderTest, ReportTellsWhatTheBuildFoundAndChangesNothingWritten) {
  AddGame("-GETMAJORVER 4\n-GETMINORVER hang\n");  // no build number
  WriteFile("lang/one.def", "A");
  WriteFile("bin/data.dat", "12345");
  WriteDefinition(
      "[Description]\nGameExe=game.exe\nRelDir=bin\nVersion=9\nLangDir=lang\n"
      "LangDef=one.def\nGameClass=" +
      std::string(40, 'c') + "\nSets=1\n[Set01]\nExlude=@@exit_with.log@" +
      std::string(200, 'x') + "\n");
  // The hanging query is timed out at once.
  platform::FaultInjector faults;
  FakeRegistry::Install(faults);
  static int waits = 0;
  waits = 0;
  faults.Base().waitProcessOrMessage = [](platform::Handle process,
                                          std::uint32_t timeoutMs) {
    if (++waits == 2) return platform::WaitResult::kTimedOut;
    return platform::NativeOps().waitProcessOrMessage(process, timeoutMs);
  };

  // A plain build, then one that reports: the same game.inf byte for byte.
  // (The set leaves out the game's log, which a run that is ended at once
  // may or may not have written to.)
  GameInfo plain;
  ASSERT_TRUE(Build(plain));
  std::vector<std::uint8_t> plainBytes = scratch_.Read("install/game.inf");
  waits = 0;
  FakeRegistry::present = true;
  GameInfo reported;
  BuildReport report;
  ASSERT_TRUE(reported.BuildFromDefinition(
      Definition().c_str(), Install().c_str(), BuildOptions(), &report));
  EXPECT_EQ(scratch_.Read("install/game.inf"), plainBytes);

  // How each query ended, the language file's bytes, the key and its value.
  EXPECT_TRUE(report.headerValid);
  EXPECT_EQ(report.versions[0].answer, VersionAnswer::kAnswered);
  EXPECT_EQ(report.versions[0].value, 4u);
  EXPECT_EQ(report.versions[1].answer, VersionAnswer::kTimedOut);
  EXPECT_EQ(report.versions[1].value, 0u);
  EXPECT_STREQ(report.versions[1].versionSwitch, "-GETMINORVER");
  // exit_with answers 255 for a switch it does not know.
  EXPECT_EQ(report.versions[2].answer, VersionAnswer::kAnswered);
  EXPECT_EQ(report.versions[2].value, 255u);
  EXPECT_TRUE(report.languageOpened);
  EXPECT_EQ(report.languageBytes, 1u);
  EXPECT_EQ(report.registryKey, "SOFTWARE\\Quorvath Software\\9");
  EXPECT_EQ(report.registry, RegistryDeletion::kDeleted);
  EXPECT_TRUE(report.registryHeldInstallPath);
  EXPECT_EQ(report.installPath, "C:\\Brenvick");
  EXPECT_TRUE(report.saved);

  // Built again, the key is gone: not deleted, and nothing held.
  waits = 0;
  ASSERT_TRUE(reported.BuildFromDefinition(
      Definition().c_str(), Install().c_str(), BuildOptions(), &report));
  EXPECT_EQ(report.registry, RegistryDeletion::kNotDeleted);
  EXPECT_FALSE(report.registryHeldInstallPath);
}

TEST_F(BuilderTest, ReportOfGamesThatDoNotStart) {
  struct Case {
    const char* gameExe;
    VersionAnswer answer;
  };
  const Case cases[] = {
      {"missing.exe", VersionAnswer::kNotStarted},
      {"game.exe\" -x", VersionAnswer::kQuoteInPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameExe);
    WriteDefinition(std::string("[Description]\nRelDir=bin\nGameExe=") +
                    c.gameExe + "\nLangDef=nothing.def\n");
    GameInfo info;
    BuildReport report;
    // All three queries end the same way and store 0; the language file
    // is reported missing; no key is named without a version.
    ASSERT_TRUE(info.BuildFromDefinition(
        Definition().c_str(), Install().c_str(), BuildOptions(), &report));
    for (const VersionQuery& query : report.versions) {
      EXPECT_EQ(query.answer, c.answer);
      EXPECT_EQ(query.value, 0u);
    }
    EXPECT_NE(report.gameExePath.find(c.gameExe), std::string::npos);
    EXPECT_FALSE(report.languageOpened);
    EXPECT_EQ(report.registry, RegistryDeletion::kNotTried);
  }
  // A definition without GameExe stops before any of it.
  WriteDefinition("[Description]\nSets=1\n");
  platform::FaultInjector faults;
  GameInfo info;
  BuildReport report;
  EXPECT_FALSE(info.BuildFromDefinition(Definition().c_str(), Install().c_str(),
                                        BuildOptions(), &report));
  EXPECT_FALSE(report.headerValid);
  EXPECT_FALSE(report.saved);
}

TEST_F(BuilderTest, TimeoutOptionBoundsEachQuery) {
  AddGame("-GETMAJORVER hang\n-GETMINORVER 2\n-GETBUILDVER 3\n");
  WriteDefinition(kHeader);
  GameInfo info;
  BuildReport report;
  BuildOptions options;
  options.versionTimeoutMs = 1500;
  // The hanging game is ended after about the given time, not 60 s; the
  // time leaves a slow machine room to start the quick ones.
  ASSERT_TRUE(info.BuildFromDefinition(Definition().c_str(), Install().c_str(),
                                       options, &report));
  EXPECT_EQ(report.versions[0].answer, VersionAnswer::kTimedOut);
  EXPECT_GE(report.versions[0].elapsedMs, 1400u);
  EXPECT_LT(report.versions[0].elapsedMs, 20000u);
  EXPECT_EQ(info._gameInfo.dwMinorVer, 2u);
}

TEST_F(BuilderTest, WaitingNoticeComesOnceForAGameThatTakesLong) {
  AddGame("-GETMAJORVER hang\n-GETMINORVER 2\n-GETBUILDVER 3\n");
  WriteDefinition(kHeader);
  static std::vector<std::string> notices;
  notices.clear();
  BuildOptions options;
  options.versionTimeoutMs = 2000;
  options.noticeAfterMs = 500;
  options.waiting = [](const char* path, const char* versionSwitch,
                       std::uint32_t timeoutMs, void* context) {
    EXPECT_NE(std::string(path).find("game.exe"), std::string::npos);
    EXPECT_EQ(timeoutMs, 2000u);
    EXPECT_EQ(context, &notices);
    notices.push_back(versionSwitch);
  };
  options.context = &notices;
  GameInfo info;
  BuildReport report;
  // The hanging question is noticed once and still times out at the given
  // time; the quick answers are not held up by the notice. (Whether a
  // quick answer takes 500 ms depends on the machine, so only the hanging
  // one is counted.)
  ASSERT_TRUE(info.BuildFromDefinition(Definition().c_str(), Install().c_str(),
                                       options, &report));
  EXPECT_EQ(std::count(notices.begin(), notices.end(), "-GETMAJORVER"), 1);
  EXPECT_EQ(report.versions[0].answer, VersionAnswer::kTimedOut);
  EXPECT_GE(report.versions[0].elapsedMs, 1900u);
  EXPECT_EQ(report.versions[1].answer, VersionAnswer::kAnswered);
  EXPECT_EQ(info._gameInfo.dwMinorVer, 2u);
  EXPECT_EQ(info._gameInfo.dwBuildVer, 3u);
}

// ---- the set scan ----------------------------------------------------------

TEST_F(BuilderTest, ScanSkipsZipsDotNamesAndExcludedNames) {
  WriteFile("bin/a.txt", "1");
  WriteFile("bin/DATA.ZIP", "22");
  WriteFile("bin/x.Zip", "333");
  WriteFile("bin/data.zip.bak", "4444");
  WriteFile("bin/.hidden", "55555");
  WriteFile("bin/.cache/inside.txt", "666666");
  WriteFile("bin/bin", "7777777");
  WriteFile("bin/deep/er/bin/skipped.txt", "88888888");
  WriteFile("bin/deep/readme.txt", "999999999");
  WriteDefinition(std::string(kHeader) +
                  "Sets=3\n[Set01]\nExlude=bin@@readme.txt\n[Set02]\n"
                  "Exlude=bin\n[Set03]\nExlude=\n");
  GameInfo info;
  ASSERT_TRUE(Build(info));
  const SetInfo* sets = info._gameInfo.pSets;
  // bin@@readme.txt: the file "bin" counts, the folder "bin" at any depth
  // and readme.txt do not: a.txt, data.zip.bak, bin.
  EXPECT_EQ(sets[0].dwFiles, 3u);
  EXPECT_EQ(sets[0].dwBytes, 1u + 4 + 7);
  // bin alone excludes the file "bin" too, and keeps readme.txt.
  EXPECT_EQ(sets[1].dwFiles, 3u);
  EXPECT_EQ(sets[1].dwBytes, 1u + 4 + 9);
  // Nothing excluded: every file but zips and dot names.
  EXPECT_EQ(sets[2].dwFiles, 5u);
  EXPECT_EQ(sets[2].dwBytes, 1u + 4 + 7 + 8 + 9);
}

TEST_F(BuilderTest, EmptyRelDirScansTheInstallation) {
  WriteFile("a.txt", "abc");
  WriteFile("sub/b.txt", "de");
  WriteDefinition("[Description]\nGameExe=game.exe\nSets=1\n");
  GameInfo info;
  // The installation itself is scanned (game.inf is saved only afterwards).
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(info._gameInfo.pSets[0].dwFiles, 2u);
  EXPECT_EQ(info._gameInfo.pSets[0].dwBytes, 5u);
}

TEST_F(BuilderTest, FileHeldWithoutReadSharingIsNotCounted) {
  WriteFile("bin/free.txt", "12");
  WriteFile("bin/locked.txt", "345");
  WriteDefinition(std::string(kHeader) + "Sets=1\n");
  FileHandle holder;
  // Another opener holds locked.txt with no sharing at all.
  ASSERT_TRUE(holder
                  .Attach(platform::Current().openFile(
                      InstallPath("bin/locked.txt").c_str(),
                      platform::OpenMode::kReadExclusive))
                  .IsValid());
  GameInfo info;
  ASSERT_TRUE(Build(info));
  EXPECT_EQ(info._gameInfo.pSets[0].dwFiles, 1u);
  EXPECT_EQ(info._gameInfo.pSets[0].dwBytes, 2u);
}

TEST_F(BuilderTest, SizesAreSummedInThirtyTwoBitsThatWrap) {
  WriteFile("bin/a.dat", "x");
  WriteFile("bin/b.dat", "x");
  WriteFile("bin/sub/c.dat", "x");
  WriteDefinition(std::string(kHeader) +
                  "Sets=2\n[Set01]\nExlude=\n[Set02]\nExlude=@@b.dat\n");
  platform::FaultInjector faults;
  // Every file reports 3 GiB plus its name's first letter, so that the
  // sums pass 2^32 and only the low 32 bits of each size count.
  faults.Base().sharedFileSize = [](const char* path, std::uint64_t* size) {
    std::string name(path);
    name = name.substr(name.find_last_of("\\/") + 1);
    *size = (std::uint64_t{3} << 30) + (std::uint64_t{1} << 32) +
            static_cast<unsigned char>(name[0]);
    return true;
  };
  GameInfo info;
  ASSERT_TRUE(Build(info));
  const std::uint32_t gib3 = 3u << 30;
  // All three files: the sum wraps once past 2^32.
  EXPECT_EQ(info._gameInfo.pSets[0].dwFiles, 3u);
  EXPECT_EQ(info._gameInfo.pSets[0].dwBytes,
            static_cast<std::uint32_t>(gib3 * 3u + 'a' + 'b' + 'c'));
  // Without b.dat: two files, wrapped as well.
  EXPECT_EQ(info._gameInfo.pSets[1].dwFiles, 2u);
  EXPECT_EQ(info._gameInfo.pSets[1].dwBytes,
            static_cast<std::uint32_t>(gib3 * 2u + 'a' + 'c'));
}

TEST_F(BuilderTest, OneWalkCountsLikeOneWalkPerSet) {
  // A tree where folders and files share names and cases differ.
  const char* files[] = {
      "bin/a.txt",        "bin/A.TXT.bak",    "bin/save/a.txt",
      "bin/save/b.dat",   "bin/Save2/c.dat",  "bin/maps/save/d.txt",
      "bin/maps/e.MAP",   "bin/maps/x.dat",   "bin/MAPS2/x.DAT",
      "bin/cache/f.tmp",  "bin/cache/deep/g", "bin/readme.txt",
      "bin/Readme.TXT.1", "bin/x.zip",        "bin/docs/readme.txt",
      "bin/docs/save",    "bin/.git/h",       "bin/maps/cache/i.map",
  };
  int size = 1;
  for (const char* file : files) WriteFile(file, std::string(size++, 'z'));
  const char* excludes[] = {
      "save@@readme.txt",
      "SAVE@maps",
      "@@x.dat@A.TXT.bak",
      "cache@@save",
      "maps@@e.map",
      "",
      "docs@cache@@b.dat@readme.txt",
      "@x",
  };
  std::string definition = std::string(kHeader) + "Sets=8\n";
  for (int i = 0; i < 8; ++i)
    definition +=
        "[Set0" + std::to_string(i + 1) + "]\nExlude=" + excludes[i] + "\n";
  WriteDefinition(definition);
  GameInfo info;
  ASSERT_TRUE(Build(info));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> oneWalk;
  for (int i = 0; i < 8; ++i) {
    oneWalk.emplace_back(info._gameInfo.pSets[i].dwFiles,
                         info._gameInfo.pSets[i].dwBytes);
    info._gameInfo.pSets[i].dwFiles = 0;
    info._gameInfo.pSets[i].dwBytes = 0;
  }
  // Counting each set alone over the same folder gives the same pairs.
  for (std::uint32_t i = 0; i < 8; ++i) {
    info.CountSetFiles(InstallPath("bin").c_str(), i);
    EXPECT_EQ(info._gameInfo.pSets[i].dwFiles, oneWalk[i].first) << i;
    EXPECT_EQ(info._gameInfo.pSets[i].dwBytes, oneWalk[i].second) << i;
  }
  // The sets really differ (the tree exercises the lists).
  EXPECT_EQ(oneWalk[5].first, 16u);
  EXPECT_NE(oneWalk[0], oneWalk[1]);
  EXPECT_NE(oneWalk[3], oneWalk[6]);
}

// lstrcmpiA's answers for the names below, as the test stand-in for a
// platform whose comparison calls names of different lengths equal: a soft
// hyphen (0xAD) counts for nothing, sharp s (0xDF) equals "ss", ASCII case
// is ignored.
int LinguisticCompareNoCase(const char* a, const char* b) {
  auto key = [](const char* text) {
    std::string out;
    for (; *text; ++text) {
      unsigned char c = static_cast<unsigned char>(*text);
      if (c == 0xAD) continue;
      if (c == 0xDF) {
        out += "ss";
      } else {
        out += static_cast<char>(ascii::ToLower(c));
      }
    }
    return out;
  };
  std::string x = key(a);
  std::string y = key(b);
  return x == y ? 0 : (x < y ? -1 : 1);
}

// Writes a file through the platform's own (ANSI) calls, so that a name
// outside ASCII reaches the disk as the scan will see it.
void WriteAnsiFile(const std::string& path, const std::string& content) {
  const platform::Ops& os = platform::NativeOps();
  platform::Handle file =
      os.openFile(path.c_str(), platform::OpenMode::kWriteCreate);
  ASSERT_NE(file, platform::kInvalidHandle) << path;
  EXPECT_TRUE(os.writeFile(file, content.data(),
                           static_cast<std::uint32_t>(content.size())));
  os.closeFile(file);
}

// The installation for the comparisons: a folder "stra\xDF" "e" holding one
// byte, a file "bi\xADn" of two bytes and keep.txt of four.
class LinguisticNamesTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    const platform::Ops& os = platform::NativeOps();
    std::string bin = InstallPath("bin");
    ASSERT_TRUE(os.createDirectory(bin.c_str()));
    ASSERT_TRUE(os.createDirectory((bin + "/stra\xDF"
                                          "e")
                                       .c_str()));
    WriteAnsiFile(bin +
                      "/stra\xDF"
                      "e/a.dat",
                  "1");
    WriteAnsiFile(bin +
                      "/bi\xAD"
                      "n",
                  "22");
    WriteAnsiFile(bin + "/keep.txt", "4444");
  }

  // Builds with two sets and checks the first one's counts, then counts the
  // first set alone over the same folder.
  void ExpectFirstSet(const char* exclusion, const char* otherExclusion,
                      std::uint32_t files, std::uint32_t bytes) {
    SCOPED_TRACE(std::string("Exlude=") + exclusion + ", other set " +
                 otherExclusion);
    WriteDefinition(std::string(kHeader) + "Sets=2\n[Set01]\nExlude=" +
                    exclusion + "\n[Set02]\nExlude=" + otherExclusion + "\n");
    GameInfo info;
    ASSERT_TRUE(Build(info));
    EXPECT_EQ(info._gameInfo.pSets[0].dwFiles, files);
    EXPECT_EQ(info._gameInfo.pSets[0].dwBytes, bytes);
    info._gameInfo.pSets[0].dwFiles = 0;
    info._gameInfo.pSets[0].dwBytes = 0;
    info.CountSetFiles(InstallPath("bin").c_str(), 0);
    EXPECT_EQ(info._gameInfo.pSets[0].dwFiles, files);
    EXPECT_EQ(info._gameInfo.pSets[0].dwBytes, bytes);
  }

  // Every exclusion against every kind of other set: ASCII only, none, and
  // names outside ASCII. A set's counts never depend on the other set.
  void RunTable() {
    struct Case {
      const char* exclusion;
      std::uint32_t files;
      std::uint32_t bytes;
    };
    const Case cases[] = {
        // "strasse" leaves out the folder "stra\xDF" "e" (one byte).
        {"strasse", 2, 2 + 4},
        // "@@bin" leaves out the file "bi\xAD" "n" (two bytes).
        {"@@bin", 2, 1 + 4},
        // The other way round: the exclusion holds the unusual spelling.
        {"STRA\xDF"
         "E@@BI\xAD"
         "N",
         1, 4},
        // A name of the same length that is not equal leaves all in.
        {"strassf@@bim", 3, 1 + 2 + 4},
    };
    const char* others[] = {"", "x@@keep", "caf\xE9@@\xE9t\xE9"};
    for (const Case& c : cases)
      for (const char* other : others)
        ExpectFirstSet(c.exclusion, other, c.files, c.bytes);
  }
};

TEST_F(LinguisticNamesTest, ShortcutGivesTheAnswerOfComparingEveryName) {
  platform::FaultInjector faults;
  faults.Base().compareTextNoCase = LinguisticCompareNoCase;
  RunTable();
}

// The same table with the platform's own comparison (lstrcmpiA under Wine
// and on Windows), where it calls these names equal.
TEST_F(LinguisticNamesTest, ShortcutAgreesWithThePlatformsComparison) {
  const platform::Ops& os = platform::NativeOps();
  if (os.compareTextNoCase("stra\xDF"
                           "e",
                           "strasse") != 0 ||
      os.compareTextNoCase("bi\xAD"
                           "n",
                           "bin") != 0) {
    GTEST_SKIP() << "this platform's comparison tells the names apart";
  }
  RunTable();
}

}  // namespace
