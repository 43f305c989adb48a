// GameInfo: loading, saving, copying and the safe handling of bad files.
#include "gameinfo/game_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fault_injection.h"
#include "support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::Ops;

template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

// Fills every header field, the reserved bytes included, and both tables
// with distinct contents.
void FillSample(GameInfo& info, std::uint16_t sets, std::uint16_t links) {
  info.Clear();
  GameInfoHeader& h = info._gameInfo;
  h.dwSize = kGameInfoHeaderSize;
  h.nReserved = -1;
  h.bReserved6[0] = 0x66;
  h.bReserved6[1] = 0x67;
  h.dwReserved1 = 0x01020304;
  h.dwReserved2 = 0x05060708;
  h.bFlags = 5;
  SetText(h.szVersion, "Brenvick 1.0");
  SetText(h.szGameExe, "brenvick.exe");
  SetText(h.szGameClass, "BrenvickMainWnd");
  SetText(h.szDestDir, "C:\\Games\\Brenvick");
  SetText(h.szRelDir, "bin");
  SetText(h.szLangDir, "lang");
  SetText(h.szLangDef, "lang.def");
  std::memcpy(h.szReserved, "\x01\x02\x03\x04\x05\x06\x07", 7);
  h.dwMinorVer = 2;
  h.dwMajorVer = 1;
  h.dwBuildVer = 1234;
  h.wLanguage = 2;
  h.bReserved1414[0] = 0x14;
  h.bReserved1414[1] = 0x15;
  SetText(h.szReadMeFile, "Liesmich.txt");
  h.bReserved1482[0] = 0x82;
  h.bReserved1482[1] = 0x83;
  h.dwLinkInfoWord = 0x11111111;
  h.bReserved1490[0] = 0x90;
  h.bReserved1490[1] = 0x91;
  h.dwSetsWord = 0x22222222;
  SetText(h.szAddDestDir, "abcdefgh\\Zus\xE4tze");
  ASSERT_TRUE(info.AllocateTables(sets, links));
  for (std::uint16_t i = 0; i < sets; ++i) {
    SetInfo& set = h.pSets[i];
    set.dwBytes = 1000u * (i + 1);
    set.dwFiles = i + 3u;
    std::memcpy(set.szExclude, "save\0cache\0\0*.tmp\0\0", 20);
    set.wExcludeLen = 18;
    set.wFileExclude = 12;
  }
  for (std::uint16_t k = 0; k < links; ++k) {
    LinkInfo& link = h.pLinkInfo[k];
    link.bType = static_cast<std::uint8_t>(k + 1);
    SetText(link.szName, ("Link " + std::to_string(k)).c_str());
    SetText(link.szGroupName, "Brenvick");
    SetText(link.szDescription, "Startet das Spiel");
    SetText(link.szTarget, "bin\\brenvick.exe");
  }
}

Bytes HeaderBytes(const GameInfo& info) {
  Bytes image(kGameInfoHeaderSize);
  EncodeRecord(info._gameInfo, image.data());
  return image;
}

// Everything a record holds, as bytes: header image, then each present
// table's records (an absent table as a marker).
Bytes RecordBytes(const GameInfo& info) {
  Bytes all = HeaderBytes(info);
  const GameInfoHeader& h = info._gameInfo;
  all.push_back(h.pSets ? 1 : 0);
  for (std::uint32_t i = 0; h.pSets && i < h.wSets; ++i) {
    std::uint8_t image[kSetInfoSize];
    EncodeRecord(h.pSets[i], image);
    all.insert(all.end(), image, image + kSetInfoSize);
  }
  all.push_back(h.pLinkInfo ? 1 : 0);
  for (std::uint32_t k = 0; h.pLinkInfo && k < h.wLinks; ++k) {
    std::uint8_t image[kLinkInfoSize];
    EncodeRecord(h.pLinkInfo[k], image);
    all.insert(all.end(), image, image + kLinkInfoSize);
  }
  return all;
}

void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
void PutText(Bytes& bytes, std::size_t offset, const char* text) {
  std::memcpy(bytes.data() + offset, text, std::strlen(text));
}

