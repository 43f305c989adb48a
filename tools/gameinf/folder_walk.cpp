/*
 * Lists folders and compares files through the platform's ops table. ListFolder reads one folder
 * with findFirst and findNext, drops "." and "..", sorts the names by byte order, and reports
 * false unless the search ended with no more entries. ListTree starts the recursive ListInto at
 * the root. ListInto builds '\'-joined relative paths and appends each entry before it descends,
 * so every folder is followed directly by what it holds. SameContent compares sizes first and then
 * reads both files in 64 KiB chunks. IsFolder and Exists both rest on getAttributes.
 */
#include "folder_walk.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace {

// Chunk size for SameContent; each call allocates two buffers of this size.
constexpr std::uint32_t kChunk = 64 * 1024;

// `relative` is "" for the root itself. Each entry is pushed before its children, so a root
// holding folder "a" with file "x" yields "a" and then "a\x".
void ListInto(const std::string& root, const std::string& relative,
              std::vector<TreeEntry>* entries,
              std::vector<std::string>* unreadable) {
  std::vector<TreeEntry> here;
  std::string folder = relative.empty() ? root : JoinPath(root, relative);
  // The failing relative path is recorded ("" for the root) and only this branch stops; the
  // caller's loop goes on with the siblings.
  if (!ListFolder(folder, &here)) {
    unreadable->push_back(relative);
    return;
  }
  for (TreeEntry& entry : here) {
    // Relative paths always use '\', whatever separator JoinPath chose for the root.
    entry.path = relative.empty() ? entry.name : relative + "\\" + entry.name;
    entries->push_back(entry);
    // Folders whose names begin with '.' are still recorded here but are not entered.
    if (entry.folder && entry.name[0] != '.')
      ListInto(root, entry.path, entries, unreadable);
  }
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  // A folder written with '/' alone (a Linux path) goes on with '/'.
  bool slashes = folder.find('/') != std::string::npos &&
                 folder.find('\\') == std::string::npos;
  // An empty folder still gets a separator: JoinPath("", "x") gives "\x", because `slashes` is
  // false when there is no '/'.
  if (path.empty() || (path.back() != '\\' && path.back() != '/'))
    path += slashes ? '/' : '\\';
  return path + name;
}

bool ListFolder(const std::string& folder, std::vector<TreeEntry>* entries) {
  const platform::Ops& os = platform::Current();
  platform::FindData found;
  std::string pattern = JoinPath(folder, "*.*");
  platform::Handle search = os.findFirst(pattern.c_str(), &found);
  if (search == platform::kInvalidHandle) return false;
  platform::FindNextResult next = platform::FindNextResult::kEntry;
  do {
    // Forces a terminator so that a name which fills the whole buffer still ends inside it.
    found.name[sizeof found.name - 1] = '\0';
    if (std::strcmp(found.name, ".") == 0 || std::strcmp(found.name, "..") == 0)
      continue;
    TreeEntry entry;
    entry.name = found.name;
    entry.folder = (found.attributes & platform::kAttrDirectory) != 0;
    // Folders get size 0; files take the size the search reported.
    entry.size = entry.folder ? 0 : found.size;
    entries->push_back(entry);
  } while ((next = os.findNext(search, &found)) ==
           platform::FindNextResult::kEntry);
  os.findClose(search);
  // Sorting happens after the whole listing, so findNext's order never matters to callers.
  std::sort(
      entries->begin(), entries->end(),
      [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
  // Half a folder is not taken for all of it.
  return next == platform::FindNextResult::kNoMoreEntries;
}

void ListTree(const std::string& root, std::vector<TreeEntry>* entries,
              std::vector<std::string>* unreadable) {
  ListInto(root, "", entries, unreadable);
}

bool IsFolder(const std::string& path) {
  std::uint32_t attributes = platform::Current().getAttributes(path.c_str());
  return attributes != platform::kInvalidAttributes &&
         (attributes & platform::kAttrDirectory) != 0;
}

bool Exists(const std::string& path) {
  return platform::Current().getAttributes(path.c_str()) !=
         platform::kInvalidAttributes;
}

bool SameContent(const std::string& a, const std::string& b, bool* same) {
  const platform::Ops& os = platform::Current();
  platform::Handle first =
      os.openFile(a.c_str(), platform::OpenMode::kReadShared);
  if (first == platform::kInvalidHandle) return false;
  platform::Handle second =
      os.openFile(b.c_str(), platform::OpenMode::kReadShared);
  if (second == platform::kInvalidHandle) {
    os.closeFile(first);
    return false;
  }
  std::uint64_t firstSize = 0;
  std::uint64_t secondSize = 0;
  // When the sizes differ, `*same` is already false and the loop below reads nothing.
  bool ok = os.fileSize(first, &firstSize) && os.fileSize(second, &secondSize);
  *same = ok && firstSize == secondSize;
  std::vector<char> left(kChunk);
  std::vector<char> right(kChunk);
  while (ok && *same) {
    std::uint32_t got = 0;
    std::uint32_t gotRight = 0;
    ok = os.readFile(first, left.data(), kChunk, &got) &&
         os.readFile(second, right.data(), kChunk, &gotRight);
    if (!ok) break;
    if (got != gotRight || std::memcmp(left.data(), right.data(), got) != 0)
      *same = false;
    // A short read ends the loop. With equal sizes both files end on the same chunk: for two 100
    // KiB files the first read gets 65536 bytes and the second gets 36864 < kChunk.
    if (got < kChunk) break;
  }
  os.closeFile(first);
  os.closeFile(second);
  // A true result only means both files could be read; the comparison itself is in `*same`.
  return ok;
}
