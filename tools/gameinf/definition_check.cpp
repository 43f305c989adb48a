/*
 * Checks a definition file for lines the builder would skip or read differently, adding each
 * problem to Findings as "NAME:LINE: text". ListDefinition scans the raw text into sections and
 * keys with their line numbers. DefinitionChecker reads the Sets and Links counts and each key's
 * value through the platform profile functions, so values are judged as the builder receives them.
 * Each section is classified by its name, and its keys are matched against the kDefinitionKeys
 * table. Numbered sections missing within the counts are reported only after every section is
 * checked, so that sections already reported as misspelt are not reported as missing too.
 */
#include "definition_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "gameinfo/game_info_builder.h"
#include "platform/ascii.h"
#include "platform/platform.h"
#include "update/registry_value.h"

namespace {

// Largest definition file looked at, as for the profile reader.
constexpr std::uint64_t kMaxFileSize = 16u * 1024 * 1024;

// Buffer for reading a value whole, to learn its length.
constexpr std::uint32_t kValueBufferSize = 4096;

// Destination size with which the profile functions read an integer.
constexpr std::uint32_t kIntegerTextSize = 30;

// Returns false when the file cannot be opened, is larger than kMaxFileSize, or is not read in
// full. An empty file succeeds with empty text, and an opened handle is closed on every path.
bool ReadWholeFile(const std::string& path, std::string* text) {
  const platform::Ops& os = platform::Current();
  platform::Handle file =
      os.openFile(path.c_str(), platform::OpenMode::kReadShared);
  if (file == platform::kInvalidHandle) return false;
  std::uint64_t size = 0;
  bool ok = os.fileSize(file, &size) && size <= kMaxFileSize;
  if (ok) {
    text->resize(static_cast<std::size_t>(size));
    std::uint32_t done = 0;
    ok = size == 0 || (os.readFile(file, &(*text)[0],
                                   static_cast<std::uint32_t>(size), &done) &&
                       done == size);
  }
  os.closeFile(file);
  return ok;
}

std::string Quoted(const std::string& text) {
  return "\"" + Printable(text) + "\"";
}

std::string Bracketed(const std::string& section) {
  return "[" + Printable(section) + "]";
}

// The keys the builder reads in sections of `kind`.
std::vector<std::string> KeyNames(DefinitionSection kind) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kDefinitionKeyCount; ++i)
    if (kDefinitionKeys[i].section == kind)
      names.push_back(kDefinitionKeys[i].name);
  return names;
}

// Ignores ASCII case and returns the first match in table order, or nullptr when this kind of
// section has no such key.
const DefinitionKey* FindKey(DefinitionSection kind, const std::string& name) {
  for (std::size_t i = 0; i < kDefinitionKeyCount; ++i)
    if (kDefinitionKeys[i].section == kind &&
        SameNameAscii(kDefinitionKeys[i].name, name))
      return &kDefinitionKeys[i];
  return nullptr;
}

