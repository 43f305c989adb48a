// Windows-1252, the code page of every text the programs handle, and its
// conversions to Unicode: the one table of the code page's upper bytes.
//
// Header-only and free of OS calls so that the platform layer (the POSIX
// stand-ins print and store texts in Unicode) and the vendor tool can both
// use it without a link dependency on the core. The five bytes that
// Windows-1252 leaves unassigned (81, 8D, 8F, 90, 9D) map to the C1 control
// characters of the same value, as the Windows conversion does, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace windows1252 {

// The code points of the bytes 80..9F; every other byte is its own code
// point.
inline constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Unicode code point of one Windows-1252 byte.
inline std::uint32_t CodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

// The Windows-1252 byte of a code point; '?' when the code page has none,
// as the Windows conversion writes its default character.
inline char FromCodePoint(std::uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<char>(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == codePoint) return static_cast<char>(0x80 + i);
  return '?';
}

// Appends the UTF-8 form of a code point (at most 0x10FFFF).
inline void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The UTF-8 form of `length` Windows-1252 bytes.
inline std::string ToUtf8(const char* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    AppendUtf8(out, CodePoint(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace windows1252
