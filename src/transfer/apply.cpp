// CopyTree: the copy's plan applied as one transaction.
//
//   1. Plan: one walk over the patch tree (plan.cpp) finds every folder to
//      create and every file to place, and every reason to refuse the copy
//      whole; then the bytes to stage are held against the free space.
//   2. Journal: the plan is written to `<installation>\.update-journal`,
//      created exclusively and held open with no sharing for the whole
//      apply (a second run sees it held and stops), and flushed.
//   3. Stage: the work folder `<installation>\.update-work` is created
//      exclusively, missing folders are created and every patch file is
//      copied to its numbered staged name there, each created exclusively.
//      Disk-full, permission and path errors all happen here, before any
//      target is touched.
//   4. Commit: "COMMIT" is recorded, then each existing target is renamed to
//      its backup name and its staged file is renamed into place, both
//      refusing to replace anything. One flush makes it all durable.
//   5. Commit point: "DONE" is appended to the journal and flushed.
//   6. Cleanup: the backups and the work folder go, then the journal; none
//      of it needs to be durable (see RemoveLeftovers for why).
//
// Any failure before the commit point undoes everything (RollBack) and
// CopyTree returns 0. RecoverInterruptedUpdate does the same from the
// journal after a crash; past the commit point it finishes the cleanup
// instead, so the installation is always entirely old or entirely new.
#include "transfer/apply.h"

#include <set>

#include "transfer/journal.h"
#include "transfer/walk.h"

const char kJournalName[] = ".update-journal";
const char kWorkFolderName[] = ".update-work";

namespace transfer {
namespace {

using platform::EntryState;
using platform::Handle;
using platform::kInvalidHandle;
using platform::Ops;

// Files from this size on are large enough for their old content's cache
// to be worth letting go before the copy.
constexpr std::uint64_t kLargeFile = std::uint64_t{1} << 20;

std::string Numbered(const std::string& folder, std::size_t n,
                     const char* suffix) {
  return folder + '\\' + std::to_string(n) + suffix;
}

enum class Removal { kRemoved, kAbsent, kFailed };

// Deletes a file of the copy's own making (never following a link). A
// read-only one is made writable first, as Win32 refuses to delete it
// otherwise. Whether a file that would not go was there at all is asked
// only after the delete failed, and "could not look" counts as a failure,
// so no file is ever left behind unnoticed.
Removal RemoveFile(const Ops& os, const std::string& path) {
  if (os.deleteFile(path.c_str())) return Removal::kRemoved;
  std::uint32_t attributes = 0;
  switch (os.lookupEntry(path.c_str(), &attributes)) {
    case EntryState::kAbsent:
      return Removal::kAbsent;
    case EntryState::kUnknown:
      return Removal::kFailed;
    case EntryState::kPresent:
      break;
  }
  if ((attributes & platform::kAttrReadOnly) &&
      !(attributes & platform::kAttrDirectory) &&
      os.setAttributes(path.c_str(), platform::kAttrNormal) &&
      os.deleteFile(path.c_str()))
    return Removal::kRemoved;
  return Removal::kFailed;
}

// Removes an empty folder; absent counts as removed.
bool RemoveFolder(const Ops& os, const std::string& path) {
  if (os.removeDirectory(path.c_str())) return true;
  return os.lookupEntry(path.c_str(), nullptr) == EntryState::kAbsent;
}

// Where the folder part of a relative path ends (0 for the top level).
// Trail bytes of double-byte characters are never taken for separators.
std::size_t FolderLength(const Ops& os, const std::string& path) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (os.isLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\') length = i;
  }
  return length;
}

// Whether every folder on the way from the installation to the entry at
// `path` is a real folder: kPresent when all are, kAbsent when one is
// missing (so the entry is too), kUnknown when one is a link, a file, or
// cannot be looked at. Nothing is moved or deleted through a link.
EntryState WayIn(const Ops& os, const WorkArea& area, const std::string& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (os.isLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c != '\\') continue;
    std::uint32_t attributes = 0;
    EntryState state = os.lookupEntry(
        JoinPath(area.TargetDir(), path.substr(0, i)).c_str(), &attributes);
    if (state != EntryState::kPresent) return state;
    if ((attributes & platform::kAttrReparsePoint) ||
        !(attributes & platform::kAttrDirectory))
      return EntryState::kUnknown;
  }
  return EntryState::kPresent;
}

// The work folder as recovery and undo meet it: absent, a real folder of
// the copy's own, or something else (a link, a file, unreadable) that
// nothing may be done through.
EntryState WorkFolderState(const Ops& os, const WorkArea& area) {
  std::uint32_t attributes = 0;
  EntryState state = os.lookupEntry(area.Folder().c_str(), &attributes);
  if (state == EntryState::kPresent &&
      ((attributes & platform::kAttrReparsePoint) ||
       !(attributes & platform::kAttrDirectory)))
    return EntryState::kUnknown;
  return state;
}

