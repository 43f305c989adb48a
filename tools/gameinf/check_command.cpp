// gameinf check PATCHDIR INSTALLDIR: the patch run against an installation,
// changing nothing. The decision is the run's own (DecideOutcome, the same
// code as update), with the copy replaced by its preview (PreviewCopy, the
// same walk as the copy): no journal, no staging, no file touched. Prints
// the outcome the player would see, in the installation's language, what
// the copy would replace, add and create, the bytes to stage against the
// free space, and warnings on entries that are probably mistakes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "folder_walk.h"
#include "gameinfo/game_info.h"
#include "patch_rules.h"
#include "platform/platform.h"
#include "platform/windows_1252.h"
#include "transfer/transfer.h"
#include "update/message_catalogue.h"
#include "update/update_run.h"

// Help text carried by kSyntax. Exit code 1 is kExitFailed, returned for every outcome other than
// files replaced, and 3 is kExitWarnings.
const char kCheckHelp[] =
    "usage: gameinf check [--json] [--strict] [--updater NAME] PATCHDIR "
    "INSTALLDIR\n"
    "\n"
    "Runs the patch run of the patch folder PATCHDIR against the installation\n"
    "INSTALLDIR without changing anything (no journal, no staging, no file\n"
    "written): the same checks in the same order as update, the copy replaced\n"
    "by a preview of it. Prints\n"
    "  - the outcome and the message the player would see, in the language\n"
    "    of the installation's game.inf;\n"
    "  - the files the copy would replace and add, the folders it would\n"
    "    create, the bytes it would stage against the free space, or why it\n"
    "    would refuse the patch;\n"
    "  - warnings on entries that are probably mistakes: game.inf, Thumbs.db,\n"
    "    desktop.ini, a copy of the updater under another name, files that\n"
    "    would replace files under folders the game writes at run time (save,\n"
    "    saves, settings, config, profiles, ..., and the folders the\n"
    "    installation's sets leave out).\n"
    "INSTALLDIR plays the part of the registry's InstallPath. The updater is\n"
    "PATCHDIR's update.exe, or update (the Linux build); the run never copies\n"
    "the program that runs it.\n"
    "\n"
    "options:\n"
    "  --json         the same as one JSON object\n"
    "  --strict       exit 3 when the patch would apply but there are "
    "warnings\n"
    "  --updater NAME the updater's file name in PATCHDIR\n"
    "  -h, --help     this text\n"
    "\n"
    "exit codes: 0 the patch would apply (files replaced); 1 it would not\n"
    "(any other outcome); 2 usage error, or PATCHDIR is no folder; 3 it would\n"
    "apply, with warnings, under --strict.\n";

namespace {

// The command's name, synopsis and help, shared by ParseArguments and every usage error of this
// command.
const CommandSyntax kSyntax = {
    "check", "[--json] [--strict] [--updater NAME] PATCHDIR INSTALLDIR",
    kCheckHelp};

int Usage(const char* problem) { return UsageError(kSyntax, problem); }

// ---- the updater as the running program ----------------------------------

// In the player's run the updater is the running program, which the walks
// skip by identity. In this dry run gameinf is running, so the platform
// table answers for the updater instead.
struct UpdaterIdentity {
  // True only when the updater's identity could be read. While it is false, no path is taken for
  // the updater.
  bool known = false;
  platform::FileIdentity identity{};
  // The table that was current before the swap, used to query identities so the lookup does not go
  // through the replacement.
  const platform::Ops* base = nullptr;
};
// Global because isRunningExecutable is a plain function pointer with no context. It is set only
// while an UpdaterAsRunningProgram is alive.
UpdaterIdentity g_updater;

// Every path whose file identity equals the updater's counts as the running program, so the walks
// skip the updater under any name or path that reaches the same file.
bool IsUpdaterRunning(const char* path) {
  platform::FileIdentity identity{};
  return g_updater.known && g_updater.base->fileIdentity(path, &identity) &&
         identity == g_updater.identity;
}

// Installs the table for the length of the check; restores the old one.
class UpdaterAsRunningProgram {
 public:
  // Resets the global, records the current table, reads the updater's identity and copies the
  // whole table. Only isRunningExecutable is replaced, so every other operation behaves as before.
  // An empty updater path leaves the identity unknown.
  explicit UpdaterAsRunningProgram(const std::string& updaterPath) {
    g_updater = UpdaterIdentity();
    g_updater.base = &platform::Current();
    if (!updaterPath.empty())
      g_updater.known = g_updater.base->fileIdentity(updaterPath.c_str(),
                                                     &g_updater.identity);
    ops_ = *g_updater.base;
    ops_.isRunningExecutable = IsUpdaterRunning;
    previous_ = platform::Install(&ops_);
  }
  // Reinstalls the table that was current before and clears the global, so that later identity
  // checks match nothing.
  ~UpdaterAsRunningProgram() {
    platform::Install(previous_);
    g_updater = UpdaterIdentity();
  }
  // Copying is deleted: a copy would restore the old table a second time and clear the global
  // early.
  UpdaterAsRunningProgram(const UpdaterAsRunningProgram&) = delete;
  UpdaterAsRunningProgram& operator=(const UpdaterAsRunningProgram&) = delete;

