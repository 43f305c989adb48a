/*
 * Helpers the gameinf subcommands share for output and command lines. Text for the user goes
 * through Printable, which keeps valid UTF-8 and otherwise converts from Windows-1252, and then
 * through JsonQuote or OneLine. Count and Bytes put numbers into words. NameDistance feeds
 * NearMiss, which suggests a close spelling for a name that was not recognised. ParseArguments
 * splits argv into declared options and operands, and a bad command line goes through UsageError,
 * which prints the synopsis and gives kExitUsage.
 */
#include "console.h"

#include <algorithm>
#include <cstring>

#include "commands.h"
#include "platform/ascii.h"
#include "platform/windows_1252.h"

void Findings::Print(std::FILE* out, const char* command) const {
  for (const std::string& line : lines_)
    std::fprintf(out, "gameinf %s: warning: %s\n", command, line.c_str());
}

namespace {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra;
    std::uint32_t code;
    // Lead bytes 0x80 to 0xC1 and 0xF5 and above fall to the final else and are rejected, which
    // excludes two-byte overlong forms without a range check.
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the string
    // fails here.
    if (i + extra >= bytes.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Three- and four-byte forms still need range checks: E0 80 80 decodes to 0 and is rejected as
    // overlong, and ED A0 80 decodes to a surrogate.
    if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

char FoldAscii(char c) { return ascii::ToLower(c); }

}  // namespace

std::string Printable(const std::string& bytes) {
  // A lone 0xE9 byte is not valid UTF-8, so it is converted as Windows-1252, while ASCII and
  // well-formed UTF-8 names pass through unchanged.
  if (IsUtf8(bytes)) return bytes;
  return windows1252::ToUtf8(bytes.data(), bytes.size());
}

std::string JsonQuote(const std::string& utf8) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(utf8[i]);
    unsigned code = byte;
    bool escape = byte < 0x20 || byte == 0x7F;
    // C1 control characters (U+0080..U+009F) are escaped as well.
    if (byte == 0xC2 && i + 1 < utf8.size() &&
        static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      code = static_cast<unsigned char>(utf8[++i]);
      escape = true;
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += utf8[i];
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (escape) {
      out += "\\u00";
      out += kDigits[code >> 4];
      out += kDigits[code & 15];
    } else {
      out += utf8[i];
    }
  }
  return out + "\"";
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In CR LF the CR is dropped, so only the LF produces a separator.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      // Blanks before a line end are trimmed, and a final line end adds no separator:
      // "OK\r\nCancel" becomes "OK / Cancel".
      if (i + 1 < text.size()) out += " / ";
      continue;
    }
    out += text[i];
  }
  while (out.size() >= 3 && out.compare(out.size() - 3, 3, " / ") == 0)
    out.resize(out.size() - 3);
  return out;
}

std::string Count(unsigned long long count, const char* singular,
                  const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string Bytes(unsigned long long bytes) {
  std::string out = Count(bytes, "byte", "bytes");
  // Below 10000 the exact count is enough, so 9999 gives "9999 bytes".
  if (bytes < 10000) return out;
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  int unit = 0;
  // Decimal units capped at TB: 1234567 becomes 1234.567 kB, then 1.234567 MB, printed as "1234567
  // bytes (1.2 MB)".
  while (value >= 1000.0 && unit < 3) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, " (%.1f %s)", value, units[unit]);
  return out + text;
}

std::size_t NameDistance(const std::string& a, const std::string& b) {
  // Optimal string alignment distance over three rows.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  // Row 0: reaching b's first j characters from an empty prefix of a takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      bool same = FoldAscii(a[i - 1]) == FoldAscii(b[j - 1]);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (same ? 0 : 1)});
      // Swapping two neighbours costs one edit, taken from the row two back, so "Stes" and "Sets"
      // are 1 apart rather than 2.
      if (i > 1 && j > 1 && FoldAscii(a[i - 1]) == FoldAscii(b[j - 2]) &&
          FoldAscii(a[i - 2]) == FoldAscii(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotates the rows: before becomes row i-1, previous becomes row i, and current reuses the
    // oldest buffer, which the next pass overwrites.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

bool SameNameAscii(const std::string& a, const std::string& b) {
  return ascii::EqualNoCase(a, b);
}

std::string NearMiss(const std::string& name,
                     const std::vector<std::string>& candidates) {
  std::string best;
  std::size_t bestDistance = 0;
  for (const std::string& candidate : candidates) {
    std::size_t distance = NameDistance(name, candidate);
    std::size_t shorter = std::min(name.size(), candidate.size());
    // The shorter name sets the allowance: "Lniks" and "Links" are 1 apart with 5 characters,
    // within 2, and "Ste" and "Set" are 1 apart with 3, within 1.
    std::size_t allowed = shorter >= 5 ? 2 : 1;
    // Distance 0 means the same name apart from ASCII case, so there is nothing to suggest. On a
    // tie the earlier candidate stays, because only a strictly smaller distance replaces it.
    if (distance == 0 || distance > allowed) continue;
    if (best.empty() || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

bool IsHelpOption(const char* argument) {
  return std::strcmp(argument, "-h") == 0 ||
         std::strcmp(argument, "--help") == 0;
}

int UsageError(const CommandSyntax& syntax, const char* problem) {
  if (problem) std::fprintf(stderr, "gameinf %s: %s\n", syntax.name, problem);
  std::fprintf(stderr, "usage: gameinf %s %s\n(gameinf %s --help tells more)\n",
               syntax.name, syntax.synopsis, syntax.name);
  return kExitUsage;
}

int ParseArguments(int argc, char** argv, const CommandSyntax& syntax,
                   const std::vector<OptionSpec>& options,
                   std::vector<const char*>* operands) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Help is honoured anywhere in argv, provided no usage error turns up before it.
    if (IsHelpOption(arg)) {
      std::fputs(syntax.help, stdout);
      return kExitOk;
    }
    // Arguments not starting with '-', and "-" alone, are operands kept in argv order.
    if (arg[0] != '-' || arg[1] == '\0') {
      operands->push_back(arg);
      continue;
    }
    const OptionSpec* option = nullptr;
    // Names must match whole, so there are no abbreviations and no "--name=value" form.
    for (const OptionSpec& candidate : options)
      if (std::strcmp(arg, candidate.name) == 0) option = &candidate;
    if (!option)
      return UsageError(syntax,
                        (std::string("unknown option '") + arg + "'").c_str());
    if (option->flag) *option->flag = true;
    // The next argument is taken as the value even when it starts with '-'.
    if (option->value) {
      if (i + 1 >= argc) return UsageError(syntax, option->needs);
      *option->value = argv[++i];
    }
  }
  // -1 is not an exit code, so it tells the caller that parsing succeeded and the command should
  // go on.
  return -1;
}
