// GameInfo::BuildFromDefinition: fills the record from a definition file
// (INI text) and the installation, then saves it as game.inf.
//
// Departures from the plain reading of the build, each for a reason:
//  - The sets are counted in ONE walk of the installation for all sets
//    (each file opened once, its size added to every set that leaves it in)
//    instead of one walk per set; the counts are the same. CountSetFiles
//    keeps the one-set meaning and uses the same walk.
//  - The version query sleeps while the game runs (waking for messages to
//    drain them) and gives up after BuildOptions::versionTimeoutMs (by
//    default kGameVersionTimeoutMs), ending the game; the field is 0 then.
//    A path holding a double quote is not started.
//  - A caller may ask for a BuildReport of what the build found out on the
//    way; the report reads the registry key's InstallPath before deleting
//    the key, and changes nothing else.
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

const char kDescriptionSection[] = "Description";

namespace {

// The value the patch run reads from the installation's registry key.
constexpr char kInstallPathValue[] = "InstallPath";

}  // namespace

// A text key of the header or of a link: the field's name, width and place
// are taken from the member itself, so the three cannot disagree.
#define HEADER_TEXT_KEY(key, member)                                          \
  {                                                                           \
    DefinitionSection::kDescription, key, DefinitionValue::kText, #member,    \
        sizeof(GameInfoHeader::member), 0, 0,                                 \
        [](GameInfoHeader& h) { return h.member; }, nullptr, nullptr, nullptr \
  }
#define LINK_TEXT_KEY(key, member)                                  \
  {                                                                 \
    DefinitionSection::kLink, key, DefinitionValue::kText, #member, \
        sizeof(LinkInfo::member), 0, 0, nullptr, nullptr,           \
        [](LinkInfo& link) { return link.member; }, nullptr         \
  }

// Keys of the definition file, in the order in which the builder reads them.
const DefinitionKey kDefinitionKeys[] = {
    {DefinitionSection::kDescription, "Sets", DefinitionValue::kInteger,
     "wSets", sizeof(GameInfoHeader::wSets), 0, 0, nullptr,
     [](GameInfoHeader& h, std::uint32_t v) {
       h.wSets = static_cast<std::uint16_t>(v);
     },
     nullptr, nullptr},
    {DefinitionSection::kDescription, "Links", DefinitionValue::kInteger,
     "wLinks", sizeof(GameInfoHeader::wLinks), 0, 0, nullptr,
     [](GameInfoHeader& h, std::uint32_t v) {
       h.wLinks = static_cast<std::uint16_t>(v);
     },
     nullptr, nullptr},
    HEADER_TEXT_KEY("Version", szVersion),
    HEADER_TEXT_KEY("ReadMeFile", szReadMeFile),
    HEADER_TEXT_KEY("GameExe", szGameExe),
    HEADER_TEXT_KEY("GameClass", szGameClass),
    HEADER_TEXT_KEY("DestDir", szDestDir),
    HEADER_TEXT_KEY("AddDestDir", szAddDestDir),
    HEADER_TEXT_KEY("RelDir", szRelDir),
    HEADER_TEXT_KEY("LangDir", szLangDir),
    HEADER_TEXT_KEY("LangDef", szLangDef),
    {DefinitionSection::kDescription, "DirectX", DefinitionValue::kFlag,
     "bFlags", sizeof(GameInfoHeader::bFlags), 1, 1, nullptr,
     [](GameInfoHeader& h, std::uint32_t v) {
       if (v == 1) h.bFlags |= 1;
     },
     nullptr, nullptr},
    {DefinitionSection::kDescription, "Protected", DefinitionValue::kFlag,
     "bFlags", sizeof(GameInfoHeader::bFlags), 1, 2, nullptr,
     [](GameInfoHeader& h, std::uint32_t v) {
       if (v == 1) h.bFlags |= 2;
     },
     nullptr, nullptr},
    {DefinitionSection::kDescription, "Demo", DefinitionValue::kFlag, "bFlags",
     sizeof(GameInfoHeader::bFlags), 1, 4, nullptr,
     [](GameInfoHeader& h, std::uint32_t v) {
       if (v == 1) h.bFlags |= 4;
     },
     nullptr, nullptr},
    {DefinitionSection::kSet, "Exlude", DefinitionValue::kExclusion,
     "szExclude", sizeof(SetInfo::szExclude), 0, 0, nullptr, nullptr, nullptr,
     nullptr},
    {DefinitionSection::kLink, "Typ", DefinitionValue::kInteger, "bType",
     sizeof(LinkInfo::bType), 0, 0, nullptr, nullptr, nullptr,
     [](LinkInfo& link, std::uint32_t v) {
       link.bType = static_cast<std::uint8_t>(v);
     }},
    {DefinitionSection::kLink, "Name", DefinitionValue::kText, "szName",
     sizeof(LinkInfo::szName), 0, 0, nullptr, nullptr,
     [](LinkInfo& link) { return link.szName; }, nullptr},
    {DefinitionSection::kLink, "Target", DefinitionValue::kText, "szTarget",
     sizeof(LinkInfo::szTarget), 0, 0, nullptr, nullptr,
     [](LinkInfo& link) { return link.szTarget; }, nullptr},
    LINK_TEXT_KEY("Description", szDescription),
    LINK_TEXT_KEY("GroupName", szGroupName),
};

