#include "gameinfo/game_info_record.h"

#include <cstring>

namespace {

// Little-endian field access on a byte image.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) |
         static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void Put32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}
void Put16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Copies a fixed-size field (text or reserved bytes) between the record and
// the image, byte for byte.
template <std::size_t N, typename T>
void PutBytes(std::uint8_t* p, const T (&field)[N]) {
  static_assert(sizeof(T) == 1, "byte fields only");
  std::memcpy(p, field, N);
}
template <std::size_t N, typename T>
void GetBytes(const std::uint8_t* p, T (&field)[N]) {
  static_assert(sizeof(T) == 1, "byte fields only");
  std::memcpy(field, p, N);
}

}  // namespace

std::uint32_t RotateLeft(std::uint32_t word, std::uint32_t n) {
  n &= 31;
  if (n == 0) return word;
  return (word << n) | (word >> (32 - n));
}

std::uint32_t RotateRight(std::uint32_t word, std::uint32_t n) {
  n &= 31;
  if (n == 0) return word;
  return (word >> n) | (word << (32 - n));
}

void Scramble(void* region, std::uint32_t length, bool unscramble) {
  if (!region) return;
  auto* bytes = static_cast<std::uint8_t*>(region);
  // Only the low 16 bits of the length count, rounded down to whole words;
  // the writer of the format did the same, so larger regions are scrambled
  // only over (length mod 65536) bytes and the rest is stored plain.
  const std::uint32_t scrambledLength = length & 0xFFFCu;
  for (std::uint32_t k = 0; k < scrambledLength; k += 4) {
    std::uint32_t word = Get32(bytes + k);
    std::uint32_t rotation = k % 32;
    word =
        unscramble ? ~RotateRight(word, rotation) : ~RotateLeft(word, rotation);
    Put32(bytes + k, word);
  }
}

void EncodeHeader(const GameInfoHeader& header,
                  std::uint8_t image[kGameInfoHeaderSize]) {
  Put32(image + 0, header.dwSize);
  Put16(image + 4, static_cast<std::uint16_t>(header.nReserved));
  PutBytes(image + 6, header.bReserved6);
  Put32(image + 8, header.dwReserved1);
  Put32(image + 12, header.dwReserved2);
  image[16] = header.bFlags;
  PutBytes(image + 17, header.szVersion);
  PutBytes(image + 81, header.szGameExe);
  PutBytes(image + 337, header.szGameClass);
  PutBytes(image + 369, header.szDestDir);
  PutBytes(image + 625, header.szRelDir);
  PutBytes(image + 881, header.szLangDir);
  PutBytes(image + 1137, header.szLangDef);
  PutBytes(image + 1393, header.szReserved);
  Put32(image + 1400, header.dwMinorVer);
  Put32(image + 1404, header.dwMajorVer);
  Put32(image + 1408, header.dwBuildVer);
  Put16(image + 1412, header.wLanguage);
  PutBytes(image + 1414, header.bReserved1414);
  PutBytes(image + 1416, header.szReadMeFile);
  Put16(image + 1480, header.wLinks);
  PutBytes(image + 1482, header.bReserved1482);
  Put32(image + 1484, header.dwLinkInfoWord);
  Put16(image + 1488, header.wSets);
  PutBytes(image + 1490, header.bReserved1490);
  Put32(image + 1492, header.dwSetsWord);
  PutBytes(image + kAddDestDirOffset, header.szAddDestDir);
}

void DecodeHeader(const std::uint8_t image[kGameInfoHeaderSize],
                  GameInfoHeader* header) {
  header->dwSize = Get32(image + 0);
  header->nReserved = static_cast<std::int16_t>(Get16(image + 4));
  GetBytes(image + 6, header->bReserved6);
  header->dwReserved1 = Get32(image + 8);
  header->dwReserved2 = Get32(image + 12);
  header->bFlags = image[16];
  GetBytes(image + 17, header->szVersion);
  GetBytes(image + 81, header->szGameExe);
  GetBytes(image + 337, header->szGameClass);
  GetBytes(image + 369, header->szDestDir);
  GetBytes(image + 625, header->szRelDir);
  GetBytes(image + 881, header->szLangDir);
  GetBytes(image + 1137, header->szLangDef);
  GetBytes(image + 1393, header->szReserved);
  header->dwMinorVer = Get32(image + 1400);
  header->dwMajorVer = Get32(image + 1404);
  header->dwBuildVer = Get32(image + 1408);
  header->wLanguage = Get16(image + 1412);
  GetBytes(image + 1414, header->bReserved1414);
  GetBytes(image + 1416, header->szReadMeFile);
  header->wLinks = Get16(image + 1480);
  GetBytes(image + 1482, header->bReserved1482);
  header->dwLinkInfoWord = Get32(image + 1484);
  header->wSets = Get16(image + 1488);
  GetBytes(image + 1490, header->bReserved1490);
  header->dwSetsWord = Get32(image + 1492);
  GetBytes(image + kAddDestDirOffset, header->szAddDestDir);
}

void EncodeSetInfo(const SetInfo& set, std::uint8_t image[kSetInfoSize]) {
  Put32(image + 0, set.dwBytes);
  Put32(image + 4, set.dwFiles);
  Put16(image + 8, set.wExcludeLen);
  Put16(image + 10, set.wFileExclude);
  PutBytes(image + 12, set.szExclude);
}

void DecodeSetInfo(const std::uint8_t image[kSetInfoSize], SetInfo* set) {
  set->dwBytes = Get32(image + 0);
  set->dwFiles = Get32(image + 4);
  set->wExcludeLen = Get16(image + 8);
  set->wFileExclude = Get16(image + 10);
  GetBytes(image + 12, set->szExclude);
}

void EncodeLinkInfo(const LinkInfo& link, std::uint8_t image[kLinkInfoSize]) {
  image[0] = link.bType;
  PutBytes(image + 1, link.szName);
  PutBytes(image + 65, link.szGroupName);
  PutBytes(image + 129, link.szDescription);
  PutBytes(image + 193, link.szTarget);
}

void DecodeLinkInfo(const std::uint8_t image[kLinkInfoSize], LinkInfo* link) {
  link->bType = image[0];
  GetBytes(image + 1, link->szName);
  GetBytes(image + 65, link->szGroupName);
  GetBytes(image + 129, link->szDescription);
  GetBytes(image + 193, link->szTarget);
}
