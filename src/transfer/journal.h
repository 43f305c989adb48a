// The copy's journal: the plan written down before anything changes, and
// the two records that mark how far the apply got.
//
// Format: ANSI text, one record per line, each ended by '\n'; a line
// without its '\n' was torn by a crash and does not count.
//   UPDATE-JOURNAL 2          first line
//   D <path>                  a folder the copy creates
//   R <path>                  a file the copy replaces (a backup is kept)
//   O <path>                  the same for a target that was read-only
//   N <path>                  a file the copy adds
//   PLAN <count> <checksum>   end of the plan: <count> D/R/O/N lines above,
//                             and 16 hex digits of FNV-1a over every byte
//                             before this line
//   COMMIT                    targets are about to be touched
//   DONE                      commit point: every file is in place
//   UNDO                      the commit point could not be confirmed
// Paths are relative to the installation folder, '\'-separated, and the
// n-th record (counting from 0, folders included) owns the work folder's
// entries numbered n. The last of DONE and UNDO decides; with neither, the
// copy is rolled back.
//
// A journal is read back only if it checks out: the header, a plan whose
// count and checksum match, and paths that stay inside the installation (no
// empty component, none beginning with '.', no control character). One
// that does not is never acted on.
#pragma once

#include <string>
#include <vector>

#include "transfer/plan.h"

namespace transfer {

// The header and plan lines, ending with the PLAN line.
std::string PlanText(const Plan& plan);

extern const char kCommitRecord[];  // "COMMIT\n"
extern const char kDoneRecord[];    // "DONE\n"
extern const char kUndoRecord[];    // "UNDO\n"

enum class JournalState {
  kUnknown,     // not a journal this program wrote, or one that was altered
  kIncomplete,  // the plan was not finished: nothing was changed yet
  kPlanned,     // staging may have begun; no target was touched
  kCommitting,  // targets may have been touched: roll back
  kDone,        // the commit point was passed: finish the cleanup
};

// Reads `text` back into `plan->entries` (sizes are not recorded).
JournalState ParseJournal(const std::string& text, Plan* plan);

// True for a relative path of the kind the copy records: one that names an
// entry inside the installation folder and nothing else.
bool IsInstallationPath(const std::string& path);

}  // namespace transfer
