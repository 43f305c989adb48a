// The game.inf byte layout: scrambling, rotations, the field tables and the
// field offsets of the header, set and link images.
#include "gameinfo/game_info_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ScrambleCase {
  const char* name;
  Bytes input;
  bool unscramble;
  Bytes expected;
};

Bytes Repeat(std::uint8_t value, std::size_t count) {
  return Bytes(count, value);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Scramble, CasesTable) {
  const ScrambleCase cases[] = {
      {"three bytes stay as they are",
       {0x61, 0x62, 0x63},
       false,
       {0x61, 0x62, 0x63}},
      {"three bytes stay when unscrambled",
       {0x61, 0x62, 0x63},
       true,
       {0x61, 0x62, 0x63}},
      {"empty region", {}, false, {}},
      {"sixteen zero bytes become FF", Repeat(0, 16), false, Repeat(0xFF, 16)},
      {"sixteen FF bytes unscramble to zero", Repeat(0xFF, 16), true,
       Repeat(0, 16)},
      {"worked example a..h",
       {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68},
       false,
       {0x9E, 0x9D, 0x9C, 0x9B, 0xA9, 0x99, 0x89, 0x79}},
      {"worked example back to a..h",
       {0x9E, 0x9D, 0x9C, 0x9B, 0xA9, 0x99, 0x89, 0x79},
       true,
       {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}},
      // Word 8 (offset 32) is rotated by 0 again: 0x12345678 -> ~0x12345678.
      {"ninth word rotated by zero",
       Concat(Repeat(0, 32), {0x78, 0x56, 0x34, 0x12}), false,
       Concat(Repeat(0xFF, 32), {0x87, 0xA9, 0xCB, 0xED})},
      // Word 1 (offset 4) of 0x00000001 rotated left by 4 is 0x10.
      {"second word rotated by four",
       {0, 0, 0, 0, 1, 0, 0, 0},
       false,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF}},
      {"tail of a five-byte region stays plain",
       {0, 0, 0, 0, 0x42},
       false,
       {0xFF, 0xFF, 0xFF, 0xFF, 0x42}},
  };
  for (const ScrambleCase& c : cases) {
    Bytes region = c.input;
    // The region transforms into exactly the expected bytes.
    Scramble(region.data(), static_cast<std::uint32_t>(region.size()),
             c.unscramble);
    EXPECT_EQ(c.expected, region) << c.name;
  }
}

// Regions of 65536 bytes or more are scrambled over (length mod 65536)
// bytes only, rounded down to whole words.
TEST(Scramble, LengthRuleOnTables) {
  struct LengthCase {
    const char* name;
    std::uint32_t length;
    std::uint32_t scrambled;
  };
  const LengthCase cases[] = {
      {"3 links (1347 bytes)", 3 * kLinkInfoSize, 1344},
      {"469 sets (65660 bytes)", 469 * kSetInfoSize, 124},
      {"146 links (65554 bytes)", 146 * kLinkInfoSize, 16},
      {"468 sets (65520 bytes)", 468 * kSetInfoSize, 65520},
      {"65536 bytes", 65536, 0},
  };
  for (const LengthCase& c : cases) {
    Bytes region(c.length, 0);
    Scramble(region.data(), c.length, false);
    // Exactly the first `scrambled` bytes turn FF; the rest stays zero.
    EXPECT_EQ(Repeat(0xFF, c.scrambled),
              Bytes(region.begin(), region.begin() + c.scrambled))
        << c.name;
    EXPECT_EQ(Repeat(0, c.length - c.scrambled),
              Bytes(region.begin() + c.scrambled, region.end()))
        << c.name;
  }
}

TEST(Scramble, UnscrambleUndoesScrambleOnRandomData) {
  std::mt19937 random(7);
  Bytes original(1000);
  for (auto& byte : original) byte = static_cast<std::uint8_t>(random());
  Bytes region = original;
  Scramble(region.data(), 1000, false);
  // Scrambling changes the data; unscrambling restores every byte.
  EXPECT_NE(original, region);
  Scramble(region.data(), 1000, true);
  EXPECT_EQ(original, region);
}

