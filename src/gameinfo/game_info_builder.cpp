// GameInfo::BuildFromDefinition: fills the record from a definition file
// (INI text) and the installation, then saves it as game.inf.
//
// Departures from the plain reading of the build, each for a reason:
//  - The sets are counted in ONE walk of the installation for all sets
//    (each file opened once, its size added to every set that leaves it in)
//    instead of one walk per set; the counts are the same. CountSetFiles
//    keeps the one-set meaning and uses the same walk.
//  - The version query sleeps while the game runs (waking for messages to
//    drain them) and gives up after kGameVersionTimeoutMs, ending the game;
//    the field is 0 then. A path holding a double quote is not started.
//  - The registry key is deleted only for a version text that is not empty
//    and holds no backslash, so the definition file cannot name another key.
//  - An "Exlude" value longer than kMaxExcludeLength characters is cut to
//    that length; wExcludeLen holds the stored length.
//  - The tables the record held before are released at the start; a table
//    whose memory cannot be obtained ends the build with false, unsaved.
//  - A null or empty installation folder is refused like an empty
//    definition path (false, record untouched): joined by the path rule it
//    would name the root folder, to be scanned whole and written into.
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/pump_messages.h"
#include "common/text_string.h"
#include "gameinfo/game_info.h"
#include "platform/platform.h"

namespace {

// The longest game run the version query waits for.
constexpr std::uint32_t kGameVersionTimeoutMs = 60000;

// The longest "Exlude" value stored: the list, its final NUL and the closing
// empty name must fit into the 128 bytes of szExclude.
constexpr std::size_t kMaxExcludeLength = sizeof(SetInfo::szExclude) - 2;

// The buffer an "Exlude" value is read into.
constexpr std::uint32_t kExcludeReadSize = 1024;

constexpr char kDescriptionSection[] = "Description";
constexpr char kExcludeSeparator = '@';

// Integer key of the definition file.
std::uint32_t ReadInteger(const char* section, const char* key,
                          int defaultValue, const char* file) {
  return platform::Current().profileInt(section, key, defaultValue, file);
}

// Text key into a fixed field, cut to the field's width less one.
template <std::size_t N>
void ReadText(const char* section, const char* key, char (&field)[N],
              const char* file) {
  platform::Current().profileString(section, key, "", field,
                                    static_cast<std::uint32_t>(N), file);
}

// A flag key: its bit is set when the integer is exactly 1; an absent key
// counts as 1.
std::uint8_t FlagValue(const char* key, std::uint8_t bit, const char* file) {
  return ReadInteger(kDescriptionSection, key, 1, file) == 1 ? bit : 0;
}

// Appends a fixed text field (which may fill its whole width).
template <std::size_t N>
bool AppendField(TextString& text, const char (&field)[N]) {
  return text.AppendBytes(field, static_cast<std::uint32_t>(strnlen(field, N)));
}

// `folder` joined with `name` by the path rule.
template <std::size_t N>
bool JoinField(TextString& path, const char (&name)[N]) {
  AppendSeparator(path);
  return AppendField(path, name);
}

// Fills a set's exclusion list from its "Exlude" value.
void FillExclusion(SetInfo& set, const char* value) {
  std::size_t length = std::strlen(value);
  if (length > kMaxExcludeLength) length = kMaxExcludeLength;
  set.wExcludeLen = static_cast<std::uint16_t>(length);
  set.wFileExclude = 0;
  for (std::size_t p = 0; p < length; ++p) {
    set.szExclude[p] = value[p] == kExcludeSeparator ? '\0' : value[p];
    if (p >= 2 && value[p - 2] == kExcludeSeparator &&
        value[p - 1] == kExcludeSeparator) {
      set.wFileExclude = static_cast<std::uint16_t>(p);
    }
  }
  std::memset(set.szExclude + length, 0, sizeof(set.szExclude) - length);
}

// The names of one list of szExclude, from `start` to the first empty name.
std::vector<std::string> ListNames(const SetInfo& set, std::size_t start) {
  std::vector<std::string> names;
  const std::size_t width = sizeof(set.szExclude);
  while (start < width && set.szExclude[start] != '\0') {
    std::size_t length = strnlen(set.szExclude + start, width - start);
    names.emplace_back(set.szExclude + start, length);
    start += length + 1;
  }
  return names;
}

// The exclusion names of the sets being counted, each with the sets that
// leave it out as a directory and as a file. Whether an entry matches a name
// is decided by the platform's compareTextNoCase alone (lstrcmpiA on Win32),
// for every distinct name: lstrcmpiA calls names of different lengths and
// different ASCII spellings equal ("stra\xDF" "e" and "strasse", a soft
// hyphen in "bi\xADn" and "bin"), so neither length nor a case fold of our
// own can prove that a comparison would fail. The only comparisons left out
// are those whose answer cannot change a count: a second copy of a name
// already compared (same bytes, same answer), and a name that no set leaves
// out for this kind of entry. So each set gets the answer of comparing
// every one of its names, whatever the other sets hold.
class ExclusionIndex {
 public:
  ExclusionIndex(const SetInfo* sets, const std::vector<std::uint32_t>& which,
                 std::uint32_t setCount)
      : mark_(setCount, 0) {
    for (std::uint32_t index : which) {
      const SetInfo& set = sets[index];
      for (const std::string& name : ListNames(set, 0))
        Add(directoryNames_, name, index);
      for (const std::string& name : ListNames(set, set.wFileExclude))
        Add(fileNames_, name, index);
    }
  }

