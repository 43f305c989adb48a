/*
 * Holds the name rules for spotting probable mistakes in a patch folder: reasons for suspect file
 * names, the list of folders the game writes at run time, a walk of a relative path against that
 * list, and the updater name test.
 */
#include "patch_rules.h"

#include "console.h"

const char kUpdaterName[] = "update.exe";

std::string SuspectNameReason(const std::string& name) {
  if (SameNameAscii(name, "game.inf"))
    return "it would replace the installation's game.inf, which gameinf "
           "build makes on each machine";
  if (SameNameAscii(name, "Thumbs.db"))
    return "a thumbnail cache that Windows Explorer leaves behind";
  if (SameNameAscii(name, "desktop.ini"))
    return "folder settings that Windows Explorer leaves behind";
  return std::string();
}

std::vector<std::string> RuntimeFolderNames() {
  return {"save",     "saves",  "savegame", "savegames", "saved games",
          "settings", "config", "profile",  "profiles",  "userdata"};
}

std::string RuntimeFolderOf(const std::string& relative,
                            const std::vector<std::string>& folders) {
  std::size_t start = 0;
  for (;;) {
    // Only parts followed by a backslash are tested, so the last part (the file's name) never
    // matches. For example, "data\save\slot1.dat" returns "data\save".
    std::size_t end = relative.find('\\', start);
    if (end == std::string::npos) return std::string();  // the file's name
    std::string part = relative.substr(start, end - start);
    // Returns the path up to and including the first matching folder, so outer folders win over
    // inner ones.
    for (const std::string& folder : folders)
      if (SameNameAscii(part, folder)) return relative.substr(0, end);
    start = end + 1;
  }
}

bool IsUpdaterName(const std::string& name) {
  return SameNameAscii(name, kUpdaterName);
}
