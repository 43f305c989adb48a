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

// The real copy, for RunUpdate.
std::uint32_t RealCopy(const char* patchFolder, const char* installDir, void*) {
  return CopyTree(patchFolder, installDir, kWalkPattern);
}

}  // namespace

const char* LoadMessage(std::uint32_t id) {
  return LoadMessageInLanguage(id, g_gameInfo.GetLanguage());
}

bool IsGameRunning() { return IsGameRunning(g_gameInfo); }

bool IsGameRunning(const GameInfo& info) {
  const char* gameClass = info.GetGameClass();
  if (gameClass == nullptr || gameClass[0] == '\0') return false;
  return platform::Current().findTopLevelWindow(gameClass);
}

UpdateOutcome DecideOutcome(const GameInfo& info, bool recovered,
                            const char* patchFolder, const char* installDir,
                            CopyStep copy, void* context,
                            std::uint32_t* filesReplaced) {
  *filesReplaced = 0;
  if (!info.IsLoaded()) return UpdateOutcome::kNoInstallation;
  if (IsGameRunning(info)) return UpdateOutcome::kGameRunning;
  if (!recovered || !patchFolder) return UpdateOutcome::kNothingCopied;
  ClearExaminedMarks();
  if (!ValidateTree(patchFolder, installDir, kWalkPattern))
    return UpdateOutcome::kBadInstallation;
  *filesReplaced = copy(patchFolder, installDir, context);
  return *filesReplaced > 0 ? UpdateOutcome::kFilesReplaced
                            : UpdateOutcome::kNothingCopied;
}

OutcomeMessage ComposeMessage(UpdateOutcome outcome,
                              std::uint32_t filesReplaced,
                              std::uint16_t wLanguage) {
  OutcomeMessage message;
  message.caption = kErrorCaption;
  message.type = platform::kMbOk | platform::kMbIconWarning;
  switch (outcome) {
    case UpdateOutcome::kFilesReplaced: {
      message.id = IDS_FILES_REPLACED;
      message.caption = kInfoCaption;
      message.type = platform::kMbOk | platform::kMbIconInformation;
      const char* pattern = LoadMessageInLanguage(message.id, wLanguage);
      // The pattern is the catalogue's own text with one %d.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      if (pattern)
        message.text.Format(pattern, static_cast<int>(filesReplaced));
#pragma GCC diagnostic pop
      return message;
    }
    case UpdateOutcome::kNoInstallation:
      message.id = IDS_NO_INSTALLATION;
      break;
    case UpdateOutcome::kGameRunning:
      message.id = IDS_GAME_RUNNING;
      break;
    case UpdateOutcome::kBadInstallation:
      message.id = IDS_BAD_INSTALLATION;
      break;
    case UpdateOutcome::kNothingCopied:
      message.id = IDS_NOTHING_COPIED;
      break;
  }
  message.text.Assign(LoadMessageInLanguage(message.id, wLanguage));
  return message;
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
  UpdateOutcome outcome = DecideOutcome(
      g_gameInfo, recovered, havePatchFolder ? patchFolder.GetText() : nullptr,
      installDir.GetText(), RealCopy, nullptr, &filesReplaced);
  // The language is read after the load, as the catalogue reads it.
  OutcomeMessage message =
      ComposeMessage(outcome, filesReplaced, g_gameInfo.GetLanguage());
  platform::Current().showMessageBox(message.text.GetText(), message.caption,
                                     message.type, true);
  return 0;
}