// A header written by hand, byte for byte: size word, game executable,
// class, language and counts; szAddDestDir left zero.
Bytes HandHeader(std::uint32_t sizeWord, std::uint16_t sets,
                 std::uint16_t links) {
  Bytes header(kGameInfoHeaderSize, 0);
  Put32(header, 0, sizeWord);
  PutText(header, 81, "brenvick.exe");
  PutText(header, 337, "BrenvickMainWnd");
  Put16(header, 1412, 3);
  Put16(header, 1480, links);
  Put16(header, 1488, sets);
  return header;
}

// A set table of `count` records whose dwFiles is 100 + i, scrambled as
// stored in the file.
Bytes HandSetTable(std::uint16_t count) {
  Bytes table(std::size_t{count} * kSetInfoSize, 0);
  for (std::uint16_t i = 0; i < count; ++i)
    Put32(table, std::size_t{i} * kSetInfoSize + 4, 100u + i);
  Scramble(table.data(), static_cast<std::uint32_t>(table.size()), false);
  return table;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Head(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + count);
}

class GameInfoTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

TEST_F(GameInfoTest, NewObjectIsEmpty) {
  GameInfo info;
  // Every header byte is zero, there are no tables and no directory.
  EXPECT_EQ(Bytes(kGameInfoHeaderSize, 0), HeaderBytes(info));
  EXPECT_EQ(nullptr, info._gameInfo.pSets);
  EXPECT_EQ(nullptr, info._gameInfo.pLinkInfo);
  EXPECT_EQ(0u, info.GetInfDir().GetLength());
  EXPECT_FALSE(info.IsLoaded());
  EXPECT_STREQ("", info.GetGameClass());
}

TEST_F(GameInfoTest, LoadsAHandWrittenFile) {
  Bytes header = HandHeader(kGameInfoHeaderSize, 2, 1);
  // szAddDestDir holds "abcdefgh" scrambled: the worked example's bytes.
  const Bytes scrambledText = {0x9E, 0x9D, 0x9C, 0x9B, 0xA9, 0x99, 0x89, 0x79};
  std::copy(scrambledText.begin(), scrambledText.end(), header.begin() + 1496);
  // The field's remaining zero bytes are stored scrambled as FF.
  std::fill(header.begin() + 1504, header.end(), 0xFF);
  Bytes links(kLinkInfoSize, 0);
  links[0] = 9;
  PutText(links, 193, "bin\\x.exe");
  Scramble(links.data(), kLinkInfoSize, false);
  folder.Write("game.inf", Join({header, HandSetTable(2), links}));

  GameInfo info;
  // The file loads completely, every region read where the format puts it.
  ASSERT_TRUE(info.Load(folder.Path().c_str()));
  EXPECT_TRUE(info.IsLoaded());
  EXPECT_STREQ("BrenvickMainWnd", info.GetGameClass());
  EXPECT_EQ(3, info.GetLanguage());
  EXPECT_STREQ("abcdefgh", info._gameInfo.szAddDestDir);
  ASSERT_NE(nullptr, info._gameInfo.pSets);
  EXPECT_EQ(100u, info._gameInfo.pSets[0].dwFiles);
  EXPECT_EQ(101u, info._gameInfo.pSets[1].dwFiles);
  ASSERT_NE(nullptr, info._gameInfo.pLinkInfo);
  EXPECT_EQ(9, info._gameInfo.pLinkInfo[0].bType);
  EXPECT_STREQ("bin\\x.exe", info._gameInfo.pLinkInfo[0].szTarget);
  EXPECT_EQ(2u * 140u, info.GetSetTableSize());
  EXPECT_EQ(449u, info.GetLinkTableSize());
  EXPECT_EQ(folder.Path(), info.GetInfDir().GetText());
}