// Undoes one file entry, by what is on disk:
//   backup present              the target was moved aside: move it back
//   staged present              not placed: delete the staged copy
//   neither, a new file, and    the new file was placed: delete it
//   targets touched
bool RestoreFile(const Ops& os, const WorkArea& area, const Plan& plan,
                 std::size_t n, bool committing, bool haveWork) {
  const PlanEntry& entry = plan.entries[n];
  std::string staged = area.Staged(n);
  std::string backup = area.Backup(n);
  EntryState stagedState = EntryState::kAbsent;
  EntryState backupState = EntryState::kAbsent;
  if (haveWork) {
    stagedState = os.lookupEntry(staged.c_str(), nullptr);
    if (IsReplacement(entry))
      backupState = os.lookupEntry(backup.c_str(), nullptr);
  }
  if (stagedState == EntryState::kUnknown ||
      backupState == EntryState::kUnknown)
    return false;
  std::string target = area.Target(entry);
  if (backupState == EntryState::kPresent) {
    if (WayIn(os, area, entry.path) != EntryState::kPresent) return false;
    if (!os.moveFile(backup.c_str(), target.c_str(), true)) {
      // The new file may carry read-only from the patch; Win32 does not
      // replace a read-only file.
      os.setAttributes(target.c_str(), platform::kAttrNormal);
      if (!os.moveFile(backup.c_str(), target.c_str(), true)) return false;
    }
  } else if (stagedState == EntryState::kAbsent && committing &&
             entry.kind == EntryKind::kNew) {
    EntryState way = WayIn(os, area, entry.path);
    if (way == EntryState::kUnknown) return false;
    if (way == EntryState::kPresent &&
        RemoveFile(os, target) == Removal::kFailed)
      return false;
  }
  return stagedState == EntryState::kAbsent ||
         RemoveFile(os, staged) != Removal::kFailed;
}

// Creates the missing folders and copies every file to its staged name.
// `created` marks the folders this run really created.
bool Stage(const Ops& os, const WorkArea& area, const char* sourceDir,
           const Plan& plan, std::vector<char>& created) {
  for (std::size_t n = 0; n < plan.entries.size(); ++n) {
    const PlanEntry& entry = plan.entries[n];
    if (entry.kind == EntryKind::kFolder) {
      if (!os.createDirectory(area.Target(entry).c_str())) return false;
      created[n] = 1;
      continue;
    }
    // The old content is not read again (it is kept only as a backup), so
    // its cached pages are let go first and their memory takes the copy:
    // a large copy is several times faster into memory that is already in
    // use than into memory the system must first provide. Small files gain
    // nothing that pays for the extra calls.
    if (IsReplacement(entry) && entry.size >= kLargeFile)
      os.releaseCache(area.Target(entry).c_str());
    std::string source = JoinPath(sourceDir, entry.path);
    if (source.empty() ||
        !os.copyFile(source.c_str(), area.Staged(n).c_str(), true))
      return false;
  }
  return true;
}

// Swaps every staged file into place, keeping each old target as a backup.
// Neither rename replaces anything, so an entry that appeared at a target
// since the plan, or at a backup name, stops the commit instead of being
// overwritten. Renaming keeps the old file's attributes, read-only
// included, so an undo gives it back exactly as it was.
bool Commit(const Ops& os, const WorkArea& area, const Plan& plan) {
  for (std::size_t n = 0; n < plan.entries.size(); ++n) {
    const PlanEntry& entry = plan.entries[n];
    if (!IsFile(entry)) continue;
    std::string target = area.Target(entry);
    if (IsReplacement(entry) &&
        !os.moveFile(target.c_str(), area.Backup(n).c_str(), false))
      return false;
    if (!os.moveFile(area.Staged(n).c_str(), target.c_str(), false))
      return false;
  }
  return true;
}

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

}  // namespace

WorkArea::WorkArea(const char* targetDir)
    : targetDir_(targetDir),
      folder_(JoinPath(targetDir, kWorkFolderName)),
      journal_(JoinPath(targetDir, kJournalName)) {}

std::string WorkArea::Staged(std::size_t n) const {
  return Numbered(folder_, n, ".new");
}

std::string WorkArea::Backup(std::size_t n) const {
  return Numbered(folder_, n, ".old");
}

std::string WorkArea::Target(const PlanEntry& entry) const {
  return JoinPath(targetDir_, entry.path);
}

bool RollBack(const Ops& os, const WorkArea& area, const Plan& plan,
              bool committing, const std::vector<char>* created) {
  EntryState work = WorkFolderState(os, area);
  if (work == EntryState::kUnknown) return false;
  bool haveWork = work == EntryState::kPresent;
  bool complete = true;
  // In reverse, so that a folder's content goes before the folder.
  for (std::size_t n = plan.entries.size(); n-- > 0;) {
    const PlanEntry& entry = plan.entries[n];
    if (IsFile(entry)) {
      if (!RestoreFile(os, area, plan, n, committing, haveWork))
        complete = false;
    } else if (!created || (*created)[n]) {
      if (!RemoveFolder(os, area.Target(entry))) complete = false;
    }
  }
  if (haveWork && complete && !RemoveFolder(os, area.Folder()))
    complete = false;
  return complete;
}

