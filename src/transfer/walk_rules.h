// Pieces of the walk rules shared by ValidateTree and CopyTree.
#pragma once

#include "common/text_string.h"
#include "platform/platform.h"

namespace transfer {

// Forms `folder` + '\' (unless it already ends in '\' or '/') + `name` into
// `path`. False when the path could not be allocated.
inline bool FormPath(TextString& path, const char* folder, const char* name) {
  return path.Assign(folder) && path.EnsureTrailingSeparator() &&
         path.Append(name);
}

// Case (b) of the walk rules: "update.exe" in any case is skipped at every
// depth, as is the running program itself where the platform can recognise
// it under another name. `sourcePath` is the entry's formed path.
inline bool IsSkippedEntry(const platform::Ops& os,
                           const platform::FindData& entry,
                           const TextString& sourcePath) {
  if (os.compareTextNoCase(entry.name, "update.exe") == 0) return true;
  return (entry.attributes & platform::kAttrDirectory) == 0 &&
         os.isRunningExecutable(sourcePath.GetText());
}

}  // namespace transfer