  // The sets of `active` that do not leave out the entry `name`. Returns
  // `active` itself when none leaves it out.
  const std::vector<std::uint32_t>& Remaining(
      const char* name, bool directory,
      const std::vector<std::uint32_t>& active,
      std::vector<std::uint32_t>* storage) {
    const std::vector<Name>& names =
        directory ? directoryNames_.names : fileNames_.names;
    if (names.empty()) return active;
    const platform::Ops& os = platform::Current();
    ++generation_;
    bool any = false;
    for (const Name& candidate : names) {
      if (os.compareTextNoCase(candidate.text.c_str(), name) != 0) continue;
      for (std::uint32_t index : candidate.sets) mark_[index] = generation_;
      any = true;
    }
    if (!any) return active;
    storage->clear();
    for (std::uint32_t index : active)
      if (mark_[index] != generation_) storage->push_back(index);
    return *storage;
  }

 private:
  struct Name {
    std::string text;
    std::vector<std::uint32_t> sets;  // the sets that list it
  };

  struct NameList {
    std::vector<Name> names;
    std::unordered_map<std::string, std::size_t> where;  // exact bytes
  };

  // Adds `text` for set `index`; a name listed before (byte for byte) gets
  // the set added instead of a second entry.
  static void Add(NameList& list, const std::string& text,
                  std::uint32_t index) {
    auto found = list.where.emplace(text, list.names.size());
    if (found.second) {
      list.names.push_back(Name{text, {index}});
      return;
    }
    std::vector<std::uint32_t>& sets = list.names[found.first->second].sets;
    if (sets.back() != index) sets.push_back(index);
  }

  NameList directoryNames_;
  NameList fileNames_;
  std::vector<std::uint32_t> mark_;
  std::uint32_t generation_ = 0;
};

bool IsZipFile(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot && platform::Current().compareTextNoCase(dot, ".zip") == 0;
}

// Walks `folder` depth first and adds every file to each set of `active`
// that leaves it in. A directory is entered once for all the sets that do
// not leave it out. Only the folder bit of an entry is looked at, so the
// enumeration need not find out which files are read-only; each counted
// file is opened, sized and closed in one seam call.
void ScanFolder(const TextString& folder, SetInfo* sets,
                const std::vector<std::uint32_t>& active,
                ExclusionIndex& index) {
  const platform::Ops& os = platform::Current();
  TextString prefix(folder);
  AppendSeparator(prefix);
  // One block for the paths of all entries: each is the prefix and a name.
  TextString path(prefix);
  if (!path.Append("*.*")) return;
  platform::FindData entry;
  platform::Handle search = os.findFirstBasic(path.GetText(), &entry);
  if (search == platform::kInvalidHandle) return;
  std::vector<std::uint32_t> storage;
  // The files that every set of `active` leaves in are summed here and
  // added to those sets once the folder is done. The sums wrap at 32 bits
  // like the fields, so the totals are those of adding file by file.
  std::uint32_t files = 0;
  std::uint32_t bytes = 0;
  do {
    entry.name[sizeof(entry.name) - 1] = '\0';
    if (entry.name[0] == '.') continue;
    bool directory = (entry.attributes & platform::kAttrDirectory) != 0;
    if (!directory && IsZipFile(entry.name)) continue;
    const std::vector<std::uint32_t>& remaining =
        index.Remaining(entry.name, directory, active, &storage);
    if (remaining.empty()) continue;
    if (!path.Assign(prefix) || !path.Append(entry.name)) continue;
    if (directory) {
      // `storage` is reused by the next entry, so the subfolder gets its own.
      std::vector<std::uint32_t> subfolderSets(remaining);
      ScanFolder(path, sets, subfolderSets, index);
      continue;
    }
    std::uint64_t size = 0;
    if (!os.sharedFileSize(path.GetText(), &size)) continue;
    if (&remaining == &active) {
      files += 1;
      bytes += static_cast<std::uint32_t>(size);
      continue;
    }
    for (std::uint32_t set : remaining) {
      sets[set].dwFiles += 1;
      sets[set].dwBytes += static_cast<std::uint32_t>(size);
    }
  } while (os.findNext(search, &entry));
  os.findClose(search);
  for (std::uint32_t set : active) {
    sets[set].dwFiles += files;
    sets[set].dwBytes += bytes;
  }
}

}  // namespace

