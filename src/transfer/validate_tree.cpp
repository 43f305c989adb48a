// Installation validation: the first walk over the patch tree.
#include "transfer/transfer.h"
#include "transfer/walk.h"

// Rows 1 and 3 are equal on purpose: the table is searched row by row, and
// the number of openings of an unaccepted file follows from it.
ExpectedFile expectedFiles[] = {
    {false, "game.exe", 2703360},
    {false, "game.exe", 2699264},
    {false, "game.exe", 2703360},
    {false, nullptr, 0},
};

void ClearExaminedMarks() {
  for (ExpectedFile* row = expectedFiles; row->name; ++row)
    row->examined = false;
}

namespace {

// Measures the installation's file at `targetPath` against the rows listed
// for `name`. Files whose name the table does not list are accepted without
// being opened; a listed name is examined only at its first occurrence.
bool ExamineFile(const platform::Ops& os, const char* name,
                 const char* targetPath) {
  ExpectedFile* first = nullptr;
  for (ExpectedFile* row = expectedFiles; row->name; ++row) {
    if (os.compareText(row->name, name) == 0) {
      first = row;
      break;
    }
  }
  if (!first) return true;
  bool result = first->examined;
  for (ExpectedFile* row = first; row->name && !result; ++row) {
    if (os.compareText(row->name, name) != 0) continue;
    // Each candidate row opens the file again; a file that does not open
    // matches no row.
    platform::Handle file =
        os.openFile(targetPath, platform::OpenMode::kQueryExclusive);
    if (file == platform::kInvalidHandle) continue;
    std::uint64_t size = 0;
    bool measured = os.fileSize(file, &size);
    os.closeFile(file);
    if (measured && static_cast<std::uint32_t>(size) == row->size)
      result = true;
  }
  for (ExpectedFile* row = first; row->name; ++row) {
    if (os.compareText(row->name, name) == 0) row->examined = true;
  }
  return result;
}

}  // namespace

// A folder that cannot be listed, or whose listing fails part of the way,
// ends its level as if its entries were exhausted: the validation passes
// what it did not see, and the copy, which reads the listing's failures as
// failures, refuses such a patch anyway.
bool ValidateTree(const char* sourceDir, const char* targetDir,
                  const char* pattern) {
  if (!sourceDir || !targetDir || !pattern) return true;
  const platform::Ops& os = platform::Current();
  transfer::WalkEnd end = transfer::WalkFolder(
      os, sourceDir, targetDir, pattern,
      [&](const platform::FindData& entry, const TextString& sourcePath,
          const TextString& targetPath) {
        if (entry.attributes & platform::kAttrDirectory)
          return ValidateTree(sourcePath.GetText(), targetPath.GetText(),
                              pattern);
        return ExamineFile(os, entry.name, targetPath.GetText());
      });
  // A path that cannot be formed cannot be checked.
  return end != transfer::WalkEnd::kStopped &&
         end != transfer::WalkEnd::kPathFailed;
}