TEST_F(GameInfoTest, SaveThenLoadGivesTheSameRecord) {
  GameInfo original;
  FillSample(original, 3, 5);
  const Bytes before = RecordBytes(original);

  // Save succeeds and leaves the record as it was, with the directory set.
  ASSERT_TRUE(original.Save(folder.Path().c_str()));
  EXPECT_EQ(before, RecordBytes(original));
  EXPECT_EQ(folder.Path(), original.GetInfDir().GetText());

  // The file is the header plus both tables, the size word 1752 and
  // szAddDestDir stored scrambled ("abcdefgh" -> the worked example).
  Bytes file = folder.Read("game.inf");
  ASSERT_EQ(1752u + 3u * 140u + 5u * 449u, file.size());
  EXPECT_EQ(Bytes({0xD8, 0x06, 0, 0}), Head(file, 4));
  EXPECT_EQ(Bytes({0x9E, 0x9D, 0x9C, 0x9B, 0xA9, 0x99, 0x89, 0x79}),
            Bytes(file.begin() + 1496, file.begin() + 1504));
  // The plain header bytes, reserved ones included, are stored as held.
  EXPECT_EQ(Bytes(before.begin() + 4, before.begin() + 1496),
            Bytes(file.begin() + 4, file.begin() + 1496));
  // Only the temporary file's replacement is left: no stray files.
  EXPECT_EQ(std::vector<std::string>{"game.inf"}, folder.Names());

  // Loading it gives the same header, reserved bytes and tables.
  GameInfo loaded;
  ASSERT_TRUE(loaded.Load(folder.Path().c_str()));
  EXPECT_EQ(before, RecordBytes(loaded));
  EXPECT_EQ(folder.Path(), loaded.GetInfDir().GetText());
}

TEST_F(GameInfoTest, DirectoryWithOrWithoutSeparatorOpensTheSameFile) {
  GameInfo original;
  FillSample(original, 1, 1);
  ASSERT_TRUE(original.Save(folder.Path().c_str()));
  for (const std::string& directory :
       {folder.Path(), folder.Path() + "\\", folder.Path() + "/"}) {
    GameInfo info;
    // The same file loads; strInfDir is the directory exactly as passed.
    EXPECT_TRUE(info.Load(directory.c_str())) << directory;
    EXPECT_EQ(directory, info.GetInfDir().GetText());
    EXPECT_EQ(RecordBytes(original), RecordBytes(info));
  }
}

TEST_F(GameInfoTest, SaveOverwritesAnExistingFileAndSkipsAbsentTables) {
  folder.Write("game.inf", Bytes(10000, 0xAB));
  GameInfo info;
  FillSample(info, 2, 2);
  info.ReleaseTables();  // counts stay 2 and 2, no tables
  // The old content is replaced by a header alone: an absent table is not
  // written whatever its count.
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  EXPECT_EQ(kGameInfoHeaderSize, folder.Read("game.inf").size());
}

TEST_F(GameInfoTest, LeadingFFInAddDestDirReadsBackEmpty) {
  GameInfo info;
  FillSample(info, 0, 0);
  SetText(info._gameInfo.szAddDestDir, "\xFF\xFF\xFF\xFFrest");
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  // The first stored byte is 0, so the reader does not unscramble it and
  // the field reads as an empty text.
  EXPECT_EQ(0, folder.Read("game.inf")[1496]);
  GameInfo loaded;
  ASSERT_TRUE(loaded.Load(folder.Path().c_str()));
  EXPECT_STREQ("", loaded._gameInfo.szAddDestDir);
}

struct LoadCase {
  const char* name;
  Bytes file;
  bool result;
  bool loaded;
  std::function<void(const GameInfo&)> check;
};