bool GameInfo::BuildFromDefinition(const char* definitionFile,
                                   const char* installDir) {
  if (!definitionFile || !*definitionFile) return false;
  if (!installDir || !*installDir) return false;
  const platform::Ops& os = platform::Current();
  const char* file = definitionFile;
  GameInfoHeader& h = _gameInfo;

  // Header fields that no key fills. Tables of an earlier content go; new
  // ones are made once the header has passed the validity test.
  h.dwSize = kGameInfoHeaderSize;
  h.nReserved = -1;
  h.dwReserved1 = 0;
  h.dwReserved2 = 0;
  ReleaseTables();
  h.bFlags = 0;

  // Keys 1 to 11 of the "Description" section, in this order.
  h.wSets = static_cast<std::uint16_t>(
      ReadInteger(kDescriptionSection, "Sets", 0, file));
  h.wLinks = static_cast<std::uint16_t>(
      ReadInteger(kDescriptionSection, "Links", 0, file));
  ReadText(kDescriptionSection, "Version", h.szVersion, file);
  ReadText(kDescriptionSection, "ReadMeFile", h.szReadMeFile, file);
  ReadText(kDescriptionSection, "GameExe", h.szGameExe, file);
  ReadText(kDescriptionSection, "GameClass", h.szGameClass, file);
  ReadText(kDescriptionSection, "DestDir", h.szDestDir, file);
  ReadText(kDescriptionSection, "AddDestDir", h.szAddDestDir, file);
  ReadText(kDescriptionSection, "RelDir", h.szRelDir, file);
  ReadText(kDescriptionSection, "LangDir", h.szLangDir, file);
  ReadText(kDescriptionSection, "LangDef", h.szLangDef, file);

  if (h.szGameExe[0] == '\0') {
    TextString message;
    message.Format(
        "The game.inf header is not valid.\r\nPlease check the definition "
        "file %s",
        definitionFile);
    os.showMessageBox(message.GetText(), "Warning", platform::kMbIconError,
                      false);
    return false;
  }

  // Keys 12 to 14, read one after the other.
  h.bFlags |= FlagValue("DirectX", 1, file);
  h.bFlags |= FlagValue("Protected", 2, file);
  h.bFlags |= FlagValue("Demo", 4, file);

  h.dwMajorVer = QueryGameVersion(installDir, "-GETMAJORVER");
  h.dwMinorVer = QueryGameVersion(installDir, "-GETMINORVER");
  h.dwBuildVer = QueryGameVersion(installDir, "-GETBUILDVER");

  h.wLanguage = ReadLanguageIndex(installDir);

  // The version's own registry key goes; a version text that is empty or
  // holds a backslash could name another key, so then nothing is deleted.
  std::size_t versionLength = strnlen(h.szVersion, sizeof(h.szVersion));
  if (versionLength > 0 && !std::memchr(h.szVersion, '\\', versionLength)) {
    platform::RegistryKey software = 0;
    if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, "SOFTWARE",
                           platform::RegistryAccess::kModifyKeys,
                           &software) == platform::kRegistrySuccess) {
      TextString subkey("Quorvath Software\\");
      AppendField(subkey, h.szVersion);
      os.registryDeleteKey(software, subkey.GetText());
      os.registryCloseKey(software);
    }
  }

  // Both tables, zero-filled; without them the saved counts would describe
  // tables that are not there, so the build stops.
  if (!AllocateTables(h.wSets, h.wLinks)) return false;

  std::vector<std::uint32_t> allSets;
  TextString section;
  for (std::uint32_t i = 0; i < h.wSets; ++i) {
    char exclude[kExcludeReadSize];
    section.Format("Set%.2u", i + 1);
    os.profileString(section.GetText(), "Exlude", "", exclude, sizeof exclude,
                     file);
    exclude[sizeof exclude - 1] = '\0';
    FillExclusion(h.pSets[i], exclude);
    allSets.push_back(i);
  }
  if (!allSets.empty()) {
    TextString folder(installDir);
    JoinField(folder, h.szRelDir);
    ExclusionIndex index(h.pSets, allSets, h.wSets);
    ScanFolder(folder, h.pSets, allSets, index);
  }

  for (std::uint32_t j = 0; j < h.wLinks; ++j) {
    LinkInfo& link = h.pLinkInfo[j];
    section.Format("L%.2u", j + 1);
    link.bType = static_cast<std::uint8_t>(
        ReadInteger(section.GetText(), "Typ", 0, file));
    ReadText(section.GetText(), "Name", link.szName, file);
    ReadText(section.GetText(), "Target", link.szTarget, file);
    ReadText(section.GetText(), "Description", link.szDescription, file);
    ReadText(section.GetText(), "GroupName", link.szGroupName, file);
  }

  return Save(installDir);
}

