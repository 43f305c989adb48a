#include "gameinfo/game_info.h"

#include <cstring>
#include <memory>
#include <new>

const char kGameInfoFileName[] = "game.inf";

namespace {

// Name of the file that Save writes first and then moves over game.inf.
// The leading dot keeps it out of the patch walks.
const char kTemporaryFileName[] = ".game.inf.new";

// Bytes skipped per read when a header announces more than 1752 bytes.
constexpr std::uint32_t kSkipChunk = 4096;

// The header begins with its own size (dwSize), which Load reads first to
// learn how much to read.
constexpr RecordField kSizeField =
    FieldNamed(RecordLayout<GameInfoHeader>::fields, "dwSize");
static_assert(kSizeField.offset == 0 && kSizeField.kind == FieldKind::kU32);

std::uint32_t ReadWord(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) |
         static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads past `count` bytes at the current position. Stops early, with
// success, at the end of the file: what lies beyond reads as zero anyway.
bool SkipBytes(platform::Handle file, std::uint32_t count) {
  const platform::Ops& os = platform::Current();
  std::uint8_t scratch[kSkipChunk];
  while (count > 0) {
    std::uint32_t chunk = count < kSkipChunk ? count : kSkipChunk;
    std::uint32_t done = 0;
    if (!os.readFile(file, scratch, chunk, &done)) return false;
    if (done < chunk) return true;
    count -= chunk;
  }
  return true;
}

// Reads a table of `count` records of `recordSize` bytes from the current
// position into a new array: the bytes the file does not supply stay zero,
// then the whole table is unscrambled. On a read error the table keeps the
// bytes as read (not unscrambled). *table stays null and false comes back
// when the memory cannot be obtained.
template <typename Record>
bool ReadTable(platform::Handle file, std::uint16_t count, Record** table) {
  const std::uint32_t recordSize = RecordLayout<Record>::size;
  const std::uint32_t size = count * recordSize;
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow)
                                            std::uint8_t[size + 1]());
  if (!bytes) return false;
  Record* records = new (std::nothrow) Record[count];
  if (!records) return false;
  std::uint32_t done = 0;
  bool read = platform::Current().readFile(file, bytes.get(), size, &done);
  if (read) Scramble(bytes.get(), size, true);
  for (std::uint32_t i = 0; i < count; ++i)
    DecodeRecord(bytes.get() + std::size_t{i} * recordSize, &records[i]);
  *table = records;
  return read;
}

// The scrambled file image of a table, or null when the memory cannot be
// obtained. `size` receives its length.
template <typename Record>
std::unique_ptr<std::uint8_t[]> TableImage(const Record* records,
                                           std::uint16_t count,
                                           std::uint32_t* size) {
  const std::uint32_t recordSize = RecordLayout<Record>::size;
  *size = count * recordSize;
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow)
                                            std::uint8_t[*size + 1]());
  if (!bytes) return bytes;
  for (std::uint32_t i = 0; i < count; ++i)
    EncodeRecord(records[i], bytes.get() + std::size_t{i} * recordSize);
  Scramble(bytes.get(), *size, false);
  return bytes;
}

void Warn(const char* text) {
  platform::Current().showMessageBox(text, "Warning", platform::kMbOk, false);
}

}  // namespace

FileHandle& FileHandle::Attach(platform::Handle handle) {
  Close();
  handle_ = handle;
  return *this;
}

bool FileHandle::Close() {
  if (handle_ == platform::kInvalidHandle) return true;
  bool closed = platform::Current().closeFile(handle_);
  handle_ = platform::kInvalidHandle;
  return closed;
}

bool AppendSeparator(char* text) {
  std::size_t length = std::strlen(text);
  if (length > 0 && (text[length - 1] == '\\' || text[length - 1] == '/'))
    return false;
  text[length] = '\\';
  text[length + 1] = '\0';
  return true;
}

bool AppendSeparator(TextString& text) {
  std::uint32_t length = text.GetLength();
  text.EnsureTrailingSeparator();
  return text.GetLength() != length;
}

GameInfo::GameInfo() {
  _gameInfo.pSets = nullptr;
  _gameInfo.pLinkInfo = nullptr;
  Reset();
}

GameInfo::GameInfo(const GameInfo& other) {
  // The header byte for byte; the directory is not taken over.
  _gameInfo = other._gameInfo;
  _gameInfo.pSets = nullptr;
  _gameInfo.pLinkInfo = nullptr;
  CopyTablesFrom(other);
}

GameInfo& GameInfo::operator=(const GameInfo& other) {
  if (&other == this) return *this;
  Clear();
  _gameInfo = other._gameInfo;
  _gameInfo.pSets = nullptr;
  _gameInfo.pLinkInfo = nullptr;
  strInfDir.Assign(other.strInfDir);
  CopyTablesFrom(other);
  return *this;
}

