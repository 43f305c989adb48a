// gameinf build DEFINITION.ini INSTALLDIR: builds INSTALLDIR's game.inf
// from the definition file and the installation, and says on standard error
// what looks wrong on the way (one line per finding). The findings never
// change what is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands.h"
#include "console.h"
#include "definition_check.h"
#include "folder_walk.h"
#include "gameinfo/game_info.h"
#include "update/message_catalogue.h"

// Help text carried by kSyntax. The exit codes it lists match the returns of RunBuildCommand:
// kExitFailed when nothing is written, kExitWarnings only under --strict with findings, kExitOk
// otherwise.
const char kBuildHelp[] =
    "usage: gameinf build [--strict] [--timeout SECONDS] DEFINITION "
    "INSTALLDIR\n"
    "\n"
    "Writes INSTALLDIR/game.inf from the definition file DEFINITION (see\n"
    "\"The definition file\" in README.md) and the installation in "
    "INSTALLDIR:\n"
    "  - starts the game (INSTALLDIR/RelDir/GameExe) three times with\n"
    "    -GETMAJORVER, -GETMINORVER and -GETBUILDVER; its exit codes are the\n"
    "    version; each run is ended after SECONDS (default 60) and then\n"
    "    counts 0 (after 3 s of waiting it says so);\n"
    "  - reads the language index from the first two bytes of\n"
    "    INSTALLDIR/LangDir/LangDef;\n"
    "  - DELETES the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath\n"
    "    Software\\<Version> on this machine (nothing when Version is empty);\n"
    "  - counts the files of every set in INSTALLDIR/RelDir.\n"
    "The old game.inf stays as it was unless the new one is written whole.\n"
    "\n"
    "Findings go to standard error, one line each: names the builder never\n"
    "reads (with the name probably meant), sections it skips, values cut to\n"
    "their field, a game that is missing, cannot start or does not answer, a\n"
    "missing or short language file, the registry key it deleted. They do\n"
    "not change what is written.\n"
    "\n"
    "options:\n"
    "  --strict           exit 3 when there is any finding (game.inf is still\n"
    "                     written)\n"
    "  --timeout SECONDS  the longest wait for each version query (default "
    "60)\n"
    "  -h, --help         this text\n"
    "\n"
    "exit codes: 0 written; 1 nothing written (no GameExe, an unreadable\n"
    "definition, a folder that is missing or not writable); 2 usage error;\n"
    "3 written, with findings, under --strict.\n";