// Starts the game executable with `versionSwitch` and returns its exit code;
// 0 when it cannot be started, when its path holds a double quote (which
// would end the quoted program name early), or when it does not end within
// kGameVersionTimeoutMs (it is ended then).
std::uint32_t GameInfo::QueryGameVersion(const char* installDir,
                                         const char* versionSwitch) {
  const platform::Ops& os = platform::Current();
  TextString path(installDir ? installDir : "");
  JoinField(path, _gameInfo.szRelDir);
  JoinField(path, _gameInfo.szGameExe);
  if (std::strchr(path.GetText(), '"')) return 0;

  TextString command("\"");
  command.Append(path.GetText());
  command.Append("\" ");
  command.Append(versionSwitch ? versionSwitch : "");
  // CreateProcessA may write into the command line, so it gets a copy.
  std::vector<char> commandLine(command.GetText(),
                                command.GetText() + command.GetLength() + 1);
  platform::Handle process = os.startProcess(commandLine.data());
  if (process == platform::kInvalidHandle) return 0;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(kGameVersionTimeoutMs);
  std::uint32_t code = 0;
  bool ended = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now())
                    .count();
    if (left <= 0) break;
    platform::WaitResult waited =
        os.waitProcessOrMessage(process, static_cast<std::uint32_t>(left));
    if (waited == platform::WaitResult::kMessageWaiting) {
      PumpMessages();
      continue;
    }
    if (waited == platform::WaitResult::kEnded) {
      // The process has ended, so the code read is final even if it is 259.
      ended = os.processExitCode(process, &code);
    }
    break;
  }
  if (!ended) {
    os.terminateProcess(process, 0);
    code = 0;
  }
  os.closeProcess(process);
  return code;
}

// The first two bytes of the language file, low byte first; 0 when the file
// cannot be opened, its single byte when it holds one.
std::uint16_t GameInfo::ReadLanguageIndex(const char* installDir) {
  const platform::Ops& os = platform::Current();
  TextString path(installDir ? installDir : "");
  JoinField(path, _gameInfo.szLangDir);
  JoinField(path, _gameInfo.szLangDef);
  FileHandle file;
  if (!file.Attach(os.openFile(path.GetText(), platform::OpenMode::kReadShared))
           .IsValid())
    return 0;
  std::uint8_t bytes[2] = {0, 0};
  std::uint32_t done = 0;
  os.readFile(file.Get(), bytes, sizeof bytes, &done);
  if (done < 2) bytes[1] = 0;
  if (done < 1) bytes[0] = 0;
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Adds every file below `folder` that the set at `setIndex` leaves in to
// that set's counts.
void GameInfo::CountSetFiles(const char* folder, std::uint32_t setIndex) {
  if (!_gameInfo.pSets || setIndex >= _gameInfo.wSets || !folder) return;
  std::vector<std::uint32_t> one(1, setIndex);
  ExclusionIndex index(_gameInfo.pSets, one, _gameInfo.wSets);
  ScanFolder(TextString(folder), _gameInfo.pSets, one, index);
}
