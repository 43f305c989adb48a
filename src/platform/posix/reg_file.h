// The registry editor's export file (.reg) in memory: the reader that turns
// the file's bytes into keys and values, the writer that turns them back into
// bytes in the file's own encoding, and the lookups that the POSIX registry
// stand-in (registry_posix.cpp) makes on them. No OS calls: the stand-in
// reads and replaces the file, this code only sees its bytes.
//
// Accepted forms:
//  - "Windows Registry Editor Version 5.00" in UTF-16LE with a byte-order
//    mark (what regedit writes), or in UTF-8 with or without a mark (what
//    `reg export` may write); "REGEDIT4" in Windows-1252;
//  - [KEY] sections, [-KEY] removing a key with its subkeys, "name"=... and
//    @=... values, "name"=- removing a value, ';' comments;
//  - data "text" (escapes \\ \" and Wine's \n \r \0), dword:XXXXXXXX,
//    hex:..., hex(N):... (lines continued with a trailing backslash) and
//    Wine's str(N):"text".
// Key and value names compare without regard to case; HKLM stands for
// HKEY_LOCAL_MACHINE. The writer puts out the header the file had, in its
// encoding; comments and the layout of the read file are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace posix {
namespace reg {

using Text = std::u16string;  // UTF-16 code units, as the registry holds them

// Value types beyond the two texts of platform.h (REG_* values).
constexpr std::uint32_t kTypeBinary = 3;       // REG_BINARY
constexpr std::uint32_t kTypeDword = 4;        // REG_DWORD
constexpr std::uint32_t kTypeMultiString = 7;  // REG_MULTI_SZ

// How the file's bytes were encoded; the writer keeps it.
enum class Encoding { kUtf16, kUtf8, kUtf8WithMark, kAnsi };

struct Value {
  Text name;  // empty for the default value (@)
  std::uint32_t type;
  // Raw data as the registry holds it: string types in UTF-16LE with their
  // terminating NUL, everything else as bytes.
  std::string data;
};

struct Key {
  Text path;  // full path, root spelled out: HKEY_LOCAL_MACHINE\...
  std::vector<Value> values;
};

struct File {
  Encoding encoding = Encoding::kUtf16;
  bool regedit4 = false;  // the REGEDIT4 header (texts in hex are ANSI)
  std::vector<Key> keys;  // in the order of first appearance
};

// Reads a file's bytes; false when they are not an export file (no header
// line). Lines that cannot be read are skipped, as regedit skips them.
bool Parse(const std::string& bytes, File* file);

// The bytes of a file with these keys, in its encoding and under its header
// (lines end in CR LF, long hex data is continued as regedit continues it).
// Parse reads them back as the same keys and values when the file is in a
// form that regedit writes (version 5.00 in Unicode, REGEDIT4 in
// Windows-1252) and holds nothing that the format cannot carry back: a value
// name with a line break, a key name that begins with '-' or ends in a
// blank. A file in another form (version 5.00 in Windows-1252, REGEDIT4 in
// Unicode) may read back otherwise where it holds characters beyond ASCII.
std::string Serialize(const File& file);

// Key and value names: equal without regard to case (ASCII and Latin-1
// letters).
bool SameName(const Text& a, const Text& b);
// True when `path` lies strictly below `ancestor`.
bool IsBelow(const Text& path, const Text& ancestor);
// A key path as the file names it: no blanks around it, no trailing
// backslash, HKLM spelt out.
Text CanonicalPath(Text path);

// The key named `path` in the file, or null.
const Key* FindKey(const File& file, const Text& path);
// A key exists when the file names it or any key below it.
bool KeyExists(const File& file, const Text& path);
// Whether any key of the file lies below `path`.
bool HasSubkeys(const File& file, const Text& path);
// The key that a 32-bit program reaches for `path` (see the .cpp).
Text ResolveView(const File& file, const Text& path);
// Removes the key `path` (not its subkeys); its parent stays named in the
// file, as it stays in the registry.
void RemoveKey(File* file, const Text& path);

// Windows-1252 bytes as UTF-16, and back ('?' for what the code page lacks).
Text FromAnsi(const char* bytes, std::size_t length);
std::string ToAnsi(const Text& text);
// The data of a value as RegQueryValueExA hands it over: texts in
// Windows-1252 with their terminating NUL, other types unchanged.
std::string AnsiData(const Value& value);

}  // namespace reg
}  // namespace posix
}  // namespace platform