GameInfo::~GameInfo() { Clear(); }

void GameInfo::Reset() {
  ReleaseTables();
  std::memset(&_gameInfo, 0, sizeof(_gameInfo));
  _gameInfo.pSets = nullptr;
  _gameInfo.pLinkInfo = nullptr;
  std::memset(gameClassText_, 0, sizeof(gameClassText_));
  strInfDir.Assign("");
}

void GameInfo::Clear() {
  ReleaseTables();
  Reset();
}

void GameInfo::ReleaseTables() {
  delete[] _gameInfo.pSets;
  _gameInfo.pSets = nullptr;
  setRecords_ = 0;
  delete[] _gameInfo.pLinkInfo;
  _gameInfo.pLinkInfo = nullptr;
  linkRecords_ = 0;
}

// The link table first, then the set table, each copied only when the
// source has it and the memory can be obtained; the counts stay as copied.
void GameInfo::CopyTablesFrom(const GameInfo& other) {
  if (other._gameInfo.pLinkInfo) {
    LinkInfo* links = new (std::nothrow) LinkInfo[other.linkRecords_];
    if (links) {
      if (other.linkRecords_)
        std::memcpy(links, other._gameInfo.pLinkInfo,
                    sizeof(LinkInfo) * other.linkRecords_);
      _gameInfo.pLinkInfo = links;
      linkRecords_ = other.linkRecords_;
    }
  }
  if (other._gameInfo.pSets) {
    SetInfo* sets = new (std::nothrow) SetInfo[other.setRecords_];
    if (sets) {
      if (other.setRecords_)
        std::memcpy(sets, other._gameInfo.pSets,
                    sizeof(SetInfo) * other.setRecords_);
      _gameInfo.pSets = sets;
      setRecords_ = other.setRecords_;
    }
  }
}

bool GameInfo::TablesMatchCounts() const {
  return (!_gameInfo.pSets || setRecords_ == _gameInfo.wSets) &&
         (!_gameInfo.pLinkInfo || linkRecords_ == _gameInfo.wLinks);
}

bool GameInfo::AllocateTables(std::uint16_t sets, std::uint16_t links) {
  ReleaseTables();
  _gameInfo.wSets = sets;
  _gameInfo.wLinks = links;
  SetInfo* setTable = new (std::nothrow) SetInfo[sets]();
  LinkInfo* linkTable = new (std::nothrow) LinkInfo[links]();
  if (!setTable || !linkTable) {
    delete[] setTable;
    delete[] linkTable;
    return false;
  }
  _gameInfo.pSets = setTable;
  setRecords_ = sets;
  _gameInfo.pLinkInfo = linkTable;
  linkRecords_ = links;
  return true;
}

const char* GameInfo::GetGameClass() const {
  const std::size_t width = sizeof(_gameInfo.szGameClass);
  if (std::memchr(_gameInfo.szGameClass, '\0', width))
    return _gameInfo.szGameClass;
  // A field that fills all its bytes (possible only in a foreign file) is
  // given out as its first 31 characters.
  std::memcpy(gameClassText_, _gameInfo.szGameClass, width - 1);
  gameClassText_[width - 1] = '\0';
  return gameClassText_;
}

std::uint32_t GameInfo::GetSetTableSize() const {
  return std::uint32_t{_gameInfo.wSets} * kSetInfoSize;
}

std::uint32_t GameInfo::GetLinkTableSize() const {
  return std::uint32_t{_gameInfo.wLinks} * kLinkInfoSize;
}

