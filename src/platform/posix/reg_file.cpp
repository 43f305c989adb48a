// The registry editor's export file in memory: reader, writer and lookups.
// See reg_file.h for the forms accepted. Pure code: bytes in, bytes out.
#include "platform/posix/reg_file.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "platform/windows_1252.h"

namespace platform {
namespace posix {
namespace reg {
namespace {

// ---- encodings --------------------------------------------------------------

// Decodes UTF-8; false on a malformed sequence.
bool FromUtf8(const std::string& bytes, std::size_t start, Text* text) {
  // Each pass reads one sequence: the lead byte's high bits give the count of continuation bytes
  // (0 to 3) and its low bits start the code point, and any other lead byte, such as a stray
  // 0x80..0xBF, fails the whole decode.
  for (std::size_t i = start; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::uint32_t code;
    int extra;
    if (c < 0x80) {
      code = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      code = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // The sequence must fit inside the bytes, so one cut off at the end fails: a lone 0xE2 as the
    // last byte has i + 2 >= size.
    if (i + extra >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then (0x82 << 6) |
      // 0x2C = 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    i += 1 + extra;
    // Code points beyond U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      *text += static_cast<char16_t>(0xD800 + (code >> 10));
      *text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      *text += static_cast<char16_t>(code);
    }
  }
  return true;
}

// Encodes UTF-16 as UTF-8; a surrogate without its partner is encoded on its
// own, as the decoder above reads it back.
std::string ToUtf8(const Text& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = text[i];
    // A high surrogate directly followed by a low one is joined back into one code point, the
    // reverse of the split in FromUtf8: D83D DE00 gives U+1F600.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    windows1252::AppendUtf8(bytes, code);
  }
  return bytes;
}

// A name's letter as names compare: the ASCII fold, and beyond it the
// Latin-1 capitals U+00C0..U+00DE (not the sign U+00D7) as their small
// letters, since registry names are Unicode and compare so on Windows.
char16_t FoldName(char16_t c) {
  // For example É (U+00C9) folds to é (U+00E9), so the two compare equal in SameName.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return static_cast<char16_t>(c + 0x20);
  return ascii::ToLower(c);
}

bool IsStringType(std::uint32_t type) {
  return type == kRegTypeString || type == kRegTypeExpandString ||
         type == kTypeMultiString;
}

// Little-endian, low byte first: u"A" gives 0x41 0x00.
std::string Utf16Bytes(const Text& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

Text FromUtf16Bytes(const std::string& bytes) {
  Text text;
  // Bytes are taken in pairs, low byte first; an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

void TrimLeft(Text* text) {
  std::size_t start = 0;
  while (start < text->size() &&
         ((*text)[start] == u' ' || (*text)[start] == u'\t'))
    ++start;
  text->erase(0, start);
}

// CR is stripped here but not in TrimLeft, which is what removes the CR of a CR LF line after
// Parse splits at LF.
void TrimRight(Text* text) {
  while (!text->empty() && (text->back() == u' ' || text->back() == u'\t' ||
                            text->back() == u'\r'))
    text->pop_back();
}

// Linear search; the first key whose path matches under SameName answers. The pointer is into
// file->keys and lasts only until the vector next grows.
Key* FindKey(File* file, const Text& path) {
  for (Key& key : file->keys)
    if (SameName(key.path, path)) return &key;
  return nullptr;
}

Key* FindOrAddKey(File* file, const Text& path) {
  if (Key* key = FindKey(file, path)) return key;
  // push_back may reallocate the vector, so any Key pointer taken earlier can no longer be used
  // after a new key is added.
  file->keys.push_back({path, {}});
  return &file->keys.back();
}

// ---- reading ----------------------------------------------------------------

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Parses comma-separated hex bytes; false on anything else.
bool ParseHexBytes(const Text& text, std::string* bytes) {
  // Bytes are one or two hex digits, separated by commas with optional blanks. A digit followed by
  // a non-digit is taken alone ("1,2" gives 01 02), and a trailing comma is accepted ("01,02,"
  // gives two bytes). Empty text gives no bytes and succeeds.
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i >= text.size()) break;
    int high = HexDigit(text[i]);
    int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (high < 0) return false;
    if (low < 0) {  // a single digit
      *bytes += static_cast<char>(high);
      i += 1;
    } else {
      *bytes += static_cast<char>(high * 16 + low);
      i += 2;
    }
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i < text.size()) {
      if (text[i] != u',') return false;
      ++i;
    }
  }
  return true;
}

// Reads a quoted text starting at text[*pos] == '"'; *pos ends after the
// closing quote. False when the quote is not closed.
bool ParseQuoted(const Text& text, std::size_t* pos, Text* out) {
  std::size_t i = *pos + 1;
  while (i < text.size()) {
    char16_t c = text[i];
    if (c == u'"') {
      *pos = i + 1;
      return true;
    }
    // Only \\, \", \n, \r and \0 are translated; any other escape keeps both characters, so \t
    // stays a backslash and a 't'. A backslash as the very last character is copied as is, and the
    // quote is then left unclosed.
    if (c == u'\\' && i + 1 < text.size()) {
      char16_t next = text[i + 1];
      if (next == u'\\' || next == u'"') {
        *out += next;
      } else if (next == u'n') {
        *out += u'\n';
      } else if (next == u'r') {
        *out += u'\r';
      } else if (next == u'0') {
        *out += u'\0';
      } else {
        *out += c;
        *out += next;
      }
      i += 2;
      continue;
    }
    *out += c;
    ++i;
  }
  return false;
}

// Parses the data part of a value line into type and raw data.
bool ParseData(const Text& data, bool regedit4, std::uint32_t* type,
               std::string* raw) {
  // Text after the closing quote is ignored. The data keeps a terminating NUL: "ab" is stored as
  // 61 00 62 00 00 00.
  if (!data.empty() && data[0] == u'"') {
    std::size_t pos = 0;
    Text text;
    if (!ParseQuoted(data, &pos, &text)) return false;
    *type = kRegTypeString;
    *raw = Utf16Bytes(text + u'\0');
    return true;
  }
  auto startsWith = [&](const Text& prefix) {
    return data.size() >= prefix.size() &&
           SameName(data.substr(0, prefix.size()), prefix);
  };
  // The prefix compares without case, and only trailing blanks are trimmed, so "dword: 1" fails on
  // its blank. Up to 8 hex digits are allowed: "dword:ff" gives 255, stored little-endian as ff 00
  // 00 00.
  if (startsWith(u"dword:")) {
    Text digits = data.substr(6);
    TrimRight(&digits);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t number = 0;
    for (char16_t c : digits) {
      int digit = HexDigit(c);
      if (digit < 0) return false;
      number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    *type = kTypeDword;
    raw->clear();
    for (int i = 0; i < 4; ++i)
      *raw += static_cast<char>((number >> (8 * i)) & 0xFF);
    return true;
  }
  std::size_t colon = data.find(u':');
  if (colon == Text::npos) return false;
  Text head = data.substr(0, colon);
  Text body = data.substr(colon + 1);
  std::uint32_t valueType;
  bool isText = false;
  // A plain "hex:" head is binary; otherwise "hex(N)" or "str(N)" gives the type N in hex, and
  // "hex()" fails because the head must be longer than 5.
  if (SameName(head, u"hex")) {
    valueType = kTypeBinary;
  } else if ((head.size() > 5 && SameName(head.substr(0, 4), u"hex(") &&
              head.back() == u')') ||
             (head.size() > 5 && SameName(head.substr(0, 4), u"str(") &&
              head.back() == u')')) {
    isText = SameName(head.substr(0, 4), u"str(");
    // The digits lie between "(" and ")": "hex(2)" has size 6, so substr(4, 1) gives "2" and type
    // 2.
    Text digits = head.substr(4, head.size() - 5);
    if (digits.empty() || digits.size() > 8) return false;
    valueType = 0;
    for (char16_t c : digits) {
      int digit = HexDigit(c);
      if (digit < 0) return false;
      valueType = valueType * 16 + static_cast<std::uint32_t>(digit);
    }
  } else {
    return false;
  }
  *type = valueType;
  raw->clear();
  // With str(N), the quoted text is stored as UTF-16 with a terminating NUL whatever N is; only
  // the type comes from N.
  if (isText) {
    TrimLeft(&body);
    std::size_t pos = 0;
    Text text;
    if (body.empty() || body[0] != u'"' || !ParseQuoted(body, &pos, &text))
      return false;
    *raw = Utf16Bytes(text + u'\0');
    return true;
  }
  // An empty body is accepted, so "hex:" gives a value with no data.
  if (!ParseHexBytes(body, raw)) return false;
  // REGEDIT4 stores text data as ANSI bytes; keep UTF-16 inside.
  if (regedit4 && IsStringType(valueType))
    *raw = Utf16Bytes(FromAnsi(raw->data(), raw->size()));
  return true;
}

// ---- writing ----------------------------------------------------------------

Text Escaped(const Text& text) {
  // Only the backslash and the quote are escaped; line breaks pass through raw, which is why
  // SerializeText sends texts holding CR or LF to the hex form.
  Text out;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  return out;
}

// `column` is the width of the line so far. Each byte adds two digits and a comma. After the digit
// pair and comma of a byte, if the column is past 76, the line breaks with a backslash, CR LF and
// two blanks. From "@=hex:" (column 6), the break comes after the 24th byte, at column 78.
Text HexText(const std::string& bytes, std::size_t column) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  Text out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    column += 2;
    if (i + 1 < bytes.size()) {
      out += u',';
      ++column;
      if (column > 76) {  // regedit wraps its hex lines near 80 columns
        out += u"\\\r\n  ";
        column = 2;
      }
    }
  }
  return out;
}

Text SerializeText(const File& file) {
  // The header follows the regedit4 flag alone, whatever encoding the bytes will be written in.
  Text out = file.regedit4 ? Text(u"REGEDIT4\r\n")
                           : Text(u"Windows Registry Editor Version 5.00\r\n");
  for (const Key& key : file.keys) {
    out += u"\r\n[" + key.path + u"]\r\n";
    for (const Value& value : key.values) {
      Text line = value.name.empty() ? Text(u"@=")
                                     : u"\"" + Escaped(value.name) + u"\"=";
      Text text = FromUtf16Bytes(value.data);
      // Only a string value with exactly one NUL, at its end, an even byte count and no CR or LF
      // is written as quoted text. Any other string, for example one without its terminator, is
      // written in hex form with its type number.
      bool plainString =
          value.type == kRegTypeString && !text.empty() &&
          text.back() == u'\0' && text.find(u'\0') == text.size() - 1 &&
          value.data.size() % 2 == 0 && text.find(u'\n') == Text::npos &&
          text.find(u'\r') == Text::npos;
      if (plainString) {
        text.pop_back();
        line += u"\"" + Escaped(text) + u"\"";
      } else if (value.type == kTypeDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        // The four bytes are read little-endian and printed as 8 lowercase digits: 255 gives
        // dword:000000ff.
        for (int i = 3; i >= 0; --i)
          number = number * 256 + static_cast<unsigned char>(value.data[i]);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", number);
        line += FromAnsi(digits, std::strlen(digits));
      } else {
        std::string bytes = value.data;
        // This mirrors ParseData: under REGEDIT4, string types written in hex are converted to
        // ANSI bytes.
        if (file.regedit4 && IsStringType(value.type))
          bytes = ToAnsi(FromUtf16Bytes(bytes));
        if (value.type == kTypeBinary) {
          line += u"hex:";
        } else {
          char head[24];
          std::snprintf(head, sizeof head, "hex(%x):", value.type);
          line += FromAnsi(head, std::strlen(head));
        }
        // Passing the line's current width lets the wrap count the name and the "hex(N):" head.
        line += HexText(bytes, line.size());
      }
      out += line + u"\r\n";
    }
  }
  out += u"\r\n";
  return out;
}

}  // namespace

// ---- names and lookups ------------------------------------------------------

bool SameName(const Text& a, const Text& b) {
  // Folding maps one code unit to one code unit, so names of different lengths can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldName(a[i]) != FoldName(b[i])) return false;
  return true;
}

bool IsBelow(const Text& path, const Text& ancestor) {
  // There must be a backslash right after the ancestor and at least one character after it: "A\B"
  // is below "A", but "AB" and "A\" are not.
  if (path.size() <= ancestor.size() + 1) return false;
  if (path[ancestor.size()] != u'\\') return false;
  return SameName(path.substr(0, ancestor.size()), ancestor);
}

// Spells the root out in full; paths under other roots are kept as written.
Text CanonicalPath(Text path) {
  TrimLeft(&path);
  TrimRight(&path);
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  const Text kShort = u"HKLM";
  if (SameName(path.substr(0, kShort.size()), kShort) &&
      (path.size() == kShort.size() || path[kShort.size()] == u'\\'))
    path = u"HKEY_LOCAL_MACHINE" + path.substr(kShort.size());
  return path;
}

const Key* FindKey(const File& file, const Text& path) {
  for (const Key& key : file.keys)
    if (SameName(key.path, path)) return &key;
  return nullptr;
}

bool KeyExists(const File& file, const Text& path) {
  // A key named only through a subkey still exists: a file holding only "A\B" makes "A" exist.
  for (const Key& key : file.keys)
    if (SameName(key.path, path) || IsBelow(key.path, path)) return true;
  return false;
}

bool HasSubkeys(const File& file, const Text& path) {
  for (const Key& key : file.keys)
    if (IsBelow(key.path, path)) return true;
  return false;
}

// The 32-bit view. A file that holds any key under SOFTWARE\WOW6432Node is
// an export from 64-bit Windows: there the 32-bit view of SOFTWARE\X is
// SOFTWARE\WOW6432Node\X and nothing else, so a 64-bit key never shows
// through. Any other file (from 32-bit Windows, or written by hand) has one
// view.
Text ResolveView(const File& file, const Text& path) {
  const Text kSoftware = u"HKEY_LOCAL_MACHINE\\SOFTWARE";
  const Text kRedirected = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node";
  // Paths outside SOFTWARE and paths already inside the WOW6432Node key are returned unchanged.
  // The checks use SameName, so any case matches.
  if (!IsBelow(path, kSoftware) && !SameName(path, kSoftware)) return path;
  if (IsBelow(path, kRedirected) || SameName(path, kRedirected)) return path;
  if (!KeyExists(file, kRedirected)) return path;
  // The tail keeps its leading backslash and its own case: HKEY_LOCAL_MACHINE\SOFTWARE\X becomes
  // HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\X.
  return kRedirected + path.substr(kSoftware.size());
}

void RemoveKey(File* file, const Text& path) {
  // The vector is rebuilt without the key; its subkeys stay.
  std::vector<Key> kept;
  for (Key& key : file->keys)
    if (!SameName(key.path, path)) kept.push_back(std::move(key));
  file->keys.swap(kept);
  // The parent stays, as in the registry, even when the removed key was all
  // that named it in the file (this also keeps a 64-bit export's
  // WOW6432Node, and with it the file's 32-bit view).
  Text parentPath = path.substr(0, path.rfind(u'\\'));
  if (!KeyExists(*file, parentPath)) file->keys.push_back({parentPath, {}});
}

// ---- the file ---------------------------------------------------------------

// Parses the file's text; false when it is not an export file.
bool Parse(const std::string& bytes, File* file) {
  // Encoding detection runs in this order: the FF FE mark means UTF-16LE; the EF BB BF mark means
  // UTF-8, which must decode; a leading "REGEDIT4" means ANSI; bytes that decode as UTF-8 mean
  // UTF-8; anything else is ANSI. So a pure ASCII version 5.00 file is read, and later written, as
  // UTF-8. The encoding is set even when the header check below fails.
  Text text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    file->encoding = Encoding::kUtf16;
    text = FromUtf16Bytes(bytes.substr(2));
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    file->encoding = Encoding::kUtf8WithMark;
    if (!FromUtf8(bytes, 3, &text)) return false;
  } else if (bytes.compare(0, 8, "REGEDIT4") == 0) {
    file->encoding = Encoding::kAnsi;
    text = FromAnsi(bytes.data(), bytes.size());
  } else if (FromUtf8(bytes, 0, &text)) {
    file->encoding = Encoding::kUtf8;
  } else {
    file->encoding = Encoding::kAnsi;
    text = FromAnsi(bytes.data(), bytes.size());
  }

