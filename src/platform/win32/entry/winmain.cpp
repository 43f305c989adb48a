// Entry point of update.exe: the whole patch run, once. Only the instance
// handle is used; the command line and the show request are not looked at.
#include <windows.h>

#include "update/update_run.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance,
                   LPSTR commandLine, int showCommand) {
  (void)previousInstance;
  (void)commandLine;
  (void)showCommand;
  return RunUpdate(instance);
}