TEST_F(GameInfoTest, BadAndShortFiles) {
  Bytes header1496 = HandHeader(1496, 1, 0);
  Bytes arbitraryWords = HandHeader(kGameInfoHeaderSize, 1, 0);
  Put32(arbitraryWords, 1484, 0xFFFFFFFF);
  Put32(arbitraryWords, 1492, 0x80000000);
  Bytes plainAddDest = HandHeader(kGameInfoHeaderSize, 0, 0);
  PutText(plainAddDest, 1497, "xy");
  Bytes oversizeHeader = HandHeader(1753, 1, 0);

  const LoadCase cases[] = {
      {"0-byte file",
       {},
       false,
       false,
       [](const GameInfo& info) { EXPECT_EQ(nullptr, info._gameInfo.pSets); }},
      {"3-byte file",
       {0xD8, 0x06, 0},
       false,
       true,
       [](const GameInfo& info) {
         // Only the three bytes supplied were read into the size word.
         EXPECT_EQ(0x06D8u, info._gameInfo.dwSize);
         EXPECT_EQ(nullptr, info._gameInfo.pSets);
       }},
      {"dwSize 1", HandHeader(1, 1, 1), false, true,
       [](const GameInfo& info) {
         // One header byte read: no executable, so no tables.
         EXPECT_EQ(1u, info._gameInfo.dwSize);
         EXPECT_STREQ("", info._gameInfo.szGameExe);
         EXPECT_EQ(nullptr, info._gameInfo.pSets);
         EXPECT_EQ(0u, info.GetInfDir().GetLength());
       }},
      {"dwSize 4", HandHeader(4, 1, 1), false, true,
       [](const GameInfo& info) {
         EXPECT_EQ(4u, info._gameInfo.dwSize);
         EXPECT_EQ(0, info._gameInfo.wSets);
       }},
      {"dwSize 1496, set table behind it",
       Join({Head(header1496, 1496), HandSetTable(1)}), true, true,
       [](const GameInfo& info) {
         // szAddDestDir is empty and the set table starts at 1496.
         EXPECT_EQ(Bytes(256, 0), Bytes(info._gameInfo.szAddDestDir,
                                        info._gameInfo.szAddDestDir + 256));
         ASSERT_NE(nullptr, info._gameInfo.pSets);
         EXPECT_EQ(100u, info._gameInfo.pSets[0].dwFiles);
       }},
      {"dwSize 1753 skips one byte",
       Join({oversizeHeader, {0xEE}, HandSetTable(1)}), true, true,
       [](const GameInfo& info) {
         EXPECT_EQ(1753u, info._gameInfo.dwSize);
         ASSERT_NE(nullptr, info._gameInfo.pSets);
         EXPECT_EQ(100u, info._gameInfo.pSets[0].dwFiles);
       }},
      {"dwSize 0xFFFFFFFF",
       Join({HandHeader(0xFFFFFFFF, 1, 0), HandSetTable(1)}), true, true,
       [](const GameInfo& info) {
         // Everything after the header counts as header; the set table lies
         // beyond the end and reads as FF over its scrambled part.
         ASSERT_NE(nullptr, info._gameInfo.pSets);
         EXPECT_EQ(0xFFFFFFFFu, info._gameInfo.pSets[0].dwBytes);
         EXPECT_EQ(0xFFFFFFFFu, info._gameInfo.pSets[0].dwFiles);
       }},
      {"header only with counts 65535",
       HandHeader(kGameInfoHeaderSize, 65535, 65535), true, true,
       [](const GameInfo& info) {
         const GameInfoHeader& h = info._gameInfo;
         ASSERT_NE(nullptr, h.pSets);
         ASSERT_NE(nullptr, h.pLinkInfo);
         // Scrambled parts (65396 and 65084 bytes) read FF, the rest 00.
         EXPECT_EQ(0xFFFFFFFFu, h.pSets[0].dwBytes);
         EXPECT_EQ(0xFFFFFFFFu, h.pSets[466].dwFiles);
         EXPECT_EQ(0xFFFFFFFFu, h.pSets[467].dwBytes);  // bytes 65380..
         EXPECT_EQ(0, h.pSets[467].szExclude[4]);       // byte 65396
         EXPECT_EQ(0u, h.pSets[468].dwBytes);
         EXPECT_EQ(0u, h.pSets[65534].dwFiles);
         EXPECT_EQ(0xFF, h.pLinkInfo[0].bType);
         EXPECT_EQ(0, h.pLinkInfo[145].bType);
         EXPECT_EQ(0, h.pLinkInfo[65534].bType);
       }},
      {"file ends inside the set table, 3 links",
       Head(Join({HandHeader(kGameInfoHeaderSize, 2, 3), HandSetTable(2)}),
            1752 + 200),
       true, true,
       [](const GameInfo& info) {
         const GameInfoHeader& h = info._gameInfo;
         ASSERT_NE(nullptr, h.pSets);
         ASSERT_NE(nullptr, h.pLinkInfo);
         // The first record was in the file; the second record's tail
         // words lie beyond the end and read as FF.
         EXPECT_EQ(100u, h.pSets[0].dwFiles);
         EXPECT_EQ(Bytes(4, 0xFF), Bytes(h.pSets[1].szExclude + 124,
                                         h.pSets[1].szExclude + 128));
         // Links: 1344 bytes FF, then the last 3 bytes 00.
         EXPECT_EQ(0xFF, h.pLinkInfo[0].bType);
         EXPECT_EQ(static_cast<char>(0xFF), h.pLinkInfo[2].szTarget[252]);
         EXPECT_EQ(Bytes(3, 0), Bytes(h.pLinkInfo[2].szTarget + 253,
                                      h.pLinkInfo[2].szTarget + 256));
       }},
      {"arbitrary words at 1484 and 1492",
       Join({arbitraryWords, HandSetTable(1)}), true, true,
       [](const GameInfo& info) {
         // The tables are found through the counts; the words are kept.
         ASSERT_NE(nullptr, info._gameInfo.pSets);
         EXPECT_EQ(100u, info._gameInfo.pSets[0].dwFiles);
         EXPECT_EQ(0xFFFFFFFFu, info._gameInfo.dwLinkInfoWord);
         EXPECT_EQ(0x80000000u, info._gameInfo.dwSetsWord);
       }},
      {"szAddDestDir with a zero first byte", plainAddDest, true, true,
       [](const GameInfo& info) {
         // Used as stored, not unscrambled.
         EXPECT_EQ('x', info._gameInfo.szAddDestDir[1]);
         EXPECT_EQ('y', info._gameInfo.szAddDestDir[2]);
       }},
      {"no tables", HandHeader(kGameInfoHeaderSize, 0, 0), true, true,
       [](const GameInfo& info) {
         // Both tables are present, and empty.
         EXPECT_NE(nullptr, info._gameInfo.pSets);
         EXPECT_NE(nullptr, info._gameInfo.pLinkInfo);
       }},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("game.inf", c.file);
    GameInfo info;
    // Load gives the expected result and never reads out of bounds.
    EXPECT_EQ(c.result, info.Load(folder.Path().c_str()));
    EXPECT_EQ(c.loaded, info.IsLoaded());
    EXPECT_EQ(c.result ? folder.Path() : std::string(),
              info.GetInfDir().GetText());
    c.check(info);
  }
}

