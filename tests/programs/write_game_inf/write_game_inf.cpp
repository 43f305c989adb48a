// Writes a game.inf into an installation folder through GameInfo::Save, for
// the end-to-end tests and the demo of the patch run.
// Usage: write_game_inf FOLDER LANGUAGE GAME_CLASS
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameinfo/game_info.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_game_inf FOLDER LANGUAGE GAME_CLASS\n");
    return 2;
  }
  GameInfo info;
  info._gameInfo.dwSize = kGameInfoHeaderSize;
  std::snprintf(info._gameInfo.szVersion, sizeof info._gameInfo.szVersion,
                "%s", "Brenvick 1.0");
  std::snprintf(info._gameInfo.szGameExe, sizeof info._gameInfo.szGameExe,
                "%s", "game.exe");
  std::snprintf(info._gameInfo.szGameClass,
                sizeof info._gameInfo.szGameClass, "%s", argv[3]);
  info._gameInfo.wLanguage =
      static_cast<std::uint16_t>(std::strtoul(argv[2], nullptr, 10));
  info._gameInfo.dwMajorVer = 1;
  if (!info.AllocateTables(0, 0) || !info.Save(argv[1])) {
    std::fprintf(stderr, "write_game_inf: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
