// Definition files (INI text) read the way the Windows profile functions
// read them, so that a definition file gives the same header on every
// platform. The rules below were taken from the answers of the real
// functions over a corpus of odd files (tests/programs/profile_likeness):
//
//  - Lines end at CR or LF. Blank lines are skipped; a UTF-8 byte order
//    mark at the very start is skipped.
//  - A line whose first non-blank character is '[' and which holds a ']'
//    opens a section named by the text between the '[' and the LAST ']',
//    blanks around it removed. A '[' line without ']' is ignored.
//  - Lines before the first section belong to a section with the empty name.
//  - Any other line is a key: the text before the first '=' is the name,
//    the text after it the value, blanks around both removed. A line without
//    '=' is a key without a value, which reads like a missing key. Lines
//    starting with ';' or '#' are keys like any other (there are no
//    comments); text after a value is part of the value.
//  - Section and key names, and the names asked for, compare without regard
//    to ASCII case, after blanks around the asked names are removed. Only the
//    first section of a name is searched (later sections of the same name
//    are ignored), and in it the first key of the name answers.
//  - A value that begins and ends with the same quote (' or ") loses both
//    quotes; see CopyValue in profile_file.cpp for how this meets a short
//    destination.
//  - An integer is the text read with a 30-byte destination: empty gives the
//    default, otherwise blanks, an optional sign and then decimal digits, or
//    hexadecimal digits after a lowercase "0x", taken in wrapping 32-bit
//    arithmetic up to the first other character.
//
// No OS calls beyond reading the file with the C++ library and no tie to the
// backend, so that the likeness check can build this reader into a Windows
// program beside the system's functions and hold the two to one answer;
// profile_posix.cpp puts it behind the platform table.
#pragma once

#include <cstdint>

namespace platform {
namespace posix {

// GetPrivateProfileStringA for one section and key. A missing file, section
// or key gives the default. Listing all sections or keys (a null section or
// key) is not offered: it answers an empty text.
std::uint32_t ReadProfileString(const char* section, const char* key,
                                const char* defaultText, char* buffer,
                                std::uint32_t size, const char* file);

// GetPrivateProfileIntA: the default when the key is missing or its value
// is empty, otherwise the number at the start of the value.
std::uint32_t ReadProfileInt(const char* section, const char* key,
                             int defaultValue, const char* file);

}  // namespace posix
}  // namespace platform
