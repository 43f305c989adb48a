// The one case fold of the programs: ASCII letters only. Every name that is
// compared without regard to case on our side of the seam (the POSIX text
// comparison, wildcard patterns, window classes, definition-file sections
// and keys, registry names, the builder's exclusion buckets, the test fake)
// folds with it; a letter beyond ASCII compares exactly unless its caller
// says otherwise (registry names fold Latin-1 letters too, see reg_file.cpp).
//
// Header-only and free of OS calls, so that every layer above the platform
// and every program may use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace ascii {

// 'A'..'Z' as 'a'..'z'; every other character as it is. For char,
// unsigned char and the UTF-16 units of char16_t alike.
template <typename Char>
constexpr Char ToLower(Char c) {
  return c >= Char{'A'} && c <= Char{'Z'} ? static_cast<Char>(c - 'A' + 'a')
                                          : c;
}

// Whether two texts are equal once folded.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  return true;
}

// The order of two NUL-terminated texts once folded, byte by byte as
// unsigned values: -1, 0 or 1.
constexpr int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = ToLower(static_cast<unsigned char>(*a));
    unsigned char y = ToLower(static_cast<unsigned char>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Windows wildcard match: '*' matches any run (also empty), '?' one
// character, everything else itself once folded.
constexpr bool WildcardMatch(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' ||
               (*pattern && ToLower(*pattern) == ToLower(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The blanks that a definition file's lines are trimmed of.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// `text` without its leading and trailing blanks.
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace ascii