  // Split into lines, joining those continued by a trailing backslash.
  std::vector<Text> lines;
  Text pending;
  bool continuing = false;
  std::size_t start = 0;
  // A trimmed line ending in a backslash drops that backslash and takes the next line with its
  // leading blanks removed, so "hex:01,\" followed by "  02" becomes "hex:01,02". Lines starting
  // with '[' never continue. A continuation still open at the end of the text is kept.
  for (;;) {
    std::size_t end = text.find(u'\n', start);
    bool last = end == Text::npos;
    if (last) end = text.size();
    Text line = text.substr(start, end - start);
    TrimRight(&line);
    if (continuing) {
      TrimLeft(&line);
      pending += line;
    } else {
      pending = line;
    }
    continuing =
        !pending.empty() && pending.back() == u'\\' && pending[0] != u'[';
    if (continuing) pending.pop_back();
    if (!continuing || last) lines.push_back(pending);
    if (last) break;
    start = end + 1;
  }

  // Leading blank lines are skipped. The header must then match exactly, with case; only trailing
  // blanks and the CR have been trimmed.
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  if (first == lines.size()) return false;
  if (lines[first] == u"REGEDIT4") {
    file->regedit4 = true;
  } else if (lines[first] != u"Windows Registry Editor Version 5.00") {
    return false;
  }

