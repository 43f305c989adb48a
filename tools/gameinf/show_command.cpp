// gameinf show [--json] DIR: loads DIR/game.inf and prints a short summary
// for people, then every header field, every set record and every link
// record. A header that looks implausible (a size other than 1752, texts
// without their terminating NUL, no executable, tables missing) is named on
// standard error, and what was read is printed all the same.
//
// Text form: one "name: value" line per field. Texts are quoted, with '"'
// and '\' escaped and every control or non-ASCII byte written as \xNN, so
// that nothing in a field hides or garbles the output. Reserved bytes are
// printed as hex bytes.
// JSON form: one object keyed by the record's field names; pSets and
// pLinkInfo are arrays of objects (null when the table is absent); texts are
// decoded from Windows-1252 to UTF-8.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "gameinfo/game_info.h"
#include "platform/windows_1252.h"
#include "update/message_catalogue.h"

const char kShowHelp[] =
    "usage: gameinf show [--json] DIR\n"
    "\n"
    "Prints DIR/game.inf: first a summary (game version, language, "
    "executable,\n"
    "window class, sets and links), then every field of the header and of\n"
    "each set and link record, by its name in the record. Texts are quoted;\n"
    "quotes and backslashes are escaped, control and non-ASCII bytes are\n"
    "written as \\xNN. A header that looks implausible (dwSize not 1752, a\n"
    "text without its terminating NUL, no szGameExe, a table that could not\n"
    "be read) is named on standard error; what was read is printed anyway.\n"
    "\n"
    "options:\n"
    "  --json      the same as one JSON object: \"summary\", then the fields "
    "by\n"
    "              name; texts decoded from Windows-1252 to UTF-8\n"
    "  -h, --help  this text\n"
    "\n"
    "exit codes: 0 printed; 1 no header could be read, or the file is\n"
    "incomplete (what was read is still printed); 2 usage error.\n";

namespace {

// One field of a record as printed: its name and kind from the record's
// field table, its value from the record.
struct Field {
  const char* name;
  FieldKind kind;
  long long number;   // the number kinds
  std::string bytes;  // kText, kNameList (the text's bytes) and kBytes
};

// The length of a text field up to its NUL; the width when it has none.
std::size_t TextLength(const char* text, std::size_t width) {
  const void* end = std::memchr(text, '\0', width);
  return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text)
             : width;
}

// Every field of `record`, in the order of its table. A text is its bytes
// up to the first NUL; a name list every byte up to the last non-zero one.
template <typename Record>
std::vector<Field> FieldsOf(const Record& record) {
  std::vector<Field> fields;
  for (const RecordField& field : RecordLayout<Record>::fields) {
    Field printed{field.name, field.kind, 0, std::string()};
    if (IsNumber(field.kind)) {
      printed.number = FieldNumber(record, field);
    } else {
      const char* bytes = FieldBytes(record, field);
      std::size_t length = field.width;
      if (field.kind == FieldKind::kText)
        length = TextLength(bytes, field.width);
      else if (field.kind == FieldKind::kNameList)
        while (length > 0 && bytes[length - 1] == '\0') --length;
      printed.bytes.assign(bytes, length);
    }
    fields.push_back(printed);
  }
  return fields;
}

// ---- summary ---------------------------------------------------------------

std::string JsonString(const std::string& bytes);

template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
  return std::string(field, TextLength(field, N));
}

// What a person reads first.
struct Summary {
  std::string version;      // "a.b.c"
  std::string language;     // "German (1)"
  std::string executable;   // szRelDir joined with szGameExe
  std::string windowClass;  // szGameClass
  std::uint32_t sets;
  std::uint32_t links;
};

Summary Summarize(const GameInfo& info) {
  const GameInfoHeader& h = info._gameInfo;
  Summary summary;
  summary.version = std::to_string(h.dwMajorVer) + "." +
                    std::to_string(h.dwMinorVer) + "." +
                    std::to_string(h.dwBuildVer);
  const char* name = LanguageName(h.wLanguage);
  summary.language = std::string(name ? name
                                      : "no messages of its own, "
                                        "the patch run shows English") +
                     " (wLanguage " + std::to_string(h.wLanguage) + ")";
  summary.executable = TextOf(h.szRelDir);
  if (!summary.executable.empty() && summary.executable.back() != '\\' &&
      summary.executable.back() != '/')
    summary.executable += '\\';
  summary.executable += TextOf(h.szGameExe);
  summary.windowClass = TextOf(h.szGameClass);
  summary.sets = h.wSets;
  summary.links = h.wLinks;
  return summary;
}

