// Package copy: the second walk over the patch tree, applied all or nothing.
//
// The walk collects a plan (every folder to create, every file to place) in
// one pass over the patch tree, by the walk rules. The plan is then applied
// as one transaction:
//
//   1. Journal: the plan is written to `<installation>\.update-journal`,
//      which stays open with no sharing for the whole apply (a second run
//      sees it held and stops), and flushed before anything changes.
//   2. Stage: missing folders are created and every patch file is copied to
//      `.<name>.update-new` beside its target. Disk-full, permission and
//      path errors all happen here, before any target is touched.
//   3. Commit: each existing target is renamed to `.<name>.update-old`, then
//      its staged file is renamed into place. Then one flush makes the new
//      files and the renames durable.
//   4. Commit point: "DONE" is appended to the journal and flushed.
//   5. Cleanup: the backups are deleted, the journal is closed and deleted.
//
// Any failure before the commit point undoes everything, by looking at what
// is on disk for every planned entry (see RollBack), and CopyTree returns 0.
// RecoverInterruptedUpdate does the same from the journal after a crash;
// past the commit point it finishes the cleanup instead, so the installation
// is always entirely old or entirely new.
//
// Journal format: ANSI text, one record per line, each ended by '\n'; a line
// without its '\n' was torn by a crash and does not count.
//   UPDATE-JOURNAL 1      first line
//   D <folder path>       a folder the copy creates
//   R <file path>         a file the copy replaces (a backup is kept)
//   O <file path>         the same for a target that was read-only
//   N <file path>         a file the copy adds
//   PLAN <count>          end of the plan, <count> D/R/N lines above
//   DONE                  commit point: every file is in place
//   UNDO                  the commit point could not be confirmed: roll back
// Paths are the full target paths as the walk formed them. The last of DONE
// and UNDO decides; with neither, the copy is rolled back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/pump_messages.h"
#include "transfer/transfer.h"
#include "transfer/walk_rules.h"

const char kJournalName[] = ".update-journal";