  // `current` points into file->keys. `currentPath` lets it be found again after the vector grows.
  Key* current = nullptr;
  Text currentPath;
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    Text line = lines[i];
    TrimLeft(&line);
    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      // The path ends at the last ']', so "[A]x]" names "A]x". A '[' line with no ']' ends the
      // current key, and the values after it are dropped.
      std::size_t close = line.rfind(u']');
      if (close == Text::npos) {
        current = nullptr;
        continue;
      }
      // "[-KEY]" removes the key and every key below it. It leaves no current key, so the values
      // after it are ignored.
      bool remove = line.size() > 1 && line[1] == u'-';
      Text path =
          CanonicalPath(line.substr(remove ? 2 : 1, close - (remove ? 2 : 1)));
      if (remove) {
        std::vector<Key> kept;
        for (Key& key : file->keys)
          if (!SameName(key.path, path) && !IsBelow(key.path, path))
            kept.push_back(std::move(key));
        file->keys.swap(kept);
        current = nullptr;
      } else {
        current = FindOrAddKey(file, path);
        currentPath = current->path;
      }
      continue;
    }
    if (current == nullptr) continue;  // values outside a key are ignored
    // FindOrAddKey may have moved the keys: look the current one up again.
    current = FindKey(file, currentPath);
    Text name;
    std::size_t pos;
    // '@' gives the default value, whose name is empty; a quoted name may contain escapes.
    if (line[0] == u'@') {
      pos = 1;
    } else if (line[0] == u'"') {
      pos = 0;
      if (!ParseQuoted(line, &pos, &name)) continue;
    } else {
      continue;  // not a value line
    }
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t'))
      ++pos;
    // Blanks may come before the '='; a line where something else follows the name is dropped.
    if (pos >= line.size() || line[pos] != u'=') continue;
    Text data = line.substr(pos + 1);
    TrimLeft(&data);
    std::vector<Value>& values = current->values;
    std::size_t existing = 0;
    // Value names match without case, so a later "Name" overwrites an earlier "name" in its
    // position, taking the new spelling.
    while (existing < values.size() && !SameName(values[existing].name, name))
      ++existing;
    // Removing a value that is not present does nothing.
    if (data == u"-") {
      if (existing < values.size()) values.erase(values.begin() + existing);
      continue;
    }
    Value value{name, 0, std::string()};
    // Unreadable data skips the line, and any earlier value of that name stays as it was.
    if (!ParseData(data, file->regedit4, &value.type, &value.data)) continue;
    if (existing < values.size()) {
      values[existing] = value;
    } else {
      values.push_back(value);
    }
  }
  return true;
}

