// The copy's plan: what the walk over the patch tree found to do, in the
// order the walk met it. Shared by the apply, the journal and recovery.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "transfer/transfer.h"

namespace transfer {

enum class EntryKind : char {
  kFolder = 'D',           // folder to create
  kReplace = 'R',          // file over an existing target
  kReplaceReadOnly = 'O',  // the same, the target being read-only
  kNew = 'N',              // file where there was none
};

struct PlanEntry {
  EntryKind kind;
  std::uint64_t size;  // bytes of the patch file (0 for folders)
  std::string path;    // relative to both roots, '\'-separated
};

struct Plan {
  std::vector<PlanEntry> entries;
  std::uint32_t files = 0;
  std::uint64_t bytesToStage = 0;  // file sizes rounded up to whole blocks
  CopyRefusal refusal = CopyRefusal::kNone;
  std::string problemPath;  // relative path of the entry refused
};

inline bool IsFile(const PlanEntry& entry) {
  return entry.kind != EntryKind::kFolder;
}
inline bool IsReplacement(const PlanEntry& entry) {
  return entry.kind == EntryKind::kReplace ||
         entry.kind == EntryKind::kReplaceReadOnly;
}

// `root` joined with the relative `path` by the walk's path rule.
std::string JoinPath(const char* root, const std::string& path);

// Walks the patch tree below `sourceDir` by the walk rules and fills `plan`
// with what copying it over `targetDir` would do, looking at the targets
// but changing nothing. Stops at the first reason to refuse the copy.
void MakePlan(const platform::Ops& os, const char* sourceDir,
              const char* targetDir, const char* pattern, Plan* plan);

// Compares the plan's bytes to stage with the free space of the volume
// that holds `targetDir`; sets kNoSpace when they do not fit. `free` and
// `known` receive what the platform said.
void CheckFreeSpace(const platform::Ops& os, const char* targetDir, Plan* plan,
                    std::uint64_t* free, bool* known);

}  // namespace transfer
