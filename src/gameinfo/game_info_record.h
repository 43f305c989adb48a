// The game.inf record and its byte layout.
//
// The file is a 1752-byte header followed by wSets set records of 140 bytes
// and wLinks link records of 449 bytes, all little-endian and packed. The
// structs below are the in-memory form only; the file is always read and
// written through explicit byte images (EncodeHeader / DecodeHeader, ...),
// so the layout is the same on i686, x86-64 and Linux whatever the compiler
// does with padding or pointer widths.
#pragma once

#include <cstdint>

constexpr std::uint32_t kSetInfoSize = 140;
constexpr std::uint32_t kLinkInfoSize = 449;
constexpr std::uint32_t kGameInfoHeaderSize = 1752;

// Offset and length of the scrambled szAddDestDir region of the header.
constexpr std::uint32_t kAddDestDirOffset = 1496;
constexpr std::uint32_t kAddDestDirSize = 256;

// One file set. Offsets are those of the 140-byte record in the file.
struct SetInfo {
  std::uint32_t dwBytes;       // 0: total size of the counted files
  std::uint32_t dwFiles;       // 4: number of counted files
  std::uint16_t wExcludeLen;   // 8: length of the exclusion text
  std::uint16_t wFileExclude;  // 10: start of the file-name list
  char szExclude[128];         // 12: NUL-separated names
};

// One link. Offsets are those of the 449-byte record in the file.
struct LinkInfo {
  std::uint8_t bType;      // 0
  char szName[64];         // 1
  char szGroupName[64];    // 65
  char szDescription[64];  // 129
  char szTarget[256];      // 193
};

// The header _gameInfo. Every byte of the 1752-byte file header has a home
// here, the reserved ones included, so that a load followed by a save
// writes them back unchanged. Offsets are those of the file header.
struct GameInfoHeader {
  std::uint32_t dwSize;           // 0: header size, 0 = no header
  std::int16_t nReserved;         // 4
  std::uint8_t bReserved6[2];     // 6: no field
  std::uint32_t dwReserved1;      // 8
  std::uint32_t dwReserved2;      // 12
  std::uint8_t bFlags;            // 16: 1 DirectX, 2 Protected, 4 Demo
  char szVersion[64];             // 17
  char szGameExe[256];            // 81
  char szGameClass[32];           // 337
  char szDestDir[256];            // 369
  char szRelDir[256];             // 625
  char szLangDir[256];            // 881
  char szLangDef[256];            // 1137
  char szReserved[7];             // 1393
  std::uint32_t dwMinorVer;       // 1400
  std::uint32_t dwMajorVer;       // 1404
  std::uint32_t dwBuildVer;       // 1408
  std::uint16_t wLanguage;        // 1412
  std::uint8_t bReserved1414[2];  // 1414: no field
  char szReadMeFile[64];          // 1416
  std::uint16_t wLinks;           // 1480
  std::uint8_t bReserved1482[2];  // 1482: no field
  std::uint32_t dwLinkInfoWord;   // 1484: the file's table-reference word
  std::uint16_t wSets;            // 1488
  std::uint8_t bReserved1490[2];  // 1490: no field
  std::uint32_t dwSetsWord;       // 1492: the file's table-reference word
  char szAddDestDir[256];         // 1496: stored scrambled

  // The owned tables (not part of the image): wSets and wLinks records, or
  // null when absent. A table may be absent while its count is not zero.
  SetInfo* pSets;
  LinkInfo* pLinkInfo;
};

// Rotates a 32-bit word by n bits, n taken modulo 32.
std::uint32_t RotateLeft(std::uint32_t word, std::uint32_t n);
std::uint32_t RotateRight(std::uint32_t word, std::uint32_t n);

// The keyless word transform of game.inf. Works on the little-endian words
// of the first (length AND 0xFFFC) bytes of the region; the rest stays as
// it is. `unscramble` false scrambles, true undoes it. A null region is left
// alone.
void Scramble(void* region, std::uint32_t length, bool unscramble);

// Byte images. Encode writes every field (and reserved byte) at its file
// offset, plain, with dwSize as held; Decode is its inverse and leaves the
// table pointers alone.
void EncodeHeader(const GameInfoHeader& header,
                  std::uint8_t image[kGameInfoHeaderSize]);
void DecodeHeader(const std::uint8_t image[kGameInfoHeaderSize],
                  GameInfoHeader* header);
void EncodeSetInfo(const SetInfo& set, std::uint8_t image[kSetInfoSize]);
void DecodeSetInfo(const std::uint8_t image[kSetInfoSize], SetInfo* set);
void EncodeLinkInfo(const LinkInfo& link, std::uint8_t image[kLinkInfoSize]);
void DecodeLinkInfo(const std::uint8_t image[kLinkInfoSize], LinkInfo* link);