// A byte-order mark is written only for the encodings that were read with one; ANSI leaves the
// switch and is converted after it.
std::string Serialize(const File& file) {
  Text text = SerializeText(file);
  switch (file.encoding) {
    case Encoding::kUtf16:
      return "\xFF\xFE" + Utf16Bytes(text);
    case Encoding::kUtf8WithMark:
      return "\xEF\xBB\xBF" + ToUtf8(text);
    case Encoding::kUtf8:
      return ToUtf8(text);
    case Encoding::kAnsi:
      break;
  }
  return ToAnsi(text);
}

// ---- the ANSI side ----------------------------------------------------------

Text FromAnsi(const char* bytes, std::size_t length) {
  Text text;
  // One code unit per byte, through the Windows-1252 table, so every byte string converts.
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char16_t>(
        windows1252::CodePoint(static_cast<unsigned char>(bytes[i])));
  return text;
}

std::string ToAnsi(const Text& text) {
  std::string bytes;
  for (char16_t c : text) bytes += windows1252::FromCodePoint(c);
  return bytes;
}

std::string AnsiData(const Value& value) {
  // The terminating NUL converts with the text: UTF-16 "ab\0" (6 bytes) becomes the 3 bytes
  // "ab\0".
  return IsStringType(value.type) ? ToAnsi(FromUtf16Bytes(value.data))
                                  : value.data;
}

}  // namespace reg
}  // namespace posix
}  // namespace platform
