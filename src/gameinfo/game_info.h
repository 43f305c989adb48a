// GameInfo: the game-info record of an installation (game.inf), with its
// loading, saving and copying, and the two small companions FileHandle and
// AppendSeparator.
#pragma once

#include <cstdint>

#include "common/text_string.h"
#include "gameinfo/game_info_builder.h"
#include "gameinfo/game_info_record.h"
#include "platform/platform.h"

// Room for a path composed by Load: directory, separator, "game.inf", NUL.
constexpr std::uint32_t kGameInfoPathSize = 4096;

// The file name inside the installation directory.
extern const char kGameInfoFileName[];  // "game.inf"

// Owns one open platform file for the length of one load, save or scan and
// closes it on every exit path. Never duplicates the handle.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Takes over a handle returned by the platform's open call (closing a
  // handle held before) and returns the holder itself.
  FileHandle& Attach(platform::Handle handle);
  // True when the held handle differs from `invalid` (the open call's
  // failure value).
  bool IsValid(platform::Handle invalid = platform::kInvalidHandle) const {
    return handle_ != invalid;
  }
  platform::Handle Get() const { return handle_; }
  // Closes a held handle; afterwards the holder holds nothing. False when
  // the close itself failed.
  bool Close();

 private:
  platform::Handle handle_ = platform::kInvalidHandle;
};

// Appends one backslash unless the text already ends in '\' or '/'; an empty
// text receives it. True when a separator was added. The buffer form needs
// room for one more character.
bool AppendSeparator(char* text);
bool AppendSeparator(TextString& text);

class GameInfo {
 public:
  // The empty state: every header byte zero, no tables, no directory.
  GameInfo();
  // The source's header and tables (own copies); strInfDir stays empty.
  GameInfo(const GameInfo& other);
  // Clear, then the source's header, strInfDir and tables.
  GameInfo& operator=(const GameInfo& other);
  ~GameInfo();

  // Zeroes every header byte (the counts included) and empties strInfDir.
  // Tables still held are released with it, so that no table outlives the
  // counts that describe it.
  void Reset();
  // Releases the set table, then the link table, then Reset.
  void Clear();

  // Reads DIRECTORY\game.inf. True when the header and both tables were
  // read; false otherwise (IsLoaded tells whether a header was read).
  bool Load(const char* directory);
  // Writes DIRECTORY\game.inf through a temporary file beside it that
  // replaces the old file only once everything was written. True when
  // everything was written. The record is not changed, except strInfDir on
  // success.
  bool Save(const char* directory);

  bool IsLoaded() const { return _gameInfo.dwSize != 0; }
  std::uint16_t GetLanguage() const { return _gameInfo.wLanguage; }
  // The text of szGameClass, at most 31 characters, always terminated.
  const char* GetGameClass() const;
  std::uint32_t GetSetTableSize() const;
  std::uint32_t GetLinkTableSize() const;
  // The directory last loaded from or saved to, exactly as passed.
  const TextString& GetInfDir() const { return strInfDir; }

  // Replaces both tables by zero-filled ones of `sets` and `links` records
  // and sets wSets and wLinks. False (both tables absent, counts set) when
  // the memory cannot be obtained. For the builder.
  bool AllocateTables(std::uint16_t sets, std::uint16_t links);
  // Releases the set table and the link table (counts unchanged).
  void ReleaseTables();

  // The builder (game_info_builder.cpp).
  bool BuildFromDefinition(const char* definitionFile, const char* installDir);
  // The same build with `options`; `report` (may be null) receives what the
  // build found out on the way. What is written does not depend on either
  // (with the default options).
  bool BuildFromDefinition(const char* definitionFile, const char* installDir,
                           const BuildOptions& options, BuildReport* report);
  std::uint32_t QueryGameVersion(const char* installDir,
                                 const char* versionSwitch);
  std::uint32_t QueryGameVersion(const char* installDir,
                                 const char* versionSwitch,
                                 const BuildOptions& options,
                                 VersionQuery* query);
  std::uint16_t ReadLanguageIndex(const char* installDir);
  std::uint16_t ReadLanguageIndex(const char* installDir, BuildReport* report);
  void CountSetFiles(const char* folder, std::uint32_t setIndex);
  // installDir joined with szRelDir and szGameExe.
  TextString GameExePath(const char* installDir) const;

  GameInfoHeader _gameInfo;

 private:
  void CopyTablesFrom(const GameInfo& other);
  void ReadInstallPath(const char* subkey, BuildReport* report);
  // Whether each present table holds exactly its header count of records.
  bool TablesMatchCounts() const;

  // Records actually held by pSets and pLinkInfo; a header count changed
  // behind the tables' back is caught by TablesMatchCounts.
  std::uint32_t setRecords_ = 0;
  std::uint32_t linkRecords_ = 0;

  TextString strInfDir;
  // GetGameClass's terminated copy when szGameClass fills its 32 bytes.
  mutable char gameClassText_[32];
};