namespace {

// How long the game may take to answer before gameinf says it is waiting.
constexpr std::uint32_t kWaitingNoticeMs = 3000;

// The profile functions of Windows look a bare file name up in the Windows
// folder, so the definition file is handed on with its full path.
std::string FullPath(const char* path) {
  std::error_code error;
  // The error_code overload of absolute does not throw. When it fails, the text is returned as
  // given, and the Exists and IsFolder checks in RunBuildCommand decide whether it is usable.
  std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? std::string(path) : full.string();
}

// The command's name, synopsis and help, shared by ParseArguments and every usage error of this
// command.
const CommandSyntax kSyntax = {
    "build", "[--strict] [--timeout SECONDS] DEFINITION INSTALLDIR",
    kBuildHelp};

// A null problem is passed on as it is; this is the answer to a wrong number of operands.
int Usage(const char* problem) { return UsageError(kSyntax, problem); }

// Whole seconds print without a fraction and anything else with one decimal: 60000 gives "60 s",
// 1500 gives "1.5 s". The largest std::uint32_t, 4294967 s, fits the 32-byte buffer.
std::string Seconds(std::uint32_t ms) {
  char text[32];
  if (ms % 1000 == 0)
    std::snprintf(text, sizeof text, "%u s", ms / 1000);
  else
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
  return text;
}

// Says, once per question, that the game has not answered yet, so that a
// long wait is not a silent one.
void SayWaiting(const char* gameExePath, const char* versionSwitch,
                std::uint32_t timeoutMs, void*) {
  // Matches the shape of BuildOptions::waiting; the trailing context pointer is not used. The path
  // goes through Printable and the switch is one of the -GET...VER arguments.
  std::fprintf(stderr,
               "gameinf build: waiting for %s %s to end (it is ended after "
               "%s; --timeout sets the wait)\n",
               Printable(gameExePath).c_str(), versionSwitch,
               Seconds(timeoutMs).c_str());
}

// The folder part of `path` (up to its last separator) and the name.
void SplitName(const std::string& path, std::string* folder,
               std::string* name) {
  // Either separator ends the folder part. "I/sub\game.exe" gives folder "I/sub" and name
  // "game.exe"; a path without a separator gives an empty folder and the whole path as the name.
  std::size_t slash = path.find_last_of("\\/");
  *folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file of `folder` whose name is nearest to `name`, if one is near.
std::string NearFile(const std::string& folder, const std::string& name) {
  // An empty folder part means the current folder. A folder that cannot be listed gives no
  // suggestion rather than a failure.
  std::vector<TreeEntry> entries;
  if (!ListFolder(folder.empty() ? "." : folder, &entries)) return "";
  std::vector<std::string> names;
  // Only files are candidates, because GameExe names a file.
  for (const TreeEntry& entry : entries)
    if (!entry.folder) names.push_back(entry.name);
  return NearMiss(name, names);
}

// The findings of the version queries: one line per kind of answer.
void AddVersionFindings(const GameInfo& info, const BuildReport& report,
                        std::uint32_t timeoutMs, Findings* findings) {
  // Indexed in step with report.versions: 0 is the major, 1 the minor and 2 the build query.
  const char* fields[3] = {"dwMajorVer", "dwMinorVer", "dwBuildVer"};
  std::string exe = Printable(report.gameExePath);
  // Only the failing kinds are visited, so kAnswered never produces a finding. Queries that failed
  // the same way share one line, rather than one line per query.
  for (VersionAnswer answer :
       {VersionAnswer::kNotStarted, VersionAnswer::kQuoteInPath,
        VersionAnswer::kTimedOut, VersionAnswer::kWaitFailed}) {
    std::string switches;
    std::string stored;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
      if (report.versions[i].answer != answer) continue;
      switches +=
          (count ? ", " : "") + std::string(report.versions[i].versionSwitch);
      stored += (count ? ", " : "") + std::string(fields[i]);
      ++count;
    }
    if (count == 0) continue;
    // All three failing gives "version 0.0.0 stored". Only the minor query gives "dwMinorVer 0
    // stored". The major and build queries together give "dwMajorVer, dwBuildVer all 0 stored".
    std::string zero = (count == 3 ? std::string("version 0.0.0")
                                   : stored + (count == 1 ? " 0" : " all 0")) +
                       " stored";
    switch (answer) {
      case VersionAnswer::kNotStarted: {
        // A start failure is split in two. A file that is absent gets a near-name suggestion from
        // its own folder; a file that exists but did not start gets the switches that failed.
        if (!Exists(report.gameExePath)) {
          std::string folder;
          std::string name;
          SplitName(report.gameExePath, &folder, &name);
          std::string near = NearFile(folder, name);
          findings->Add(
              "game executable " + exe +
              " not found (GameExe=" + Printable(info._gameInfo.szGameExe) +
              ", RelDir=" + Printable(info._gameInfo.szRelDir) + ")" +
              (near.empty() ? std::string()
                            : ": did you mean \"" + Printable(near) + "\"?") +
              "; " + zero);
        } else {
          findings->Add("game executable " + exe + " could not be started (" +
                        switches + "); " + zero);
        }
        break;
      }
      case VersionAnswer::kQuoteInPath:
        findings->Add("game executable path " + exe +
                      " holds a double quote, so it is never started; " + zero);
        break;
      case VersionAnswer::kTimedOut:
        // The word "each" is added when the one timeout applied to several queries.
        findings->Add("game executable " + exe + " did not answer " + switches +
                      " within " + Seconds(timeoutMs) +
                      (count == 1 ? "" : " each") +
                      " and was ended (--timeout sets the wait); " + zero);
        break;
      case VersionAnswer::kWaitFailed:
        findings->Add("waiting for game executable " + exe + " (" + switches +
                      ") failed; " + zero);
        break;
      // Not among the kinds visited above; it is listed only so that the switch covers the whole
      // enum.
      case VersionAnswer::kAnswered:
        break;
    }
  }
}

// Three checks in order, each ending the function. An unopened file stores 0. A file shorter than
// two bytes reports what was stored anyway; for example 1 byte gives "holds 1 byte, 2 expected". A
// full index is reported only when no messages exist for it.
void AddLanguageFindings(const GameInfo& info, const BuildReport& report,
                         Findings* findings) {
  std::string file = Printable(report.languagePath);
  std::uint16_t language = info._gameInfo.wLanguage;
  if (!report.languageOpened) {
    findings->Add("language file " + file +
                  " not found (LangDir=" + Printable(info._gameInfo.szLangDir) +
                  ", LangDef=" + Printable(info._gameInfo.szLangDef) +
                  "); wLanguage 0 (English) stored");
    return;
  }
  if (report.languageBytes < 2) {
    findings->Add("language file " + file + " holds " +
                  Count(report.languageBytes, "byte", "bytes") +
                  ", 2 expected; wLanguage " + std::to_string(language) +
                  " stored");
    return;
  }
  if (!LanguageName(language))
    findings->Add("language file " + file + " gives wLanguage " +
                  std::to_string(language) +
                  ", which has no messages: the patch run shows English");
}

void AddRegistryFindings(const BuildReport& report, Findings* findings) {
  // Only a key that was actually deleted is reported. When the key held InstallPath, the louder
  // line says that the patch run on this machine will no longer find the installation.
  if (report.registry != RegistryDeletion::kDeleted) return;
  std::string key = "HKEY_LOCAL_MACHINE\\" + Printable(report.registryKey);
  if (report.registryHeldInstallPath) {
    findings->Add("!!! DELETED the registry key " + key +
                  ", which held InstallPath=\"" +
                  Printable(report.installPath) +
                  "\": the patch run on this machine now finds no "
                  "installation until the game is installed again (the key "
                  "is named by Version=)");
    return;
  }
  findings->Add("deleted the registry key " + key +
                " (the key named by Version=)");
}

}  // namespace