#undef HEADER_TEXT_KEY
#undef LINK_TEXT_KEY
const std::size_t kDefinitionKeyCount =
    sizeof kDefinitionKeys / sizeof kDefinitionKeys[0];

std::string SetSectionName(std::uint32_t number) {
  TextString name;
  name.Format("Set%.2u", number);
  return name.GetText();
}

std::string LinkSectionName(std::uint32_t number) {
  TextString name;
  name.Format("L%.2u", number);
  return name.GetText();
}

namespace {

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
  } while (os.findNext(search, &entry) == platform::FindNextResult::kEntry);
  os.findClose(search);
  for (std::uint32_t set : active) {
    sets[set].dwFiles += files;
    sets[set].dwBytes += bytes;
  }
}

}  // namespace

bool GameInfo::BuildFromDefinition(const char* definitionFile,
                                   const char* installDir) {
  return BuildFromDefinition(definitionFile, installDir, BuildOptions(),
                             nullptr);
}

bool GameInfo::BuildFromDefinition(const char* definitionFile,
                                   const char* installDir,
                                   const BuildOptions& options,
                                   BuildReport* report) {
  if (!definitionFile || !*definitionFile) return false;
  if (!installDir || !*installDir) return false;
  const platform::Ops& os = platform::Current();
  const char* file = definitionFile;
  GameInfoHeader& h = _gameInfo;
  BuildReport unused;
  BuildReport& found = report ? *report : unused;
  found = BuildReport();

  // Header fields that no key fills. Tables of an earlier content go; new
  // ones are made once the header has passed the validity test.
  h.dwSize = kGameInfoHeaderSize;
  h.nReserved = -1;
  h.dwReserved1 = 0;
  h.dwReserved2 = 0;
  ReleaseTables();
  h.bFlags = 0;

  // The keys of the "Description" section, in the table's order; the flags
  // only once the header has passed the validity test.
  for (std::size_t i = 0; i < kDefinitionKeyCount; ++i) {
    const DefinitionKey& key = kDefinitionKeys[i];
    if (key.section != DefinitionSection::kDescription ||
        key.value == DefinitionValue::kFlag)
      continue;
    if (key.headerText)
      os.profileString(kDescriptionSection, key.name, "", key.headerText(h),
                       key.width, file);
    else
      key.headerNumber(h, os.profileInt(kDescriptionSection, key.name,
                                        key.defaultValue, file));
  }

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
  found.headerValid = true;

  for (std::size_t i = 0; i < kDefinitionKeyCount; ++i) {
    const DefinitionKey& key = kDefinitionKeys[i];
    if (key.section == DefinitionSection::kDescription &&
        key.value == DefinitionValue::kFlag)
      key.headerNumber(h, os.profileInt(kDescriptionSection, key.name,
                                        key.defaultValue, file));
  }

  const char* switches[3] = {"-GETMAJORVER", "-GETMINORVER", "-GETBUILDVER"};
  std::uint32_t* versions[3] = {&h.dwMajorVer, &h.dwMinorVer, &h.dwBuildVer};
  for (int i = 0; i < 3; ++i) {
    *versions[i] =
        QueryGameVersion(installDir, switches[i], options, &found.versions[i]);
  }
  found.gameExePath = GameExePath(installDir).GetText();

  h.wLanguage = ReadLanguageIndex(installDir, &found);

  // The version's own registry key goes; a version text that is empty or
  // holds a backslash could name another key, so then nothing is deleted.
  std::size_t versionLength = strnlen(h.szVersion, sizeof(h.szVersion));
  if (versionLength > 0 && !std::memchr(h.szVersion, '\\', versionLength)) {
    TextString subkey("Quorvath Software\\");
    AppendField(subkey, h.szVersion);
    found.registryKey = std::string("SOFTWARE\\") + subkey.GetText();
    // Only a caller that asks is told what the key held.
    if (report) ReadInstallPath(found.registryKey.c_str(), report);
    platform::RegistryKey software = 0;
    if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, "SOFTWARE",
                           platform::RegistryAccess::kModifyKeys,
                           &software) == platform::kRegistrySuccess) {
      found.registry = os.registryDeleteKey(software, subkey.GetText()) ==
                               platform::kRegistrySuccess
                           ? RegistryDeletion::kDeleted
                           : RegistryDeletion::kNotDeleted;
      os.registryCloseKey(software);
    } else {
      found.registry = RegistryDeletion::kNoSoftware;
    }
  }

  // Both tables, zero-filled; without them the saved counts would describe
  // tables that are not there, so the build stops.
  if (!AllocateTables(h.wSets, h.wLinks)) return false;

  std::vector<std::uint32_t> allSets;
  for (std::uint32_t i = 0; i < h.wSets; ++i) {
    char exclude[kExcludeReadSize];
    os.profileString(SetSectionName(i + 1).c_str(), "Exlude", "", exclude,
                     sizeof exclude, file);
    exclude[sizeof exclude - 1] = '\0';
    FillExclusion(h.pSets[i], exclude);
    allSets.push_back(i);
  }
  TextString folder(installDir);
  JoinField(folder, h.szRelDir);
  found.scannedFolder = folder.GetText();
  if (!allSets.empty()) {
    ExclusionIndex index(h.pSets, allSets, h.wSets);
    ScanFolder(folder, h.pSets, allSets, index);
  }

  for (std::uint32_t j = 0; j < h.wLinks; ++j) {
    LinkInfo& link = h.pLinkInfo[j];
    std::string section = LinkSectionName(j + 1);
    for (std::size_t i = 0; i < kDefinitionKeyCount; ++i) {
      const DefinitionKey& key = kDefinitionKeys[i];
      if (key.section != DefinitionSection::kLink) continue;
      if (key.linkText)
        os.profileString(section.c_str(), key.name, "", key.linkText(link),
                         key.width, file);
      else
        key.linkNumber(link, os.profileInt(section.c_str(), key.name,
                                           key.defaultValue, file));
    }
  }

  found.saved = Save(installDir);
  return found.saved;
}