TEST(Scramble, NullRegionIsLeftAlone) {
  // A missing region is ignored whatever the length.
  Scramble(nullptr, 64, false);
  Scramble(nullptr, 64, true);
}

TEST(Rotate, ByCountModulo32) {
  // Rotation by 0 and by 32 leaves the word unchanged.
  EXPECT_EQ(0x12345678u, RotateLeft(0x12345678u, 0));
  EXPECT_EQ(0x12345678u, RotateLeft(0x12345678u, 32));
  EXPECT_EQ(0x12345678u, RotateRight(0x12345678u, 32));
  // Bits leaving one end come back at the other.
  EXPECT_EQ(0x00000003u, RotateLeft(0x80000001u, 1));
  EXPECT_EQ(0x80000001u, RotateRight(0x00000003u, 1));
  EXPECT_EQ(0x23456781u, RotateLeft(0x12345678u, 4));
  // A count of 36 rotates like 4.
  EXPECT_EQ(RotateLeft(0x12345678u, 4), RotateLeft(0x12345678u, 36));
  EXPECT_EQ(RotateRight(0x12345678u, 28), RotateLeft(0x12345678u, 4));
}

template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

TEST(HeaderImage, FieldsSitAtTheirOffsets) {
  GameInfoHeader header;
  std::memset(&header, 0, sizeof(header));
  header.dwSize = 0x04030201;
  header.nReserved = -1;
  header.bReserved6[0] = 0xA6;
  header.bReserved6[1] = 0xA7;
  header.dwReserved1 = 0x0C0B0A09;
  header.dwReserved2 = 0x100F0E0D;
  header.bFlags = 7;
  SetText(header.szVersion, "1.0");
  SetText(header.szGameExe, "game.exe");
  SetText(header.szGameClass, "BrenvickWnd");
  SetText(header.szDestDir, "dest");
  SetText(header.szRelDir, "rel");
  SetText(header.szLangDir, "lang");
  SetText(header.szLangDef, "def");
  std::memcpy(header.szReserved, "RESERVE", 7);
  header.dwMinorVer = 0x11;
  header.dwMajorVer = 0x22;
  header.dwBuildVer = 0x33;
  header.wLanguage = 0x0102;
  header.bReserved1414[0] = 0xB1;
  header.bReserved1414[1] = 0xB2;
  SetText(header.szReadMeFile, "readme");
  header.wLinks = 0x0304;
  header.bReserved1482[0] = 0xC1;
  header.bReserved1482[1] = 0xC2;
  header.dwLinkInfoWord = 0xDEADBEEF;
  header.wSets = 0x0506;
  header.bReserved1490[0] = 0xD1;
  header.bReserved1490[1] = 0xD2;
  header.dwSetsWord = 0xCAFEF00D;
  SetText(header.szAddDestDir, "add");

  std::uint8_t image[kGameInfoHeaderSize];
  std::memset(image, 0x5A, sizeof(image));
  EncodeRecord(header, image);

  struct Expect {
    std::uint32_t offset;
    Bytes bytes;
  };
  const Expect expectations[] = {
      {0, {0x01, 0x02, 0x03, 0x04}},
      {4, {0xFF, 0xFF, 0xA6, 0xA7}},
      {8, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}},
      {16, {7, '1', '.', '0', 0}},
      {81, {'g', 'a', 'm', 'e', '.', 'e', 'x', 'e', 0}},
      {337, {'B', 'r', 'e', 'n', 'v', 'i', 'c', 'k', 'W', 'n', 'd', 0}},
      {369, {'d', 'e', 's', 't', 0}},
      {625, {'r', 'e', 'l', 0}},
      {881, {'l', 'a', 'n', 'g', 0}},
      {1137, {'d', 'e', 'f', 0}},
      {1393, {'R', 'E', 'S', 'E', 'R', 'V', 'E'}},
      {1400, {0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0, 0, 0}},
      {1412, {0x02, 0x01, 0xB1, 0xB2, 'r', 'e', 'a', 'd', 'm', 'e', 0}},
      {1480, {0x04, 0x03, 0xC1, 0xC2, 0xEF, 0xBE, 0xAD, 0xDE}},
      {1488, {0x06, 0x05, 0xD1, 0xD2, 0x0D, 0xF0, 0xFE, 0xCA}},
      {1496, {'a', 'd', 'd', 0}},
  };
  for (const Expect& e : expectations) {
    // The image holds the field's little-endian bytes at its offset.
    EXPECT_EQ(e.bytes,
              Bytes(image + e.offset, image + e.offset + e.bytes.size()))
        << "offset " << e.offset;
  }
  // Every byte of the image was written (none kept the 0x5A filler): the
  // last byte of szAddDestDir is the field's zero.
  EXPECT_EQ(0, image[kGameInfoHeaderSize - 1]);
  std::size_t filler = 0;
  for (std::uint8_t byte : image) filler += byte == 0x5A;
  EXPECT_EQ(0u, filler);
}