 private:
  platform::Ops ops_;
  const platform::Ops* previous_;
};

// ---- the dry run -----------------------------------------------------------

struct PreviewStep {
  // Set only when DecideOutcome got as far as the copy step. When false, the preview is still
  // empty and the printers show no file lists.
  bool ran = false;
  transfer::CopyPreview preview;
};

// Stands in for the copy in DecideOutcome. The context is the caller's PreviewStep, and the result
// is the number of files that would be copied.
std::uint32_t Preview(const char* patchFolder, const char* installDir,
                      void* context) {
  auto* step = static_cast<PreviewStep*>(context);
  step->ran = true;
  transfer::PreviewCopy(patchFolder, installDir, "*.*", &step->preview);
  // A refusal reports 0 files even when files were listed before it.
  if (step->preview.refusal != transfer::CopyRefusal::kNone) return 0;
  return static_cast<std::uint32_t>(step->preview.files.size());
}

// The fixed names used both in the text form and in JSON. Any value outside the enum gives an
// empty name.
const char* OutcomeName(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::kNoInstallation:
      return "no-installation";
    case UpdateOutcome::kGameRunning:
      return "game-running";
    case UpdateOutcome::kBadInstallation:
      return "bad-installation";
    case UpdateOutcome::kNothingCopied:
      return "nothing-copied";
    case UpdateOutcome::kFilesReplaced:
      return "files-replaced";
  }
  return "";
}

// A refusal's name in the JSON form and its words for a person.
struct RefusalWords {
  const char* name;
  const char* text;
};

// The name goes into the JSON "refusal" field and the text goes into the text form's "why" line.
// kNone gives "none" and an empty text.
RefusalWords DescribeRefusal(transfer::CopyRefusal refusal) {
  using transfer::CopyRefusal;
  switch (refusal) {
    case CopyRefusal::kNone:
      return {"none", ""};
    case CopyRefusal::kPatchUnreadable:
      return {"patch-unreadable",
              "a folder of the patch could not be listed whole"};
    case CopyRefusal::kOverlap:
      return {"overlap", "the patch folder is the installation or holds it"};
    case CopyRefusal::kSpecialFile:
      return {"special-file", "the patch holds a pipe, socket or device"};
    case CopyRefusal::kConflict:
      return {"conflict",
              "a patch file would go over an installation folder, or a patch "
              "folder over an installation file"};
    case CopyRefusal::kLink:
      return {"link",
              "an installation folder on the way is a link or junction"};
    case CopyRefusal::kBadName:
      return {"bad-name", "a path that cannot be formed or recorded"};
    case CopyRefusal::kNoSpace:
      return {"no-space",
              "the installation's volume has less free space than the bytes "
              "to stage"};
    case CopyRefusal::kBusy:
      return {"busy",
              "the journal or work folder of another run is in the "
              "installation (an update at work, or one that was cut short: "
              "the next run settles it first, then check again)"};
    case CopyRefusal::kInstallationUnreadable:
      return {"installation-unreadable",
              "whether a target exists could not be told"};
  }
  return {"", ""};
}

