// Writes the sample game.inf into the folder given as the only argument.
#include <cstdio>

#include "programs/gameinf/sample_record.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: gameinf_sample_writer DIR\n", stderr);
    return 2;
  }
  GameInfo info;
  if (!FillSampleRecord(info) || !info.Save(argv[1])) {
    std::fprintf(stderr, "gameinf_sample_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