bool CleanUp(const Ops& os, const WorkArea& area, const Plan& plan) {
  EntryState work = WorkFolderState(os, area);
  if (work == EntryState::kAbsent) return true;
  if (work == EntryState::kUnknown) return false;
  bool complete = true;
  for (std::size_t n = 0; n < plan.entries.size(); ++n) {
    if (IsReplacement(plan.entries[n]) &&
        RemoveFile(os, area.Backup(n)) == Removal::kFailed)
      complete = false;
  }
  return complete && RemoveFolder(os, area.Folder());
}

bool FlushPhase(const Ops& os, const WorkArea& area, const Plan& plan,
                bool flushFiles) {
  if (os.flushVolume(area.TargetDir())) return true;
  // A placed file that cannot be opened with write access (which
  // FlushFileBuffers needs), such as one the patch ships read-only, is left
  // to the system's own write-back.
  std::set<std::string> folders = {area.TargetDir(), area.Folder()};
  for (const PlanEntry& entry : plan.entries) {
    folders.insert(JoinPath(
        area.TargetDir(), entry.path.substr(0, FolderLength(os, entry.path))));
    if (!flushFiles || !IsFile(entry)) continue;
    Handle file = os.openFile(area.Target(entry).c_str(),
                              platform::OpenMode::kReadWriteExisting);
    if (file == kInvalidHandle) continue;
    bool flushed = os.flushFile(file);
    if (!os.closeFile(file) || !flushed) return false;
  }
  for (const std::string& folder : folders) {
    // Removed again by an undo, or the work folder after the cleanup.
    if (os.lookupEntry(folder.c_str(), nullptr) == EntryState::kAbsent)
      continue;
    if (!os.flushDirectory(folder.c_str())) return false;
  }
  return true;
}

// The deletion itself need not be durable: a journal that comes back after
// a crash describes an installation that is already consistent, and its
// recovery finds nothing left to do.
void FinishJournal(const Ops& os, Handle journal, const WorkArea& area,
                   bool consistent) {
  os.closeFile(journal);
  if (consistent) os.deleteFile(area.Journal().c_str());
}

}  // namespace transfer

std::uint32_t CopyTree(const char* sourceDir, const char* targetDir,
                       const char* pattern) {
  using namespace transfer;
  if (!sourceDir || !targetDir || !pattern) return 0;
  const platform::Ops& os = platform::Current();
  Plan plan;
  MakePlan(os, sourceDir, targetDir, pattern, &plan);
  if (plan.refusal != CopyRefusal::kNone || plan.entries.empty()) return 0;
  if (plan.files > 0) {
    std::uint64_t free = 0;
    bool known = false;
    CheckFreeSpace(os, targetDir, &plan, &free, &known);
    if (plan.refusal != CopyRefusal::kNone) return 0;
  }
  WorkArea area(targetDir);
  if (!area.IsValid()) return 0;

  // Nothing may change before the plan is durable in the journal. A journal
  // that exists already (another run, one that recovery could not clear, or
  // anything planted at its name) makes the open fail, and nothing is
  // touched.
  platform::Handle journal =
      os.openFile(area.Journal().c_str(), platform::OpenMode::kWriteNew);
  if (journal == kInvalidHandle) return 0;
  // The work folder is created exclusively too: an entry already at its
  // name stops the copy before anything is written.
  if (!WriteRecord(os, journal, PlanText(plan)) ||
      !os.flushDirectory(targetDir) ||
      !os.createDirectory(area.Folder().c_str())) {
    FinishJournal(os, journal, area, true);
    return 0;
  }

  std::vector<char> created(plan.entries.size(), 0);
  bool committing = false;
  bool applied = Stage(os, area, sourceDir, plan, created);
  if (applied) {
    committing = true;
    applied = WriteRecord(os, journal, kCommitRecord) &&
              Commit(os, area, plan) && FlushPhase(os, area, plan, true);
  }
  if (applied && !WriteRecord(os, journal, kDoneRecord)) {
    // Whether DONE reached the disk is unknown. UNDO after it settles the
    // matter; if even that cannot be written, everything is left in place
    // (all new, with backups) for recovery to finish one way or the other.
    if (!WriteRecord(os, journal, kUndoRecord)) {
      os.closeFile(journal);
      return 0;
    }
    applied = false;
  }
  if (!applied) {
    bool undone = RollBack(os, area, plan, committing, &created);
    if (undone) undone = FlushPhase(os, area, plan, false);
    FinishJournal(os, journal, area, undone);
    return 0;
  }

  // Past the commit point the files are in place whatever happens next, so
  // the cleanup is not waited for on disk: a cleanup that does not finish
  // is completed by the next start, from the journal while it exists and
  // from the work folder's numbered names once it does not.
  FinishJournal(os, journal, area, CleanUp(os, area, plan));
  return plan.files;
}
