// The definition-file reader: the rules in profile_file.h, as the answers of
// the Windows functions over a corpus of odd files showed them.
#include "platform/posix/profile_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace platform {
namespace posix {
namespace {

// Largest definition file read; a bigger one reads as missing.
constexpr long kMaxFileSize = 16L * 1024 * 1024;

// Destination size with which an integer's text is read.
constexpr std::uint32_t kIntegerTextSize = 30;

// Reads the whole file; false when it cannot be read.
bool ReadWholeFile(const char* path, std::string* text) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  ok = ok && length >= 0 && length <= kMaxFileSize &&
       std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    text->resize(static_cast<std::size_t>(length));
    ok = std::fread(text->data(), 1, text->size(), file) == text->size();
  }
  std::fclose(file);
  return ok;
}

enum class Lookup { kMissing, kNoValue, kValue };

// Finds `key` in the first section named `section`. On kValue `*value`
// holds the value (blanks removed, cut at an embedded NUL).
Lookup FindKey(const std::string& text, std::string_view section,
               std::string_view key, std::string* value) {
  std::string_view rest(text);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  // The lines before the first section form the section with no name.
  bool inSection = section.empty();
  bool sectionSeen = inSection;
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    line = ascii::TrimBlanks(line);
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      bool match = !sectionSeen &&
                   ascii::EqualNoCase(
                       ascii::TrimBlanks(line.substr(1, close - 1)), section);
      if (match) sectionSeen = true;
      inSection = match;
      continue;
    }
    if (!inSection) continue;
    std::size_t equals = line.find('=');
    std::string_view name = ascii::TrimBlanks(line.substr(0, equals));
    if (!ascii::EqualNoCase(name, key)) continue;
    if (equals == std::string_view::npos) return Lookup::kNoValue;
    std::string_view found = ascii::TrimBlanks(line.substr(equals + 1));
    value->assign(found.substr(0, found.find('\0')));
    return Lookup::kValue;
  }
  return Lookup::kMissing;
}

// Copies a found value into the destination the way the system does: a value
// in matching quotes loses its opening quote, is cut to size - 1 characters,
// and loses its last character (the closing quote) only when the
// destination could take everything after the opening quote. So "ab" read
// into 3 bytes gives "a", and into 8 bytes gives "ab".
std::uint32_t CopyValue(const std::string& value, char* buffer,
                        std::uint32_t size) {
  const char* text = value.c_str();
  std::size_t length = value.size();
  bool quoted = length >= 2 && (text[0] == '"' || text[0] == '\'') &&
                text[length - 1] == text[0];
  if (quoted) {
    ++text;
    --length;
  }
  std::size_t copied = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, text, copied);
  buffer[copied] = '\0';
  if (quoted && size >= length && copied > 0) buffer[--copied] = '\0';
  return static_cast<std::uint32_t>(copied);
}

// The default, with blanks at its end removed, cut to size - 1.
std::uint32_t CopyDefault(const char* defaultText, char* buffer,
                          std::uint32_t size) {
  std::string_view text = defaultText ? defaultText : "";
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t copied = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<std::uint32_t>(copied);
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Integer text as the system reads it, in wrapping 32-bit arithmetic.
std::uint32_t ParseInteger(const char* text) {
  while (ascii::IsBlank(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  bool hex = text[0] == '0' && text[1] == 'x';
  if (hex) text += 2;
  std::uint32_t value = 0;
  for (int digit; (digit = DigitValue(*text, hex)) >= 0; ++text) {
    value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

}  // namespace

std::uint32_t ReadProfileString(const char* section, const char* key,
                                const char* defaultText, char* buffer,
                                std::uint32_t size, const char* file) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  if (!section || !key || !file) return 0;
  std::string text;
  std::string value;
  if (ReadWholeFile(file, &text) &&
      FindKey(text, ascii::TrimBlanks(section), ascii::TrimBlanks(key),
              &value) == Lookup::kValue) {
    return CopyValue(value, buffer, size);
  }
  return CopyDefault(defaultText, buffer, size);
}

std::uint32_t ReadProfileInt(const char* section, const char* key,
                             int defaultValue, const char* file) {
  char text[kIntegerTextSize];
  if (ReadProfileString(section, key, "", text, sizeof text, file) == 0) {
    return static_cast<std::uint32_t>(defaultValue);
  }
  return ParseInteger(text);
}

}  // namespace posix
}  // namespace platform