// Why ValidateTree refused: the patch files whose names the built-in table
// lists, against the installation's file at the same place.
std::vector<std::string> ValidationDetails(const std::string& patchDir,
                                           const std::string& installDir) {
  // Finds the patch files whose names appear in expectedFiles, skipping folders, dot names and
  // updater names. Each match is compared with the installation's file at the same relative path.
  const platform::Ops& os = platform::Current();
  std::vector<std::string> details;
  std::vector<TreeEntry> entries;
  std::vector<std::string> unreadable;
  ListTree(patchDir, &entries, &unreadable);
  for (const TreeEntry& entry : entries) {
    if (entry.folder || IsDotName(entry.name) || IsUpdaterName(entry.name))
      continue;
    std::string accepted;
    // Names are compared with the platform's compareText, and each distinct size is listed once.
    // With the rows 2703360, 2699264, 2703360, "game.exe" gives "2703360, 2699264".
    for (const ExpectedFile* row = expectedFiles; row->name; ++row) {
      if (os.compareText(row->name, entry.name.c_str()) != 0) continue;
      std::string size = std::to_string(row->size);
      if (accepted.find(size) == std::string::npos)
        accepted += (accepted.empty() ? "" : ", ") + size;
    }
    if (accepted.empty()) continue;
    std::string target = JoinPath(installDir, entry.path);
    std::uint64_t size = 0;
    // A size query is used here, as in ValidateTree. A file that cannot be queried is described as
    // missing or unopenable.
    std::string found = os.sharedFileSize(target.c_str(), &size)
                            ? "is " + Count(size, "byte", "bytes")
                            : "is missing or cannot be opened";
    details.push_back("the installation's " + Printable(entry.path) + " " +
                      found + "; this patch is for one of " + accepted +
                      " bytes");
  }
  return details;
}

// Filled by RunCheck and read by the printers. patchDir and installDir are set first by
// RunCheckCommand.
struct CheckResult {
  std::string patchDir;
  std::string installDir;
  GameInfo info;
  bool loaded = false;
  std::string updater;  // relative name in the patch, empty when none
  UpdateOutcome outcome = UpdateOutcome::kNothingCopied;
  // The file count that DecideOutcome reports, which is the preview's count when the copy step
  // ran.
  std::uint32_t count = 0;
  OutcomeMessage message;
  PreviewStep step;
  // Filled only for a bad installation.
  std::vector<std::string> why;  // bad installation: the files at fault
  Findings findings;
};

// The warnings on entries that are probably mistakes.
void AddEntryWarnings(CheckResult& result) {
  // The built-in run-time folder names, extended with every name that the installation's sets
  // exclude.
  std::vector<std::string> runtime = RuntimeFolderNames();
  // The folders the installation's sets leave out are the game's own too.
  const GameInfoHeader& h = result.info._gameInfo;
  for (std::uint32_t i = 0; h.pSets && i < h.wSets; ++i) {
    const SetInfo& set = h.pSets[i];
    std::size_t at = 0;
    // szExclude holds names separated by NUL bytes and ends at an empty name or at the end of the
    // field. For example, "save\0cfg\0\0" adds save and cfg. strnlen stops an unterminated last
    // name at the field's end.
    while (at < sizeof set.szExclude && set.szExclude[at] != '\0') {
      std::string name(set.szExclude + at,
                       strnlen(set.szExclude + at, sizeof set.szExclude - at));
      runtime.push_back(name);
      at += name.size() + 1;
    }
  }
  std::string updaterPath = result.updater.empty()
                                ? std::string()
                                : JoinPath(result.patchDir, result.updater);
  for (const transfer::PreviewFile& file : result.step.preview.files) {
    // Preview paths use '\' as the separator, so the last part is the file's own name.
    std::size_t slash = file.path.rfind('\\');
    std::string name =
        slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    std::string shown = Printable(file.path);
    std::string reason = SuspectNameReason(name);
    if (!reason.empty()) result.findings.Add(shown + ": " + reason);
    bool copy = false;
    // A match counts only when SameContent succeeds and reports equal content; a comparison that
    // fails is silent.
    if (!updaterPath.empty() &&
        SameContent(JoinPath(result.patchDir, file.path), updaterPath, &copy) &&
        copy)
      result.findings.Add(shown +
                          " is a copy of the updater under another name: the "
                          "run copies it into the game");
    std::string folder = RuntimeFolderOf(file.path, runtime);
    // Only files that replace something are flagged here; files added under a run-time folder are
    // not.
    if (file.replaces && !folder.empty())
      result.findings.Add(shown + " would replace a file under " +
                          Printable(folder) +
                          "\\, a folder the game writes at run time: a "
                          "player's own file there would be lost");
  }
}

