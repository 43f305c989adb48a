// Subcommands of gameinf. Each takes the arguments that follow its name
// (argv[0] is the subcommand's name) and returns the process exit code:
// 0 done, 1 failed, 2 usage error.
#pragma once

int RunShowCommand(int argc, char** argv);
int RunBuildCommand(int argc, char** argv);

// Exit codes shared by the subcommands.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