TEST_F(GameInfoTest, HeaderWithoutExecutableStopsAfterTheHeader) {
  Bytes header = HandHeader(kGameInfoHeaderSize, 1, 1);
  std::memset(header.data() + 81, 0, 256);
  folder.Write("game.inf", Join({header, HandSetTable(1)}));
  GameInfo info;
  // False, but the header is loaded with its fields, without tables.
  EXPECT_FALSE(info.Load(folder.Path().c_str()));
  EXPECT_TRUE(info.IsLoaded());
  EXPECT_EQ(3, info.GetLanguage());
  EXPECT_STREQ("BrenvickMainWnd", info.GetGameClass());
  EXPECT_EQ(nullptr, info._gameInfo.pSets);
  EXPECT_EQ(nullptr, info._gameInfo.pLinkInfo);
  EXPECT_EQ(0u, info.GetInfDir().GetLength());
}

TEST_F(GameInfoTest, MissingFileAndSecondLoad) {
  GameInfo info;
  FillSample(info, 1, 1);
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  ASSERT_TRUE(info.Load(folder.Path().c_str()));
  // A failed second load leaves nothing of the first.
  EXPECT_FALSE(info.Load(folder.Path("missing").c_str()));
  EXPECT_FALSE(info.IsLoaded());
  EXPECT_EQ(0, info.GetLanguage());
  EXPECT_STREQ("", info.GetGameClass());
  EXPECT_EQ(nullptr, info._gameInfo.pSets);
  EXPECT_EQ(0u, info.GetInfDir().GetLength());
}

TEST_F(GameInfoTest, GameClassFillingTheFieldIsCutTo31Characters) {
  Bytes header = HandHeader(kGameInfoHeaderSize, 0, 0);
  std::memset(header.data() + 337, 'W', 32);
  folder.Write("game.inf", header);
  GameInfo info;
  ASSERT_TRUE(info.Load(folder.Path().c_str()));
  // The class text ends inside the field's bytes, never behind them.
  EXPECT_EQ(std::string(31, 'W'), info.GetGameClass());
}

TEST_F(GameInfoTest, PathTooLongForTheBufferFailsTheLoad) {
  // 4086 characters + '\' + "game.inf" + NUL fill the 4096-byte buffer.
  const std::string fits(4086, 'd');
  const std::string tooLong(4087, 'd');
  GameInfo info;
  FillSample(info, 0, 0);
  platform::FaultInjector faults;
  // The longest directory that fits is tried (and is missing).
  EXPECT_FALSE(info.Load(fits.c_str()));
  EXPECT_EQ(1u, faults.Calls(&Ops::openFile));
  // One character more fails before any open, leaving the empty state.
  faults.ResetCounts();
  FillSample(info, 0, 0);
  EXPECT_FALSE(info.Load(tooLong.c_str()));
  EXPECT_EQ(0u, faults.Calls(&Ops::openFile));
  EXPECT_FALSE(info.IsLoaded());
}

