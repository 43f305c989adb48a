/*
 * An in-memory file system that takes over the file entries of a FaultInjector's base table, so
 * calls made through the injector's wrapper are counted and can be failed before they reach these
 * functions. The constructor publishes the instance in g_fs, and every free function below works
 * on that one object, so only one fake can be live at a time. Entries live in nodes, a map keyed
 * by paths normalized by FakePath, and each gets a number from nextOrder that fixes its place in
 * listings and serves as its file identity. Open files and searches are kept in opens and searches
 * under handles drawn from the single nextHandle counter. Tests shape it with AddFolder and
 * AddFile, and read it back with Snapshot and Exists.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ascii.h"

namespace testing_fs {
namespace {

using platform::Handle;
using platform::kInvalidHandle;
using platform::OpenMode;

// The live fake, set by the constructor and cleared by the destructor; the Fs functions use it
// unchecked, so they must only run while a FakeFileSystem exists.
FakeFileSystem* g_fs = nullptr;

// Everything before the last backslash, or "" when there is none: "C:\a\b" gives "C:\a", and "C:"
// gives "", which stands for the top.
std::string ParentOf(const std::string& path) {
  std::string::size_type slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Everything after the last backslash; for a search path such as "C:\a\*.txt" this is the pattern
// "*.txt".
std::string NameOf(const std::string& path) {
  std::string::size_type slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pointer stays valid while other nodes are inserted (std::map), but not once its own node is
// erased.
FakeNode* Find(const std::string& path) {
  auto found = g_fs->nodes.find(FakePath(path));
  return found == g_fs->nodes.end() ? nullptr : &found->second;
}

// A top-level name has the parent "", which counts as a folder, so "C:" can be created without any
// node above it.
bool ParentIsFolder(const std::string& path) {
  std::string parent = ParentOf(FakePath(path));
  if (parent.empty()) return true;
  FakeNode* node = Find(parent);
  return node && node->folder;
}

// Open handles of any mode count here, query opens included, so they also block copy, move and
// delete.
bool IsOpen(const std::string& path) {
  std::string key = FakePath(path);
  for (const auto& open : g_fs->opens)
    if (open.second.path == key) return true;
  return false;
}

// A folder's word is kAttrDirectory plus kAttrReparsePoint for a junction.
std::uint32_t AttributesOf(const FakeNode& node) {
  // A folder's stored bits are dropped except the reparse flag. For example, read-only plus
  // reparse reports kAttrDirectory | kAttrReparsePoint.
  if (node.folder)
    return platform::kAttrDirectory |
           (node.attributes & platform::kAttrReparsePoint);
  return node.attributes;
}

// A file flagged as a device can't be opened or copied here.
bool Special(const FakeNode& node) {
  return !node.folder && (node.attributes & platform::kAttrDevice);
}

// Only files can be read-only; folders never are, whatever their stored bits.
bool ReadOnly(const FakeNode& node) {
  return !node.folder && (node.attributes & platform::kAttrReadOnly);
}

// The names a search of `folder` delivers: ".", "..", then creation order.
std::vector<std::string> Listing(const std::string& folder,
                                 const std::string& pattern) {
  // The direct children of `folder` are the keys that start with folder + "\" and contain no
  // further backslash; deeper descendants are skipped.
  std::vector<std::pair<std::uint64_t, std::string>> children;
  std::string prefix = folder + "\\";
  for (const auto& node : g_fs->nodes) {
    const std::string& path = node.first;
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    if (path.find('\\', prefix.size()) != std::string::npos) continue;
    children.push_back({node.second.order, path.substr(prefix.size())});
  }
  // Orders are unique, so this sorts by creation order; the map's own order is by key.
  std::sort(children.begin(), children.end());
  // "." and ".." lead the list but still have to match the pattern.
  std::vector<std::string> names = {".", ".."};
  for (const auto& child : children) names.push_back(child.second);
  std::vector<std::string> selected;
  for (const std::string& name : names) {
    // "*.*" selects every name, including names without a dot, without consulting WildcardMatch.
    if (pattern == "*.*" || ascii::WildcardMatch(pattern.c_str(), name.c_str()))
      selected.push_back(name);
  }
  return selected;
}

// Delivers the next entry; a listing that was set to break fails after
// delivering that many entries.
platform::FindNextResult Deliver(FakeFileSystem::Search& search,
                                 platform::FindData* entry) {
  const std::vector<std::string>& names = search.names;
  // The break count counts positions in the listing, "." and ".." included. For example, a count
  // of 3 delivers ".", ".." and the first child, and every later call gets kFailed.
  auto broken = g_fs->brokenListings_.find(search.folder);
  if (broken != g_fs->brokenListings_.end() && search.next >= broken->second)
    return platform::FindNextResult::kFailed;
  // The names were fixed when the search began, so entries deleted or moved away since then are
  // skipped; entries created since then never appear.
  while (search.next < names.size() && names[search.next] != "." &&
         names[search.next] != ".." &&
         !g_fs->nodes.count(search.folder + "\\" + names[search.next]))
    ++search.next;
  if (search.next >= names.size())
    return platform::FindNextResult::kNoMoreEntries;
  const std::string& name = names[search.next++];
  // A name longer than the FindData buffer is cut to fit.
  std::snprintf(entry->name, sizeof(entry->name), "%s", name.c_str());
  entry->size = 0;
  if (name == "." || name == "..") {
    entry->attributes = platform::kAttrDirectory;
  } else {
    // The loop above made sure this key exists, so operator[] does not create a node.
    const FakeNode& node = g_fs->nodes[search.folder + "\\" + name];
    entry->attributes = AttributesOf(node);
    if (!node.folder) entry->size = node.content.size();
  }
  return platform::FindNextResult::kEntry;
}

// Folders and device files are refused in every mode, before sharing is looked at.
Handle FsOpenFile(const char* path, OpenMode mode) {
  std::string key = FakePath(path);
  FakeNode* node = Find(key);
  if (node && (node->folder || Special(*node))) return kInvalidHandle;
  // Share modes bind only opens that access data: a query open (access 0)
  // neither meets nor causes a sharing violation.
  for (const auto& open : g_fs->opens) {
    if (open.second.path != key || mode == OpenMode::kQueryExclusive ||
        open.second.mode == OpenMode::kQueryExclusive)
      continue;
    // Two data opens of one path coexist only when both are kReadShared. For example, an open
    // kReadShared makes kReadExclusive or any write mode fail here.
    if (!(mode == OpenMode::kReadShared &&
          open.second.mode == OpenMode::kReadShared))
      return kInvalidHandle;  // sharing violation
  }
  // The sharing check runs first, so a busy path fails even in modes that would have created it.
  switch (mode) {
    case OpenMode::kReadExclusive:
    case OpenMode::kReadShared:
    case OpenMode::kQueryExclusive:
      if (!node) return kInvalidHandle;
      break;
    case OpenMode::kReadWriteExisting:
      if (!node || ReadOnly(*node)) return kInvalidHandle;
      break;
    case OpenMode::kWriteNew:
      // kWriteNew needs the parent to exist already; AddFile would create missing parents, so this
      // check is what prevents implicit folders.
      if (node || !ParentIsFolder(key)) return kInvalidHandle;
      g_fs->AddFile(key, "");
      break;
    case OpenMode::kWriteCreate:
      // An existing file is emptied but keeps its attributes and order, and so its identity.
      if (node && ReadOnly(*node)) return kInvalidHandle;
      if (!node && !ParentIsFolder(key)) return kInvalidHandle;
      if (node)
        node->content.clear();
      else
        g_fs->AddFile(key, "");
      break;
  }
  // Files and searches take handles from the same counter, so the two kinds never share a number;
  // each new open starts at position 0.
  Handle handle = g_fs->nextHandle++;
  // The open keeps the key, not a pointer to the node; reads and writes look the node up each
  // time, and delete and move refuse open paths.
  g_fs->opens[handle] = {key, mode, 0};
  return handle;
}

// The data access an open mode grants, as CreateFileA's access word does.
bool Reads(OpenMode mode) {
  // kWriteNew also grants reading, while kWriteCreate doesn't; kQueryExclusive grants neither, so
  // reads and writes through a query handle fail.
  return mode == OpenMode::kReadExclusive || mode == OpenMode::kReadShared ||
         mode == OpenMode::kWriteNew || mode == OpenMode::kReadWriteExisting;
}
bool Writes(OpenMode mode) {
  return mode == OpenMode::kWriteCreate || mode == OpenMode::kWriteNew ||
         mode == OpenMode::kReadWriteExisting;
}

bool FsReadFile(Handle file, void* buffer, std::uint32_t size,
                std::uint32_t* done) {
  auto open = g_fs->opens.find(file);
  // *done is cleared first, so every failure reports 0 bytes.
  if (done) *done = 0;
  if (open == g_fs->opens.end() || !Reads(open->second.mode)) return false;
  const std::string& content = g_fs->nodes[open->second.path].content;
  std::size_t position = open->second.position;
  // A read at or past the end succeeds with 0 bytes. With 10 bytes of content, position 8 and size
  // 4, count is 2 and the position ends at 10.
  std::size_t count =
      position >= content.size()
          ? 0
          : std::min<std::size_t>(size, content.size() - position);
  if (count) std::memcpy(buffer, content.data() + position, count);
  open->second.position += count;
  if (done) *done = static_cast<std::uint32_t>(count);
  return true;
}

bool FsWriteFile(Handle file, const void* data, std::uint32_t size) {
  auto open = g_fs->opens.find(file);
  if (open == g_fs->opens.end() || !Writes(open->second.mode)) return false;
  std::string& content = g_fs->nodes[open->second.path].content;
  std::size_t position = open->second.position;
  // Writing past the end grows the content. For "abc" at position 1, writing "XYZW" resizes it to
  // 5 and gives "aXYZW", with the position at 5.
  if (content.size() < position + size) content.resize(position + size);
  content.replace(position, size, static_cast<const char*>(data), size);
  open->second.position += size;
  return true;
}

bool FsSeekToStart(Handle file) {
  auto open = g_fs->opens.find(file);
  if (open == g_fs->opens.end()) return false;
  open->second.position = 0;
  return true;
}

bool FsFileSize(Handle file, std::uint64_t* size) {
  auto open = g_fs->opens.find(file);
  if (open == g_fs->opens.end()) return false;
  *size = g_fs->nodes[open->second.path].content.size();
  return true;
}

// Nothing is buffered, so a flush only checks that the handle is open.
bool FsFlushFile(Handle file) { return g_fs->opens.count(file) != 0; }

// Closing a handle twice fails the second time.
bool FsCloseFile(Handle file) { return g_fs->opens.erase(file) != 0; }

// An open for shared reading, its size and the close, in one.
bool FsSharedFileSize(const char* path, std::uint64_t* size) {
  // This calls FsOpenFile directly, so its open and close are not counted as separate calls.
  // Sharing still applies: a file held by a non-shared data open fails here.
  Handle file = FsOpenFile(path, OpenMode::kReadShared);
  if (file == kInvalidHandle) return false;
  std::uint64_t found = 0;
  FsFileSize(file, &found);
  FsCloseFile(file);
  if (size) *size = found;
  return true;
}

Handle FsFindFirst(const char* searchPath, platform::FindData* entry) {
  std::string path = FakePath(searchPath);
  // The last part of the search path is the pattern and the rest is the folder. A path with no
  // backslash names the top "", which has no node, so the search fails.
  std::string folder = ParentOf(path);
  FakeNode* node = Find(folder);
  if (!node || !node->folder) return kInvalidHandle;
  FakeFileSystem::Search search{folder, NameOf(path), 0,
                                Listing(folder, NameOf(path))};
  // When nothing matches, or the listing breaks at 0, no search is stored and the caller gets an
  // invalid handle, never an empty search.
  if (Deliver(search, entry) != platform::FindNextResult::kEntry)
    return kInvalidHandle;
  Handle handle = g_fs->nextHandle++;
  g_fs->searches[handle] = search;
  return handle;
}

platform::FindNextResult FsFindNext(Handle handle, platform::FindData* entry) {
  auto search = g_fs->searches.find(handle);
  if (search == g_fs->searches.end()) return platform::FindNextResult::kFailed;
  return Deliver(search->second, entry);
}

bool FsFindClose(Handle handle) { return g_fs->searches.erase(handle) != 0; }

// Every entry's attribute word is exact here, so the basic search is the
// full one.
Handle FsFindFirstBasic(const char* searchPath, platform::FindData* entry) {
  return FsFindFirst(searchPath, entry);
}

std::uint32_t FsGetAttributes(const char* path) {
  FakeNode* node = Find(path);
  if (!node) return platform::kInvalidAttributes;
  return AttributesOf(*node);
}

platform::EntryState FsLookupEntry(const char* path,
                                   std::uint32_t* attributes) {
  std::string key = FakePath(path);
  // An entry marked unreadable reports kUnknown whether or not it exists, and *attributes is left
  // untouched; it is also left untouched when the entry is absent.
  if (g_fs->unreadable_.count(key)) return platform::EntryState::kUnknown;
  FakeNode* node = Find(key);
  if (!node) return platform::EntryState::kAbsent;
  if (attributes) *attributes = AttributesOf(*node);
  return platform::EntryState::kPresent;
}

// Resolves "." and ".." by name; the root ("") is its own parent.
std::string Resolve(const std::string& path) {
  std::vector<std::string> parts;
  std::string key = FakePath(path);
  std::size_t start = 0;
  // Using <= also handles the last part after the final backslash; empty parts from doubled
  // separators are dropped. For example, "C:\a\.\b\..\c" resolves to "C:\a\c", and "..\x" resolves
  // to "x".
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    std::string part = key.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string resolved;
  for (const std::string& part : parts)
    resolved += (resolved.empty() ? "" : "\\") + part;
  return resolved;
}

bool FsFileIdentity(const char* path, platform::FileIdentity* identity) {
  std::string key = Resolve(path);
  // There is one volume, so identity comes down to the index.
  identity->volume = 1;
  if (key.empty()) {
    identity->index = 0;
    return true;
  }
  // Two names of one entry (a junction) share its identity.
  auto alias = g_fs->aliases_.find(key);
  // Only an exact alias key maps to its target; a path below an alias isn't rewritten.
  if (alias != g_fs->aliases_.end()) key = alias->second;
  FakeNode* node = Find(key);
  if (!node) return false;
  // The index is the creation order, so a moved file, which gets a new order, also gets a new
  // identity.
  identity->index = node->order;
  return true;
}

bool FsFreeSpace(const char* path, std::uint64_t* bytes) {
  if (!Find(path)) return false;
  *bytes = g_fs->freeSpace_;
  return true;
}

bool FsSetAttributes(const char* path, std::uint32_t attributes) {
  FakeNode* node = Find(path);
  if (!node) return false;
  // A folder accepts the call but keeps its word. A file given 0 stores kAttrNormal, so reading it
  // back gives kAttrNormal.
  if (!node->folder)
    node->attributes = attributes == 0 ? platform::kAttrNormal : attributes;
  return true;
}

bool FsCreateDirectory(const char* path) {
  // Unlike AddFolder, no missing parents are created, and any existing entry at the path, file or
  // folder, makes this fail.
  if (Find(path) || !ParentIsFolder(path)) return false;
  g_fs->AddFolder(path);
  return true;
}

bool FsRemoveDirectory(const char* path) {
  std::string key = FakePath(path);
  FakeNode* node = Find(key);
  if (!node || !node->folder) return false;
  std::string prefix = key + "\\";
  // Any key below the folder means it isn't empty; open handles are not checked.
  for (const auto& other : g_fs->nodes)
    if (other.first.compare(0, prefix.size(), prefix) == 0) return false;
  g_fs->nodes.erase(key);
  return true;
}

bool FsCopyFile(const char* from, const char* to, bool failIfExists) {
  FakeNode* source = Find(from);
  // An open handle of any mode on either path makes the copy fail.
  if (!source || source->folder || Special(*source) || IsOpen(from) ||
      IsOpen(to))
    return false;
  FakeNode* target = Find(to);
  // A replaced target keeps its order, and so its identity, but takes the source's content and
  // attributes, read-only included.
  if (target && (failIfExists || target->folder || ReadOnly(*target)))
    return false;
  if (!ParentIsFolder(to)) return false;
  std::string content = source->content;
  std::uint32_t attributes = source->attributes;
  if (target) {
    target->content = content;
    target->attributes = attributes;
  } else {
    g_fs->AddFile(to, content, attributes);
  }
  return true;
}

bool FsMoveFile(const char* from, const char* to, bool replaceExisting) {
  std::string fromKey = FakePath(from);
  std::string toKey = FakePath(to);
  FakeNode* source = Find(fromKey);
  if (!source || source->folder || IsOpen(fromKey) || IsOpen(toKey))
    return false;
  // The parent check comes before the same-name case, so a move onto itself succeeds only under an
  // existing folder, even when replaceExisting is false.
  if (!ParentIsFolder(toKey)) return false;
  if (fromKey == toKey) return true;
  FakeNode* target = Find(toKey);
  if (target && (!replaceExisting || target->folder || ReadOnly(*target)))
    return false;
  // The node is copied out before the erase, which frees what `source` points to. The new order
  // moves it to the end of listings and gives it a new identity.
  FakeNode moved = *source;
  moved.order = g_fs->nextOrder++;
  g_fs->nodes.erase(fromKey);
  g_fs->nodes[toKey] = moved;
  return true;
}

bool FsDeleteFile(const char* path) {
  // Unreadable entries can't be deleted, just as they can't be looked up.
  if (g_fs->unreadable_.count(FakePath(path))) return false;
  FakeNode* node = Find(path);
  if (!node || node->folder || ReadOnly(*node) || IsOpen(path)) return false;
  g_fs->nodes.erase(FakePath(path));
  return true;
}

bool FsFlushDirectory(const char* path) {
  FakeNode* node = Find(path);
  return node && node->folder;
}

bool FsIsRunningExecutable(const char* path) {
  // Both sides are resolved, so "C:\a\..\p.exe" matches "C:\p.exe"; the comparison is
  // case-sensitive. An empty self_ means no path counts as the running program.
  return !g_fs->self_.empty() && Resolve(path) == Resolve(g_fs->self_);
}

bool FsFlushVolume(const char* path) {
  // volumeFlush_ turns volume flushes off for every path.
  return g_fs->volumeFlush_ && Find(path) != nullptr;
}

bool FsReleaseCache(const char* path) { return Find(path) != nullptr; }

// The fake has no message queue, so there is never a message to dispatch.
bool FsDispatchOneMessage() { return false; }

}  // namespace

// A folder prints as "folder". A file prints its attribute word in hex and at most 40 characters
// of content, with "..." marking a cut.
void PrintTo(const FakeNode& node, std::ostream* out) {
  if (node.folder) {
    *out << "folder";
    return;
  }
  *out << "file 0x" << std::hex << node.attributes << std::dec << " \""
       << (node.content.size() > 40 ? node.content.substr(0, 40) + "..."
                                    : node.content)
       << "\"";
}

std::string FakePath(const std::string& path) {
  std::string key = path;
  // Only separators are normalized: "C:/a/b/" becomes "C:\a\b", and a lone "\" is kept. Dots and
  // doubled separators stay as they are, so those keys differ from the resolved form.
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

FakeFileSystem::FakeFileSystem(platform::FaultInjector& injector) {
  g_fs = this;
  // Only file-system entries are replaced here; comparison, messages, registry, processes and
  // module names keep the base table's functions. Calls to the replaced entries need a live fake.
  platform::Ops& ops = injector.Base();
  ops.openFile = FsOpenFile;
  ops.readFile = FsReadFile;
  ops.writeFile = FsWriteFile;
  ops.seekToStart = FsSeekToStart;
  ops.fileSize = FsFileSize;
  ops.flushFile = FsFlushFile;
  ops.closeFile = FsCloseFile;
  ops.findFirst = FsFindFirst;
  ops.findNext = FsFindNext;
  ops.findClose = FsFindClose;
  ops.getAttributes = FsGetAttributes;
  ops.setAttributes = FsSetAttributes;
  ops.createDirectory = FsCreateDirectory;
  ops.removeDirectory = FsRemoveDirectory;
  ops.copyFile = FsCopyFile;
  ops.moveFile = FsMoveFile;
  ops.deleteFile = FsDeleteFile;
  ops.flushDirectory = FsFlushDirectory;
  ops.isRunningExecutable = FsIsRunningExecutable;
  ops.flushVolume = FsFlushVolume;
  ops.releaseCache = FsReleaseCache;
  ops.lookupEntry = FsLookupEntry;
  ops.fileIdentity = FsFileIdentity;
  ops.freeSpace = FsFreeSpace;
  ops.dispatchOneMessage = FsDispatchOneMessage;
  ops.findFirstBasic = FsFindFirstBasic;
  ops.sharedFileSize = FsSharedFileSize;
}

FakeFileSystem::~FakeFileSystem() { g_fs = nullptr; }

void FakeFileSystem::AddFolder(const std::string& path) {
  std::string key = FakePath(path);
  // This does nothing for the top "" or for any existing key, file or folder. Missing ancestors
  // are created first, so parents always get smaller orders than their children.
  if (key.empty() || nodes.count(key)) return;
  std::string parent = ParentOf(key);
  if (!parent.empty()) AddFolder(parent);
  FakeNode node;
  node.folder = true;
  node.order = nextOrder++;
  nodes[key] = node;
}

void FakeFileSystem::AddFile(const std::string& path,
                             const std::string& content,
                             std::uint32_t attributes) {
  std::string key = FakePath(path);
  std::string parent = ParentOf(key);
  // Parents are created implicitly. An existing node at the key is replaced and gets a new order.
  if (!parent.empty()) AddFolder(parent);
  FakeNode node;
  node.content = content;
  node.attributes = attributes;
  node.order = nextOrder++;
  nodes[key] = node;
}

std::map<std::string, FakeNode> FakeFileSystem::Snapshot(
    const std::string& root) const {
  // Only descendants are included, not the root itself, under paths relative to it. Order is
  // zeroed so snapshots compare by kind, content and attributes, not by creation history.
  std::map<std::string, FakeNode> result;
  std::string prefix = FakePath(root) + "\\";
  for (const auto& node : nodes) {
    if (node.first.compare(0, prefix.size(), prefix) != 0) continue;
    FakeNode copy = node.second;
    copy.order = 0;
    result[node.first.substr(prefix.size())] = copy;
  }
  return result;
}

bool FakeFileSystem::Exists(const std::string& path) const {
  return nodes.count(FakePath(path)) != 0;
}

void FakeFileSystem::CloseAllHandles() {
  // Dropping all handles lifts every sharing and IsOpen block at once.
  opens.clear();
  searches.clear();
}

bool FakeFileSystem::HoldOpen(const std::string& path) {
  // The open is made directly and its handle is not kept, so the file stays blocked for delete,
  // move, copy and other data opens until CloseAllHandles. Missing, read-only and folder paths
  // fail.
  return FsOpenFile(path.c_str(), OpenMode::kReadWriteExisting) !=
         kInvalidHandle;
}

}  // namespace testing_fs
