// The steps of applying a plan that the apply and recovery share: the
// copy's own entries in the installation, undoing, finishing and flushing.
#pragma once

#include <string>
#include <vector>

#include "transfer/plan.h"

namespace transfer {

// Paths of the copy's own entries. The n-th plan entry's staged file is
// `<work folder>\<n>.new` and its backup `<work folder>\<n>.old`: short
// names whatever the target's name, on the installation's volume (so renames
// work) and all in one dot-named folder that the walks pass over.
class WorkArea {
 public:
  explicit WorkArea(const char* targetDir);

  bool IsValid() const { return !folder_.empty() && !journal_.empty(); }
  const char* TargetDir() const { return targetDir_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Journal() const { return journal_; }
  std::string Staged(std::size_t n) const;
  std::string Backup(std::size_t n) const;
  std::string Target(const PlanEntry& entry) const;

 private:
  const char* targetDir_;
  std::string folder_;
  std::string journal_;
};

// Puts every planned entry back to its old state, judging by what is on
// disk, so that it works at any point before the commit point and again
// after an interrupted undo. `committing` says whether targets may have
// been touched (the journal's COMMIT record). Folders are removed only when
// `created` says this run made them (null: every planned folder, as after
// a crash). False when something could not be undone or looked at.
bool RollBack(const platform::Ops& os, const WorkArea& area, const Plan& plan,
              bool committing, const std::vector<char>* created);

// After the commit point: removes the backups and the work folder.
bool CleanUp(const platform::Ops& os, const WorkArea& area, const Plan& plan);

// Makes everything written below the installation durable: one flush of the
// volume where the platform has it, otherwise the placed files (with
// `flushFiles`) and every touched folder.
bool FlushPhase(const platform::Ops& os, const WorkArea& area, const Plan& plan,
                bool flushFiles);

// Closes the journal and, when the installation is consistent again,
// deletes it; otherwise it stays for the next start's recovery.
void FinishJournal(const platform::Ops& os, platform::Handle journal,
                   const WorkArea& area, bool consistent);

}  // namespace transfer
