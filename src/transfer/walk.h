// The walk rules shared by the validation and the copy: one loop over one
// folder level of the patch tree.
//
// Entries come in the order the enumeration delivers them. A name beginning
// with '.' is passed over without even a queue drain (".", "..", and the
// copy's own journal and work folder); "update.exe" in any case and the
// running program itself (by identity) are skipped with a drain; every
// other entry is handed to the caller with its source and target paths,
// then the queue is drained.
#pragma once

#include "common/pump_messages.h"
#include "common/text_string.h"
#include "platform/platform.h"

namespace transfer {

// Forms `folder` + '\' (unless it already ends in '\' or '/') + `name` into
// `path`. False when the path could not be allocated.
inline bool FormPath(TextString& path, const char* folder, const char* name) {
  return path.Assign(folder) && path.EnsureTrailingSeparator() &&
         path.Append(name);
}

// "update.exe" in any case is skipped at every depth, as is the running
// program itself under any other name. `sourcePath` is the entry's path.
inline bool IsSkippedEntry(const platform::Ops& os,
                           const platform::FindData& entry,
                           const TextString& sourcePath) {
  if (os.compareTextNoCase(entry.name, "update.exe") == 0) return true;
  return (entry.attributes & platform::kAttrDirectory) == 0 &&
         os.isRunningExecutable(sourcePath.GetText());
}

// How one folder level ended.
enum class WalkEnd {
  kCompleted,      // every entry was handled
  kStopped,        // the visitor asked to stop
  kNotListed,      // the folder could not be enumerated at all
  kListingFailed,  // the enumeration failed part of the way through
  kPathFailed,     // a path could not be formed
};

// Walks one level of `sourceDir` (joined with `pattern`) beside `targetDir`.
// `visit(entry, sourcePath, targetPath)` is called for every entry that is
// not skipped and returns false to stop the walk; recursing into folders is
// the visitor's business, so each walk decides what a folder means to it.
template <typename Visit>
WalkEnd WalkFolder(const platform::Ops& os, const char* sourceDir,
                   const char* targetDir, const char* pattern, Visit&& visit) {
  TextString searchPath;
  if (!FormPath(searchPath, sourceDir, pattern)) return WalkEnd::kPathFailed;
  platform::FindData entry;
  platform::Handle search = os.findFirst(searchPath.GetText(), &entry);
  if (search == platform::kInvalidHandle) return WalkEnd::kNotListed;
  TextString sourcePath;
  TextString targetPath;
  WalkEnd end = WalkEnd::kCompleted;
  for (;;) {
    if (entry.name[0] != '.') {
      if (!FormPath(sourcePath, sourceDir, entry.name) ||
          !FormPath(targetPath, targetDir, entry.name)) {
        end = WalkEnd::kPathFailed;
      } else if (!IsSkippedEntry(os, entry, sourcePath) &&
                 !visit(entry, sourcePath, targetPath)) {
        end = WalkEnd::kStopped;
      }
      PumpMessages();
      if (end != WalkEnd::kCompleted) break;
    }
    platform::FindNextResult next = os.findNext(search, &entry);
    if (next == platform::FindNextResult::kEntry) continue;
    if (next == platform::FindNextResult::kFailed)
      end = WalkEnd::kListingFailed;
    break;
  }
  os.findClose(search);
  return end;
}

}  // namespace transfer