const char* SectionOfKind(DefinitionSection kind) {
  switch (kind) {
    case DefinitionSection::kDescription:
      return "[Description]";
    case DefinitionSection::kSet:
      return "a set's section ([Set01], ...)";
    case DefinitionSection::kLink:
      return "a link's section ([L01], ...)";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// What a section name is to the builder.
struct SectionKind {
  enum { kDescription, kSet, kLink, kUnknown } kind = kUnknown;
  std::uint32_t number = 0;  // kSet, kLink
  bool canonical = false;    // spelt as the builder asks for it
};

SectionKind Classify(const std::string& name) {
  SectionKind result;
  // The description section is matched whole, ignoring ASCII case, and any such spelling counts as
  // canonical.
  if (SameNameAscii(name, kDescriptionSection)) {
    result.kind = SectionKind::kDescription;
    result.canonical = true;
    return result;
  }
  // A word followed by a number: "Set01", "Set1", "Sets 2", "Link1", "L01".
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
    --digits;
  // A name with no trailing digits, or with more than nine, is unknown. Nine digits keep the
  // number within 32 bits for strtoul.
  if (digits == name.size() || name.size() - digits > 9) return result;
  // The word before the digits has its blanks trimmed, so "Sets 2" gives the word "Sets" and the
  // number 2, and "Set0012" gives 12.
  std::string word(ascii::TrimBlanks(std::string_view(name).substr(0, digits)));
  std::uint32_t number = static_cast<std::uint32_t>(
      std::strtoul(name.c_str() + digits, nullptr, 10));
  if (SameNameAscii(word, "Set") || SameNameAscii(word, "Sets")) {
    result.kind = SectionKind::kSet;
    // Canonical only when the whole name, ignoring case, equals the builder's name for that
    // number, so a plural word, a blank or other zero-padding leaves a recognised section
    // non-canonical.
    result.canonical = SameNameAscii(name, SetSectionName(number));
  } else if (SameNameAscii(word, "L") || SameNameAscii(word, "Link") ||
             SameNameAscii(word, "Links")) {
    result.kind = SectionKind::kLink;
    result.canonical = SameNameAscii(name, LinkSectionName(number));
  } else {
    return result;
  }
  result.number = number;
  return result;
}

// Reads an integer's text the way the profile functions do and tells
// whether the whole text is a number (blanks, a sign, decimal digits or
// "0x" and hexadecimal digits).
bool IsCleanNumber(std::string_view text) {
  text = ascii::TrimBlanks(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    text.remove_prefix(1);
  // Only a lowercase "0x" followed by at least one digit counts as hexadecimal. "0X1F" fails on
  // the 'X', and "0x" alone is checked as decimal and fails, while " -0x1f " passes.
  bool hex = text.size() > 2 && text[0] == '0' && text[1] == 'x';
  if (hex) text.remove_prefix(2);
  if (text.empty()) return false;
  for (char c : text) {
    bool digit = c >= '0' && c <= '9';
    bool hexDigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hexDigit)) return false;
  }
  return true;
}

class DefinitionChecker {
 public:
  DefinitionChecker(const std::string& path, const std::string& shownName,
                    Findings* findings)
      : path_(path), shownName_(shownName), findings_(findings) {}

  void Run() {
    DefinitionListing listing = ListDefinition(path_);
    if (!listing.readable) return;  // the build says so itself
    const platform::Ops& os = platform::Current();
    // The counts are kept to 16 bits, so Sets=65537 is checked as 1.
    sets_ =
        os.profileInt(kDescriptionSection, "Sets", 0, path_.c_str()) & 0xFFFFu;
    links_ =
        os.profileInt(kDescriptionSection, "Links", 0, path_.c_str()) & 0xFFFFu;

    for (const DefinitionSectionLines::Key& key : listing.outside)
      At(key.line,
         Quoted(key.name) + " lies before the first section and is never read");
    for (int line : listing.unclosedSections)
      At(line,
         "a '[' without ']' names no section; the lines below it still "
         "belong to the section above");

    // Lower-cased section name to the line where it first appears. ReportMissing also uses it to
    // tell which sections are present.
    std::map<std::string, int> firstLine;  // folded section name
    for (const DefinitionSectionLines& section : listing.sections) {
      std::string folded = Fold(section.name);
      auto seen = firstLine.emplace(folded, section.line);
      // A repeated section is only reported, and its keys are not checked.
      if (!seen.second) {
        At(section.line, Bracketed(section.name) +
                             " appears again (first at line " +
                             std::to_string(seen.first->second) +
                             "): only the first is read");
        continue;
      }
      CheckSection(section);
    }
    // These calls must come after the loop, because CheckSection fills misspeltSets_ and
    // misspeltLinks_, which ReportMissing reads.
    ReportMissing(DefinitionSection::kSet, sets_, "Sets", "excludes nothing",
                  firstLine);
    ReportMissing(DefinitionSection::kLink, links_, "Links", "is left empty",
                  firstLine);
  }

 private:
  static std::string Fold(const std::string& name) {
    std::string out(name);
    for (char& c : out) c = ascii::ToLower(c);
    return out;
  }

  void At(int line, const std::string& text) {
    findings_->Add(shownName_ + ":" + std::to_string(line) + ": " + text);
  }

  void CheckSection(const DefinitionSectionLines& section) {
    SectionKind kind = Classify(section.name);
    std::string name = Bracketed(section.name);
    switch (kind.kind) {
      case SectionKind::kDescription:
        CheckKeys(section, DefinitionSection::kDescription);
        return;
      case SectionKind::kSet:
      case SectionKind::kLink: {
        bool set = kind.kind == SectionKind::kSet;
        std::uint32_t count = set ? sets_ : links_;
        std::string canonical =
            set ? SetSectionName(kind.number) : LinkSectionName(kind.number);
        if (!kind.canonical) {
          // A misspelt section whose number is within the count is recorded, so ReportMissing does
          // not also report that number as missing. The message names the spelling the builder
          // expects.
          if (kind.number >= 1 && kind.number <= count) {
            (set ? misspeltSets_ : misspeltLinks_).insert(kind.number);
            At(section.line, name +
                                 " is not read: " + (set ? "set " : "link ") +
                                 std::to_string(kind.number) +
                                 "'s section is [" + canonical + "]");
          } else {
            At(section.line, name + " is not read: it is not spelt like [" +
                                 canonical + "], and " +
                                 (set ? "Sets=" : "Links=") +
                                 std::to_string(count));
          }
          return;
        }
        // A correctly spelt section beyond the count: with Sets=3, set 5 is reported along with
        // the range of sets 1 to 3. With a count of 0 no range is shown.
        if (kind.number < 1 || kind.number > count) {
          At(section.line,
             name + " is not read: " + (set ? "Sets=" : "Links=") +
                 std::to_string(count) +
                 (count == 0
                      ? ""
                      : std::string(" (the sections are [") +
                            (set ? SetSectionName(1) : LinkSectionName(1)) +
                            "] to [" +
                            (set ? SetSectionName(count)
                                 : LinkSectionName(count)) +
                            "])"));
          return;
        }
        CheckKeys(section,
                  set ? DefinitionSection::kSet : DefinitionSection::kLink);
        return;
      }
      case SectionKind::kUnknown: {
        // Suggestions are checked only against the description name and the names of set 1 and
        // link 1.
        std::vector<std::string> candidates = {
            kDescriptionSection, SetSectionName(1), LinkSectionName(1)};
        std::string near = NearMiss(section.name, candidates);
        At(section.line,
           name + " is not read" +
               (near.empty() ? ": not a section of a definition file"
                             : ": did you mean [" + near + "]?"));
        return;
      }
    }
  }

  void CheckKeys(const DefinitionSectionLines& section,
                 DefinitionSection kind) {
    // The map belongs to this section, so the same key in different sections is not a repeat.
    std::map<std::string, int> firstLine;
    std::vector<std::string> names = KeyNames(kind);
    std::string where = Bracketed(section.name);
    for (const DefinitionSectionLines::Key& key : section.keys) {
      // Repeats are found after lower-casing, and only the first occurrence goes on to be checked.
      auto seen = firstLine.emplace(Fold(key.name), key.line);
      if (!seen.second) {
        At(key.line, where + " " + Quoted(key.name) +
                         " appears again (first at line " +
                         std::to_string(seen.first->second) +
                         "): only the first is read");
        continue;
      }
      const DefinitionKey* known = FindKey(kind, key.name);
      if (!known) {
        ReportUnknownKey(where, key, kind, names);
        continue;
      }
      // A known key without '=' is reported and never reaches CheckValue.
      if (!key.hasEquals) {
        At(key.line, where + " " + Quoted(key.name) +
                         " has no '=': it reads as missing, so the default "
                         "is used");
        continue;
      }
      CheckValue(section.name, key, *known);
    }
  }

  void ReportUnknownKey(const std::string& where,
                        const DefinitionSectionLines::Key& key,
                        DefinitionSection kind,
                        const std::vector<std::string>& names) {
    std::string text = where + " has no key " + Quoted(key.name);
    // Three explanations are tried in order: a near spelling among this kind's keys, the same name
    // (ignoring case) in another kind of section, and otherwise a key that is never read.
    std::string near = NearMiss(key.name, names);
    if (!near.empty()) {
      At(key.line, text + ": did you mean " + Quoted(near) + "?");
      return;
    }
    for (DefinitionSection other :
         {DefinitionSection::kDescription, DefinitionSection::kSet,
          DefinitionSection::kLink}) {
      if (other == kind) continue;
      if (const DefinitionKey* elsewhere = FindKey(other, key.name)) {
        At(key.line, text + ": " + Quoted(elsewhere->name) + " belongs in " +
                         SectionOfKind(other));
        return;
      }
    }
    At(key.line, text + "; it is never read");
  }

  void CheckValue(const std::string& section,
                  const DefinitionSectionLines::Key& key,
                  const DefinitionKey& known) {
    const platform::Ops& os = platform::Current();
    std::string where = Bracketed(section) + " " + known.name;
    switch (known.value) {
      case DefinitionValue::kText:
      case DefinitionValue::kExclusion: {
        std::vector<char> buffer(kValueBufferSize);
        // The value is fetched by name through the profile function rather than taken from the
        // listing, so the text checked is the text the builder gets.
        std::uint32_t length =
            os.profileString(section.c_str(), known.name, "", buffer.data(),
                             kValueBufferSize, path_.c_str());
        std::string value(buffer.data(), length);
        // A length of kValueBufferSize - 1 or more means the buffer may have cut the value, so it
        // is shown with a "+", as in "4095+".
        std::string lengthText = std::to_string(length) +
                                 (length >= kValueBufferSize - 1 ? "+" : "");
        if (known.value == DefinitionValue::kExclusion) {
          CheckExclusion(key.line, where, value, lengthText);
          return;
        }
        // One byte of the field is kept for the terminator: a width of 32 stores at most 31
        // characters, and those first 31 are quoted.
        std::uint32_t room = known.width - 1;
        if (length > room) {
          std::string stored = value.substr(0, room);
          At(key.line,
             where + " is " + lengthText + " characters; " + known.field +
                 " holds " + std::to_string(room) + ": stored as " +
                 Quoted(stored) +
                 (std::strcmp(known.name, "GameClass") == 0
                      ? " (the patch run then looks for a window of that "
                        "class, which the game never has)"
                      : ""));
        }
        // The version check sees the value as stored, truncated to the field.
        if (std::strcmp(known.name, "Version") == 0)
          CheckVersion(key.line, value.substr(0, known.width - 1));
        return;
      }
      case DefinitionValue::kInteger:
      case DefinitionValue::kFlag: {
        char text[kIntegerTextSize];
        std::uint32_t length = os.profileString(
            section.c_str(), known.name, "", text, sizeof text, path_.c_str());
        // Empty text reads as missing, so the default applies and nothing is reported.
        if (length == 0) return;  // the default
        std::uint32_t value = os.profileInt(section.c_str(), known.name,
                                            known.defaultValue, path_.c_str());
        std::string shown = where + "=" + Printable(text);
        if (known.value == DefinitionValue::kFlag) {
          // Only clean text whose value is 0 or 1 passes, so "yes", "2" and "1x" are all reported.
          if (!IsCleanNumber(text) || (value != 0 && value != 1))
            At(key.line,
               shown + ": the flag is set only by 1, so it stays clear");
          return;
        }
        // The largest value the field holds: 255 for width 1, 65535 for width 2, and the full 32
        // bits from width 4 up.
        std::uint32_t max =
            known.width >= 4 ? 0xFFFFFFFFu : (1u << (8 * known.width)) - 1;
        // What survives in the field: 300 in a one-byte field is stored as 44.
        std::uint32_t stored = value & max;
        // Text that is not a number is reported even when its value would fit.
        if (!IsCleanNumber(text)) {
          At(key.line, shown + ": not a number; " + std::to_string(stored) +
                           " is stored");
        } else if (value > max) {
          At(key.line, shown + " does not fit " + known.field + " (0 to " +
                           std::to_string(max) +
                           "): " + std::to_string(stored) + " is stored");
        }
        return;
      }
    }
  }

  void CheckExclusion(int line, const std::string& where,
                      const std::string& value, const std::string& lengthText) {
    if (value.size() > kMaxExcludeLength) {
      // The lost part runs from kMaxExcludeLength up to the end of what the builder reads, at most
      // kExcludeReadSize - 1 characters, and at most 40 of its characters are quoted.
      std::size_t read = value.size() < kExcludeReadSize - 1
                             ? value.size()
                             : kExcludeReadSize - 1;
      std::string lost =
          value.substr(kMaxExcludeLength, read - kMaxExcludeLength);
      At(line,
         where + " is " + lengthText + " characters; szExclude holds " +
             std::to_string(kMaxExcludeLength) + ": " +
             Quoted(lost.size() > 40 ? lost.substr(0, 40) + "..." : lost) +
             " and the rest are lost");
    }
    // Names are bare names compared whole: folders and wildcards never
    // match anything.
    std::string stored = value.substr(0, kMaxExcludeLength);
    std::size_t start = 0;
    // The <= also visits the text after the last separator, even when it is empty, and empty
    // stored text gives a single empty name. An empty name never contains the characters looked
    // for, so it is never reported.
    while (start <= stored.size()) {
      std::size_t end = stored.find(kExcludeSeparator, start);
      if (end == std::string::npos) end = stored.size();
      std::string name = stored.substr(start, end - start);
      if (name.find_first_of("\\/*?") != std::string::npos)
        At(line, where + " name " + Quoted(name) +
                     " holds a folder or a wildcard; names are bare names "
                     "compared whole, so it never matches");
      // Steps past the separator. After the last name, start goes past the end and the loop stops.
      start = end + 1;
    }
  }

  void CheckVersion(int line, const std::string& version) {
    std::string key = std::string("SOFTWARE\\Quorvath Software\\") + version;
    // The registry path built from the version is compared with kInstallKey, ignoring ASCII case.
    if (SameNameAscii(key, kInstallKey))
      At(line, "[Description] Version=" + Printable(version) +
                   " names the registry key the patch run reads "
                   "(HKEY_LOCAL_MACHINE\\" +
                   kInstallKey +
                   "): gameinf build deletes that key on the machine it runs "
                   "on, and the patch run there finds no installation");
  }

  void ReportMissing(DefinitionSection kind, std::uint32_t count,
                     const char* countKey, const char* consequence,
                     const std::map<std::string, int>& present) {
    bool set = kind == DefinitionSection::kSet;
    const std::set<std::uint32_t>& misspelt =
        set ? misspeltSets_ : misspeltLinks_;
    // Start of the current run of absent numbers, or 0 when no run is open. Section numbers start
    // at 1, so 0 never names a section.
    std::uint32_t first = 0;
    // Reports the open run ending at `last` as one finding, then closes it.
    auto flush = [&](std::uint32_t last) {
      if (first == 0) return;
      std::string from = set ? SetSectionName(first) : LinkSectionName(first);
      std::string to = set ? SetSectionName(last) : LinkSectionName(last);
      std::string what = set ? "set" : "link";
      std::string text =
          first == last
              ? "[" + from + "] is missing: " + what + " " +
                    std::to_string(first) + " " + consequence
              : "[" + from + "] to [" + to + "] are missing: " + what + "s " +
                    std::to_string(first) + " to " + std::to_string(last) +
                    " each " + consequence;
      findings_->Add(shownName_ + ": " + text + " (" + countKey + "=" +
                     std::to_string(count) + ")");
      first = 0;
    };
    for (std::uint32_t n = 1; n <= count; ++n) {
      std::string name = set ? SetSectionName(n) : LinkSectionName(n);
      // A number counts as present when its canonical section appeared, or when a misspelt section
      // for it was already reported.
      bool absent = present.count(Fold(name)) == 0 && misspelt.count(n) == 0;
      if (absent && first == 0) first = n;
      // For example, with Sets=5 and only sections 1 and 4 present, the run 2 to 3 closes at 4 and
      // the final flush reports 5 on its own.
      if (!absent) flush(n - 1);
    }
    flush(count);
  }

  std::string path_;
  std::string shownName_;
  Findings* findings_;
  // Counts read from the description section by Run before any section is checked.
  std::uint32_t sets_ = 0;
  std::uint32_t links_ = 0;
  // Numbers of sections that are misspelt but within the count, filled by CheckSection.
  std::set<std::uint32_t> misspeltSets_;
  std::set<std::uint32_t> misspeltLinks_;
};

}  // namespace

