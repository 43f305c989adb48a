// gameinf show, run in-process on files written by GameInfo::Save.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "programs/gameinf/sample_record.h"
#include "support/scratch_folder.h"

namespace {

// The exit code and captured output of one in-process run of the show command.
struct ShowRun {
  int code;
  std::string out;
  std::string err;
};

// Strips CR so the expected texts hold whether the command ends lines with LF or CR LF.
std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// Runs "show ARGS..." and captures what it prints.
ShowRun Show(std::vector<std::string> args) {
  // "show" becomes argv[0], the way a command line would pass it. It is inserted before any
  // pointer is taken, because the insert may move the strings.
  args.insert(args.begin(), "show");
  std::vector<char*> argv;
  // These pointers point into args, which is not resized again and outlives the call.
  for (std::string& arg : args) argv.push_back(&arg[0]);
  // Both streams are captured before the run; each GetCaptured call ends its capture.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = RunShowCommand(static_cast<int>(argv.size()), argv.data());
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  return {code, WithoutCarriageReturns(out), WithoutCarriageReturns(err)};
}

// Save writes game.inf into the folder, and show is given only the folder.
TEST(GameinfShow, TextFormPrintsEveryFieldEscaped) {
  ScratchFolder folder;
  GameInfo info;
  ASSERT_TRUE(FillSampleRecord(info));
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  ShowRun run = Show({folder.Path()});
  // Every field of the saved record, one per line; quotes, backslashes,
  // control and non-ASCII bytes escaped; reserved bytes in hex.
  EXPECT_EQ(0, run.code);
  // A summary comes first: "tables: 1 set, 2 links" comes from wSets 1 and wLinks 2. Then a blank
  // line and every field in header order. wExcludeLen 11 counts "save", two NULs and "*.tmp": 4 +
  // 2 + 5. Reserved bytes print as hex, so bReserved1414 shows 00 AB.
  EXPECT_EQ(
      "game version: 1.2.77\n"
      "language:     German (wLanguage 1)\n"
      "executable:   bin\\brenvick.exe\n"
      "window class: BrenvickWnd\n"
      "tables:       1 set, 2 links\n"
      "\n"
      "dwSize: 1752\n"
      "nReserved: -1\n"
      "bReserved6: 00 00\n"
      "dwReserved1: 0\n"
      "dwReserved2: 0\n"
      "bFlags: 3\n"
      "szVersion: \"Brenvick 1.0\"\n"
      "szGameExe: \"brenvick.exe\"\n"
      "szGameClass: \"BrenvickWnd\"\n"
      "szDestDir: \"C:\\\\Spiele\\\\Brenvick\"\n"
      "szRelDir: \"bin\"\n"
      "szLangDir: \"lang\"\n"
      "szLangDef: \"say \\\"hi\\\"\\x01\"\n"
      "szReserved: 00 00 00 00 00 00 00\n"
      "dwMinorVer: 2\n"
      "dwMajorVer: 1\n"
      "dwBuildVer: 77\n"
      "wLanguage: 1\n"
      "bReserved1414: 00 AB\n"
      "szReadMeFile: \"Liesmich-\\xE4\\xF6\\xFC.txt\"\n"
      "wLinks: 2\n"
      "bReserved1482: 00 00\n"
      "dwLinkInfoWord: 0\n"
      "wSets: 1\n"
      "bReserved1490: 00 00\n"
      "dwSetsWord: 305419896\n"
      "szAddDestDir: \"extra\"\n"
      "pSets: 1 record\n"
      "pSets[0].dwBytes: 4096\n"
      "pSets[0].dwFiles: 2\n"
      "pSets[0].wExcludeLen: 11\n"
      "pSets[0].wFileExclude: 6\n"
      "pSets[0].szExclude: \"save\\x00\\x00*.tmp\"\n"
      "pLinkInfo: 2 records\n"
      "pLinkInfo[0].bType: 1\n"
      "pLinkInfo[0].szName: \"Brenvick \\x80\\x81\"\n"
      "pLinkInfo[0].szGroupName: \"Quorvath\"\n"
      "pLinkInfo[0].szDescription: \"tab\\there\\r\\n\"\n"
      "pLinkInfo[0].szTarget: \"bin\\\\brenvick.exe\"\n"
      "pLinkInfo[1].bType: 2\n"
      "pLinkInfo[1].szName: \"\"\n"
      "pLinkInfo[1].szGroupName: \"\"\n"
      "pLinkInfo[1].szDescription: \"\"\n"
      "pLinkInfo[1].szTarget: \"\"\n",
      run.out);
  EXPECT_EQ("", run.err);
}

TEST(GameinfShow, JsonFormUsesFieldNamesAndUtf8) {
  ScratchFolder folder;
  GameInfo info;
  ASSERT_TRUE(FillSampleRecord(info));
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  ShowRun run = Show({"--json", folder.Path()});
  EXPECT_EQ(0, run.code);
  // One object; texts decoded from Windows-1252 and JSON-escaped, reserved
  // bytes as arrays, the tables as arrays of objects.
  const char* const fragments[] = {
      "{\n  \"summary\": {\n    \"version\": \"1.2.77\",\n",
      "\"language\": \"German (wLanguage 1)\",\n",
      "\"executable\": \"bin\\\\brenvick.exe\",\n",
      "\"sets\": 1,\n    \"links\": 2,\n    \"warnings\": []\n  },\n",
      "\n  \"dwSize\": 1752,\n",
      "\"nReserved\": -1,\n",
      "\"bReserved1414\": [0, 171],\n",
      "\"szDestDir\": \"C:\\\\Spiele\\\\Brenvick\",\n",
      "\"szLangDef\": \"say \\\"hi\\\"\\u0001\",\n",
      "\"szReadMeFile\": \"Liesmich-\xC3\xA4\xC3\xB6\xC3\xBC.txt\",\n",
      "\"pSets\": [\n    {\n      \"dwBytes\": 4096,\n",
      "\"szExclude\": \"save\\u0000\\u0000*.tmp\"\n    }\n  ],\n",
      "\"szName\": \"Brenvick \xE2\x82\xAC\\u0081\",\n",
      "\"szDescription\": \"tab\\there\\r\\n\",\n",
      "\"bType\": 2,\n",
  };
  // Each fragment only has to appear somewhere, so order between fragments is not checked here.
  for (const char* fragment : fragments)
    EXPECT_NE(std::string::npos, run.out.find(fragment)) << fragment;
  // The last 33 characters: 6 spaces, the 14 characters of "szTarget": "" with their quotes, a
  // newline, then "    }", "  ]" and "}", each on its own line.
  EXPECT_EQ("      \"szTarget\": \"\"\n    }\n  ]\n}\n",
            run.out.substr(run.out.size() - 33));
}

TEST(GameinfShow, JsonFormWholeObject) {
  ScratchFolder folder;
  GameInfo info;
  ASSERT_TRUE(FillSampleRecord(info));
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  ShowRun run = Show({"--json", folder.Path()});
  // The summary, then every header field by name in the order of the
  // header, then both tables as arrays of objects in record order.
  EXPECT_EQ(0, run.code);
  // bReserved1414 here is [0, 171], the decimal form of the 00 AB that the text form prints.
  EXPECT_EQ(
      "{\n"
      "  \"summary\": {\n"
      "    \"version\": \"1.2.77\",\n"
      "    \"language\": \"German (wLanguage 1)\",\n"
      "    \"executable\": \"bin\\\\brenvick.exe\",\n"
      "    \"windowClass\": \"BrenvickWnd\",\n"
      "    \"sets\": 1,\n"
      "    \"links\": 2,\n"
      "    \"warnings\": []\n"
      "  },\n"
      "  \"dwSize\": 1752,\n"
      "  \"nReserved\": -1,\n"
      "  \"bReserved6\": [0, 0],\n"
      "  \"dwReserved1\": 0,\n"
      "  \"dwReserved2\": 0,\n"
      "  \"bFlags\": 3,\n"
      "  \"szVersion\": \"Brenvick 1.0\",\n"
      "  \"szGameExe\": \"brenvick.exe\",\n"
      "  \"szGameClass\": \"BrenvickWnd\",\n"
      "  \"szDestDir\": \"C:\\\\Spiele\\\\Brenvick\",\n"
      "  \"szRelDir\": \"bin\",\n"
      "  \"szLangDir\": \"lang\",\n"
      "  \"szLangDef\": \"say \\\"hi\\\"\\u0001\",\n"
      "  \"szReserved\": [0, 0, 0, 0, 0, 0, 0],\n"
      "  \"dwMinorVer\": 2,\n"
      "  \"dwMajorVer\": 1,\n"
      "  \"dwBuildVer\": 77,\n"
      "  \"wLanguage\": 1,\n"
      "  \"bReserved1414\": [0, 171],\n"
      "  \"szReadMeFile\": \"Liesmich-\xC3\xA4\xC3\xB6\xC3\xBC.txt\",\n"
      "  \"wLinks\": 2,\n"
      "  \"bReserved1482\": [0, 0],\n"
      "  \"dwLinkInfoWord\": 0,\n"
      "  \"wSets\": 1,\n"
      "  \"bReserved1490\": [0, 0],\n"
      "  \"dwSetsWord\": 305419896,\n"
      "  \"szAddDestDir\": \"extra\",\n"
      "  \"pSets\": [\n"
      "    {\n"
      "      \"dwBytes\": 4096,\n"
      "      \"dwFiles\": 2,\n"
      "      \"wExcludeLen\": 11,\n"
      "      \"wFileExclude\": 6,\n"
      "      \"szExclude\": \"save\\u0000\\u0000*.tmp\"\n"
      "    }\n"
      "  ],\n"
      "  \"pLinkInfo\": [\n"
      "    {\n"
      "      \"bType\": 1,\n"
      "      \"szName\": \"Brenvick \xE2\x82\xAC\\u0081\",\n"
      "      \"szGroupName\": \"Quorvath\",\n"
      "      \"szDescription\": \"tab\\there\\r\\n\",\n"
      "      \"szTarget\": \"bin\\\\brenvick.exe\"\n"
      "    },\n"
      "    {\n"
      "      \"bType\": 2,\n"
      "      \"szName\": \"\",\n"
      "      \"szGroupName\": \"\",\n"
      "      \"szDescription\": \"\",\n"
      "      \"szTarget\": \"\"\n"
      "    }\n"
      "  ]\n"
      "}\n",
      run.out);
  EXPECT_EQ("", run.err);
}

TEST(GameinfShow, EmptyTablesPrintAsEmpty) {
  ScratchFolder folder;
  GameInfo info;
  ASSERT_TRUE(FillSampleRecord(info));
  // Replaces the filled tables with none, while the header fields stay as filled.
  ASSERT_TRUE(info.AllocateTables(0, 0));
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  // Tables of no records are shown as such in both forms.
  ShowRun text = Show({folder.Path()});
  EXPECT_NE(std::string::npos,
            text.out.find("pSets: 0 records\npLinkInfo: 0 records\n"));
  // "--json" after the folder is accepted too, so the option's position does not matter.
  ShowRun json = Show({folder.Path(), "--json"});
  EXPECT_NE(std::string::npos,
            json.out.find("\"pSets\": [],\n  \"pLinkInfo\": []\n}\n"));
}

TEST(GameinfShow, ImplausibleHeadersAreNamedAndStillPrinted) {
  struct Case {
    const char* what;
    void (*spoil)(GameInfo& info);  // before Save
    std::uint32_t dwSize;           // patched into the file; 0 keeps
    const char* warning;            // on stderr
    const char* field;              // still printed on stdout
  };
  const Case cases[] = {
      {"a larger dwSize", [](GameInfo&) {}, 2000, "dwSize is 2000, not 1752",
       "dwSize: 2000\n"},
      {"a class without its terminator",
       [](GameInfo& info) {
         // All 32 bytes are 'W' with no NUL, so the value can only be read to the end of the
         // field.
         std::memset(info._gameInfo.szGameClass, 'W',
                     sizeof info._gameInfo.szGameClass);
       },
       0, "szGameClass fills its 32 bytes without a terminating NUL",
       "szGameClass: \"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\"\n"},
      {"a link name without its terminator",
       [](GameInfo& info) {
         std::memset(info._gameInfo.pLinkInfo[1].szName, 'n',
                     sizeof info._gameInfo.pLinkInfo[1].szName);
       },
       0, "pLinkInfo[1].szName fills its 64 bytes",
       "pLinkInfo[1].szName: \"nnn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    GameInfo info;
    ASSERT_TRUE(FillSampleRecord(info));
    c.spoil(info);
    ASSERT_TRUE(info.Save(folder.Path().c_str()));
    // 0 keeps the saved file as it is. Otherwise the first four bytes get the new dwSize, lowest
    // byte first, and zeros are inserted so the tables start at that offset.
    if (c.dwSize) {
      std::vector<std::uint8_t> bytes = folder.Read("game.inf");
      for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(c.dwSize >> (8 * i));
      // The tables begin at dwSize: the bytes up to there are padding.
      bytes.insert(bytes.begin() + kGameInfoHeaderSize,
                   c.dwSize - kGameInfoHeaderSize, 0);
      // The patched bytes replace the file Save wrote.
      folder.Write("game.inf", bytes);
    }
    // The warning goes to stderr, the record is printed all the same, and
    // the JSON form carries the warning in its summary.
    ShowRun text = Show({folder.Path()});
    // A warning alone does not fail the command: the exit code stays 0.
    EXPECT_EQ(0, text.code);
    EXPECT_NE(std::string::npos, text.err.find(c.warning)) << text.err;
    EXPECT_NE(std::string::npos, text.out.find(c.field));
    ShowRun json = Show({"--json", folder.Path()});
    // The test expects the case's warning as the first entry of the summary's warnings array.
    EXPECT_NE(std::string::npos,
              json.out.find(std::string("\"warnings\": [\"") + c.warning));
  }
}

TEST(GameinfShow, FilesThatDoNotLoadAndUsageErrors) {
  ScratchFolder folder;
  // No game.inf: a clear message on stderr, nothing on stdout, exit 1.
  ShowRun missing = Show({folder.Path()});
  // The folder has no game.inf at all.
  EXPECT_EQ(kExitFailed, missing.code);
  EXPECT_EQ("", missing.out);
  EXPECT_NE(std::string::npos, missing.err.find("no game.inf header"));

  // A header without executable: reported as incomplete, exit 1.
  GameInfo info;
  ASSERT_TRUE(FillSampleRecord(info));
  // An empty executable field makes the record incomplete, but it still loads far enough to be
  // printed.
  info._gameInfo.szGameExe[0] = '\0';
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  ShowRun incomplete = Show({"--json", folder.Path()});
  EXPECT_EQ(kExitFailed, incomplete.code);
  EXPECT_NE(std::string::npos, incomplete.err.find("incomplete game.inf"));
  // What was read is printed, and the empty executable named.
  EXPECT_NE(std::string::npos, incomplete.out.find("\"szGameExe\": \"\","));
  EXPECT_NE(std::string::npos, incomplete.err.find("szGameExe is empty"));

  // Missing folder argument, two folders, an unknown option: usage, exit 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--json"},
        std::vector<std::string>{"a", "b"},
        std::vector<std::string>{"--yaml", "a"}}) {
    // Covers no arguments, "--json" with no folder, two folders, and an unknown option with a
    // folder.
    ShowRun usage = Show(args);
    // Usage errors exit with their own code, kExitUsage, apart from load failures.
    EXPECT_EQ(kExitUsage, usage.code);
    EXPECT_NE(std::string::npos, usage.err.find("usage: gameinf show"));
  }
}

}  // namespace