// The updater swap is scoped to DecideOutcome alone. ComposeMessage and ValidationDetails run
// after the original table is back. The message uses the language of the game.inf that was loaded.
void RunCheck(CheckResult& result) {
  result.info.Load(result.installDir.c_str());
  result.loaded = result.info.IsLoaded();
  std::string updaterPath = result.updater.empty()
                                ? std::string()
                                : JoinPath(result.patchDir, result.updater);
  {
    UpdaterAsRunningProgram asRunning(updaterPath);
    result.outcome = DecideOutcome(result.info, true, result.patchDir.c_str(),
                                   result.installDir.c_str(), Preview,
                                   &result.step, &result.count);
  }
  result.message =
      ComposeMessage(result.outcome, result.count, result.info.GetLanguage());
  // The extra detail is gathered only when validation refused the installation.
  if (result.outcome == UpdateOutcome::kBadInstallation)
    result.why = ValidationDetails(result.patchDir, result.installDir);
  // A missing updater is a warning, not an error, so the run still goes on to the outcome.
  if (result.updater.empty())
    result.findings.Add(
        "PATCHDIR holds no updater (update.exe): the player "
        "has nothing to start");
  AddEntryWarnings(result);
}

std::string LanguageText(std::uint16_t language) {
  const char* name = LanguageName(language);
  // An index without messages is shown with a note that English appears instead; the index itself
  // is always printed.
  return std::string(name ? name : "no messages of its own, English shown") +
         " (wLanguage " + std::to_string(language) + ")";
}

std::string MessageUtf8(const OutcomeMessage& message) {
  // The message text is Windows-1252 and is converted to UTF-8 for the terminal and the JSON.
  return windows1252::ToUtf8(message.text.GetText(), message.text.GetLength());
}