TEST_F(GameInfoTest, EveryFailingLoadCallClosesTheFile) {
  GameInfo original;
  FillSample(original, 2, 2);
  ASSERT_TRUE(original.Save(folder.Path().c_str()));
  std::uint64_t total;
  {
    platform::FaultInjector faults;
    GameInfo info;
    ASSERT_TRUE(info.Load(folder.Path().c_str()));
    total = faults.Calls();
  }
  for (std::uint64_t n = 1; n <= total; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    platform::FaultInjector faults;
    faults.FailAt(n);
    GameInfo info;
    bool loaded = info.Load(folder.Path().c_str());
    // A failing call before the close fails the load (a failing close
    // still releases the file and changes nothing read).
    if (faults.Log()[n - 1].operation != &Ops::closeFile) {
      EXPECT_FALSE(loaded);
    }
    // The file was closed: an exclusive open succeeds again.
    platform::Handle again = platform::NativeOps().openFile(
        folder.Path("game.inf").c_str(), platform::OpenMode::kReadExclusive);
    EXPECT_NE(platform::kInvalidHandle, again);
    platform::NativeOps().closeFile(again);
    // A failed open or size read gives the empty state.
    if (n <= 2) {
      EXPECT_FALSE(info.IsLoaded());
    }
  }
}

TEST_F(GameInfoTest, SaveFailingAtAnyCallLeavesTheOldFileAndTheRecord) {
  GameInfo previous;
  FillSample(previous, 1, 2);
  SetText(previous._gameInfo.szVersion, "old");
  ASSERT_TRUE(previous.Save(folder.Path().c_str()));
  const Bytes oldFile = folder.Read("game.inf");

  GameInfo record;
  FillSample(record, 3, 4);
  // Counts the calls of a successful save (which also gives the record a
  // directory of its own to keep).
  std::uint64_t total;
  {
    ScratchFolder other;
    platform::FaultInjector faults;
    ASSERT_TRUE(record.Save(other.Path().c_str()));
    total = faults.Calls();
  }
  ASSERT_GE(total, 7u);
  const Bytes before = RecordBytes(record);

  for (std::uint64_t n = 1; n <= total; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    GameInfo target;
    target = record;
    bool saved;
    std::vector<platform::RecordedCall> calls;
    {
      platform::FaultInjector faults;
      faults.FailAt(n);
      saved = target.Save(folder.Path().c_str());
      calls = faults.Log();
    }
    const platform::RecordedCall& failed = calls.at(n - 1);
    // The record holds exactly its plain values afterwards.
    EXPECT_EQ(before, RecordBytes(target));
    if (failed.operation == &Ops::flushDirectory) {
      // Only making the rename durable failed: the new file is in place.
      EXPECT_TRUE(saved);
      EXPECT_NE(oldFile, folder.Read("game.inf"));
      ASSERT_TRUE(previous.Save(folder.Path().c_str()));
    } else {
      // Any other failing call fails the save and leaves the previous file
      // byte for byte, with no temporary file left behind.
      EXPECT_FALSE(saved) << failed;
      EXPECT_EQ(oldFile, folder.Read("game.inf")) << failed;
      EXPECT_EQ(std::vector<std::string>{"game.inf"}, folder.Names());
      EXPECT_STREQ(record.GetInfDir().GetText(), target.GetInfDir().GetText());
    }
  }
}

TEST_F(GameInfoTest, EachFailingWriteShowsItsWarning) {
  const char* const texts[] = {"Can't write _gameInfo",
                               "Can't write _gameInfo.pSets",
                               "Can't write _gameInfo.pLinkInfo"};
  GameInfo record;
  FillSample(record, 1, 1);
  for (int write = 1; write <= 3; ++write) {
    SCOPED_TRACE(texts[write - 1]);
    platform::FaultInjector faults;
    faults.FailOp(&Ops::writeFile, static_cast<std::uint64_t>(write));
    // The save fails with exactly one box: caption "Warning", MB_OK, no
    // owner; the later regions are not written.
    EXPECT_FALSE(record.Save(folder.Path().c_str()));
    ASSERT_EQ(1u, faults.MessageBoxes().size());
    EXPECT_EQ(texts[write - 1], faults.MessageBoxes()[0].text);
    EXPECT_EQ("Warning", faults.MessageBoxes()[0].caption);
    EXPECT_EQ(platform::kMbOk, faults.MessageBoxes()[0].type);
    EXPECT_FALSE(faults.MessageBoxes()[0].desktopOwner);
    EXPECT_EQ(static_cast<std::uint64_t>(write), faults.Calls(&Ops::writeFile));
  }
  // A save that cannot open its file shows nothing.
  platform::FaultInjector faults;
  faults.FailOp(&Ops::openFile, 1);
  EXPECT_FALSE(record.Save(folder.Path().c_str()));
  EXPECT_TRUE(faults.MessageBoxes().empty());
}