// The order is: parse the options, check the timeout and operands, check that both paths exist,
// check the definition, build, then collect findings. The findings are printed before any failure
// line, so they also appear when nothing was written.
int RunBuildCommand(int argc, char** argv) {
  bool strict = false;
  BuildOptions options;
  options.waiting = SayWaiting;
  options.noticeAfterMs = kWaitingNoticeMs;
  std::string timeout;
  std::vector<const char*> operands;
  int parsed = ParseArguments(
      argc, argv, kSyntax,
      {{"--strict", &strict, nullptr, nullptr},
       {"--timeout", nullptr, &timeout, "--timeout needs a number of seconds"}},
      &operands);
  // A non-negative result is the exit code of an argument run that has already ended, such as help
  // or a bad option; a negative one means go on.
  if (parsed >= 0) return parsed;
  if (!timeout.empty()) {
    char* end = nullptr;
    // The whole text must be a number. !(seconds > 0) also rejects NaN, and the one-day cap keeps
    // the milliseconds within std::uint32_t. "1.5" gives 1500 ms, and "0.0004" truncates to 0 and
    // is raised to 1.
    double seconds = std::strtod(timeout.c_str(), &end);
    if (!end || *end != '\0' || !(seconds > 0) || seconds > 86400)
      return Usage("--timeout needs a number of seconds above 0");
    options.versionTimeoutMs = static_cast<std::uint32_t>(seconds * 1000);
    if (options.versionTimeoutMs == 0) options.versionTimeoutMs = 1;
  }
  // Too many operands get a message; too few get the bare usage.
  if (operands.size() > 2) return Usage("too many arguments");
  if (operands.size() != 2) return Usage(nullptr);
  const char* definition = operands[0];
  const char* installDir = operands[1];
  // The full path is used for the checks and the build, and the operand as typed is used in
  // messages.
  std::string definitionPath = FullPath(definition);
  // A folder with the definition's name counts as no definition file.
  if (!Exists(definitionPath) || IsFolder(definitionPath)) {
    std::fprintf(stderr, "gameinf build: definition file '%s' not found\n",
                 definition);
    return kExitFailed;
  }
  if (!IsFolder(installDir)) {
    std::fprintf(stderr, "gameinf build: installation folder '%s' not found\n",
                 installDir);
    return kExitFailed;
  }

  Findings findings;
  // The definition's own findings come first, before those drawn from the build's report.
  CheckDefinition(definitionPath, definition, &findings);
  GameInfo info;
  BuildReport report;
  bool written = info.BuildFromDefinition(definitionPath.c_str(), installDir,
                                          options, &report);
  // The report's other fields are read only when the header was valid, that is, when the
  // definition named a GameExe.
  if (report.headerValid) {
    AddVersionFindings(info, report, options.versionTimeoutMs, &findings);
    AddLanguageFindings(info, report, &findings);
    AddRegistryFindings(report, &findings);
    // With no sets there is nothing to count, so a bad RelDir folder is not reported.
    if (info._gameInfo.wSets > 0 && !IsFolder(report.scannedFolder))
      findings.Add(
          "the sets are counted in " + Printable(report.scannedFolder) +
          ", which is not a folder (RelDir=" +
          Printable(info._gameInfo.szRelDir) + "): every set counts 0 files");
  }
  findings.Print(stderr, "build");

  // A missing GameExe is checked before the write failure, so it is the line shown when both
  // apply.
  if (!report.headerValid) {
    std::fprintf(stderr,
                 "gameinf build: '%s' gives no GameExe in its [Description] "
                 "section; nothing was written\n",
                 definition);
    return kExitFailed;
  }
  if (!written) {
    std::fprintf(stderr, "gameinf build: could not write game.inf in '%s'\n",
                 installDir);
    return kExitFailed;
  }
  const GameInfoHeader& h = info._gameInfo;
  // LanguageName gives null for an index that has no messages, and that case is printed as "no
  // messages".
  const char* language = LanguageName(h.wLanguage);
  std::printf(
      "gameinf build: wrote game.inf in '%s': version %u.%u.%u, language %u "
      "(%s), %s, %s, %s\n",
      installDir, h.dwMajorVer, h.dwMinorVer, h.dwBuildVer,
      static_cast<unsigned>(h.wLanguage), language ? language : "no messages",
      Count(h.wSets, "set", "sets").c_str(),
      Count(h.wLinks, "link", "links").c_str(),
      Count(findings.Count(), "warning", "warnings").c_str());
  // Under --strict, any finding turns success into kExitWarnings, although game.inf is already
  // written.
  return strict && !findings.Empty() ? kExitWarnings : kExitOk;
}