// The path the version queries start: installDir, szRelDir, szGameExe.
TextString GameInfo::GameExePath(const char* installDir) const {
  TextString path(installDir ? installDir : "");
  JoinField(path, _gameInfo.szRelDir);
  JoinField(path, _gameInfo.szGameExe);
  return path;
}

// Whether the registry key `subkey` (below HKEY_LOCAL_MACHINE) holds the
// installation folder of the patch run; read before the build deletes it.
void GameInfo::ReadInstallPath(const char* subkey, BuildReport* report) {
  const platform::Ops& os = platform::Current();
  platform::RegistryKey key = 0;
  if (os.registryOpenKey(platform::RegistryRoot::kLocalMachine, subkey,
                         platform::RegistryAccess::kReadValues,
                         &key) != platform::kRegistrySuccess)
    return;
  char data[1024];
  std::uint32_t size = sizeof data;
  std::uint32_t type = 0;
  if (os.registryQueryValue(key, kInstallPathValue, &type, data, &size) ==
      platform::kRegistrySuccess) {
    report->registryHeldInstallPath = true;
    std::size_t length = size < sizeof data ? size : sizeof data;
    report->installPath.assign(data, strnlen(data, length));
  }
  os.registryCloseKey(key);
}

std::uint32_t GameInfo::QueryGameVersion(const char* installDir,
                                         const char* versionSwitch) {
  return QueryGameVersion(installDir, versionSwitch, BuildOptions(), nullptr);
}

