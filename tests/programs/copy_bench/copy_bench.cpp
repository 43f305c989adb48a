// Applies a patch folder to an installation the way the update run does:
// recovery of an interrupted copy, validation, then the all-or-nothing copy.
// Prints the number of files replaced. Used by bench/copy.sh.
//
// Usage: copy_bench PATCH_FOLDER INSTALLATION_FOLDER
#include <cstdio>

#include "transfer/transfer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copy_bench PATCH_FOLDER INSTALLATION\n");
    return 2;
  }
  const char* patch = argv[1];
  const char* installation = argv[2];
  RecoveryResult recovery = RecoverInterruptedUpdate(installation);
  if (recovery == RecoveryResult::kBusy ||
      recovery == RecoveryResult::kFailed) {
    std::fprintf(stderr, "copy_bench: recovery failed\n");
    return 1;
  }
  ClearExaminedMarks();
  if (!ValidateTree(patch, installation, "*.*")) {
    std::fprintf(stderr, "copy_bench: not a known installation\n");
    return 1;
  }
  unsigned count = CopyTree(patch, installation, "*.*");
  std::printf("%u\n", count);
  return count > 0 ? 0 : 1;
}