DefinitionListing ListDefinition(const std::string& path) {
  DefinitionListing listing;
  std::string text;
  if (!ReadWholeFile(path, &text)) return listing;
  listing.readable = true;
  std::string_view rest(text);
  // A UTF-8 byte order mark at the start is skipped, so it does not become part of the first line.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  int line = 0;
  while (!rest.empty()) {
    // Lines end at CR, LF or CR LF, and the last line may have no line end at all.
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view content = ascii::TrimBlanks(rest.substr(0, end));
    if (end == std::string_view::npos) {
      rest = std::string_view();
    } else {
      // CR LF is one line end.
      bool crlf =
          rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
      rest.remove_prefix(end + (crlf ? 2 : 1));
    }
    // Line numbers start at 1 and count every line, blank and comment lines included, so findings
    // point at the file's own lines.
    ++line;
    if (content.empty() || content.front() == ';' || content.front() == '#')
      continue;
    if (content.front() == '[') {
      // The last ']' closes the name, so "[a]b]" names the section "a]b", and any text after that
      // ']' is ignored.
      std::size_t close = content.rfind(']');
      if (close == std::string_view::npos) {
        // No section starts here, so the keys that follow still go to the section before.
        listing.unclosedSections.push_back(line);
        continue;
      }
      listing.sections.push_back(
          {std::string(ascii::TrimBlanks(content.substr(1, close - 1))),
           line,
           {}});
      continue;
    }
    // A line without '=' keeps its whole text as the key name, with hasEquals false.
    std::size_t equals = content.find('=');
    DefinitionSectionLines::Key key{
        std::string(ascii::TrimBlanks(content.substr(0, equals))), line,
        equals != std::string_view::npos};
    if (listing.sections.empty())
      listing.outside.push_back(key);
    else
      listing.sections.back().keys.push_back(key);
  }
  return listing;
}

void CheckDefinition(const std::string& path, const std::string& shownName,
                     Findings* findings) {
  // The checker is a temporary used once, so none of its state outlives the call.
  DefinitionChecker(path, shownName, findings).Run();
}
