// What make-patch and check take for probable mistakes in a patch folder.
#pragma once

#include <string>
#include <vector>

// Why a file of this name is probably not meant for the installation
// ("game.inf", "Thumbs.db", "desktop.ini", in any case); empty when there
// is nothing to say.
std::string SuspectNameReason(const std::string& name);

// The names of folders that the game writes at run time: saves, settings,
// profiles. A patch that replaces files there replaces a player's own.
std::vector<std::string> RuntimeFolderNames();

// The first folder of `relative` ('\'-separated, its last part a file)
// whose name is one of `folders` (without regard to ASCII case); empty
// when there is none.
std::string RuntimeFolderOf(const std::string& relative,
                            const std::vector<std::string>& folders);

// The name under which the patch run never copies a file (any case).
extern const char kUpdaterName[];  // "update.exe"
bool IsUpdaterName(const std::string& name);

// Whether `name` begins with '.', which the patch run passes over.
inline bool IsDotName(const std::string& name) {
  return !name.empty() && name[0] == '.';
}
