// gameinf make-patch OLD NEW PATCHDIR [--updater FILE]: a patch folder made
// from two builds of the game. Every file of NEW that OLD lacks or holds
// with other bytes goes into PATCHDIR at the same relative path, and the
// updater beside them. What a patch cannot do (delete a file, put a file
// where a folder is) and what is probably a mistake is named on standard
// error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "folder_walk.h"
#include "patch_rules.h"
#include "platform/platform.h"

const char kMakePatchHelp[] =
    "usage: gameinf make-patch [--updater FILE] [--strict] OLD NEW PATCHDIR\n"
    "\n"
    "Makes the patch folder PATCHDIR that brings an installation of build OLD\n"
    "to build NEW:\n"
    "  - every file of NEW that OLD lacks, or holds with other bytes "
    "(compared\n"
    "    byte for byte), is copied to the same relative path in PATCHDIR;\n"
    "  - every folder of NEW that OLD lacks is made, even when empty;\n"
    "  - the updater goes into PATCHDIR: FILE, or by default update.exe (or\n"
    "    update, the Linux build) beside gameinf or in the build tree that\n"
    "    gameinf belongs to. A FILE whose name ends in .exe is copied as\n"
    "    update.exe, the name the patch run never copies into the game.\n"
    "PATCHDIR must be missing or empty; it may not lie inside OLD or NEW.\n"
    "\n"
    "Left out, with a warning: names beginning with '.' (the patch run skips\n"
    "them), files called update.exe (the patch run never copies them), and a\n"
    "file of NEW where OLD has a folder or the other way round (the patch run\n"
    "refuses such a patch). Warnings also name files of OLD that NEW lacks (a\n"
    "patch cannot delete them), Thumbs.db, desktop.ini and game.inf, copies\n"
    "of the updater under another name, and changed files in folders the\n"
    "game writes at run time (saves, settings).\n"
    "\n"
    "Prints each file it copies and a summary (files, bytes). Then check the\n"
    "patch: gameinf check PATCHDIR INSTALLDIR.\n"
    "\n"
    "options:\n"
    "  --updater FILE  the updater to put into the patch\n"
    "  --strict        exit 3 when there is any warning (the patch is made)\n"
    "  -h, --help      this text\n"
    "\n"
    "exit codes: 0 made; 1 failed (PATCHDIR not empty, a build unreadable, no\n"
    "updater, a copy failed); 2 usage error; 3 made, with warnings, under\n"
    "--strict.\n";

namespace {

// Shared by Usage and ParseArguments, so error messages and help show the same syntax line.
const CommandSyntax kSyntax = {"make-patch",
                               "[--updater FILE] [--strict] OLD NEW PATCHDIR",
                               kMakePatchHelp};

int Usage(const char* problem) { return UsageError(kSyntax, problem); }

// Prefixes the command name, makes the text printable, and returns the failure exit code, so
// callers can just `return Fail(...)`.
int Fail(const std::string& text) {
  std::fprintf(stderr, "gameinf make-patch: %s\n", Printable(text).c_str());
  return kExitFailed;
}

// Accepts either separator; a bare name gives ".". For example, "C:\tools\gameinf.exe" gives
// "C:\tools".
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The comparison goes through SameNameAscii, so "UPDATE.EXE" counts as well.
bool EndsWithExe(const std::string& name) {
  return name.size() >= 4 &&
         SameNameAscii(name.substr(name.size() - 4), ".exe");
}

// The updater of the build that this gameinf belongs to: beside gameinf
// (a release folder), or in the build tree (tools/gameinf/ next to
// app/update/). Empty when none is found.
std::string DefaultUpdater() {
  // A length of 0, or one that reaches the buffer size, is treated as no module path at all.
  char own[4096];
  std::uint32_t length = platform::Current().moduleFileName(own, sizeof own);
  if (length == 0 || length >= sizeof own) return std::string();
  std::string folder = FolderOf(std::string(own, length));
  std::string buildTree =
      JoinPath(JoinPath(FolderOf(FolderOf(folder)), "app"), "update");
  // Beside gameinf is tried before the build tree, and "update.exe" before "update"; the first
  // candidate that exists and is not a folder wins.
  for (const std::string& place : {folder, buildTree})
    for (const char* name : {"update.exe", "update"}) {
      std::string candidate = JoinPath(place, name);
      if (Exists(candidate) && !IsFolder(candidate)) return candidate;
    }
  return std::string();
}

// Whether `inner` is `outer` or lies inside it (after resolving both).
bool Inside(const std::string& inner, const std::string& outer) {
  // weakly_canonical resolves the part that exists, so a PATCHDIR that does not exist yet can
  // still be tested.
  std::error_code error;
  std::filesystem::path a = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  std::filesystem::path b = std::filesystem::weakly_canonical(outer, error);
  if (error) return false;
  // A component-wise prefix test: C:\b contains C:\b\p but not C:\bb. A resolution error counts as
  // not inside.
  auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return mismatch.first == b.end();
}

// True when `folder` exists and holds no entry.
bool IsEmptyFolder(const std::string& folder) {
  // A missing folder makes ListFolder fail, so this is false; the caller tests Exists first.
  std::vector<TreeEntry> entries;
  return ListFolder(folder, &entries) && entries.empty();
}

// Makes every missing folder of `relative` below `root`.
bool MakeFolders(const std::string& root, const std::string& relative,
                 std::set<std::string>* made) {
  // Makes each '\'-prefix in turn: "a\b\c" gives "a", "a\b" and "a\b\c". Prefixes already in
  // `made` are skipped, and `made` is shared across calls, so each folder is checked once.
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = relative.find('\\', end + 1);
    std::string part = relative.substr(0, end);
    if (made->count(part)) continue;
    std::string path = JoinPath(root, part);
    // A folder that already exists is accepted; only a failed create stops.
    if (!IsFolder(path) && !platform::Current().createDirectory(path.c_str()))
      return false;
    made->insert(part);
  }
  return true;
}

