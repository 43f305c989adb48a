// Folders and files for the gameinf commands, through the platform's own
// calls (the ANSI calls on Windows), so that names are seen exactly as the
// patch run sees them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry below a root folder.
struct TreeEntry {
  std::string path;  // relative to the root, '\'-separated
  std::string name;  // the bare name
  bool folder = false;
  std::uint64_t size = 0;  // files: bytes (0 when it cannot be opened)
};

// `folder` + '\' (unless it already ends in '\' or '/') + `name`; '/' in
// place of '\' when the folder is written with '/' alone. The platform's
// calls take either; this keeps a printed path in one style.
std::string JoinPath(const std::string& folder, const std::string& name);

// The entries of one folder without "." and "..", sorted by name (byte
// order). False when the folder cannot be listed.
bool ListFolder(const std::string& folder, std::vector<TreeEntry>* entries);

// Every entry below `root`, depth first: a folder, then what it holds,
// names sorted within each folder. Folders whose names begin with '.' are
// listed but not entered. `unreadable` receives the relative paths of
// folders that could not be listed ("" for the root itself).
void ListTree(const std::string& root, std::vector<TreeEntry>* entries,
              std::vector<std::string>* unreadable);

bool IsFolder(const std::string& path);
bool Exists(const std::string& path);

// Whether two files hold the same bytes. False in `*same` when they differ;
// the result is false when either cannot be read.
bool SameContent(const std::string& a, const std::string& b, bool* same);
