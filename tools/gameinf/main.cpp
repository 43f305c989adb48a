// gameinf: the vendor's tool for patches of the game and its game.inf.
//   gameinf make-patch OLD NEW PATCHDIR
//   gameinf build DEFINITION INSTALLDIR
//   gameinf check PATCHDIR INSTALLDIR
//   gameinf show DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "platform/platform.h"

#ifndef GAMEINF_VERSION
// Used when the build defines no GAMEINF_VERSION; it is what --version prints.
#define GAMEINF_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: gameinf COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "The vendor's tool for patches of Brenvick: it makes a patch folder from\n"
    "two builds of the game, builds an installation's game.inf, and checks a\n"
    "patch against an installation before it ships.\n"
    "\n"
    "commands:\n"
    "  make-patch OLD NEW PATCHDIR  a patch folder: every file of build NEW\n"
    "                               that build OLD lacks or holds otherwise,\n"
    "                               plus the updater\n"
    "  build DEFINITION INSTALLDIR  write INSTALLDIR/game.inf from a\n"
    "                               definition file\n"
    "  check PATCHDIR INSTALLDIR    what the patch run would do to that\n"
    "                               installation, changing nothing\n"
    "  show DIR                     print DIR/game.inf\n"
    "  help [COMMAND]               this text, or the command's\n"
    "\n"
    "options: -h, --help (also after a command), --version\n"
    "\n"
    "exit codes:\n"
    "  0  done (check: the patch would apply)\n"
    "  1  failed (check: the patch would not apply)\n"
    "  2  usage error\n"
    "  3  done, with warnings, under --strict\n"
    "\n"
    "A release, from two builds to a checked patch:\n"
    "  gameinf make-patch build-1.0 build-1.1 Patch\n"
    "  gameinf build brenvick.ini TestInstall   (on a test installation)\n"
    "  gameinf check Patch TestInstall\n"
    "README.md describes each step and the definition file.\n";

// `run` receives the arguments shifted by one, so its argv[0] is the command's own name; `help` is
// the text that "gameinf help NAME" prints.
struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* help;
};

const Command kCommands[] = {
    {"make-patch", RunMakePatchCommand, kMakePatchHelp},
    {"build", RunBuildCommand, kBuildHelp},
    {"check", RunCheckCommand, kCheckHelp},
    {"show", RunShowCommand, kShowHelp},
};

// An exact, case-sensitive match against the table; nullptr for an unknown name.
const Command* FindCommand(const char* name) {
  for (const Command& command : kCommands)
    if (std::strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

// A console program shows no modal boxes: whatever the library would show
// in one (the builder's invalid-definition warning, a failed save) is
// printed on standard error instead, so that a script never waits for a
// click.
void PrintMessageBox(const char* text, const char* caption, std::uint32_t,
                     bool) {
  // Both strings may be null. The text is flattened to one line and made printable, and the style
  // and flag arguments are ignored.
  std::fprintf(stderr, "gameinf: %s: %s\n",
               Printable(caption ? caption : "").c_str(),
               Printable(OneLine(text ? text : "")).c_str());
}

// Has static storage because Install receives its address and keeps using it after main's setup.
platform::Ops g_consoleOps;

}  // namespace

int main(int argc, char** argv) {
  // Copies the current ops, replaces only showMessageBox, and installs the result before any
  // command runs, so every box the library raises later goes to stderr.
  g_consoleOps = platform::Current();
  g_consoleOps.showMessageBox = PrintMessageBox;
  platform::Install(&g_consoleOps);

  // With no command, the usage goes to stderr as a usage error, unlike an explicit request for
  // help.
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const char* name = argv[1];
  // Only a help option in first place is handled here; one that follows a command is left to that
  // command.
  if (IsHelpOption(name)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    std::printf("gameinf %s\n", GAMEINF_VERSION);
    return kExitOk;
  }
  // "help" alone prints the full usage, "help NAME" prints that command's text, and an unknown
  // name or any extra argument is a usage error.
  if (std::strcmp(name, "help") == 0) {
    if (argc == 2) {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    const Command* command = FindCommand(argv[2]);
    if (!command || argc > 3) {
      std::fprintf(stderr, "gameinf help: unknown command '%s'\n", argv[2]);
      return kExitUsage;
    }
    std::fputs(command->help, stdout);
    return kExitOk;
  }
  // Passing argv + 1 lets each command parse from its own name on.
  if (const Command* command = FindCommand(name))
    return command->run(argc - 1, argv + 1);
  std::fprintf(stderr, "gameinf: unknown command '%s'\n\n", name);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}