TEST(HeaderImage, DecodeThenEncodeGivesBackEveryByte) {
  std::mt19937 random(11);
  std::uint8_t image[kGameInfoHeaderSize];
  for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
  GameInfoHeader header;
  header.pSets = nullptr;
  header.pLinkInfo = nullptr;
  DecodeRecord(image, &header);
  // Reserved bytes included, the image comes back unchanged, and decoding
  // leaves the table references alone.
  std::uint8_t again[kGameInfoHeaderSize];
  EncodeRecord(header, again);
  EXPECT_EQ(0, std::memcmp(image, again, sizeof(image)));
  EXPECT_EQ(nullptr, header.pSets);
  EXPECT_EQ(nullptr, header.pLinkInfo);
}

TEST(TableImages, SetAndLinkFieldsSitAtTheirOffsets) {
  SetInfo set;
  std::memset(&set, 0, sizeof(set));
  set.dwBytes = 0x04030201;
  set.dwFiles = 0x08070605;
  set.wExcludeLen = 0x0A09;
  set.wFileExclude = 0x0C0B;
  std::memcpy(set.szExclude, "a\0b\0", 4);
  set.szExclude[127] = 'Z';
  std::uint8_t setImage[kSetInfoSize];
  EncodeRecord(set, setImage);
  // The counts come first, then the exclusion text up to the last byte.
  EXPECT_EQ(Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 'a', 0, 'b', 0}),
            Bytes(setImage, setImage + 16));
  EXPECT_EQ('Z', setImage[139]);

  LinkInfo link;
  std::memset(&link, 0, sizeof(link));
  link.bType = 3;
  SetText(link.szName, "N");
  SetText(link.szGroupName, "G");
  SetText(link.szDescription, "D");
  SetText(link.szTarget, "T");
  link.szTarget[255] = 'E';
  std::uint8_t linkImage[kLinkInfoSize];
  EncodeRecord(link, linkImage);
  // Type at 0, the names at 1, 65, 129 and the target at 193 to 448.
  EXPECT_EQ(3, linkImage[0]);
  EXPECT_EQ('N', linkImage[1]);
  EXPECT_EQ('G', linkImage[65]);
  EXPECT_EQ('D', linkImage[129]);
  EXPECT_EQ('T', linkImage[193]);
  EXPECT_EQ('E', linkImage[448]);

  // Decoding gives back the same records.
  SetInfo setBack;
  DecodeRecord(setImage, &setBack);
  EXPECT_EQ(0, std::memcmp(&set, &setBack, sizeof(set)));
  LinkInfo linkBack;
  DecodeRecord(linkImage, &linkBack);
  EXPECT_EQ(0, std::memcmp(&link, &linkBack, sizeof(link)));
}

