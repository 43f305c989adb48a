// Entry point of update.exe: the whole patch run, once. Only the instance
// handle is used; the command line and the show request are not looked at.
// The system calls this function with its own types, so the program's entry
// is the one place beside src/platform/win32/ that includes <windows.h>.
#include <windows.h>

#include "update/update_run.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance,
                   LPSTR commandLine, int showCommand) {
  (void)previousInstance;
  (void)commandLine;
  (void)showCommand;
  return RunUpdate(instance);
}