bool GameInfo::Load(const char* directory) {
  // Nothing of an earlier content survives, whatever the outcome.
  Clear();
  if (!directory) return false;

  // DIRECTORY, a separator unless it ends in one, then "game.inf". A path
  // that does not fit the buffer fails the load.
  char path[kGameInfoPathSize];
  std::size_t directoryLength = std::strlen(directory);
  if (directoryLength + 1 + sizeof(kGameInfoFileName) > sizeof(path))
    return false;
  std::memcpy(path, directory, directoryLength + 1);
  AppendSeparator(path);
  std::strcat(path, kGameInfoFileName);

  const platform::Ops& os = platform::Current();
  FileHandle file;
  if (!file.Attach(os.openFile(path, platform::OpenMode::kReadExclusive))
           .IsValid())
    return false;

  // The announced header size; bytes a short file does not supply are 0.
  std::uint8_t sizeWord[4] = {0, 0, 0, 0};
  std::uint32_t done = 0;
  if (!os.readFile(file.Get(), sizeWord, sizeof(sizeWord), &done)) return false;
  const std::uint32_t announced = ReadWord(sizeWord);
  if (!os.seekToStart(file.Get())) return false;

  // The header: at most 1752 bytes go into the image; a larger announced
  // size is read past, so the set table still starts at that offset.
  std::uint8_t image[kGameInfoHeaderSize] = {};
  const std::uint32_t headerBytes =
      announced < kGameInfoHeaderSize ? announced : kGameInfoHeaderSize;
  bool headerRead = os.readFile(file.Get(), image, headerBytes, &done);
  if (headerRead && announced > kGameInfoHeaderSize)
    headerRead = SkipBytes(file.Get(), announced - kGameInfoHeaderSize);
  if (!headerRead) {
    DecodeRecord(image, &_gameInfo);
    return false;
  }
  // A first stored byte of zero means the field was stored plain (or is
  // empty); only otherwise is it unscrambled.
  if (image[kAddDestDirOffset] != 0)
    Scramble(image + kAddDestDirOffset, kAddDestDirSize, true);
  DecodeRecord(image, &_gameInfo);
  _gameInfo.pSets = nullptr;
  _gameInfo.pLinkInfo = nullptr;

  if (_gameInfo.szGameExe[0] == '\0') return false;

  // The tables follow each other; each is found through its count alone.
  SetInfo* sets = nullptr;
  bool setsRead = ReadTable(file.Get(), _gameInfo.wSets, &sets);
  if (sets) {
    _gameInfo.pSets = sets;
    setRecords_ = _gameInfo.wSets;
  }
  if (!setsRead) return false;

  LinkInfo* links = nullptr;
  bool linksRead = ReadTable(file.Get(), _gameInfo.wLinks, &links);
  if (links) {
    _gameInfo.pLinkInfo = links;
    linkRecords_ = _gameInfo.wLinks;
  }
  if (!linksRead) return false;

  strInfDir.Assign(directory);
  return true;
}

bool GameInfo::Save(const char* directory) {
  if (!directory || !TablesMatchCounts()) return false;
  const platform::Ops& os = platform::Current();

  TextString folder(directory);
  AppendSeparator(folder);
  TextString path(folder);
  TextString temporaryPath(folder);
  if (!path.Append(kGameInfoFileName) ||
      !temporaryPath.Append(kTemporaryFileName))
    return false;

  // Every image is composed before anything touches the disk; the record
  // itself is never scrambled, so it holds its plain values throughout.
  // The size word says 1752 whatever dwSize holds.
  GameInfoHeader stored = _gameInfo;
  stored.dwSize = kGameInfoHeaderSize;
  std::uint8_t image[kGameInfoHeaderSize];
  EncodeRecord(stored, image);
  Scramble(image + kAddDestDirOffset, kAddDestDirSize, false);

  std::uint32_t setBytes = 0;
  std::unique_ptr<std::uint8_t[]> setImage;
  if (_gameInfo.pSets) {
    setImage = TableImage(_gameInfo.pSets, _gameInfo.wSets, &setBytes);
    if (!setImage) {
      Warn("Can't write _gameInfo.pSets");
      return false;
    }
  }
  std::uint32_t linkBytes = 0;
  std::unique_ptr<std::uint8_t[]> linkImage;
  if (_gameInfo.pLinkInfo) {
    linkImage = TableImage(_gameInfo.pLinkInfo, _gameInfo.wLinks, &linkBytes);
    if (!linkImage) {
      Warn("Can't write _gameInfo.pLinkInfo");
      return false;
    }
  }

  // Written into a temporary file beside game.inf, which replaces the old
  // file only once all of it is written and flushed: a failed or
  // interrupted save leaves the previous game.inf as it was.
  FileHandle file;
  if (!file.Attach(os.openFile(temporaryPath.GetText(),
                               platform::OpenMode::kWriteCreate))
           .IsValid())
    return false;

  const char* failure = nullptr;
  if (!os.writeFile(file.Get(), image, kGameInfoHeaderSize))
    failure = "Can't write _gameInfo";
  else if (setImage && !os.writeFile(file.Get(), setImage.get(), setBytes))
    failure = "Can't write _gameInfo.pSets";
  else if (linkImage && !os.writeFile(file.Get(), linkImage.get(), linkBytes))
    failure = "Can't write _gameInfo.pLinkInfo";
  if (failure) Warn(failure);

  bool written = !failure && os.flushFile(file.Get());
  written = file.Close() && written;
  if (written)
    written = os.moveFile(temporaryPath.GetText(), path.GetText(), true);
  if (!written) {
    os.deleteFile(temporaryPath.GetText());
    return false;
  }
  // The rename itself is made durable where the platform can; the new file
  // is in place either way, so a failure here does not fail the save.
  os.flushDirectory(folder.GetText());

  strInfDir.Assign(directory);
  return true;
}