namespace {

using platform::Handle;
using platform::kInvalidAttributes;
using platform::kInvalidHandle;
using platform::Ops;

const char kJournalHeader[] = "UPDATE-JOURNAL 1";
const char kStagedSuffix[] = ".update-new";
const char kBackupSuffix[] = ".update-old";

enum class EntryKind : char {
  kFolder = 'D',           // folder to create
  kReplace = 'R',          // file over an existing target
  kReplaceReadOnly = 'O',  // the same, the target being read-only
  kNew = 'N',              // file where there was none
};

struct PlanEntry {
  EntryKind kind;
  std::string source;  // empty for entries read back from a journal
  std::string target;
};

struct Plan {
  std::vector<PlanEntry> entries;
  std::uint32_t files = 0;
  bool sound = true;  // false when some entry cannot be copied at all
};

bool IsReplacement(const PlanEntry& entry) {
  return entry.kind == EntryKind::kReplace ||
         entry.kind == EntryKind::kReplaceReadOnly;
}

bool Exists(const Ops& os, const std::string& path) {
  return os.getAttributes(path.c_str()) != kInvalidAttributes;
}

// Where the folder part of `path` ends (just behind its last separator).
// Trail bytes of double-byte characters are never taken for separators.
std::size_t NameStart(const Ops& os, const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (os.isLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') start = i + 1;
  }
  return start;
}

// `<folder>.<name><suffix>`: a dot name beside the target, which the walks
// and the builder's scan pass over.
std::string SideName(const Ops& os, const std::string& target,
                     const char* suffix) {
  std::size_t start = NameStart(os, target);
  return target.substr(0, start) + "." + target.substr(start) + suffix;
}

std::string FolderOf(const Ops& os, const std::string& path) {
  return path.substr(0, NameStart(os, path));
}

enum class Removal { kRemoved, kAbsent, kFailed };

// Deletes a file of our own making. A read-only one is made writable first,
// as Win32 refuses to delete it otherwise. Whether a file that would not go
// was there at all is asked only after the delete failed, so a wrong answer
// to that question can never leave a file behind unnoticed.
Removal RemoveFile(const Ops& os, const std::string& path) {
  if (os.deleteFile(path.c_str())) return Removal::kRemoved;
  std::uint32_t attributes = os.getAttributes(path.c_str());
  if (attributes == kInvalidAttributes) return Removal::kAbsent;
  if ((attributes & platform::kAttrReadOnly) &&
      os.setAttributes(path.c_str(), platform::kAttrNormal) &&
      os.deleteFile(path.c_str()))
    return Removal::kRemoved;
  return Removal::kFailed;
}

// ---- the walk --------------------------------------------------------------

// Collects the plan for one folder level by the walk rules; the walk never
// stops early. Targets are inspected as they are met so that the apply knows
// which files are new and which folders it creates.
void PlanTree(const Ops& os, const char* sourceDir, const char* targetDir,
              const char* pattern, Plan& plan) {
  TextString searchPath;
  if (!transfer::FormPath(searchPath, sourceDir, pattern)) {
    plan.sound = false;
    return;
  }
  platform::FindData entry;
  Handle search = os.findFirst(searchPath.GetText(), &entry);
  if (search == kInvalidHandle) return;
  TextString sourcePath;
  TextString targetPath;
  do {
    if (entry.name[0] == '.') continue;
    if (!transfer::FormPath(sourcePath, sourceDir, entry.name) ||
        !transfer::FormPath(targetPath, targetDir, entry.name) ||
        std::strchr(entry.name, '\n')) {
      // A path that cannot be formed, or that the journal cannot hold.
      plan.sound = false;
    } else if (!transfer::IsSkippedEntry(os, entry, sourcePath)) {
      std::uint32_t attributes = os.getAttributes(targetPath.GetText());
      if (entry.attributes & platform::kAttrDirectory) {
        if (attributes == kInvalidAttributes)
          plan.entries.push_back(
              {EntryKind::kFolder, std::string(), targetPath.GetText()});
        else if (!(attributes & platform::kAttrDirectory))
          plan.sound = false;  // a patch folder over an installation file
        PlanTree(os, sourcePath.GetText(), targetPath.GetText(), pattern, plan);
      } else {
        if (attributes == kInvalidAttributes) {
          plan.entries.push_back(
              {EntryKind::kNew, sourcePath.GetText(), targetPath.GetText()});
        } else if (attributes & platform::kAttrDirectory) {
          plan.sound = false;  // a folder cannot be replaced by a file
        } else {
          // Targets are replaced by renaming, which no attribute prevents;
          // read-only ones are noted so that their backups can be deleted.
          plan.entries.push_back({(attributes & platform::kAttrReadOnly)
                                      ? EntryKind::kReplaceReadOnly
                                      : EntryKind::kReplace,
                                  sourcePath.GetText(), targetPath.GetText()});
        }
        ++plan.files;
      }
    }
    PumpMessages();
  } while (os.findNext(search, &entry));
  os.findClose(search);
}

// ---- the journal -----------------------------------------------------------

bool WriteRecord(const Ops& os, Handle journal, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    std::uint32_t chunk =
        left > (1u << 30) ? (1u << 30) : static_cast<std::uint32_t>(left);
    if (!os.writeFile(journal, data, chunk)) return false;
    data += chunk;
    left -= chunk;
  }
  return os.flushFile(journal);
}

std::string PlanText(const Plan& plan) {
  std::string text = kJournalHeader;
  text += '\n';
  for (const PlanEntry& entry : plan.entries) {
    text += static_cast<char>(entry.kind);
    text += ' ';
    text += entry.target;
    text += '\n';
  }
  char count[32];
  std::snprintf(count, sizeof(count), "PLAN %zu\n", plan.entries.size());
  text += count;
  return text;
}

