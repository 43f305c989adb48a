// The copy's walk: one pass over the patch tree by the walk rules that
// finds, for every entry, what copying it would do, and every reason to
// refuse the copy as a whole before anything is changed.
#include "transfer/plan.h"

#include "transfer/walk.h"

namespace transfer {
namespace {

using platform::EntryState;
using platform::FileIdentity;
using platform::Ops;

// Files are staged whole, each taking whole blocks of the volume.
constexpr std::uint64_t kBlockSize = 4096;

std::uint64_t RoundUpToBlocks(std::uint64_t size) {
  return (size + kBlockSize - 1) / kBlockSize * kBlockSize;
}

// A name the journal could not hold on one line, or that the POSIX
// stand-ins could not reach (they take every '\' for a separator).
bool IsRecordableName(const char* name) {
  for (const char* c = name; *c; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == '\\' || byte == '/') return false;
  }
  return true;
}

// Where the target folder of a patch folder stands.
enum class Target {
  kExisting,  // an installation folder
  kAbsent,    // nothing: the copy creates it, and nothing below it exists
  kOverFile,  // an installation file: the subtree may hold no file
};

class Planner {
 public:
  Planner(const Ops& os, const char* pattern, Plan* plan)
      : os_(os), pattern_(pattern), plan_(plan) {}

  // The installation's identity, against which every patch folder is held:
  // a patch that is, or holds, the installation would copy it into itself.
  void KnowInstallation(const FileIdentity& identity) {
    installation_ = identity;
    knowInstallation_ = true;
  }

  bool Refuse(CopyRefusal why, const std::string& path) {
    plan_->refusal = why;
    plan_->problemPath = path;
    return false;
  }

  // One folder level; false once the copy is refused.
  bool Walk(const char* sourceDir, const char* targetDir,
            const std::string& relative, Target target) {
    FileIdentity folder;
    if (knowInstallation_ && os_.fileIdentity(sourceDir, &folder) &&
        folder == installation_)
      return Refuse(CopyRefusal::kOverlap, relative);
    WalkEnd end = WalkFolder(
        os_, sourceDir, targetDir, pattern_,
        [&](const platform::FindData& entry, const TextString& sourcePath,
            const TextString& targetPath) {
          std::string path = relative.empty() ? std::string(entry.name)
                                              : relative + '\\' + entry.name;
          if (!IsRecordableName(entry.name))
            return Refuse(CopyRefusal::kBadName, path);
          if (entry.attributes & platform::kAttrDirectory)
            return Folder(sourcePath, targetPath, path, target);
          return File(entry, targetPath, path, target);
        });
    switch (end) {
      case WalkEnd::kCompleted:
        return true;
      case WalkEnd::kStopped:
        return false;  // refused below
      case WalkEnd::kNotListed:
      case WalkEnd::kListingFailed:
        // Half a folder must never pass for all of it: a smaller patch
        // would leave the installation part old, part new.
        return Refuse(CopyRefusal::kPatchUnreadable, relative);
      case WalkEnd::kPathFailed:
        break;
    }
    return Refuse(CopyRefusal::kBadName, relative);
  }

 private:
  // What is at the target of an entry whose parent is an installation
  // folder: kInvalidAttributes when nothing is. False, the copy refused,
  // when that cannot be told.
  bool LookAtTarget(const TextString& targetPath, const std::string& path,
                    std::uint32_t* attributes) {
    switch (os_.lookupEntry(targetPath.GetText(), attributes)) {
      case EntryState::kUnknown:
        return Refuse(CopyRefusal::kInstallationUnreadable, path);
      case EntryState::kAbsent:
        *attributes = platform::kInvalidAttributes;
        break;
      case EntryState::kPresent:
        break;
    }
    return true;
  }

  bool Folder(const TextString& sourcePath, const TextString& targetPath,
              const std::string& path, Target parent) {
    Target target = parent;
    if (parent == Target::kExisting) {
      std::uint32_t attributes = 0;
      if (!LookAtTarget(targetPath, path, &attributes)) return false;
      if (attributes == platform::kInvalidAttributes) {
        target = Target::kAbsent;
      } else if (attributes & platform::kAttrReparsePoint) {
        // The copy never goes through a link or junction: it could lead
        // anywhere, and whoever may write the installation could have put
        // it there.
        return Refuse(CopyRefusal::kLink, path);
      } else if (!(attributes & platform::kAttrDirectory)) {
        target = Target::kOverFile;
      }
    }
    // A folder over an installation file cannot be created; the subtree
    // adds nothing as long as it holds no file.
    if (target == Target::kAbsent)
      plan_->entries.push_back({EntryKind::kFolder, 0, path});
    return Walk(sourcePath.GetText(), targetPath.GetText(), path, target);
  }

