// gameinf show [--json] DIR: loads DIR/game.inf and prints every header
// field, every set record and every link record.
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
#include "gameinfo/game_info.h"
#include "platform/windows_1252.h"

namespace {

enum class Kind { kNumber, kText, kBytes };

struct Field {
  std::string name;
  Kind kind;
  long long number;   // kNumber
  std::string bytes;  // kText (the text's bytes) and kBytes
};

Field Number(const char* name, long long value) {
  return {name, Kind::kNumber, value, std::string()};
}

// A text field: its bytes up to the first NUL or the end of the field.
template <std::size_t N>
Field Text(const char* name, const char (&field)[N]) {
  const void* end = std::memchr(field, '\0', N);
  std::size_t length =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : N;
  return {name, Kind::kText, 0, std::string(field, length)};
}

// A list of NUL-separated names: every byte up to the last non-zero one.
template <std::size_t N>
Field NameList(const char* name, const char (&field)[N]) {
  std::size_t length = N;
  while (length > 0 && field[length - 1] == '\0') --length;
  return {name, Kind::kText, 0, std::string(field, length)};
}

template <std::size_t N, typename T>
Field Bytes(const char* name, const T (&field)[N]) {
  return {name, Kind::kBytes, 0,
          std::string(reinterpret_cast<const char*>(field), N)};
}

std::vector<Field> HeaderFields(const GameInfoHeader& h) {
  return {
      Number("dwSize", h.dwSize),
      Number("nReserved", h.nReserved),
      Bytes("bReserved6", h.bReserved6),
      Number("dwReserved1", h.dwReserved1),
      Number("dwReserved2", h.dwReserved2),
      Number("bFlags", h.bFlags),
      Text("szVersion", h.szVersion),
      Text("szGameExe", h.szGameExe),
      Text("szGameClass", h.szGameClass),
      Text("szDestDir", h.szDestDir),
      Text("szRelDir", h.szRelDir),
      Text("szLangDir", h.szLangDir),
      Text("szLangDef", h.szLangDef),
      Bytes("szReserved", h.szReserved),
      Number("dwMinorVer", h.dwMinorVer),
      Number("dwMajorVer", h.dwMajorVer),
      Number("dwBuildVer", h.dwBuildVer),
      Number("wLanguage", h.wLanguage),
      Bytes("bReserved1414", h.bReserved1414),
      Text("szReadMeFile", h.szReadMeFile),
      Number("wLinks", h.wLinks),
      Bytes("bReserved1482", h.bReserved1482),
      Number("dwLinkInfoWord", h.dwLinkInfoWord),
      Number("wSets", h.wSets),
      Bytes("bReserved1490", h.bReserved1490),
      Number("dwSetsWord", h.dwSetsWord),
      Text("szAddDestDir", h.szAddDestDir),
  };
}

std::vector<Field> SetFields(const SetInfo& set) {
  return {
      Number("dwBytes", set.dwBytes),
      Number("dwFiles", set.dwFiles),
      Number("wExcludeLen", set.wExcludeLen),
      Number("wFileExclude", set.wFileExclude),
      NameList("szExclude", set.szExclude),
  };
}

std::vector<Field> LinkFields(const LinkInfo& link) {
  return {
      Number("bType", link.bType),
      Text("szName", link.szName),
      Text("szGroupName", link.szGroupName),
      Text("szDescription", link.szDescription),
      Text("szTarget", link.szTarget),
  };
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
    case Kind::kNumber:
      return std::to_string(field.number);
    case Kind::kText:
      return EscapedText(field.bytes);
    case Kind::kBytes: {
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
                     std::uint32_t count,
                     std::vector<Field> (*fields)(const Record&)) {
  if (!table) {
    out += std::string(name) + ": absent\n";
    return;
  }
  out += std::string(name) + ": " + std::to_string(count) +
         (count == 1 ? " record\n" : " records\n");
  for (std::uint32_t i = 0; i < count; ++i)
    AppendTextLines(out, std::string(name) + "[" + std::to_string(i) + "].",
                    fields(table[i]));
}

std::string TextForm(const GameInfo& info) {
  const GameInfoHeader& h = info._gameInfo;
  std::string out;
  AppendTextLines(out, "", HeaderFields(h));
  AppendTextTable(out, "pSets", h.pSets, h.wSets, SetFields);
  AppendTextTable(out, "pLinkInfo", h.pLinkInfo, h.wLinks, LinkFields);
  return out;
}

// ---- JSON form -------------------------------------------------------------

std::string JsonString(const std::string& bytes) {
  std::string utf8 = windows1252::ToUtf8(bytes.data(), bytes.size());
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(utf8[i]);
    if (utf8[i] == '"' || utf8[i] == '\\') {
      out += '\\';
      out += utf8[i];
    } else if (utf8[i] == '\n') {
      out += "\\n";
    } else if (utf8[i] == '\r') {
      out += "\\r";
    } else if (utf8[i] == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00" + Hex(byte);
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      // C1 control characters (U+0080..U+009F) are escaped as well.
      out += "\\u00" + Hex(static_cast<unsigned char>(utf8[++i]));
    } else {
      out += utf8[i];
    }
  }
  return out + "\"";
}

std::string JsonValue(const Field& field) {
  switch (field.kind) {
    case Kind::kNumber:
      return std::to_string(field.number);
    case Kind::kText:
      return JsonString(field.bytes);
    case Kind::kBytes: {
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
std::string JsonTable(const Record* table, std::uint32_t count,
                      std::vector<Field> (*fields)(const Record&)) {
  if (!table) return "null";
  if (count == 0) return "[]";
  std::string out = "[\n";
  for (std::uint32_t i = 0; i < count; ++i) {
    out += "    " + JsonObject(fields(table[i]), "    ");
    out += i + 1 < count ? ",\n" : "\n";
  }
  return out + "  ]";
}

std::string JsonForm(const GameInfo& info) {
  const GameInfoHeader& h = info._gameInfo;
  std::string object = JsonObject(HeaderFields(h), "");
  object.resize(object.size() - 2);  // reopen behind the last field
  object += ",\n  \"pSets\": " + JsonTable(h.pSets, h.wSets, SetFields);
  object +=
      ",\n  \"pLinkInfo\": " + JsonTable(h.pLinkInfo, h.wLinks, LinkFields);
  return object + "\n}\n";
}

int Usage() {
  std::fputs("usage: gameinf show [--json] DIR\n", stderr);
  return kExitUsage;
}

}  // namespace

int RunShowCommand(int argc, char** argv) {
  bool json = false;
  const char* directory = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0 && !json) {
      json = true;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "gameinf show: unknown option '%s'\n", argv[i]);
      return Usage();
    } else if (!directory) {
      directory = argv[i];
    } else {
      return Usage();
    }
  }
  if (!directory) return Usage();

  GameInfo info;
  if (!info.Load(directory)) {
    TextString path(directory);
    AppendSeparator(path);
    path.Append(kGameInfoFileName);
    if (!info.IsLoaded())
      std::fprintf(stderr,
                   "gameinf show: %s: no game.inf header could be read "
                   "(missing, locked, empty or unreadable)\n",
                   path.GetText());
    else
      std::fprintf(stderr,
                   "gameinf show: %s: incomplete game.inf (empty szGameExe "
                   "or unreadable tables)\n",
                   path.GetText());
    return kExitFailed;
  }
  std::string out = json ? JsonForm(info) : TextForm(info);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}