enum class JournalState {
  kUnknown,     // a complete first line that is not the header, or garbage
  kIncomplete,  // the plan was not finished: nothing was changed yet
  kPlanned,     // roll back
  kDone,        // the commit point was passed: finish the cleanup
};

JournalState ParseJournal(const std::string& text, Plan& plan) {
  std::size_t position = 0;
  bool header = false;
  bool planned = false;
  bool done = false;
  for (;;) {
    std::size_t end = text.find('\n', position);
    if (end == std::string::npos) break;  // a torn last line does not count
    std::string line = text.substr(position, end - position);
    position = end + 1;
    if (!header) {
      if (line != kJournalHeader) return JournalState::kUnknown;
      header = true;
    } else if (!planned) {
      if (line.size() > 2 && line[1] == ' ' &&
          (line[0] == 'D' || line[0] == 'R' || line[0] == 'O' ||
           line[0] == 'N')) {
        plan.entries.push_back(
            {static_cast<EntryKind>(line[0]), std::string(), line.substr(2)});
      } else if (line.compare(0, 5, "PLAN ") == 0) {
        char* stop = nullptr;
        unsigned long long count = std::strtoull(line.c_str() + 5, &stop, 10);
        if (*stop != '\0' || count != plan.entries.size())
          return JournalState::kUnknown;
        planned = true;
      } else {
        return JournalState::kUnknown;
      }
    } else if (line == "DONE") {
      done = true;
    } else if (line == "UNDO") {
      done = false;
    } else {
      return JournalState::kUnknown;
    }
  }
  if (!planned) return JournalState::kIncomplete;
  return done ? JournalState::kDone : JournalState::kPlanned;
}

// ---- the apply -------------------------------------------------------------

// Makes everything written below the installation durable: one flush of the
// volume where the platform has it, otherwise every placed file and every
// touched folder. A placed file that cannot be opened with write access
// (which FlushFileBuffers needs), such as one the patch ships read-only, is
// left to the system's own write-back.
bool FlushPhase(const Ops& os, const char* targetDir, const Plan& plan,
                bool flushFiles) {
  if (os.flushVolume(targetDir)) return true;
  std::set<std::string> folders;
  folders.insert(targetDir);
  for (const PlanEntry& entry : plan.entries) {
    folders.insert(FolderOf(os, entry.target));
    if (!flushFiles || entry.kind == EntryKind::kFolder) continue;
    Handle file = os.openFile(entry.target.c_str(),
                              platform::OpenMode::kReadWriteExisting);
    if (file == kInvalidHandle) continue;
    bool flushed = os.flushFile(file);
    if (!os.closeFile(file) || !flushed) return false;
  }
  for (const std::string& folder : folders) {
    if (!Exists(os, folder)) continue;  // removed again by an undo
    if (!os.flushDirectory(folder.c_str())) return false;
  }
  return true;
}

// Creates the missing folders and copies every file to its staged name.
// `created` marks the folders this run really created.
bool Stage(const Ops& os, const Plan& plan, std::vector<char>& created) {
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    const PlanEntry& entry = plan.entries[i];
    if (entry.kind == EntryKind::kFolder) {
      if (!os.createDirectory(entry.target.c_str())) return false;
      created[i] = 1;
    } else {
      // The old content is not read again (it is kept only as a backup), so
      // its cached pages are let go first and their memory takes the copy:
      // a large copy is several times faster into memory that is already in
      // use than into memory the system must first provide.
      if (IsReplacement(entry)) os.releaseCache(entry.target.c_str());
      std::string staged = SideName(os, entry.target, kStagedSuffix);
      if (!os.copyFile(entry.source.c_str(), staged.c_str(), false))
        return false;
    }
  }
  return true;
}

