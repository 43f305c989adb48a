// Entry point of the Linux program `update`: the whole patch run, once.
// There is no instance handle on POSIX: the string resources are the table
// linked into this program.
#include "update/update_run.h"

int main() { return RunUpdate(nullptr); }
