// Subcommands of gameinf. Each takes the arguments that follow its name
// (argv[0] is the subcommand's name) and returns the process exit code.
#pragma once

#include <string>
#include <vector>

int RunShowCommand(int argc, char** argv);
int RunBuildCommand(int argc, char** argv);
int RunCheckCommand(int argc, char** argv);
int RunMakePatchCommand(int argc, char** argv);

// Each command's --help text.
extern const char kShowHelp[];
extern const char kBuildHelp[];
extern const char kCheckHelp[];
extern const char kMakePatchHelp[];

// Exit codes shared by the subcommands (listed in every help text).
constexpr int kExitOk = 0;        // done; check: the patch would apply
constexpr int kExitFailed = 1;    // failed; check: it would not apply
constexpr int kExitUsage = 2;     // the command line is wrong
constexpr int kExitWarnings = 3;  // --strict: done, but with warnings

// Whether `argument` asks for help ("-h" or "--help").
bool IsHelpOption(const char* argument);

// What one command accepts, for its help and its usage errors.
struct CommandSyntax {
  const char* name;      // "build"
  const char* synopsis;  // what follows the name in "usage: gameinf NAME ..."
  const char* help;      // the whole --help text
};

// One option of a command: a switch sets `*flag`; an option with a value
// stores the argument after it in `*value` and, without one, is a usage
// error that says `needs` ("--updater needs a file").
struct OptionSpec {
  const char* name;
  bool* flag;
  std::string* value;
  const char* needs;
};

// Prints "gameinf NAME: PROBLEM" (when there is one) and the synopsis on
// standard error; returns kExitUsage.
int UsageError(const CommandSyntax& syntax, const char* problem);

// Sorts a command's arguments (argv[0] is the command's name) into the
// declared options and the operands, in order. -h/--help prints the help and
// gives kExitOk; an unknown option or a missing value gives a usage error;
// otherwise -1, and the command goes on. A lone "-" is an operand.
int ParseArguments(int argc, char** argv, const CommandSyntax& syntax,
                   const std::vector<OptionSpec>& options,
                   std::vector<const char*>* operands);