// One finding for each text field of `record` that fills its width without
// a terminating NUL.
template <typename Record>
void TerminatedTexts(const Record& record, const std::string& where,
                     Findings& findings) {
  for (const RecordField& field : RecordLayout<Record>::fields) {
    if (field.kind == FieldKind::kText &&
        TextLength(FieldBytes(record, field), field.width) == field.width)
      findings.Add(where + field.name + " fills its " +
                   std::to_string(field.width) +
                   " bytes without a terminating NUL");
  }
}

// What looks wrong in the record as read; one finding each.
Findings Implausible(const GameInfo& info) {
  const GameInfoHeader& h = info._gameInfo;
  Findings findings;
  if (h.dwSize != kGameInfoHeaderSize)
    findings.Add("dwSize is " + std::to_string(h.dwSize) + ", not " +
                 std::to_string(kGameInfoHeaderSize) +
                 ": not a header this format writes");
  TerminatedTexts(h, "", findings);
  for (std::uint32_t i = 0; h.pLinkInfo && i < h.wLinks; ++i)
    TerminatedTexts(h.pLinkInfo[i], "pLinkInfo[" + std::to_string(i) + "].",
                    findings);
  for (std::uint32_t i = 0; h.pSets && i < h.wSets; ++i) {
    const SetInfo& set = h.pSets[i];
    std::string where = "pSets[" + std::to_string(i) + "].";
    if (set.wExcludeLen > kMaxExcludeLength)
      findings.Add(where + "wExcludeLen is " + std::to_string(set.wExcludeLen) +
                   ", more than the " + std::to_string(kMaxExcludeLength) +
                   " szExclude holds");
    else if (set.szExclude[set.wExcludeLen] != '\0')
      findings.Add(where + "szExclude has no NUL behind its " +
                   std::to_string(set.wExcludeLen) + " characters");
  }
  if (h.szGameExe[0] == '\0')
    findings.Add("szGameExe is empty: the header is not valid");
  if (!h.pSets && h.wSets > 0)
    findings.Add("the set table (" + Count(h.wSets, "record", "records") +
                 ") could not be read");
  if (!h.pLinkInfo && h.wLinks > 0)
    findings.Add("the link table (" + Count(h.wLinks, "record", "records") +
                 ") could not be read");
  return findings;
}

// A text for the summary: UTF-8, control bytes as \xNN.
std::string SummaryText(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      out += "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) +
             "0123456789ABCDEF"[byte & 15];
    else
      out += c;
  }
  return windows1252::ToUtf8(out.data(), out.size());
}

std::string SummaryForm(const Summary& summary) {
  std::string out;
  out += "game version: " + summary.version + "\n";
  out += "language:     " + summary.language + "\n";
  out += "executable:   " + SummaryText(summary.executable) + "\n";
  out += "window class: " + SummaryText(summary.windowClass) + "\n";
  out += "tables:       " + Count(summary.sets, "set", "sets") + ", " +
         Count(summary.links, "link", "links") + "\n";
  return out + "\n";
}

std::string JsonSummary(const Summary& summary, const Findings& findings) {
  std::string out = "{\n";
  out += "    \"version\": " + JsonQuote(summary.version) + ",\n";
  out += "    \"language\": " + JsonQuote(summary.language) + ",\n";
  out += "    \"executable\": " + JsonString(summary.executable) + ",\n";
  out += "    \"windowClass\": " + JsonString(summary.windowClass) + ",\n";
  out += "    \"sets\": " + std::to_string(summary.sets) + ",\n";
  out += "    \"links\": " + std::to_string(summary.links) + ",\n";
  out += "    \"warnings\": [";
  for (std::size_t i = 0; i < findings.Count(); ++i)
    out += (i ? ", " : "") + JsonQuote(findings.Lines()[i]);
  return out + "]\n  }";
}

// ---- text form -------------------------------------------------------------

std::string Hex(unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[byte >> 4], kDigits[byte & 15]};
}

std::string EscapedText(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x" + Hex(byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string TextValue(const Field& field) {
  switch (field.kind) {
    case FieldKind::kU8:
    case FieldKind::kU16:
    case FieldKind::kI16:
    case FieldKind::kU32:
      return std::to_string(field.number);
    case FieldKind::kText:
    case FieldKind::kNameList:
      return EscapedText(field.bytes);
    case FieldKind::kBytes: {
      std::string out;
      for (char c : field.bytes) {
        if (!out.empty()) out += ' ';
        out += Hex(static_cast<unsigned char>(c));
      }
      return out;
    }
  }
  return std::string();
}

void AppendTextLines(std::string& out, const std::string& prefix,
                     const std::vector<Field>& fields) {
  for (const Field& field : fields)
    out += prefix + field.name + ": " + TextValue(field) + "\n";
}

