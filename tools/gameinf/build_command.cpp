// gameinf build DEFINITION.ini INSTALLDIR: builds INSTALLDIR's game.inf
// from the definition file and the installation.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands.h"
#include "gameinfo/game_info.h"

namespace {

// The profile functions of Windows look a bare file name up in the Windows
// folder, so the definition file is handed on with its full path.
std::string FullPath(const char* path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? std::string(path) : full.string();
}

}  // namespace

int RunBuildCommand(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: gameinf build DEFINITION.ini INSTALLDIR\n", stderr);
    return kExitUsage;
  }
  const char* definition = argv[1];
  const char* installDir = argv[2];
  std::error_code error;
  if (!std::filesystem::is_regular_file(definition, error)) {
    std::fprintf(stderr, "gameinf build: definition file '%s' not found\n",
                 definition);
    return kExitFailed;
  }
  if (!std::filesystem::is_directory(installDir, error)) {
    std::fprintf(stderr, "gameinf build: installation folder '%s' not found\n",
                 installDir);
    return kExitFailed;
  }
  GameInfo info;
  std::string definitionPath = FullPath(definition);
  if (!info.BuildFromDefinition(definitionPath.c_str(), installDir)) {
    if (info._gameInfo.szGameExe[0] == '\0') {
      std::fprintf(stderr,
                   "gameinf build: '%s' gives no GameExe in its "
                   "[Description] section; nothing was written\n",
                   definition);
    } else {
      std::fprintf(stderr, "gameinf build: could not write game.inf in '%s'\n",
                   installDir);
    }
    return kExitFailed;
  }
  std::printf("gameinf build: wrote game.inf in '%s' (%u sets, %u links)\n",
              installDir, static_cast<unsigned>(info._gameInfo.wSets),
              static_cast<unsigned>(info._gameInfo.wLinks));
  return kExitOk;
}