// One file to copy into the patch; `size` comes from NEW's listing.
struct PatchFile {
  std::string path;  // relative
  std::uint64_t size;
  bool added;  // true: OLD lacks it; false: OLD holds other bytes
};

}  // namespace

int RunMakePatchCommand(int argc, char** argv) {
  bool strict = false;
  std::string updater;
  std::vector<const char*> operands;
  // A non-negative result is a finished outcome (help shown or a usage error) and is returned as
  // the exit code; otherwise parsing left only operands.
  int parsed = ParseArguments(
      argc, argv, kSyntax,
      {{"--strict", &strict, nullptr, nullptr},
       {"--updater", nullptr, &updater, "--updater needs a file"}},
      &operands);
  if (parsed >= 0) return parsed;
  if (operands.size() != 3) return Usage(nullptr);
  const std::string oldBuild = operands[0];
  const std::string newBuild = operands[1];
  const std::string patchDir = operands[2];

  if (!IsFolder(oldBuild)) return Fail("OLD '" + oldBuild + "' is no folder");
  if (!IsFolder(newBuild)) return Fail("NEW '" + newBuild + "' is no folder");
  // A missing PATCHDIR is fine. An existing one must be an empty folder; an existing file fails,
  // because listing it fails.
  if (Exists(patchDir) && !IsEmptyFolder(patchDir))
    return Fail("PATCHDIR '" + patchDir +
                "' is not an empty folder; give a new one");
  // Checked before anything is written, so neither walk below can meet the patch folder.
  if (Inside(patchDir, oldBuild) || Inside(patchDir, newBuild))
    return Fail("PATCHDIR '" + patchDir + "' lies inside OLD or NEW");
  if (updater.empty()) {
    updater = DefaultUpdater();
    if (updater.empty())
      return Fail(
          "no updater (update.exe) beside gameinf or in its build tree; give "
          "one with --updater FILE");
  }
  // An updater given with --updater is checked here too, not only the default one.
  if (!Exists(updater) || IsFolder(updater))
    return Fail("updater '" + updater + "' not found");
  std::string updaterName = NameOf(updater);
  // Any name ending in .exe, in any letter case, is stored under kUpdaterName; other names keep
  // their own.
  std::string updaterTarget =
      EndsWithExe(updaterName) ? kUpdaterName : updaterName;

  // Both builds are read whole before anything is made.
  std::vector<TreeEntry> newEntries;
  std::vector<TreeEntry> oldEntries;
  std::vector<std::string> unreadable;
  // Both walks share `unreadable`, so the message names the path but not which build it belongs
  // to.
  ListTree(newBuild, &newEntries, &unreadable);
  ListTree(oldBuild, &oldEntries, &unreadable);
  if (!unreadable.empty())
    return Fail("a folder could not be listed: '" + unreadable.front() +
                "' (of OLD or NEW)");

  Findings findings;
  std::vector<PatchFile> files;
  std::vector<std::string> newFolders;  // folders NEW has and OLD lacks
  std::uint64_t unchanged = 0;
  // Fetched once here for use with RuntimeFolderOf inside the loop.
  std::vector<std::string> runtimeFolders = RuntimeFolderNames();
  // Entries below a left-out folder are left out with it.
  std::string skippedFolder;
  // True only for strict descendants: the path is longer and has '\' right after the prefix.
  // "data\x" is below "data", but "data2" is not; an empty folder means nothing is skipped.
  auto below = [](const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '\\';
  };

  // Because the listing is depth-first, a skipped folder's contents come right after it; the first
  // entry not below it clears the skip.
  for (const TreeEntry& entry : newEntries) {
    if (below(entry.path, skippedFolder)) continue;
    skippedFolder.clear();
    std::string inNew = JoinPath(newBuild, entry.path);
    std::string inOld = JoinPath(oldBuild, entry.path);
    std::string shown = Printable(entry.path);
    if (IsDotName(entry.name)) {
      findings.Add("left out NEW\\" + shown + (entry.folder ? "\\" : "") +
                   ": the patch run skips names that begin with '.'");
      if (entry.folder) skippedFolder = entry.path;
      continue;
    }
    if (IsUpdaterName(entry.name)) {
      findings.Add("left out NEW\\" + shown +
                   ": the patch run never copies anything called " +
                   kUpdaterName);
      if (entry.folder) skippedFolder = entry.path;
      continue;
    }
    // OLD is looked up at the same relative path. A missing entry makes the file "new", an
    // existing one "changed" or unchanged.
    bool oldExists = Exists(inOld);
    bool oldFolder = oldExists && IsFolder(inOld);
    // Folders are never copied as such. Only folders that OLD lacks are recorded, so they are made
    // even when empty; a folder over an OLD file is skipped along with everything inside it.
    if (entry.folder) {
      if (oldExists && !oldFolder) {
        findings.Add("left out NEW\\" + shown +
                     "\\: a folder where OLD has a file; the patch run "
                     "refuses to put a folder over an installation file");
        skippedFolder = entry.path;
      } else if (!oldExists) {
        newFolders.push_back(entry.path);
      }
      continue;
    }
    if (oldFolder) {
      findings.Add("left out NEW\\" + shown +
                   ": a file where OLD has a folder; the patch run refuses to "
                   "put a file over an installation folder");
      continue;
    }
    bool same = false;
    // A failed comparison aborts the whole run before PATCHDIR is touched.
    if (oldExists && !SameContent(inNew, inOld, &same))
      return Fail("could not compare '" + inNew + "' with '" + inOld + "'");
    if (oldExists && same) {
      ++unchanged;
      continue;
    }
    files.push_back({entry.path, entry.size, !oldExists});
    std::string reason = SuspectNameReason(entry.name);
    if (!reason.empty()) findings.Add("NEW\\" + shown + ": " + reason);
    // The run-time folder warning is given only for changed files; new files under such folders
    // pass silently.
    std::string runtime = RuntimeFolderOf(entry.path, runtimeFolders);
    if (oldExists && !runtime.empty())
      findings.Add("NEW\\" + shown + " changes a file under " +
                   Printable(runtime) +
                   "\\, a folder the game writes at run time: the patch "
                   "replaces what a player has there");
    bool copyOfUpdater = false;
    // Empty files are not compared. If the comparison cannot be done, no warning is given.
    if (entry.size > 0 && SameContent(inNew, updater, &copyOfUpdater) &&
        copyOfUpdater)
      findings.Add("NEW\\" + shown +
                   " is a copy of the updater under another name: the patch "
                   "run would copy it into the game");
  }

  // What NEW has dropped stays in every installation: a patch adds and
  // replaces, it never deletes.
  skippedFolder.clear();
  // A second pass over OLD. A dropped folder is named once and its contents are skipped, and dot
  // names are ignored as they are in NEW.
  for (const TreeEntry& entry : oldEntries) {
    if (below(entry.path, skippedFolder)) continue;
    skippedFolder.clear();
    if (IsDotName(entry.name)) {
      if (entry.folder) skippedFolder = entry.path;
      continue;
    }
    // Any entry of NEW at that path counts, whether it is a file or a folder.
    if (Exists(JoinPath(newBuild, entry.path))) continue;
    findings.Add("OLD\\" + Printable(entry.path) + (entry.folder ? "\\" : "") +
                 " is not in NEW: a patch cannot delete it, so it stays in "
                 "every installation");
    if (entry.folder) skippedFolder = entry.path;
  }

  // Now the patch folder.
  if (!IsFolder(patchDir) &&
      !platform::Current().createDirectory(patchDir.c_str()))
    return Fail("could not make PATCHDIR '" + patchDir + "'");
  const platform::Ops& os = platform::Current();
  std::set<std::string> made;
  std::uint64_t bytes = 0;
  // Folders that NEW adds are made first. Each file's parent folders follow inside the loop,
  // sharing `made` so that no folder is made twice.
  for (const std::string& folder : newFolders)
    if (!MakeFolders(patchDir, folder, &made))
      return Fail("could not make '" + JoinPath(patchDir, folder) +
                  "'; PATCHDIR is incomplete, remove it");
  for (const PatchFile& file : files) {
    std::size_t slash = file.path.rfind('\\');
    if (slash != std::string::npos &&
        !MakeFolders(patchDir, file.path.substr(0, slash), &made))
      return Fail("could not make the folders of '" + file.path +
                  "'; PATCHDIR is incomplete, remove it");
    std::string from = JoinPath(newBuild, file.path);
    std::string to = JoinPath(patchDir, file.path);
    // A failed copy stops the run and leaves PATCHDIR partly written, which the message tells the
    // user to remove.
    if (!os.copyFile(from.c_str(), to.c_str(), true))
      return Fail("could not copy '" + from + "' to '" + to +
                  "'; PATCHDIR is incomplete, remove it");
    // The byte total comes from the sizes in the listing, not from the copies.
    bytes += file.size;
    std::printf("  %-7s %s, %s\n", file.added ? "new" : "changed",
                Printable(file.path).c_str(), Bytes(file.size).c_str());
  }
  for (const std::string& folder : newFolders)
    std::printf("  %-7s %s\\\n", "folder", Printable(folder).c_str());
  // The updater is copied last, after every game file.
  std::string updaterTo = JoinPath(patchDir, updaterTarget);
  if (!os.copyFile(updater.c_str(), updaterTo.c_str(), true))
    return Fail("could not copy the updater '" + updater + "' to '" +
                updaterTo + "'; PATCHDIR is incomplete, remove it");
  std::uint64_t updaterSize = 0;
  // Only used for printing; the printed size stays 0 when it cannot be read.
  os.sharedFileSize(updaterTo.c_str(), &updaterSize);
  std::printf("  %-7s %s, %s, from %s\n", "updater",
              Printable(updaterTarget).c_str(), Bytes(updaterSize).c_str(),
              Printable(updater).c_str());

  // An empty patch is still made, updater included; it only raises a warning.
  if (files.empty())
    findings.Add(
        "NEW holds no file that OLD lacks or holds otherwise: the patch run "
        "would report that nothing was copied");
  std::fflush(stdout);  // the list first, then what is wrong with it
  findings.Print(stderr, "make-patch");
  std::uint64_t added = 0;
  // Changed files are counted as files.size() minus this.
  for (const PatchFile& file : files) added += file.added ? 1 : 0;
  std::printf(
      "gameinf make-patch: made %s: %s (%llu new, %llu changed), %s, %s, "
      "plus the updater; %llu unchanged; %s\n",
      Printable(patchDir).c_str(), Count(files.size(), "file", "files").c_str(),
      static_cast<unsigned long long>(added),
      static_cast<unsigned long long>(files.size() - added),
      Bytes(bytes).c_str(),
      Count(newFolders.size(), "new folder", "new folders").c_str(),
      static_cast<unsigned long long>(unchanged),
      Count(findings.Count(), "warning", "warnings").c_str());
  // Warnings change the exit code only under --strict; without it the run ends with kExitOk even
  // when warnings were printed.
  return strict && !findings.Empty() ? kExitWarnings : kExitOk;
}
