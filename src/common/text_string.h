// TextString: the system's own growable byte string.
//
// Allocation is exact (a new block holds exactly the text that caused it plus
// the NUL), a shorter assignment never shrinks the block, and every empty
// string points at one shared, constant, zero-filled buffer that is never
// written or freed. Texts are ANSI byte sequences without NUL.
//
// A failed allocation leaves the string as it was and the operation reports
// false; callers building paths check it where a cut path would matter.
#pragma once

#include <cstdint>

class TextString {
 public:
  TextString();
  TextString(const char* text);  // NOLINT: implicit, like a C string
  TextString(const TextString& other);
  TextString& operator=(const TextString& other);
  ~TextString();

  const char* GetText() const { return pBuffer; }
  std::uint32_t GetLength() const { return nLength; }
  std::uint32_t GetCapacity() const { return nCapacity; }
  // True while the string points at the shared empty buffer (owns nothing).
  bool UsesSharedEmpty() const;
  static const char* SharedEmptyBuffer();

  // Replaces the text; a null pointer leaves the string unchanged.
  bool Assign(const char* text);
  bool Assign(const TextString& other);
  // Replaces the text by `length` bytes taken from `bytes`.
  bool AssignBytes(const char* bytes, std::uint32_t length);
  // Appends a NUL-terminated text; a null pointer appends nothing.
  bool Append(const char* text);
  bool AppendBytes(const char* bytes, std::uint32_t length);
  // Appends `c` unless the string is non-empty and already ends in `c`.
  bool AppendCharUnlessLast(char c);
  // Appends '\' unless the string already ends in '\' or '/'.
  bool EnsureTrailingSeparator();

  // Splits the text as a path into drive, directory, file name and extension.
  // Self form (drive == this): the string is emptied, then the requested
  // components are appended to it in that order. Otherwise each requested
  // component is appended to the string it names.
  void SplitPath(TextString* drive, TextString* directory, TextString* fileName,
                 TextString* extension);

  // printf-style formatting into this string. A result longer than the
  // usual scratch (pattern length + 1023 bytes) is formatted into an exact
  // larger scratch instead of being cut or overflowing.
  TextString& Format(const char* pattern, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

 private:
  void Free();
  bool Replace(const char* bytes, std::uint32_t length);

  std::uint32_t nLength;
  std::uint32_t nCapacity;
  char* pBuffer;
};