// Swaps every staged file into place, keeping each old target as a backup.
bool Commit(const Ops& os, const Plan& plan) {
  for (const PlanEntry& entry : plan.entries) {
    if (entry.kind == EntryKind::kFolder) continue;
    std::string staged = SideName(os, entry.target, kStagedSuffix);
    if (IsReplacement(entry)) {
      // Renaming keeps the old file's attributes, read-only included, so
      // an undo gives it back exactly as it was.
      std::string backup = SideName(os, entry.target, kBackupSuffix);
      if (!os.moveFile(entry.target.c_str(), backup.c_str(), true))
        return false;
    }
    if (!os.moveFile(staged.c_str(), entry.target.c_str(), false)) return false;
  }
  return true;
}

// Puts every planned entry back to its old state, judging by what is on
// disk, so that it works at any point before the commit and again after an
// interrupted undo. Folders are removed only when `created` says this run
// made them (null: every planned folder, as after a crash). Entries are
// undone in reverse, so a folder's content goes before the folder. Each step
// is tried first and the disk asked afterwards, so a wrong answer about
// existence cannot make a step be skipped silently.
bool RollBack(const Ops& os, const Plan& plan,
              const std::vector<char>* created) {
  bool complete = true;
  for (std::size_t i = plan.entries.size(); i-- > 0;) {
    const PlanEntry& entry = plan.entries[i];
    const char* target = entry.target.c_str();
    if (entry.kind == EntryKind::kFolder) {
      if (created && !(*created)[i]) continue;
      if (!os.removeDirectory(target) && Exists(os, entry.target))
        complete = false;
      continue;
    }
    std::string staged = SideName(os, entry.target, kStagedSuffix);
    if (IsReplacement(entry)) {
      std::string backup = SideName(os, entry.target, kBackupSuffix);
      if (!os.moveFile(backup.c_str(), target, true) && Exists(os, backup)) {
        // The new file may carry read-only from the patch; Win32 does not
        // replace a read-only file.
        os.setAttributes(target, platform::kAttrNormal);
        if (!os.moveFile(backup.c_str(), target, true)) complete = false;
      }
      if (RemoveFile(os, staged) == Removal::kFailed) complete = false;
      continue;
    }
    // A new file: while its staged copy exists, the target was not placed.
    Removal stagedRemoval = RemoveFile(os, staged);
    if (stagedRemoval == Removal::kFailed)
      complete = false;
    else if (stagedRemoval == Removal::kAbsent &&
             RemoveFile(os, entry.target) == Removal::kFailed)
      complete = false;
  }
  return complete;
}

// After the commit point: removes the backups. Staged files cannot be left
// by then, as every one was renamed into place before the commit point.
bool CleanUp(const Ops& os, const Plan& plan) {
  bool complete = true;
  for (const PlanEntry& entry : plan.entries) {
    if (!IsReplacement(entry)) continue;
    std::string backup = SideName(os, entry.target, kBackupSuffix);
    // Win32 deletes no read-only file; the backup kept that attribute.
    if (entry.kind == EntryKind::kReplaceReadOnly)
      os.setAttributes(backup.c_str(), platform::kAttrNormal);
    if (RemoveFile(os, backup) == Removal::kFailed) complete = false;
  }
  return complete;
}

// Closes the journal and, when the installation is consistent again,
// deletes it; otherwise it stays for the next start's recovery.
void FinishJournal(const Ops& os, Handle journal, const std::string& path,
                   const char* targetDir, bool consistent) {
  os.closeFile(journal);
  if (consistent && os.deleteFile(path.c_str())) os.flushDirectory(targetDir);
}

std::string JournalPath(const char* targetDir) {
  TextString path;
  if (!transfer::FormPath(path, targetDir, kJournalName)) return std::string();
  return path.GetText();
}

}  // namespace

