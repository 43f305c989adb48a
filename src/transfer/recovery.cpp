// RecoverInterruptedUpdate: what the next start does with the journal of a
// copy that was cut short (crash, power failure, killed process).
#include <string>

#include "transfer/apply.h"
#include "transfer/journal.h"

namespace {

using platform::EntryState;
using platform::Handle;
using platform::kInvalidHandle;
using platform::Ops;
using transfer::WorkArea;

// A journal lists one short line per entry; anything far larger is not one
// this program wrote, and is not read into memory whole.
constexpr std::size_t kLargestJournal = std::size_t{256} << 20;

// Without a journal the work folder can only be left over from a run that
// someone interfered with, or planted. A link at its name is removed (the
// link itself, never what it leads to), as is an empty folder; anything
// else stays, and the next copy, which creates its work folder
// exclusively, refuses to start.
void RemoveStrayWorkFolder(const Ops& os, const WorkArea& area) {
  std::uint32_t attributes = 0;
  if (os.lookupEntry(area.Folder().c_str(), &attributes) !=
      EntryState::kPresent)
    return;
  const char* folder = area.Folder().c_str();
  if (attributes & platform::kAttrReparsePoint) {
    // A junction or folder link goes with RemoveDirectory, a file link with
    // DeleteFile (POSIX: unlink for both).
    if (!os.removeDirectory(folder)) os.deleteFile(folder);
  } else if (attributes & platform::kAttrDirectory) {
    os.removeDirectory(folder);
  }
}

bool ReadWhole(const Ops& os, Handle file, std::string* text) {
  char buffer[65536];
  for (;;) {
    std::uint32_t got = 0;
    if (!os.readFile(file, buffer, sizeof(buffer), &got)) return false;
    if (got == 0) return true;
    if (text->size() + got > kLargestJournal) return false;
    text->append(buffer, got);
  }
}

}  // namespace

RecoveryResult RecoverInterruptedUpdate(const char* targetDir) {
  using namespace transfer;
  if (!targetDir) return RecoveryResult::kFailed;
  const Ops& os = platform::Current();
  WorkArea area(targetDir);
  if (!area.IsValid()) return RecoveryResult::kFailed;
  std::uint32_t attributes = 0;
  switch (os.lookupEntry(area.Journal().c_str(), &attributes)) {
    case EntryState::kAbsent:
      RemoveStrayWorkFolder(os, area);
      return RecoveryResult::kClean;
    case EntryState::kUnknown:
      return RecoveryResult::kFailed;
    case EntryState::kPresent:
      break;
  }
  // Only a plain file can be a journal of this program; a link, folder or
  // device at its name is left for a person, never followed or opened.
  if (attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint |
                    platform::kAttrDevice))
    return RecoveryResult::kFailed;
  // Held open with no sharing by a run that is still applying its copy.
  Handle journal = os.openFile(area.Journal().c_str(),
                               platform::OpenMode::kReadWriteExisting);
  if (journal == kInvalidHandle) return RecoveryResult::kBusy;

  std::string text;
  Plan plan;
  JournalState state = ReadWhole(os, journal, &text) ? ParseJournal(text, &plan)
                                                     : JournalState::kUnknown;
  bool consistent = false;
  RecoveryResult result = RecoveryResult::kFailed;
  switch (state) {
    case JournalState::kUnknown:
      // Not a journal this program wrote, or one that was altered: its
      // paths cannot be trusted, so nothing is done and it stays.
      os.closeFile(journal);
      return RecoveryResult::kFailed;
    case JournalState::kIncomplete:
      // The crash came before the plan was durable, and the work folder is
      // made only after that: nothing was changed.
      consistent = true;
      result = RecoveryResult::kRolledBack;
      break;
    case JournalState::kDone:
      consistent = CleanUp(os, area, plan) && FlushPhase(os, area, plan, false);
      result = RecoveryResult::kCompleted;
      break;
    case JournalState::kPlanned:
    case JournalState::kCommitting:
      consistent = RollBack(os, area, plan, state == JournalState::kCommitting,
                            nullptr) &&
                   FlushPhase(os, area, plan, false);
      result = RecoveryResult::kRolledBack;
      break;
  }
  FinishJournal(os, journal, area, consistent);
  return consistent ? result : RecoveryResult::kFailed;
}