  bool File(const platform::FindData& entry, const TextString& targetPath,
            const std::string& path, Target parent) {
    if (entry.attributes & platform::kAttrDevice)
      return Refuse(CopyRefusal::kSpecialFile, path);
    if (parent == Target::kOverFile)
      return Refuse(CopyRefusal::kConflict, path);
    EntryKind kind = EntryKind::kNew;
    if (parent == Target::kExisting) {
      std::uint32_t attributes = 0;
      if (!LookAtTarget(targetPath, path, &attributes)) return false;
      if (attributes == platform::kInvalidAttributes) {
        // Nothing there: a new file.
      } else if (attributes & platform::kAttrDirectory) {
        // A folder (or a link to one) cannot be replaced by a file. A file,
        // link or special entry is replaced by renaming, which never opens
        // or follows it.
        return Refuse(CopyRefusal::kConflict, path);
      } else {
        // Read-only ones are noted so that their backups can be deleted.
        kind = (attributes & platform::kAttrReadOnly)
                   ? EntryKind::kReplaceReadOnly
                   : EntryKind::kReplace;
      }
    }
    plan_->entries.push_back({kind, entry.size, path});
    ++plan_->files;
    plan_->bytesToStage += RoundUpToBlocks(entry.size);
    return true;
  }

  const Ops& os_;
  const char* pattern_;
  Plan* plan_;
  FileIdentity installation_{};
  bool knowInstallation_ = false;
};

// True when the folder `inner`, or a folder above it, is `outer`, judged by
// identity and climbing by "..", which the system resolves.
bool LiesWithin(const Ops& os, const char* inner, const FileIdentity& outer) {
  TextString folder;
  if (!folder.Assign(inner)) return false;
  FileIdentity current;
  if (!os.fileIdentity(folder.GetText(), &current)) return false;
  // A path has far fewer levels than this; the bound only guards a loop.
  for (int level = 0; level < 256; ++level) {
    if (current == outer) return true;
    TextString parentPath;
    FileIdentity parent;
    if (!FormPath(parentPath, folder.GetText(), "..") ||
        !os.fileIdentity(parentPath.GetText(), &parent) || parent == current)
      return false;  // the root, or a level that cannot be had
    folder = parentPath;
    current = parent;
  }
  return false;
}

}  // namespace

std::string JoinPath(const char* root, const std::string& path) {
  TextString joined;
  if (!FormPath(joined, root, path.c_str())) return std::string();
  return joined.GetText();
}

void MakePlan(const Ops& os, const char* sourceDir, const char* targetDir,
              const char* pattern, Plan* plan) {
  Planner planner(os, pattern, plan);
  FileIdentity installation;
  if (os.fileIdentity(targetDir, &installation)) {
    FileIdentity patch;
    // The patch folder itself is held against the installation by the walk;
    // an installation anywhere below the patch folder is found from its
    // side, also where the walk would not go (below a dot-named folder).
    if (os.fileIdentity(sourceDir, &patch) &&
        LiesWithin(os, targetDir, patch)) {
      planner.Refuse(CopyRefusal::kOverlap, std::string());
      return;
    }
    planner.KnowInstallation(installation);
  }
  planner.Walk(sourceDir, targetDir, std::string(), Target::kExisting);
}

void CheckFreeSpace(const Ops& os, const char* targetDir, Plan* plan,
                    std::uint64_t* free, bool* known) {
  *known = os.freeSpace(targetDir, free);
  if (!*known) return;  // cannot tell: the staging itself will find out
  // The journal needs its room too: a header, one line per entry, the end.
  std::uint64_t journal = 64;
  for (const PlanEntry& entry : plan->entries) journal += entry.path.size() + 3;
  if (plan->bytesToStage + RoundUpToBlocks(journal) > *free)
    plan->refusal = CopyRefusal::kNoSpace;
}

}  // namespace transfer

void transfer::PreviewCopy(const char* sourceDir, const char* targetDir,
                           const char* pattern, CopyPreview* preview) {
  *preview = CopyPreview();
  if (!sourceDir || !targetDir || !pattern) {
    preview->refusal = CopyRefusal::kBadName;
    return;
  }
  const Ops& os = platform::Current();
  Plan plan;
  MakePlan(os, sourceDir, targetDir, pattern, &plan);
  if (plan.refusal == CopyRefusal::kNone) {
    // A journal or work folder of another run: the copy would not start.
    for (const char* own : {kJournalName, kWorkFolderName}) {
      std::uint32_t attributes = 0;
      if (os.lookupEntry(JoinPath(targetDir, own).c_str(), &attributes) !=
          platform::EntryState::kAbsent) {
        plan.refusal = CopyRefusal::kBusy;
        plan.problemPath = own;
        break;
      }
    }
  }
  if (plan.refusal == CopyRefusal::kNone && plan.files > 0)
    CheckFreeSpace(os, targetDir, &plan, &preview->freeBytes,
                   &preview->freeBytesKnown);
  preview->refusal = plan.refusal;
  preview->problemPath = plan.problemPath;
  preview->bytesToStage = plan.bytesToStage;
  for (const PlanEntry& entry : plan.entries) {
    if (IsFile(entry))
      preview->files.push_back({entry.path, entry.size, IsReplacement(entry)});
    else
      preview->folders.push_back(entry.path);
  }
}