struct Interrupted {};

TEST_F(GameInfoTest, InterruptedSaveLeavesThePreviousFile) {
#if !defined(__cpp_exceptions)
  // The interruption is a throw from inside Save; a build without
  // exceptions (the shipping flags) cannot unwind it. The builds with
  // exceptions (linux-asan, win64) run this test.
  GTEST_SKIP() << "simulating the interruption needs exceptions";
#else
  GameInfo previous;
  FillSample(previous, 1, 1);
  ASSERT_TRUE(previous.Save(folder.Path().c_str()));
  const Bytes oldFile = folder.Read("game.inf");
  GameInfo record;
  FillSample(record, 2, 2);
  for (std::uint64_t n = 1; n <= 7; ++n) {
    SCOPED_TRACE("stopped at call " + std::to_string(n));
    bool stopped = false;
    {
      platform::FaultInjector faults;
      // The process "dies" before the Nth call reaches the disk.
      faults.StopAt(n, [] { throw Interrupted(); });
      try {
        record.Save(folder.Path().c_str());
      } catch (const Interrupted&) {
        stopped = true;
      }
    }
    ASSERT_TRUE(stopped);
    // game.inf is the previous file, byte for byte.
    EXPECT_EQ(oldFile, folder.Read("game.inf"));
  }
  // The next save succeeds over the leftover temporary file.
  ASSERT_TRUE(record.Save(folder.Path().c_str()));
  EXPECT_EQ(std::vector<std::string>{"game.inf"}, folder.Names());
#endif
}

TEST_F(GameInfoTest, SaveFailsWhileAnotherOpenerHoldsTheFile) {
  GameInfo previous;
  FillSample(previous, 1, 1);
  ASSERT_TRUE(previous.Save(folder.Path().c_str()));
  const Bytes oldFile = folder.Read("game.inf");
  const platform::Ops& os = platform::NativeOps();
  platform::Handle held = os.openFile(folder.Path("game.inf").c_str(),
                                      platform::OpenMode::kReadExclusive);
  ASSERT_NE(platform::kInvalidHandle, held);
  GameInfo record;
  FillSample(record, 2, 2);
  // The file is not replaced while held, and a load cannot open it either.
  EXPECT_FALSE(record.Save(folder.Path().c_str()));
  GameInfo reader;
  EXPECT_FALSE(reader.Load(folder.Path().c_str()));
  EXPECT_FALSE(reader.IsLoaded());
  os.closeFile(held);
  EXPECT_EQ(oldFile, folder.Read("game.inf"));
  EXPECT_EQ(std::vector<std::string>{"game.inf"}, folder.Names());
}

TEST_F(GameInfoTest, SaveOfA1496HeaderWritesSize1752) {
  folder.Write("game.inf", Join({Head(HandHeader(1496, 0, 0), 1496)}));
  GameInfo info;
  ASSERT_TRUE(info.Load(folder.Path().c_str()));
  EXPECT_EQ(1496u, info._gameInfo.dwSize);
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  // The size word of the written header is 1752; the record keeps 1496.
  EXPECT_EQ(Bytes({0xD8, 0x06, 0, 0}), Head(folder.Read("game.inf"), 4));
  EXPECT_EQ(1496u, info._gameInfo.dwSize);
}