// Starts the game executable with `versionSwitch` and returns its exit code;
// 0 when it cannot be started, when its path holds a double quote (which
// would end the quoted program name early), or when it does not end within
// options.versionTimeoutMs (it is ended then). options.waiting, when set,
// hears once that the game has not ended after options.noticeAfterMs.
// `query` (may be null) receives how it went.
std::uint32_t GameInfo::QueryGameVersion(const char* installDir,
                                         const char* versionSwitch,
                                         const BuildOptions& options,
                                         VersionQuery* query) {
  const platform::Ops& os = platform::Current();
  VersionQuery unused;
  VersionQuery& result = query ? *query : unused;
  result = VersionQuery();
  result.versionSwitch = versionSwitch ? versionSwitch : "";
  TextString path = GameExePath(installDir);
  if (std::strchr(path.GetText(), '"')) {
    result.answer = VersionAnswer::kQuoteInPath;
    return 0;
  }

  TextString command("\"");
  command.Append(path.GetText());
  command.Append("\" ");
  command.Append(versionSwitch ? versionSwitch : "");
  // CreateProcessA may write into the command line, so it gets a copy.
  std::vector<char> commandLine(command.GetText(),
                                command.GetText() + command.GetLength() + 1);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  platform::Handle process = os.startProcess(commandLine.data());
  if (process == platform::kInvalidHandle) {
    result.answer = VersionAnswer::kNotStarted;
    return 0;
  }

  const Clock::time_point deadline =
      start + std::chrono::milliseconds(options.versionTimeoutMs);
  // The notice is due once, before the deadline, when someone listens.
  const Clock::time_point noticeAt =
      start + std::chrono::milliseconds(options.noticeAfterMs);
  bool noticeDue = options.waiting && noticeAt < deadline;
  std::uint32_t code = 0;
  bool ended = false;
  result.answer = VersionAnswer::kTimedOut;
  for (;;) {
    Clock::time_point until = noticeDue ? noticeAt : deadline;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - Clock::now())
                    .count();
    if (left <= 0 && noticeDue) {
      noticeDue = false;
      options.waiting(path.GetText(), result.versionSwitch,
                      options.versionTimeoutMs, options.context);
      continue;
    }
    if (left <= 0) break;
    platform::WaitResult waited =
        os.waitProcessOrMessage(process, static_cast<std::uint32_t>(left));
    // The wait up to the notice is over: the loop gives it, then waits on.
    if (waited == platform::WaitResult::kTimedOut && noticeDue) continue;
    if (waited == platform::WaitResult::kMessageWaiting) {
      PumpMessages();
      continue;
    }
    if (waited == platform::WaitResult::kEnded) {
      // The process has ended, so the code read is final even if it is 259.
      ended = os.processExitCode(process, &code);
      result.answer =
          ended ? VersionAnswer::kAnswered : VersionAnswer::kWaitFailed;
    } else if (waited == platform::WaitResult::kFailed) {
      result.answer = VersionAnswer::kWaitFailed;
    }
    break;
  }
  if (!ended) {
    os.terminateProcess(process, 0);
    code = 0;
  }
  os.closeProcess(process);
  result.value = code;
  result.elapsedMs = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                            start)
          .count());
  return code;
}

std::uint16_t GameInfo::ReadLanguageIndex(const char* installDir) {
  return ReadLanguageIndex(installDir, nullptr);
}

// The first two bytes of the language file, low byte first; 0 when the file
// cannot be opened, its single byte when it holds one. `report` (may be
// null) receives the path and how many bytes were read.
std::uint16_t GameInfo::ReadLanguageIndex(const char* installDir,
                                          BuildReport* report) {
  const platform::Ops& os = platform::Current();
  TextString path(installDir ? installDir : "");
  JoinField(path, _gameInfo.szLangDir);
  JoinField(path, _gameInfo.szLangDef);
  if (report) report->languagePath = path.GetText();
  FileHandle file;
  if (!file.Attach(os.openFile(path.GetText(), platform::OpenMode::kReadShared))
           .IsValid())
    return 0;
  std::uint8_t bytes[2] = {0, 0};
  std::uint32_t done = 0;
  os.readFile(file.Get(), bytes, sizeof bytes, &done);
  if (done < 2) bytes[1] = 0;
  if (done < 1) bytes[0] = 0;
  if (report) {
    report->languageOpened = true;
    report->languageBytes = done < 2 ? done : 2;
  }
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
