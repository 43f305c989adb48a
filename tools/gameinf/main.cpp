// gameinf: writes and inspects an installation's game.inf.
//   gameinf show [--json] DIR
//   gameinf build DEFINITION.ini INSTALLDIR
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: gameinf show [--json] DIR   print DIR/game.inf\n"
      "       gameinf build DEFINITION.ini INSTALLDIR\n"
      "                                    write INSTALLDIR/game.inf\n"
      "       gameinf help                 print this text\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const char* command = argv[1];
  if (std::strcmp(command, "show") == 0)
    return RunShowCommand(argc - 1, argv + 1);
  if (std::strcmp(command, "build") == 0)
    return RunBuildCommand(argc - 1, argv + 1);
  if (std::strcmp(command, "help") == 0 ||
      std::strcmp(command, "--help") == 0) {
    PrintUsage(stdout);
    return kExitOk;
  }
  std::fprintf(stderr, "gameinf: unknown command '%s'\n", command);
  PrintUsage(stderr);
  return kExitUsage;
}