TEST_F(GameInfoTest, CopyAndAssignment) {
  GameInfo source;
  FillSample(source, 2, 3);
  ASSERT_TRUE(source.Save(folder.Path().c_str()));

  GameInfo copy(source);
  // A copy has the header and tables, in tables of its own, and no
  // directory.
  EXPECT_EQ(RecordBytes(source), RecordBytes(copy));
  EXPECT_NE(source._gameInfo.pSets, copy._gameInfo.pSets);
  EXPECT_NE(source._gameInfo.pLinkInfo, copy._gameInfo.pLinkInfo);
  EXPECT_EQ(0u, copy.GetInfDir().GetLength());

  GameInfo assigned;
  FillSample(assigned, 7, 7);
  assigned = source;
  // Assignment also takes the directory.
  EXPECT_EQ(RecordBytes(source), RecordBytes(assigned));
  EXPECT_NE(source._gameInfo.pSets, assigned._gameInfo.pSets);
  EXPECT_EQ(folder.Path(), assigned.GetInfDir().GetText());

  // Changing the copy leaves the source alone.
  copy._gameInfo.pSets[0].dwFiles = 999;
  EXPECT_EQ(3u, source._gameInfo.pSets[0].dwFiles);

  // Assigning an object to itself keeps everything.
  const Bytes kept = RecordBytes(assigned);
  GameInfo& alias = assigned;
  assigned = alias;
  EXPECT_EQ(kept, RecordBytes(assigned));

  // A source without tables gives a copy without tables, counts kept.
  source.ReleaseTables();
  GameInfo bare(source);
  EXPECT_EQ(nullptr, bare._gameInfo.pSets);
  EXPECT_EQ(nullptr, bare._gameInfo.pLinkInfo);
  EXPECT_EQ(2, bare._gameInfo.wSets);
}

TEST_F(GameInfoTest, ClearAndResetEmptyTheRecord) {
  GameInfo info;
  FillSample(info, 2, 2);
  ASSERT_TRUE(info.Save(folder.Path().c_str()));
  // Clear gives the empty state: zero header, no tables, no directory.
  info.Clear();
  EXPECT_EQ(Bytes(kGameInfoHeaderSize, 0), HeaderBytes(info));
  EXPECT_EQ(nullptr, info._gameInfo.pSets);
  EXPECT_EQ(0u, info.GetInfDir().GetLength());
  // Reset zeroes the header with its counts and leaves no table behind.
  FillSample(info, 2, 2);
  info.Reset();
  EXPECT_EQ(Bytes(kGameInfoHeaderSize, 0), HeaderBytes(info));
  EXPECT_EQ(nullptr, info._gameInfo.pLinkInfo);
}

TEST_F(GameInfoTest, SaveRefusesTablesThatDoNotMatchTheirCounts) {
  GameInfo info;
  FillSample(info, 1, 1);
  info._gameInfo.wSets = 500;  // changed behind the table's back
  // Nothing is written rather than reading past the table.
  EXPECT_FALSE(info.Save(folder.Path().c_str()));
  EXPECT_FALSE(folder.Exists("game.inf"));
}

TEST(AppendSeparator, BothFormsFollowThePathRule) {
  struct Case {
    const char* text;
    bool added;
    const char* result;
  };
  const Case cases[] = {
      {"", true, "\\"},
      {"C:\\dir", true, "C:\\dir\\"},
      {"C:\\dir\\", false, "C:\\dir\\"},
      {"C:\\dir/", false, "C:\\dir/"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.text);
    // The buffer form adds one backslash unless the text ends in one.
    EXPECT_EQ(c.added, AppendSeparator(buffer)) << c.text;
    EXPECT_STREQ(c.result, buffer);
    TextString text(c.text);
    // The string form follows the same rule.
    EXPECT_EQ(c.added, AppendSeparator(text)) << c.text;
    EXPECT_STREQ(c.result, text.GetText());
  }
}

TEST(FileHandle, ClosesOnceAndHoldsNothingAfterwards) {
  ScratchFolder folder;
  folder.Write("f", {1});
  platform::FaultInjector faults;
  {
    FileHandle file;
    // An empty holder is not valid and closing it closes nothing.
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(file.Close());
    file.Attach(platform::Current().openFile(folder.Path("f").c_str(),
                                             platform::OpenMode::kReadShared));
    EXPECT_TRUE(file.IsValid());
    // Close closes the file once and leaves the holder empty.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(1u, faults.Calls(&Ops::closeFile));
    file.Attach(platform::Current().openFile(folder.Path("f").c_str(),
                                             platform::OpenMode::kReadShared));
  }
  // The destructor closed the second handle.
  EXPECT_EQ(2u, faults.Calls(&Ops::closeFile));
}

}  // namespace
