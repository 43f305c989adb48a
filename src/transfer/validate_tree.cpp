// Installation validation: the first walk over the patch tree.
#include "common/pump_messages.h"
#include "transfer/transfer.h"
#include "transfer/walk_rules.h"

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

bool ValidateTree(const char* sourceDir, const char* targetDir,
                  const char* pattern) {
  if (!sourceDir || !targetDir || !pattern) return true;
  const platform::Ops& os = platform::Current();
  TextString searchPath;
  if (!transfer::FormPath(searchPath, sourceDir, pattern)) return true;
  platform::FindData entry;
  platform::Handle search = os.findFirst(searchPath.GetText(), &entry);
  if (search == platform::kInvalidHandle) return true;
  bool result = true;
  TextString sourcePath;
  TextString targetPath;
  do {
    // Dot names (".", "..", staged files, backups, the journal) are passed
    // over without even a queue drain.
    if (entry.name[0] == '.') continue;
    if (!transfer::FormPath(sourcePath, sourceDir, entry.name) ||
        !transfer::FormPath(targetPath, targetDir, entry.name)) {
      result = false;  // a path that cannot be formed cannot be checked
    } else if (!transfer::IsSkippedEntry(os, entry, sourcePath)) {
      if (entry.attributes & platform::kAttrDirectory)
        result =
            ValidateTree(sourcePath.GetText(), targetPath.GetText(), pattern);
      else
        result = ExamineFile(os, entry.name, targetPath.GetText());
    }
    PumpMessages();
    if (!result) break;
  } while (os.findNext(search, &entry));
  os.findClose(search);
  return result;
}
