#include "update/update_run.h"

#include <cstdlib>

#include "common/text_string.h"
#include "platform/platform.h"
#include "transfer/transfer.h"
#include "update/message_catalogue.h"
#include "update/registry_value.h"

GameInfo g_gameInfo;

namespace {

constexpr const char* kWalkPattern = "*.*";

// The folder that holds the running executable, ending in a separator;
// false when the path cannot be had whole. The path is read into a
// 1000-byte buffer; one that fills the buffer may have been cut, and a cut
// path could name some other folder, so it is not used. The same holds when
// splitting the path cuts a component (a folder part longer than 255
// characters): the parts must add up to the whole path.
bool GetPatchFolder(TextString* patchFolder) {
  char* modulePath = static_cast<char*>(std::malloc(kModulePathSize));
  if (modulePath == nullptr) return false;
  std::uint32_t length =
      platform::Current().moduleFileName(modulePath, kModulePathSize);
  bool whole = length > 0 && length < kModulePathSize &&
               modulePath[length] == '\0' && modulePath[0] != '\0';
  TextString fullPath;
  bool ok =
      whole && fullPath.Assign(modulePath) && patchFolder->Assign(fullPath);
  std::free(modulePath);
  if (!ok) return false;
  patchFolder->SplitPath(patchFolder, patchFolder, nullptr, nullptr);
  TextString fileName;
  TextString extension;
  fullPath.SplitPath(nullptr, nullptr, &fileName, &extension);
  if (patchFolder->GetLength() + fileName.GetLength() + extension.GetLength() !=
      fullPath.GetLength())
    return false;
  return patchFolder->EnsureTrailingSeparator();
}

// The walks, once an installation was found and the game is not running.
UpdateOutcome Transfer(bool recovered, bool havePatchFolder,
                       const TextString& patchFolder,
                       const TextString& installDir,
                       std::uint32_t* filesReplaced) {
  if (!recovered || !havePatchFolder) return UpdateOutcome::kNothingCopied;
  ClearExaminedMarks();
  if (!ValidateTree(patchFolder.GetText(), installDir.GetText(), kWalkPattern))
    return UpdateOutcome::kBadInstallation;
  *filesReplaced =
      CopyTree(patchFolder.GetText(), installDir.GetText(), kWalkPattern);
  return *filesReplaced > 0 ? UpdateOutcome::kFilesReplaced
                            : UpdateOutcome::kNothingCopied;
}

}  // namespace

const char* LoadMessage(std::uint32_t id) {
  return LoadMessageInLanguage(id, g_gameInfo.GetLanguage());
}

bool IsGameRunning() {
  const char* gameClass = g_gameInfo.GetGameClass();
  if (gameClass == nullptr || gameClass[0] == '\0') return false;
  return platform::Current().findTopLevelWindow(gameClass);
}

int RunUpdate(const void* instance) {
  g_hInstance = instance;

  TextString patchFolder;
  bool havePatchFolder = GetPatchFolder(&patchFolder);

  TextString installDir = ReadRegistryString(
      platform::RegistryRoot::kLocalMachine, kInstallKey, kInstallValue);

  // An earlier run that was cut short is put right before game.inf is read,
  // since its copy may have been replacing game.inf itself.
  bool recovered = true;
  if (installDir.GetLength() > 0) {
    RecoveryResult recovery = RecoverInterruptedUpdate(installDir.GetText());
    recovered = recovery != RecoveryResult::kBusy &&
                recovery != RecoveryResult::kFailed;
    g_gameInfo.Load(installDir.GetText());
  }

  std::uint32_t filesReplaced = 0;
  UpdateOutcome outcome;
  if (!g_gameInfo.IsLoaded()) {
    outcome = UpdateOutcome::kNoInstallation;
  } else if (IsGameRunning()) {
    outcome = UpdateOutcome::kGameRunning;
  } else {
    outcome = Transfer(recovered, havePatchFolder, patchFolder, installDir,
                       &filesReplaced);
  }

  TextString message;
  const char* caption = kErrorCaption;
  std::uint32_t type = platform::kMbOk | platform::kMbIconWarning;
  switch (outcome) {
    case UpdateOutcome::kFilesReplaced: {
      caption = kInfoCaption;
      type = platform::kMbOk | platform::kMbIconInformation;
      const char* pattern = LoadMessage(IDS_FILES_REPLACED);
      // The pattern is the catalogue's own text with one %d.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      if (pattern) message.Format(pattern, static_cast<int>(filesReplaced));
#pragma GCC diagnostic pop
      break;
    }
    case UpdateOutcome::kNoInstallation:
      message.Assign(LoadMessage(IDS_NO_INSTALLATION));
      break;
    case UpdateOutcome::kGameRunning:
      message.Assign(LoadMessage(IDS_GAME_RUNNING));
      break;
    case UpdateOutcome::kBadInstallation:
      message.Assign(LoadMessage(IDS_BAD_INSTALLATION));
      break;
    case UpdateOutcome::kNothingCopied:
      message.Assign(LoadMessage(IDS_NOTHING_COPIED));
      break;
  }
  platform::Current().showMessageBox(message.GetText(), caption, type, true);
  return 0;
}
