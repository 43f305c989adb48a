// Subcommands of gameinf. Each takes the arguments that follow its name
// (argv[0] is the subcommand's name) and returns the process exit code.
#pragma once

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
