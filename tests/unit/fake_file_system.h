// An in-memory file system with Win32 behaviour for the transfer tests.
//
// It replaces the file and folder entries of a FaultInjector's Base() table,
// so the core runs over it unchanged while the injector counts, fails or
// stops calls. Paths use '\' (a '/' is taken as '\'); names compare exactly.
// Enumeration delivers "." and ".." and then the entries in the order they
// were created, not sorted, so tests can tell "the order the enumeration
// delivers" from name order. Opens follow Win32 sharing: of the opens that
// access data only two kReadShared ones of one file may coexist; a query
// open (access 0) is never refused for sharing. Read-only files refuse to be
// written, replaced or deleted, as on Windows. A file whose attributes hold
// kAttrDevice is a special file (it never opens or copies); a folder whose
// attributes hold kAttrReparsePoint stands for a junction (its entries are
// its own: the fake does not resolve links).
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "platform/fault_injection.h"

namespace testing_fs {

struct FakeNode {
  bool folder = false;
  std::string content;
  std::uint32_t attributes = platform::kAttrNormal;  // files only
  std::uint64_t order = 0;                           // creation order

  bool operator==(const FakeNode& other) const {
    return folder == other.folder && content == other.content &&
           attributes == other.attributes;
  }
};

// Readable test output: "file 0x80 \"content\"" or "folder".
void PrintTo(const FakeNode& node, std::ostream* out);

// Normalises separators to '\' and drops a trailing one.
std::string FakePath(const std::string& path);

class FakeFileSystem {
 public:
  // Installs the fake into `injector.Base()`; only one fake at a time.
  explicit FakeFileSystem(platform::FaultInjector& injector);
  ~FakeFileSystem();
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // Fixture building; parents are created as needed.
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, const std::string& content,
               std::uint32_t attributes = platform::kAttrNormal);

  // Every entry below `root` (not `root` itself), keyed by relative path.
  std::map<std::string, FakeNode> Snapshot(const std::string& root) const;
  bool Exists(const std::string& path) const;

  // What a process's death does to its handles: they are all closed.
  void CloseAllHandles();
  // Opens `path` as another process holding it with no sharing would.
  bool HoldOpen(const std::string& path);

  // Whether the volume can be flushed in one call (POSIX) or not (Win32).
  void SetVolumeFlush(bool available) { volumeFlush_ = available; }
  // The path isRunningExecutable answers true for.
  void SetRunningExecutable(const std::string& path) { self_ = path; }
  // What freeSpace answers for every volume.
  void SetFreeSpace(std::uint64_t bytes) { freeSpace_ = bytes; }
  // Makes the listing of `folder` fail after `delivered` entries ("." and
  // ".." included).
  void BreakListing(const std::string& folder, std::size_t delivered) {
    brokenListings_[FakePath(folder)] = delivered;
  }
  // Makes lookupEntry answer "could not look" for `path`, and deleteFile
  // fail, as for a name the system cannot handle.
  void MakeUnreadable(const std::string& path) {
    unreadable_.insert(FakePath(path));
  }
  void ClearUnreadable() { unreadable_.clear(); }
  // Gives `alias` the identity of `path`, as a junction has its target's.
  void SetSameIdentity(const std::string& alias, const std::string& path) {
    aliases_[FakePath(alias)] = FakePath(path);
  }
  // Marks a folder as a junction (see above).
  void MarkJunction(const std::string& folder) {
    nodes[FakePath(folder)].attributes |= platform::kAttrReparsePoint;
  }

  // Used by the table functions.
  struct Open {
    std::string path;
    platform::OpenMode mode;
    std::size_t position;
  };
  struct Search {
    std::string folder;
    std::string pattern;
    std::size_t next;  // index into the ordered listing
  };
  std::map<std::string, FakeNode> nodes;
  std::map<platform::Handle, Open> opens;
  std::map<platform::Handle, Search> searches;
  platform::Handle nextHandle = 100;
  std::uint64_t nextOrder = 1;
  bool volumeFlush_ = false;
  std::string self_;
  std::uint64_t freeSpace_ = std::uint64_t{1} << 40;
  std::map<std::string, std::size_t> brokenListings_;
  std::set<std::string> unreadable_;
  std::map<std::string, std::string> aliases_;
};

}  // namespace testing_fs
