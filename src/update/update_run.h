// The patch run: the whole life of the update program, from the entry point
// to the one closing message box.
#pragma once

#include <cstdint>

#include "gameinfo/game_info.h"

// The one game-info object of the process, empty until the run loads it.
extern GameInfo g_gameInfo;

// The outcomes of a run and how each is shown.
enum class UpdateOutcome {
  kNoInstallation,
  kGameRunning,
  kBadInstallation,
  kNothingCopied,
  kFilesReplaced,
};

// Size of the buffer that receives the executable's path. A path that needs
// this many bytes or more is not used (see RunUpdate).
constexpr std::uint32_t kModulePathSize = 1000;

// Caption texts of the closing box; fixed, not translated.
constexpr const char* kErrorCaption = "Error";
constexpr const char* kInfoCaption = "Info";

// The text of base identifier `id` in the language of g_gameInfo (English
// when that language has no text), or null. See LoadMessageInLanguage.
const char* LoadMessage(std::uint32_t id);

// True when a top-level window of the game's class (szGameClass of
// g_gameInfo) exists. An installation without a class name has no window to
// look for.
bool IsGameRunning();

// Performs the patch run once and returns 0 whatever the outcome. `instance`
// is the module whose string resources hold the messages (null: the running
// executable).
//
// Order: the patch folder from the executable's path; the installation
// directory from the registry; the recovery of an interrupted earlier run in
// that directory; the load of its game.inf; then the first of: no
// installation, game running, recovery failed (nothing copied), patch folder
// unknown (nothing copied), validation failed (bad installation), the copy
// (nothing copied or files replaced). One message box reports it.
int RunUpdate(const void* instance);