void PrintText(const CheckResult& result) {
  const transfer::CopyPreview& preview = result.step.preview;
  std::printf("patch:        %s\n", Printable(result.patchDir).c_str());
  std::printf("installation: %s\n", Printable(result.installDir).c_str());
  if (result.loaded) {
    const GameInfoHeader& h = result.info._gameInfo;
    std::printf("game.inf:     version %u.%u.%u, language %s\n", h.dwMajorVer,
                h.dwMinorVer, h.dwBuildVer, LanguageText(h.wLanguage).c_str());
  } else {
    std::printf("game.inf:     none could be read\n");
  }
  std::printf("updater:      %s\n", result.updater.empty()
                                        ? "none"
                                        : Printable(result.updater).c_str());
  bool applies = result.outcome == UpdateOutcome::kFilesReplaced;
  std::printf("outcome:      %s: the patch %s\n", OutcomeName(result.outcome),
              applies ? "would apply" : "would NOT apply");
  for (const std::string& line : result.why)
    std::printf("  why: %s\n", line.c_str());
  // A refusal can exist only if the preview ran.
  if (result.step.ran && preview.refusal != transfer::CopyRefusal::kNone) {
    RefusalWords refusal = DescribeRefusal(preview.refusal);
    std::printf("  why: the copy would be refused (%s): %s%s%s\n", refusal.name,
                refusal.text, preview.problemPath.empty() ? "" : ": ",
                Printable(preview.problemPath).c_str());
  }
  std::printf("the player would see (%s):\n", result.message.caption);
  // The text line by line, without the line breaks it ends in.
  std::string text = MessageUtf8(result.message);
  // Trailing breaks are stripped first so no empty indented line is printed last. The loop then
  // prints each line indented and drops '\r'. The extra pass at i == size prints the last line:
  // "A\r\nB\n" gives "  A" and "  B".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  std::string line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      std::printf("  %s\n", line.c_str());
      line.clear();
    } else if (text[i] != '\r') {
      line += text[i];
    }
  }
  // When the copy step was never reached there are no lists, stage bytes or free space to show.
  if (!result.step.ran) return;
  // Replaced files come first, then added ones. Each heading is printed only when at least one
  // file falls under it.
  for (bool replaces : {true, false}) {
    bool any = false;
    for (const transfer::PreviewFile& file : preview.files) {
      if (file.replaces != replaces) continue;
      if (!any) std::printf(replaces ? "would replace:\n" : "would add:\n");
      any = true;
      std::printf("  %s, %s\n", Printable(file.path).c_str(),
                  Bytes(file.size).c_str());
    }
  }
  if (!preview.folders.empty()) std::printf("would create folders:\n");
  for (const std::string& folder : preview.folders)
    std::printf("  %s\n", Printable(folder).c_str());
  std::printf("to stage:     %s\n", Bytes(preview.bytesToStage).c_str());
  std::printf("free space:   %s\n",
              preview.freeBytesKnown
                  ? Bytes(preview.freeBytes).c_str()
                  : "not known (asked only when the copy would go ahead)");
}

