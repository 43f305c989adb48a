// Fuzzes GameInfo::Load with arbitrary game.inf contents, then saves what
// was loaded and loads it again. The files live in memory: the platform's
// file calls are replaced by fakes that serve and collect the bytes.
//
// Checks beyond "no crash, no leak, no undefined behaviour": a record that
// loaded completely saves, and reading the saved file gives the same header
// fields (the size word becomes 1752) and the same tables.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gameinfo/game_info.h"
#include "support/fault_injection.h"

namespace {

using platform::Handle;
using platform::kInvalidHandle;

struct MemoryFile {
  std::string path;
  std::size_t position;
};

std::map<std::string, std::vector<std::uint8_t>> g_files;
std::map<Handle, MemoryFile> g_open;
Handle g_nextHandle = 100;

Handle FakeOpen(const char* path, platform::OpenMode mode) {
  bool writing = mode == platform::OpenMode::kWriteCreate;
  if (writing)
    g_files[path].clear();
  else if (!g_files.count(path))
    return kInvalidHandle;
  g_open[g_nextHandle] = {path, 0};
  return g_nextHandle++;
}

bool FakeRead(Handle file, void* buffer, std::uint32_t size,
              std::uint32_t* done) {
  MemoryFile& open = g_open.at(file);
  const std::vector<std::uint8_t>& bytes = g_files[open.path];
  std::size_t available =
      open.position < bytes.size() ? bytes.size() - open.position : 0;
  std::size_t count = size < available ? size : available;
  if (count) std::memcpy(buffer, bytes.data() + open.position, count);
  open.position += count;
  *done = static_cast<std::uint32_t>(count);
  return true;
}

bool FakeWrite(Handle file, const void* data, std::uint32_t size) {
  MemoryFile& open = g_open.at(file);
  std::vector<std::uint8_t>& bytes = g_files[open.path];
  if (bytes.size() < open.position + size) bytes.resize(open.position + size);
  if (size) std::memcpy(bytes.data() + open.position, data, size);
  open.position += size;
  return true;
}

bool FakeSeekToStart(Handle file) {
  g_open.at(file).position = 0;
  return true;
}
bool FakeFlush(Handle) { return true; }
bool FakeClose(Handle file) { return g_open.erase(file) == 1; }
bool FakeMove(const char* from, const char* to, bool) {
  auto found = g_files.find(from);
  if (found == g_files.end()) return false;
  std::vector<std::uint8_t> bytes = std::move(found->second);
  g_files.erase(found);
  g_files[to] = std::move(bytes);
  return true;
}
bool FakeDelete(const char* path) { return g_files.erase(path) == 1; }
bool FakeFlushDirectory(const char*) { return true; }

// The counts of the two tables in the header image.
constexpr RecordField kLinksField =
    FieldNamed(RecordLayout<GameInfoHeader>::fields, "wLinks");
constexpr RecordField kSetsField =
    FieldNamed(RecordLayout<GameInfoHeader>::fields, "wSets");

// The header without its size word, szAddDestDir and table references.
std::vector<std::uint8_t> CoreHeader(const GameInfoHeader& header) {
  std::vector<std::uint8_t> image(kGameInfoHeaderSize);
  EncodeRecord(header, image.data());
  return std::vector<std::uint8_t>(image.begin() + 4,
                                   image.begin() + kAddDestDirOffset);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  platform::FaultInjector faults;
  platform::Ops& base = faults.Base();
  base.openFile = FakeOpen;
  base.readFile = FakeRead;
  base.writeFile = FakeWrite;
  base.seekToStart = FakeSeekToStart;
  base.flushFile = FakeFlush;
  base.closeFile = FakeClose;
  base.moveFile = FakeMove;
  base.deleteFile = FakeDelete;
  base.flushDirectory = FakeFlushDirectory;
  g_files.clear();
  g_open.clear();
  std::vector<std::uint8_t>& input = g_files["in\\game.inf"];
  input.assign(data, data + size);
  // Counts are kept below 601 records: enough to reach the scrambling
  // wrap-around (469 sets, 146 links) while keeping each run fast. The
  // unit tests cover counts up to 65535.
  for (std::size_t offset :
       {std::size_t{kLinksField.offset}, std::size_t{kSetsField.offset}}) {
    if (input.size() < offset + 2) continue;
    unsigned count = (input[offset] | input[offset + 1] << 8) % 601;
    input[offset] = static_cast<std::uint8_t>(count);
    input[offset + 1] = static_cast<std::uint8_t>(count >> 8);
  }

  GameInfo loaded;
  bool complete = loaded.Load("in");
  Check(loaded.IsLoaded() == (loaded._gameInfo.dwSize != 0));
  (void)loaded.GetGameClass();
  GameInfo copy(loaded);
  GameInfo assigned;
  assigned = loaded;

  bool saved = loaded.Save("out");
  Check(g_open.empty());  // every file was closed
  if (!complete) return 0;
  Check(saved);
  const std::vector<std::uint8_t>& file = g_files["out\\game.inf"];
  Check(file.size() == kGameInfoHeaderSize + loaded.GetSetTableSize() +
                           loaded.GetLinkTableSize());

  GameInfo again;
  Check(again.Load("out"));
  Check(again._gameInfo.dwSize == kGameInfoHeaderSize);
  Check(CoreHeader(again._gameInfo) == CoreHeader(loaded._gameInfo));
  if (file[kAddDestDirOffset] != 0)
    Check(std::memcmp(again._gameInfo.szAddDestDir,
                      loaded._gameInfo.szAddDestDir, kAddDestDirSize) == 0);
  const GameInfoHeader& a = loaded._gameInfo;
  const GameInfoHeader& b = again._gameInfo;
  for (std::uint32_t i = 0; i < a.wSets; ++i) {
    std::uint8_t x[kSetInfoSize], y[kSetInfoSize];
    EncodeRecord(a.pSets[i], x);
    EncodeRecord(b.pSets[i], y);
    Check(std::memcmp(x, y, kSetInfoSize) == 0);
  }
  for (std::uint32_t k = 0; k < a.wLinks; ++k) {
    std::uint8_t x[kLinkInfoSize], y[kLinkInfoSize];
    EncodeRecord(a.pLinkInfo[k], x);
    EncodeRecord(b.pLinkInfo[k], y);
    Check(std::memcmp(x, y, kLinkInfoSize) == 0);
  }
  return 0;
}
