// The one case fold: ASCII letters only, the same for every character type
// that folds with it.
#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiFoldTest, OnlyTheCapitalsAToZMove) {
  struct Case {
    unsigned char c;
    unsigned char folded;
  } cases[] = {
      {'A', 'a'},    // the first capital
      {'Z', 'z'},    // the last
      {'M', 'm'},    // one between
      {'@', '@'},    // just below 'A'
      {'[', '['},    // just above 'Z'
      {'a', 'a'},    // small letters stay
      {'z', 'z'},    // the last small letter
      {'`', '`'},    // just below 'a'
      {'{', '{'},    // just above 'z'
      {'0', '0'},    // a digit
      {0xC4, 0xC4},  // Windows-1252 A with diaeresis: not ASCII
      {0xE4, 0xE4},  // its small letter
      {0xDE, 0xDE},  // the last Latin-1 capital
      {0x00, 0x00},  // the terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    // Each character type gives the same answer for the same code.
    EXPECT_EQ(ascii::ToLower(c.c), c.folded);
    EXPECT_EQ(
        static_cast<unsigned char>(ascii::ToLower(static_cast<char>(c.c))),
        c.folded);
    EXPECT_EQ(ascii::ToLower(static_cast<char16_t>(c.c)),
              static_cast<char16_t>(c.folded));
  }
  // A UTF-16 unit whose low byte is a capital is not a capital.
  EXPECT_EQ(ascii::ToLower(char16_t{0x0141}), char16_t{0x0141});
}

TEST(AsciiFoldTest, ComparisonsFoldBothSides) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"GAME.EXE", "game.exe", 0},
      {"Data", "dATA", 0},
      {"", "", 0},
      {"a", "B", -1},  // folded before compared: 'a' < 'b'
      {"b", "A", 1},
      {"abc", "ABCD", -1},   // a prefix comes first
      {"Z", "\xE4", -1},     // bytes compare unsigned: 'z' < 0xE4
      {"\xC4", "\xE4", -1},  // letters beyond ASCII compare exactly
      {"[", "a", -1},        // '[' stays 0x5B, below 'a'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    // The order, its mirror, and equality agree with one another.
    EXPECT_EQ(ascii::CompareNoCase(c.a, c.b), c.order);
    EXPECT_EQ(ascii::CompareNoCase(c.b, c.a), -c.order);
    EXPECT_EQ(ascii::EqualNoCase(c.a, c.b), c.order == 0);
  }
}

}  // namespace