// Built as one string and written once. Every key is present whether or not the preview ran. An
// empty array closes on the same line as "[]", and a full one closes on a new line.
void PrintJson(const CheckResult& result) {
  const transfer::CopyPreview& preview = result.step.preview;
  std::string out = "{\n";
  out += "  \"patch\": " + JsonQuote(Printable(result.patchDir)) + ",\n";
  out +=
      "  \"installation\": " + JsonQuote(Printable(result.installDir)) + ",\n";
  if (result.loaded) {
    const GameInfoHeader& h = result.info._gameInfo;
    const char* name = LanguageName(h.wLanguage);
    out += "  \"gameInfo\": {\"version\": \"" + std::to_string(h.dwMajorVer) +
           "." + std::to_string(h.dwMinorVer) + "." +
           std::to_string(h.dwBuildVer) +
           "\", \"wLanguage\": " + std::to_string(h.wLanguage) +
           ", \"language\": " + (name ? JsonQuote(name) : "null") +
           ", \"windowClass\": " +
           JsonQuote(Printable(result.info.GetGameClass())) + "},\n";
  } else {
    out += "  \"gameInfo\": null,\n";
  }
  out += "  \"updater\": " +
         (result.updater.empty() ? std::string("null")
                                 : JsonQuote(Printable(result.updater))) +
         ",\n";
  out += "  \"outcome\": " + JsonQuote(OutcomeName(result.outcome)) + ",\n";
  out += std::string("  \"applies\": ") +
         (result.outcome == UpdateOutcome::kFilesReplaced ? "true" : "false") +
         ",\n";
  out += "  \"message\": {\"baseId\": " + std::to_string(result.message.id) +
         ", \"caption\": " + JsonQuote(result.message.caption) +
         ", \"text\": " + JsonQuote(MessageUtf8(result.message)) + "},\n";
  out += "  \"filesReplaced\": " + std::to_string(result.count) + ",\n";
  out += std::string("  \"copyPreviewed\": ") +
         (result.step.ran ? "true" : "false") + ",\n";
  // Without a refusal, or without a preview, this is "none".
  out += "  \"refusal\": " + JsonQuote(DescribeRefusal(preview.refusal).name) +
         ",\n";
  out +=
      "  \"problemPath\": " + JsonQuote(Printable(preview.problemPath)) + ",\n";
  for (bool replaces : {true, false}) {
    out += replaces ? "  \"replace\": [" : "  \"add\": [";
    bool first = true;
    for (const transfer::PreviewFile& file : preview.files) {
      if (file.replaces != replaces) continue;
      out += std::string(first ? "" : ",") +
             "\n    {\"path\": " + JsonQuote(Printable(file.path)) +
             ", \"size\": " + std::to_string(file.size) + "}";
      first = false;
    }
    out += first ? "],\n" : "\n  ],\n";
  }
  out += "  \"folders\": [";
  for (std::size_t i = 0; i < preview.folders.size(); ++i)
    out += (i ? ", " : "") + JsonQuote(Printable(preview.folders[i]));
  out += "],\n";
  out += "  \"bytesToStage\": " + std::to_string(preview.bytesToStage) + ",\n";
  // null when the free space was never asked for.
  out += "  \"freeBytes\": " +
         (preview.freeBytesKnown ? std::to_string(preview.freeBytes)
                                 : std::string("null")) +
         ",\n";
  out += "  \"why\": [";
  for (std::size_t i = 0; i < result.why.size(); ++i)
    out += (i ? ", " : "") + JsonQuote(result.why[i]);
  out += "],\n  \"warnings\": [";
  for (std::size_t i = 0; i < result.findings.Count(); ++i)
    out += (i ? ",\n    " : "\n    ") + JsonQuote(result.findings.Lines()[i]);
  out += result.findings.Empty() ? "]\n}\n" : "\n  ]\n}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// The updater's name in the patch folder: `wanted`, or update.exe in any
// case, or update.
std::string FindUpdater(const std::string& patchDir, const std::string& wanted,
                        bool* missing) {
  *missing = false;
  // An explicit name must exist in PATCHDIR as a file. If it does not, missing is set and the
  // caller stops with a usage error.
  if (!wanted.empty()) {
    std::string path = JoinPath(patchDir, wanted);
    if (Exists(path) && !IsFolder(path)) return wanted;
    *missing = true;
    return std::string();
  }
  std::vector<TreeEntry> entries;
  // A listing failure leaves no entries, so the result is empty. IsUpdaterName matches are taken
  // first, then an exact, case-sensitive "update". The name is returned as it was listed.
  ListFolder(patchDir, &entries);
  for (const TreeEntry& entry : entries)
    if (!entry.folder && IsUpdaterName(entry.name)) return entry.name;
  for (const TreeEntry& entry : entries)
    if (!entry.folder && entry.name == "update") return entry.name;
  return std::string();
}

}  // namespace

// The run goes: parse, check the operands, find the updater, run the dry check, print the outcome,
// then print the warnings.
int RunCheckCommand(int argc, char** argv) {
  bool json = false;
  bool strict = false;
  std::string updater;
  std::vector<const char*> operands;
  int parsed = ParseArguments(
      argc, argv, kSyntax,
      {{"--json", &json, nullptr, nullptr},
       {"--strict", &strict, nullptr, nullptr},
       {"--updater", nullptr, &updater, "--updater needs a file name"}},
      &operands);
  if (parsed >= 0) return parsed;
  if (operands.size() != 2) return Usage(nullptr);
  CheckResult result;
  result.patchDir = operands[0];
  result.installDir = operands[1];
  // A PATCHDIR that is not a folder is a usage error, which the help lists as exit code 2.
  if (!IsFolder(result.patchDir))
    return Usage(("PATCHDIR '" + result.patchDir + "' is no folder").c_str());
  bool missing = false;
  result.updater = FindUpdater(result.patchDir, updater, &missing);
  if (missing) return Usage(("no file '" + updater + "' in PATCHDIR").c_str());

  RunCheck(result);
  if (json)
    PrintJson(result);
  else
    PrintText(result);
  std::fflush(stdout);  // the outcome first, then what looks wrong
  result.findings.Print(stderr, "check");
  // Every outcome other than files replaced fails, with or without --strict; --strict only matters
  // when the patch would apply.
  if (result.outcome != UpdateOutcome::kFilesReplaced) return kExitFailed;
  return strict && !result.findings.Empty() ? kExitWarnings : kExitOk;
}
