// The definition file that GameInfo::BuildFromDefinition reads, described
// once: every section and key with the field it fills. The builder reads
// through this table, and the vendor tool checks definition files and
// prints their documentation from it.
//
// And what a build found out on the way (BuildReport), for callers that
// want to tell the user: the answers of the game's version queries, the
// language file, the registry key that was deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gameinfo/game_info_record.h"

// The longest a version query waits for the game to end, by default.
constexpr std::uint32_t kGameVersionTimeoutMs = 60000;

// The buffer an "Exlude" value is read into: up to 1023 characters.
constexpr std::uint32_t kExcludeReadSize = 1024;

// The longest "Exlude" value stored: the list, its final NUL and the closing
// empty name must fit into the 128 bytes of szExclude.
constexpr std::size_t kMaxExcludeLength = sizeof(SetInfo::szExclude) - 2;

// The separator of the names of an "Exlude" value.
constexpr char kExcludeSeparator = '@';

// The section of the header.
extern const char kDescriptionSection[];  // "Description"

// Which section a key belongs to: the header's, one per set ("Set%.2d",
// Set01, Set02, ...) or one per link ("L%.2d", L01, L02, ...).
enum class DefinitionSection { kDescription, kSet, kLink };

// How a key's value is read and stored.
enum class DefinitionValue {
  kInteger,    // a number; its low bits are stored (width bytes)
  kFlag,       // a number; the flag is set when it is exactly 1
  kText,       // a text, cut to width - 1 characters
  kExclusion,  // the "Exlude" list of a set (see FillExclusion)
};

struct DefinitionKey {
  DefinitionSection section;
  const char* name;  // as the builder spells it ("Exlude", "Typ")
  DefinitionValue value;
  const char* field;     // the record field it fills
  std::uint32_t width;   // bytes of the field
  int defaultValue;      // kInteger and kFlag; texts default to ""
  std::uint8_t flagBit;  // kFlag: the bit of bFlags
  // Where the value goes; the one that fits the section and value is set.
  char* (*headerText)(GameInfoHeader&);
  void (*headerNumber)(GameInfoHeader&, std::uint32_t);
  char* (*linkText)(LinkInfo&);
  void (*linkNumber)(LinkInfo&, std::uint32_t);
};

// Every key, in the order in which the builder reads them: the header's
// keys (the flags last, after the validity test), the set key, the link
// keys.
extern const DefinitionKey kDefinitionKeys[];
extern const std::size_t kDefinitionKeyCount;

// Section names of set number `number` and link number `number` (from 1).
std::string SetSectionName(std::uint32_t number);
std::string LinkSectionName(std::uint32_t number);

// How a build is run. The defaults are those of the plain build.
struct BuildOptions {
  // The longest wait for each of the three version queries.
  std::uint32_t versionTimeoutMs = kGameVersionTimeoutMs;
  // Called once per query when the game has not ended after noticeAfterMs,
  // so that a caller can say what it is waiting for; null: no notice.
  void (*waiting)(const char* gameExePath, const char* versionSwitch,
                  std::uint32_t timeoutMs, void* context) = nullptr;
  std::uint32_t noticeAfterMs = 0;
  void* context = nullptr;
};

// How one version query ended.
enum class VersionAnswer {
  kAnswered,     // the game ended; its exit code was stored
  kNotStarted,   // the game could not be started; 0 was stored
  kQuoteInPath,  // its path holds '"', so it was not started; 0 was stored
  kTimedOut,     // it did not end in time and was ended; 0 was stored
  kWaitFailed,   // waiting or reading its exit code failed; 0 was stored
};

struct VersionQuery {
  const char* versionSwitch = "";  // "-GETMAJORVER", ...
  VersionAnswer answer = VersionAnswer::kNotStarted;
  std::uint32_t value = 0;      // the number stored
  std::uint32_t elapsedMs = 0;  // from the start to the end of the wait
};

// What happened to the registry key named after the version text.
enum class RegistryDeletion {
  kNotTried,    // the version text is empty or holds '\': nothing deleted
  kNoSoftware,  // "SOFTWARE" could not be opened
  kDeleted,     // the key was there and is gone
  kNotDeleted,  // the delete failed (usually: there was no such key)
};

// What a build found out, filled as far as the build got.
struct BuildReport {
  bool headerValid = false;  // szGameExe was not empty; the steps below ran
  std::string gameExePath;   // the path the version queries start
  VersionQuery versions[3];  // major, minor, build, in this order
  std::string languagePath;
  bool languageOpened = false;
  std::uint32_t languageBytes = 0;  // bytes read: 0, 1 or 2
  std::string registryKey;          // below HKEY_LOCAL_MACHINE
  RegistryDeletion registry = RegistryDeletion::kNotTried;
  // The key held the value InstallPath before it was deleted: the value
  // that the patch run reads to find the installation.
  bool registryHeldInstallPath = false;
  std::string installPath;    // that value's text
  std::string scannedFolder;  // where the sets were counted
  bool saved = false;
};
