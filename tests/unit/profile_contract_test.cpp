// Definition-file reads of the seam against the real backend of the build
// (GetPrivateProfile*A under Wine, our reader natively), with the answers
// the system gives. The full likeness over a larger corpus is
// tests/programs/profile_likeness.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/scratch_folder.h"

namespace {

constexpr char kDefinition[] =
    "top=before any section\n"
    "[Description]\n"
    "  Sets = 12  \n"
    "sets=99\n"
    "Version=\"1.0 beta\"\n"
    "Name='x'\n"
    "Half=\"open\n"
    "Comment=value ; not a comment\n"
    ";Hidden=yes\n"
    "NoValue\n"
    "Empty=\n"
    "Hex=0x1F\n"
    "Negative=-1\n"
    "Sign=+7\n"
    "Trailing=42abc\n"
    "Word=abc\n"
    "Wrap=4294967297\n"
    "[description]\n"
    "Late=ignored\n"
    "[ Set01 ]\n"
    "Exlude=a@@b\n";

class ProfileContract : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path_, std::ios::binary) << kDefinition;
  }
  std::string Text(const char* section, const char* key, std::uint32_t size,
                   std::uint32_t* count = nullptr) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    std::uint32_t n =
        os_.profileString(section, key, "", buffer, size, path_.c_str());
    if (count) *count = n;
    return std::string(buffer);
  }
  std::uint32_t Int(const char* section, const char* key, int fallback) {
    return os_.profileInt(section, key, fallback, path_.c_str());
  }

  const platform::Ops& os_ = platform::NativeOps();
  ScratchFolder scratch_;
  std::string path_ = scratch_.Path("definition.ini");
};

TEST_F(ProfileContract, TextValues) {
  struct Case {
    const char* section;
    const char* key;
    std::uint32_t size;
    const char* text;
  };
  const Case cases[] = {
      {"DESCRIPTION", "sets", 64, "12"},           // any case; first key wins
      {"Description", "Version", 64, "1.0 beta"},  // quotes removed
      {"Description", "Version", 4, "1.0"},        // cut to size - 1
      {"Description", "Name", 64, "x"},
      {"Description", "Half", 64, "\"open"},  // unmatched quote stays
      {"Description", "Comment", 64, "value ; not a comment"},
      {"Description", ";Hidden", 64, "yes"},  // ';' starts a key here
      {"Description", "NoValue", 64, ""},
      {"Description", "Late", 64, ""},  // second section ignored
      {"Set01", "Exlude", 64, "a@@b"},  // blanks in brackets removed
      {"", "top", 64, "before any section"},
      {"Description", "Missing", 64, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    // Each read gives the value (or the empty default) cut to the size.
    std::uint32_t count = 0;
    EXPECT_EQ(Text(c.section, c.key, c.size, &count), c.text);
    EXPECT_EQ(count, std::strlen(c.text));
  }
}

TEST_F(ProfileContract, IntegerValues) {
  struct Case {
    const char* key;
    int fallback;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"Sets", 0, 12},   {"Empty", 5, 5},
      {"NoValue", 5, 5}, {"Missing", -1, 0xFFFFFFFFu},
      {"Hex", 0, 31},    {"Negative", 0, 0xFFFFFFFFu},
      {"Sign", 0, 7},    {"Trailing", 0, 42},
      {"Word", 9, 0},    {"Wrap", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Numbers as the system reads them; the default for no text.
    EXPECT_EQ(Int("Description", c.key, c.fallback), c.value);
  }
}

TEST_F(ProfileContract, MissingFileGivesTheDefaults) {
  path_ = scratch_.Path("missing.ini");
  // No file: the text default and the integer default.
  EXPECT_EQ(Text("Description", "Sets", 64), "");
  EXPECT_EQ(Int("Description", "Sets", 3), 3u);
}

}  // namespace