template <typename Record>
void AppendTextTable(std::string& out, const char* name, const Record* table,
                     std::uint32_t count) {
  if (!table) {
    out += std::string(name) + ": absent\n";
    return;
  }
  out += std::string(name) + ": " + std::to_string(count) +
         (count == 1 ? " record\n" : " records\n");
  for (std::uint32_t i = 0; i < count; ++i)
    AppendTextLines(out, std::string(name) + "[" + std::to_string(i) + "].",
                    FieldsOf(table[i]));
}

std::string TextForm(const GameInfo& info) {
  const GameInfoHeader& h = info._gameInfo;
  std::string out = SummaryForm(Summarize(info));
  AppendTextLines(out, "", FieldsOf(h));
  AppendTextTable(out, "pSets", h.pSets, h.wSets);
  AppendTextTable(out, "pLinkInfo", h.pLinkInfo, h.wLinks);
  return out;
}

// ---- JSON form -------------------------------------------------------------

std::string JsonString(const std::string& bytes) {
  return JsonQuote(windows1252::ToUtf8(bytes.data(), bytes.size()));
}

std::string JsonValue(const Field& field) {
  switch (field.kind) {
    case FieldKind::kU8:
    case FieldKind::kU16:
    case FieldKind::kI16:
    case FieldKind::kU32:
      return std::to_string(field.number);
    case FieldKind::kText:
    case FieldKind::kNameList:
      return JsonString(field.bytes);
    case FieldKind::kBytes: {
      std::string out = "[";
      for (std::size_t i = 0; i < field.bytes.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(static_cast<unsigned char>(field.bytes[i]));
      }
      return out + "]";
    }
  }
  return "null";
}

std::string JsonObject(const std::vector<Field>& fields,
                       const std::string& indent) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += indent + "  \"" + fields[i].name + "\": " + JsonValue(fields[i]);
    out += i + 1 < fields.size() ? ",\n" : "\n";
  }
  return out + indent + "}";
}

template <typename Record>
std::string JsonTable(const Record* table, std::uint32_t count) {
  if (!table) return "null";
  if (count == 0) return "[]";
  std::string out = "[\n";
  for (std::uint32_t i = 0; i < count; ++i) {
    out += "    " + JsonObject(FieldsOf(table[i]), "    ");
    out += i + 1 < count ? ",\n" : "\n";
  }
  return out + "  ]";
}

std::string JsonForm(const GameInfo& info, const Findings& findings) {
  const GameInfoHeader& h = info._gameInfo;
  std::string object = JsonObject(FieldsOf(h), "");
  object.insert(
      2, "  \"summary\": " + JsonSummary(Summarize(info), findings) + ",\n");
  object.resize(object.size() - 2);  // reopen behind the last field
  object += ",\n  \"pSets\": " + JsonTable(h.pSets, h.wSets);
  object += ",\n  \"pLinkInfo\": " + JsonTable(h.pLinkInfo, h.wLinks);
  return object + "\n}\n";
}

const CommandSyntax kSyntax = {"show", "[--json] DIR", kShowHelp};

}  // namespace

int RunShowCommand(int argc, char** argv) {
  bool json = false;
  std::vector<const char*> operands;
  int parsed = ParseArguments(argc, argv, kSyntax,
                              {{"--json", &json, nullptr, nullptr}}, &operands);
  if (parsed >= 0) return parsed;
  if (operands.size() != 1) return UsageError(kSyntax, nullptr);
  const char* directory = operands[0];

  GameInfo info;
  bool complete = info.Load(directory);
  if (!info.IsLoaded()) {
    TextString path(directory);
    AppendSeparator(path);
    path.Append(kGameInfoFileName);
    std::fprintf(stderr,
                 "gameinf show: %s: no game.inf header could be read "
                 "(missing, locked, empty or unreadable)\n",
                 path.GetText());
    return kExitFailed;
  }
  // A header was read: whatever it holds is printed, with what looks wrong.
  Findings findings = Implausible(info);
  findings.Print(stderr, "show");
  std::string out = json ? JsonForm(info, findings) : TextForm(info);
  std::fwrite(out.data(), 1, out.size(), stdout);
  bool printed = std::fflush(stdout) == 0;
  if (!complete) {
    TextString path(directory);
    AppendSeparator(path);
    path.Append(kGameInfoFileName);
    std::fprintf(stderr,
                 "gameinf show: %s: incomplete game.inf (empty szGameExe "
                 "or unreadable tables)\n",
                 path.GetText());
    return kExitFailed;
  }
  return printed ? kExitOk : kExitFailed;
}
