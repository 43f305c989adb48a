// Fuzzes the registry export file's reader and writer (reg_file.h) with
// arbitrary bytes, in memory. Beyond "no crash, overflow, leak or undefined
// behaviour", for every input that reads as an export file:
//  - a rewrite keeps every key and value, the encoding and the header, when
//    the file is in a form that regedit writes (version 5.00 in Unicode,
//    REGEDIT4 in Windows-1252) and holds nothing that the format cannot
//    carry back (a value name with a line break, a key name that begins
//    with '-' or ends in a blank); see Serialize in reg_file.h;
//  - whatever the file, once rewritten it is stable: writing what was read
//    back gives the same bytes;
//  - deleting the installer's key as the builder does (the key alone, its
//    parent kept) and writing the file leaves a file in which that key is
//    gone from the 32-bit view.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/reg_file.h"

namespace {

namespace reg = platform::posix::reg;

const char16_t kInstallerKey[] =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0";

void Check(bool condition) {
  if (!condition) std::abort();
}

// Regedit's own forms, and nothing in them that a rewrite cannot carry.
bool RewriteKeepsAll(const reg::File& file) {
  if (file.regedit4 != (file.encoding == reg::Encoding::kAnsi)) return false;
  for (const reg::Key& key : file.keys) {
    if (!key.path.empty() &&
        (key.path[0] == u'-' || key.path.back() == u' ' ||
         key.path.back() == u'\t' || key.path.back() == u'\r'))
      return false;
    for (const reg::Value& value : key.values)
      if (value.name.find(u'\n') != reg::Text::npos) return false;
  }
  return true;
}

bool SameFile(const reg::File& a, const reg::File& b) {
  if (a.encoding != b.encoding || a.regedit4 != b.regedit4 ||
      a.keys.size() != b.keys.size())
    return false;
  for (std::size_t k = 0; k < a.keys.size(); ++k) {
    const reg::Key& x = a.keys[k];
    const reg::Key& y = b.keys[k];
    if (x.path != y.path || x.values.size() != y.values.size()) return false;
    for (std::size_t v = 0; v < x.values.size(); ++v)
      if (x.values[v].name != y.values[v].name ||
          x.values[v].type != y.values[v].type ||
          x.values[v].data != y.values[v].data)
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  reg::File file;
  if (!reg::Parse(bytes, &file)) return 0;

  // The run's query: the installer's key in the 32-bit view, its value in
  // the ANSI form.
  reg::Text key = reg::ResolveView(file, kInstallerKey);
  if (const reg::Key* found = reg::FindKey(file, key)) {
    for (const reg::Value& value : found->values)
      if (reg::SameName(value.name, u"InstallPath")) (void)reg::AnsiData(value);
  }

  // A rewrite keeps what it can carry; after one rewrite, the file is
  // stable.
  reg::File once;
  Check(reg::Parse(reg::Serialize(file), &once));
  if (RewriteKeepsAll(file)) Check(SameFile(once, file));
  std::string written = reg::Serialize(once);
  reg::File reread;
  Check(reg::Parse(written, &reread));
  Check(reg::Serialize(reread) == written);

  // The builder's deletion.
  if (reg::KeyExists(file, key) && !reg::HasSubkeys(file, key)) {
    reg::RemoveKey(&file, key);
    reg::File after;
    Check(reg::Parse(reg::Serialize(file), &after));
    Check(!reg::KeyExists(after, reg::ResolveView(after, kInstallerKey)));
  }
  return 0;
}