std::uint32_t CopyTree(const char* sourceDir, const char* targetDir,
                       const char* pattern) {
  // A journal line cannot hold a path with a line break in it.
  if (!sourceDir || !targetDir || !pattern || std::strchr(targetDir, '\n'))
    return 0;
  const Ops& os = platform::Current();
  Plan plan;
  PlanTree(os, sourceDir, targetDir, pattern, plan);
  if (!plan.sound || plan.entries.empty()) return 0;

  // Nothing may change before the plan is durable in the journal. A journal
  // that exists already (another run, or one recovery has not cleared)
  // makes the open fail, and nothing is touched.
  std::string journalPath = JournalPath(targetDir);
  if (journalPath.empty()) return 0;
  Handle journal =
      os.openFile(journalPath.c_str(), platform::OpenMode::kWriteNew);
  if (journal == kInvalidHandle) return 0;
  if (!WriteRecord(os, journal, PlanText(plan))) {
    FinishJournal(os, journal, journalPath, targetDir, true);
    return 0;
  }

  std::vector<char> created(plan.entries.size(), 0);
  bool applied = Stage(os, plan, created) && Commit(os, plan) &&
                 FlushPhase(os, targetDir, plan, true);
  if (applied && !WriteRecord(os, journal, "DONE\n")) {
    // Whether DONE reached the disk is unknown. UNDO after it settles the
    // matter; if even that cannot be written, everything is left in place
    // (all new, with backups) for recovery to finish one way or the other.
    if (!WriteRecord(os, journal, "UNDO\n")) {
      os.closeFile(journal);
      return 0;
    }
    applied = false;
  }
  if (!applied) {
    bool undone = RollBack(os, plan, &created);
    if (undone) undone = FlushPhase(os, targetDir, plan, false);
    FinishJournal(os, journal, journalPath, targetDir, undone);
    return 0;
  }

  // Past the commit point the files are in place whatever happens next; a
  // cleanup that does not finish is completed by the next start.
  bool clean = CleanUp(os, plan);
  if (clean) clean = FlushPhase(os, targetDir, plan, false);
  FinishJournal(os, journal, journalPath, targetDir, clean);
  return plan.files;
}

RecoveryResult RecoverInterruptedUpdate(const char* targetDir) {
  if (!targetDir) return RecoveryResult::kFailed;
  const Ops& os = platform::Current();
  std::string journalPath = JournalPath(targetDir);
  if (journalPath.empty()) return RecoveryResult::kFailed;
  if (!Exists(os, journalPath)) return RecoveryResult::kClean;
  // Held open with no sharing by a run that is still applying its copy.
  Handle journal =
      os.openFile(journalPath.c_str(), platform::OpenMode::kReadWriteExisting);
  if (journal == kInvalidHandle) return RecoveryResult::kBusy;

  std::string text;
  char buffer[65536];
  for (;;) {
    std::uint32_t got = 0;
    if (!os.readFile(journal, buffer, sizeof(buffer), &got)) {
      os.closeFile(journal);
      return RecoveryResult::kFailed;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }

  Plan plan;
  switch (ParseJournal(text, plan)) {
    case JournalState::kUnknown:
      // Not a journal this program can read: leave it and touch nothing.
      os.closeFile(journal);
      return RecoveryResult::kFailed;
    case JournalState::kIncomplete:
      // The crash came before the plan was durable: nothing was changed.
      FinishJournal(os, journal, journalPath, targetDir, true);
      return RecoveryResult::kRolledBack;
    case JournalState::kDone: {
      bool clean = CleanUp(os, plan);
      if (clean) clean = FlushPhase(os, targetDir, plan, false);
      FinishJournal(os, journal, journalPath, targetDir, clean);
      return clean ? RecoveryResult::kCompleted : RecoveryResult::kFailed;
    }
    case JournalState::kPlanned:
      break;
  }
  bool undone = RollBack(os, plan, nullptr);
  if (undone) undone = FlushPhase(os, targetDir, plan, false);
  FinishJournal(os, journal, journalPath, targetDir, undone);
  return undone ? RecoveryResult::kRolledBack : RecoveryResult::kFailed;
}
