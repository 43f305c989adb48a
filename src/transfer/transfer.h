// Package transfer: the two walks over the patch folder tree.
//
// How the update run calls this package, in this order:
//   1. RecoverInterruptedUpdate(installDir), as soon as the installation
//      directory is known and before game.inf is read, since an interrupted
//      copy may have been replacing game.inf itself. kClean, kRolledBack and
//      kCompleted let the run go on; kBusy (another run holds the journal)
//      and kFailed (the undo could not finish, or the journal is unreadable;
//      the journal then stays for the next start) make the run stop with the
//      failure outcome IDS_NOTHING_COPIED instead of validating.
//   2. ClearExaminedMarks(), then ValidateTree(patchDir, installDir, "*.*").
//      False: the installation is not a known version; nothing is copied.
//   3. CopyTree(patchDir, installDir, "*.*"). The number of files replaced,
//      or 0 when no file was copied. The copy is all or nothing: after a
//      failure the installation is as it was before the call (should even
//      the journal fail at the commit point, the next start's recovery
//      settles it). A patch of empty folders only creates them and gives 0.
//
// Walk rules shared by both walks (walk.h): entries in the order the
// enumeration delivers them; names beginning with '.' are skipped without a
// queue drain; "update.exe" in any case, and the running program itself (by
// identity), are skipped at every depth with a drain; paths are formed as
// folder + '\' (unless the folder already ends in '\' or '/') + name;
// folders are walked depth first where they are met; PumpMessages runs after
// every entry whose name does not begin with '.'.
//
// Where the pieces live: walk.h (the loop), validate_tree.cpp (the first
// walk), plan.cpp (the copy's walk and PreviewCopy), journal.cpp (the
// journal's format), apply.cpp (CopyTree: stage, commit, roll back, clean
// up) and recovery.cpp (RecoverInterruptedUpdate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the built-in expected-file table: a name and one accepted size.
struct ExpectedFile {
  bool examined;     // set once a file of this name was examined this run
  const char* name;  // bare file name; null ends the table
  std::uint32_t size;
};

// The table, read from the first row to the null name. The rows that share a
// name have their marks set together.
extern ExpectedFile expectedFiles[];

// Clears the `examined` mark of every row up to the null name. The update
// run does this before each validation.
void ClearExaminedMarks();

// True when, for the first occurrence of each listed name in the patch tree
// below `sourceDir`, the installation's file at the same relative path below
// `targetDir` has one of the sizes the table accepts for that name. Only
// installation files are opened. True when `sourceDir` cannot be
// enumerated; the first failure ends the walk with false.
bool ValidateTree(const char* sourceDir, const char* targetDir,
                  const char* pattern);

// Copies every file of the patch tree below `sourceDir` over the same
// relative path below `targetDir`, creating missing folders, and returns the
// number of files replaced. All or nothing: every file is first staged in
// the copy's own work folder in `targetDir`, then the targets are swapped
// in with backups kept until the whole set is in place. On any failure
// everything is undone and the result is 0. The plan is recorded in a
// journal in `targetDir` before anything changes, so that
// RecoverInterruptedUpdate can undo an apply that was cut short.
//
// The copy refuses (0, nothing changed) a patch it cannot apply whole: see
// CopyRefusal. Also when the installation's volume has less free space than
// the files to stage.
std::uint32_t CopyTree(const char* sourceDir, const char* targetDir,
                       const char* pattern);

enum class RecoveryResult {
  kClean,       // no journal: nothing to do
  kRolledBack,  // an interrupted copy was undone; the installation is old
  kCompleted,   // the copy had passed its commit point; leftovers removed
  kBusy,        // another run holds the journal open
  kFailed,      // the journal could not be read or the undo did not finish
};

// Looks for the journal of an interrupted copy in `targetDir` and puts the
// installation back into one consistent state: all old, or, when the copy
// had already put every file in place, all new. Removes the journal, staged
// files and backups it names. Called by the update run before validation.
RecoveryResult RecoverInterruptedUpdate(const char* targetDir);

// File name of the journal in the installation folder.
extern const char kJournalName[];
// Name of the copy's work folder in the installation folder, which holds
// the staged files and the backups while a copy is applied.
extern const char kWorkFolderName[];

namespace transfer {

// Why a copy would be refused as a whole.
enum class CopyRefusal {
  kNone,             // it would go ahead (or there is nothing to copy)
  kPatchUnreadable,  // a folder of the patch could not be listed whole
  kOverlap,          // the patch folder is the installation or holds it
  kSpecialFile,      // a pipe, socket or device in the patch
  kConflict,         // a patch file over an installation folder, or a patch
                     // folder holding files over an installation file
  kLink,             // an installation folder on the way is a link/junction
  kBadName,          // a path that cannot be formed or recorded
  kNoSpace,          // less free space on the installation's volume than
                     // the bytes to stage
  kBusy,             // another run's journal is present in the installation
  kInstallationUnreadable,  // whether a target exists could not be told
};

struct PreviewFile {
  std::string path;    // relative to the installation, '\'-separated
  std::uint64_t size;  // bytes of the patch file
  bool replaces;       // true: replaces an installation file; false: adds
};

struct CopyPreview {
  CopyRefusal refusal = CopyRefusal::kNone;
  std::string problemPath;           // the entry a refusal is about
                                     // (relative), may be empty
  std::vector<std::string> folders;  // folders it would create (relative)
  std::vector<PreviewFile> files;    // files it would place, in walk order
  std::uint64_t bytesToStage = 0;
  std::uint64_t freeBytes = 0;
  bool freeBytesKnown = false;
};

// What CopyTree(sourceDir, targetDir, pattern) would do, found by the same
// walk and changing nothing.
void PreviewCopy(const char* sourceDir, const char* targetDir,
                 const char* pattern, CopyPreview* preview);

}  // namespace transfer
