// The patch run: the whole life of the update program, from the entry point
// to the one closing message box.
#pragma once

#include <cstdint>

#include "common/text_string.h"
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
// The same for the class of `info`.
bool IsGameRunning(const GameInfo& info);

// The run's last step: the copy of the patch folder over the installation,
// or, for a dry run, what the copy would do. Returns the number of files it
// placed (or would place); 0 is "nothing copied".
using CopyStep = std::uint32_t (*)(const char* patchFolder,
                                   const char* installDir, void* context);

// The decision of a run, once the installation folder is known and its
// game.inf loaded into `info`. The first of, in this order:
//  - no installation: `info` holds no header;
//  - game running: a window of the game's class exists;
//  - nothing copied: an interrupted earlier run could not be settled
//    (`recovered` false) or the patch folder is unknown (null);
//  - bad installation: ValidateTree refuses the installation;
//  - nothing copied or files replaced: what `copy` returns.
// RunUpdate passes the real copy; gameinf check passes PreviewCopy, so the
// player's run and the dry run decide by the same code. `*filesReplaced`
// receives the copy's count (0 when it did not run).
UpdateOutcome DecideOutcome(const GameInfo& info, bool recovered,
                            const char* patchFolder, const char* installDir,
                            CopyStep copy, void* context,
                            std::uint32_t* filesReplaced);

// What the closing box of `outcome` shows.
struct OutcomeMessage {
  std::uint32_t id;     // the catalogue's base identifier
  TextString text;      // in the language, formatted with the count
  const char* caption;  // "Error" or "Info"
  std::uint32_t type;   // MB_OK with the warning or information icon
};

// The message of `outcome` in language `wLanguage` (English when that
// language has no text), the count put into the success text.
OutcomeMessage ComposeMessage(UpdateOutcome outcome,
                              std::uint32_t filesReplaced,
                              std::uint16_t wLanguage);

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