TEST(TableImages, DecodeThenEncodeGivesBackEveryByte) {
  std::mt19937 random(13);
  Bytes setImage(kSetInfoSize);
  for (auto& byte : setImage) byte = static_cast<std::uint8_t>(random());
  Bytes linkImage(kLinkInfoSize);
  for (auto& byte : linkImage) byte = static_cast<std::uint8_t>(random());
  SetInfo set;
  DecodeRecord(setImage.data(), &set);
  LinkInfo link;
  DecodeRecord(linkImage.data(), &link);
  // Every byte of both images has a field: encoding gives them all back.
  Bytes setAgain(kSetInfoSize);
  EncodeRecord(set, setAgain.data());
  EXPECT_EQ(setImage, setAgain);
  Bytes linkAgain(kLinkInfoSize);
  EncodeRecord(link, linkAgain.data());
  EXPECT_EQ(linkImage, linkAgain);
}

// The check that keeps the field tables honest: it accepts only fields that
// follow each other from offset 0 to the record's size.
TEST(FieldTable, TilingCheckFindsGapsOverlapsAndWrongSizes) {
  struct TilingCase {
    const char* name;
    std::vector<RecordField> fields;
    std::uint32_t size;
    bool tiles;
  };
  auto field = [](std::uint32_t offset, std::uint32_t width) {
    return RecordField{"f", offset, width, FieldKind::kBytes, 0};
  };
  const TilingCase cases[] = {
      {"exact", {field(0, 4), field(4, 2), field(6, 10)}, 16, true},
      {"gap", {field(0, 4), field(5, 2), field(7, 9)}, 16, false},
      {"overlap", {field(0, 4), field(3, 2), field(5, 11)}, 16, false},
      {"not from 0", {field(1, 15)}, 16, false},
      {"short of the size", {field(0, 4), field(4, 2)}, 16, false},
      {"beyond the size", {field(0, 4), field(4, 20)}, 16, false},
      {"out of order", {field(4, 12), field(0, 4)}, 16, false},
      {"empty field", {field(0, 16), field(16, 0)}, 16, false},
  };
  for (const TilingCase& c : cases) {
    // Only the exact tiling passes.
    EXPECT_EQ(c.tiles, FieldsTile(c.fields, c.size)) << c.name;
  }
  // The three tables of the format pass.
  EXPECT_TRUE(FieldsTile(RecordLayout<GameInfoHeader>::fields, 1752));
  EXPECT_TRUE(FieldsTile(RecordLayout<SetInfo>::fields, 140));
  EXPECT_TRUE(FieldsTile(RecordLayout<LinkInfo>::fields, 449));
}

// What the printers read through the table: numbers with their own
// signedness and width, and the member's bytes.
TEST(FieldTable, NumbersAndBytesComeFromTheirMembers) {
  GameInfoHeader header;
  std::memset(&header, 0, sizeof(header));
  header.dwSize = 0xFFFFFFFFu;
  header.nReserved = -2;
  header.wLanguage = 0xFFFF;
  header.bFlags = 0xFF;
  SetText(header.szGameClass, "Wnd");
  struct NumberCase {
    RecordField field;
    std::int64_t expected;
  };
  constexpr auto& kFields = RecordLayout<GameInfoHeader>::fields;
  const NumberCase cases[] = {
      {FieldNamed(kFields, "dwSize"), 4294967295},
      {FieldNamed(kFields, "nReserved"), -2},
      {FieldNamed(kFields, "wLanguage"), 65535},
      {FieldNamed(kFields, "bFlags"), 255},
  };
  for (const NumberCase& c : cases) {
    // Unsigned fields never turn negative; the signed one keeps its sign.
    EXPECT_EQ(c.expected, FieldNumber(header, c.field)) << c.field.name;
  }
  // A text field gives the member itself, all of its width.
  constexpr RecordField kClass = FieldNamed(kFields, "szGameClass");
  EXPECT_EQ(header.szGameClass, FieldBytes(header, kClass));
  EXPECT_EQ(sizeof(header.szGameClass), kClass.width);
}

}  // namespace
