// The registry export file's reader and writer, on bytes in memory. What
// only shows here: the keys and values as read (the stand-in's tests see
// them through RegQueryValueExA's ANSI form), the exact bytes the writer puts
// out, and every encoding kept by a rewrite. registry_file_test.cpp covers
// the stand-in around them (file, handles, views, deletion).
#include "platform/posix/reg_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace reg = platform::posix::reg;

// A text value's data as the registry holds it: UTF-16LE with its NUL.
std::string TextData(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text + u'\0') {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// ASCII text as UTF-16LE bytes, without mark or NUL.
std::string Widened(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// One line per key and per value ("  name type hex-bytes"), characters
// beyond ASCII as \uXXXX: what a failing comparison prints.
std::string Shown(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

std::string Shown(const std::vector<reg::Value>& values) {
  std::string out;
  for (const reg::Value& value : values) {
    out += "  \"" + Shown(value.name) + "\" " + std::to_string(value.type);
    for (unsigned char byte : value.data) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", byte);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

std::string Shown(const reg::File& file) {
  std::string out;
  for (const reg::Key& key : file.keys)
    out += "[" + Shown(key.path) + "]\n" + Shown(key.values);
  return out;
}

const char kHeader5[] = "Windows Registry Editor Version 5.00\r\n";
const char16_t kKeyA[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\A";

TEST(RegFileReader, ReadsEachKindOfValueLine) {
  struct Case {
    const char* lines;  // below [HKEY_LOCAL_MACHINE\SOFTWARE\A]
    std::vector<reg::Value> expected;
  };
  const Case kCases[] = {
      {"\"A\"=\"x\"", {{u"A", 1, TextData(u"x")}}},
      {"\"A\" = \"x\"", {{u"A", 1, TextData(u"x")}}},
      {"  \"A\"=\"x\"  \t", {{u"A", 1, TextData(u"x")}}},
      {"@=\"d\"", {{u"", 1, TextData(u"d")}}},
      {"\"A\\\"b\"=\"C:\\\\B \\\"q\\\"\"",
       {{u"A\"b", 1, TextData(u"C:\\B \"q\"")}}},
      {"\"A\"=\"l1\\nl2\\r\\0\"",
       {{u"A", 1, TextData(std::u16string(u"l1\nl2\r\0", 7))}}},
      {"\"A\"=\"caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\"",
       {{u"A", 1, TextData(u"caf\u00E9 \u20AC \u03A9")}}},
      {"\"A\"=dword:0000010A", {{u"A", 4, std::string("\x0a\x01\0\0", 4)}}},
      {"\"A\"=DWORD:ffffffff", {{u"A", 4, "\xff\xff\xff\xff"}}},
      {"\"A\"=hex:1,a,FF", {{u"A", 3, "\x01\x0a\xff"}}},
      {"\"A\"=hex:", {{u"A", 3, ""}}},
      {"\"A\"=hex(7):61,00,00,00,00,00",
       {{u"A", 7, std::string("a\0\0\0\0\0", 6)}}},
      {"\"A\"=hex(b):01,02", {{u"A", 11, "\x01\x02"}}},
      {"\"A\"=hex(2):25,00,\\\n   00,00", {{u"A", 2, TextData(u"%")}}},
      {"\"A\"=str(2):\"%P%\"", {{u"A", 2, TextData(u"%P%")}}},
      {"\"A\"=\"x\"\n\"A\"=-", {}},
      {"\"A\"=\"x\"\n\"B\"=\"y\"\n\"A\"=\"z\"",
       {{u"A", 1, TextData(u"z")}, {u"B", 1, TextData(u"y")}}},
      // Lines that cannot be read are skipped, alone.
      {"\"A\"=\"unclosed\n\"B\"=\"y\"", {{u"B", 1, TextData(u"y")}}},
      {"\"A\"=dword:123456789", {}},
      {"\"A\"=dword:12g", {}},
      {"\"A\"=dword:", {}},
      {"\"A\"=hex:00,zz", {}},
      {"\"A\"=hex(2x):00", {}},
      {"\"A\"=str(2):%P%", {}},
      {"\"A\"=text", {}},
      {"\"A\"", {}},
      {"A=\"x\"", {}},
      {"; \"A\"=\"x\"", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.lines);
    std::string bytes = std::string(kHeader5) +
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n" + c.lines + "\n";
    reg::File file;
    // The file reads; its one key holds exactly the values expected.
    ASSERT_TRUE(reg::Parse(bytes, &file));
    ASSERT_EQ(file.keys.size(), 1u);
    EXPECT_EQ(Shown(file.keys[0].values), Shown(c.expected));
  }
}

TEST(RegFileReader, SectionsAddMergeAndRemoveKeys) {
  const std::string kFile = std::string(kHeader5) +
                            "\"Orphan\"=\"before any key\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n"
                            "\"One\"=\"1\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Sub]\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ABC]\n"
                            "\"Two\"=\"2\"\n"
                            "[ hkey_local_machine\\software\\abc ]\n"
                            "\"Three\"=\"3\"\n"
                            "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n"
                            "\"Lost\"=\"after a removal\"\n"
                            "[HKLM\\SOFTWARE\\C\\]\n"
                            "\"Four\"=\"4\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\D\n"
                            "\"Five\"=\"in an unclosed section\"\n";
  reg::File file;
  ASSERT_TRUE(reg::Parse(kFile, &file));
  // A second section of a key in other case adds to it; [-A] takes A and
  // A\Sub but not ABC; HKLM is spelt out and a trailing backslash dropped;
  // values outside a section are lost.
  reg::File expected;
  expected.keys = {
      {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\ABC",
       {{u"Two", 1, TextData(u"2")}, {u"Three", 1, TextData(u"3")}}},
      {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\C", {{u"Four", 1, TextData(u"4")}}}};
  EXPECT_EQ(Shown(file), Shown(expected));
}

TEST(RegFileReader, RecognisesHeaderAndEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    bool reads;
    reg::Encoding encoding;
    bool regedit4;
  };
  const std::string kVersion5 = "Windows Registry Editor Version 5.00\r\n";
  const Case kCases[] = {
      {"UTF-8, no mark", kVersion5, true, reg::Encoding::kUtf8, false},
      {"blank lines before the header", "\r\n\n" + kVersion5, true,
       reg::Encoding::kUtf8, false},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + kVersion5, true,
       reg::Encoding::kUtf8WithMark, false},
      {"UTF-16LE with mark", "\xFF\xFE" + Widened(kVersion5), true,
       reg::Encoding::kUtf16, false},
      {"REGEDIT4", "REGEDIT4\r\n", true, reg::Encoding::kAnsi, true},
      {"REGEDIT4 in UTF-16LE", "\xFF\xFE" + Widened("REGEDIT4\r\n"), true,
       reg::Encoding::kUtf16, true},
      {"not UTF-8 without a mark: Windows-1252", kVersion5 + "; \xFC\r\n", true,
       reg::Encoding::kAnsi, false},
      {"a mark on what is not UTF-8", "\xEF\xBB\xBF" + kVersion5 + "; \xFC\r\n",
       false, reg::Encoding::kUtf8WithMark, false},
      {"empty", "", false, reg::Encoding::kUtf8, false},
      {"no header", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n", false,
       reg::Encoding::kUtf8, false},
      {"another version", "Windows Registry Editor Version 4.00\r\n", false,
       reg::Encoding::kUtf8, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    reg::File file;
    // Read or refused as expected; when read, the encoding and header
    // that a rewrite keeps.
    ASSERT_EQ(reg::Parse(c.bytes, &file), c.reads);
    if (!c.reads) continue;
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(file.regedit4, c.regedit4);
  }
}

TEST(RegFileWriter, WritesRegeditsLayout) {
  std::string data;
  for (int i = 0; i < 50; ++i) data += static_cast<char>(i);
  reg::File file;
  file.encoding = reg::Encoding::kUtf8;
  file.keys = {
      {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0",
       {{u"InstallPath", 1, TextData(u"C:\\Games\\Brenvick")},
        {u"", 1, TextData(u"say \"hi\"")},
        {u"Na\"me\\", 4, std::string("\x0a\x01\0\0", 4)},
        {u"Lines", 1, TextData(u"a\r\nb")},
        {u"Nul", 1, TextData(std::u16string(u"a\0b", 3))},
        {u"Path", 2, TextData(u"%P%")},
        {u"Data", 3, data}}},
      {u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty", {}}};
  // Texts quoted with \ and " escaped; a text with a line break or a NUL
  // inside, and every other type, in hex; long hex continued as regedit
  // does it: a backslash at the end, two blanks before the next 25 bytes.
  const std::string kExpected =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\r\n"
      "\"InstallPath\"=\"C:\\\\Games\\\\Brenvick\"\r\n"
      "@=\"say \\\"hi\\\"\"\r\n"
      "\"Na\\\"me\\\\\"=dword:0000010a\r\n"
      "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\r\n"
      "\"Nul\"=hex(1):61,00,00,00,62,00,00,00\r\n"
      "\"Path\"=hex(2):25,00,50,00,25,00,00,00\r\n"
      "\"Data\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,"
      "13,14,15,\\\r\n"
      "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,"
      "2c,2d,2e,\\\r\n"
      "  2f,30,31\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty]\r\n"
      "\r\n";
  std::string written = reg::Serialize(file);
  EXPECT_EQ(written, kExpected);
  // The reader takes it back as it was.
  reg::File reread;
  ASSERT_TRUE(reg::Parse(written, &reread));
  EXPECT_EQ(Shown(reread), Shown(file));
}

TEST(RegFileWriter, Regedit4WritesTextsInWindows1252) {
  reg::File file;
  file.encoding = reg::Encoding::kAnsi;
  file.regedit4 = true;
  file.keys = {{kKeyA,
                {{u"Name", 1, TextData(u"Spi\u00EBl \u20AC")},
                 {u"Exp", 2, TextData(u"%A\u00FC%")},
                 {u"Multi", 7, TextData(std::u16string(u"a\0b\0", 4))}}}};
  // Quoted texts and texts in hex alike are Windows-1252 bytes.
  const std::string kExpected =
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
      "\"Name\"=\"Spi\xEBl \x80\"\r\n"
      "\"Exp\"=hex(2):25,41,fc,25,00\r\n"
      "\"Multi\"=hex(7):61,00,62,00,00\r\n"
      "\r\n";
  std::string written = reg::Serialize(file);
  EXPECT_EQ(written, kExpected);
  reg::File reread;
  ASSERT_TRUE(reg::Parse(written, &reread));
  EXPECT_EQ(Shown(reread), Shown(file));
}

TEST(RegFileWriter, RewriteKeepsTheEncodingAndEveryCharacter) {
  struct Case {
    const char* what;
    std::string bytes;  // as the writer lays it out
    std::u16string text;
  };
  // "Spiël €Ω𐍈"; Windows-1252 has neither Ω nor 𐍈 (U+10348, a surrogate
  // pair in UTF-16).
  const std::u16string kUnicode = u"Spi\u00EBl \u20AC\u03A9\U00010348";
  const std::string kHead = std::string(kHeader5) +
                            "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
                            "\"Name\"=\"";
  const std::string kTail = "\"\r\n\r\n";
  const std::string kUtf8Text =
      "Spi\xC3\xABl \xE2\x82\xAC\xCE\xA9\xF0\x90\x8D\x88";
  const Case kCases[] = {
      {"UTF-16LE",
       "\xFF\xFE" + Widened(kHead) +
           std::string("S\0p\0i\0\xEB\0l\0 \0\xAC\x20\xA9\x03\x00\xD8\x48\xDF",
                       20) +
           Widened(kTail),
       kUnicode},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + kHead + kUtf8Text + kTail, kUnicode},
      {"UTF-8", kHead + kUtf8Text + kTail, kUnicode},
      {"REGEDIT4",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
       "\"Name\"=\"Spi\xEBl \x80" +
           kTail,
       u"Spi\u00EBl \u20AC"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    reg::File file;
    // The text is read in full, and written back byte for byte.
    ASSERT_TRUE(reg::Parse(c.bytes, &file));
    ASSERT_EQ(file.keys.size(), 1u);
    ASSERT_EQ(file.keys[0].values.size(), 1u);
    EXPECT_EQ(file.keys[0].values[0].data, TextData(c.text));
    EXPECT_EQ(reg::Serialize(file), c.bytes);
  }
}

TEST(RegFileNames, CompareWithoutCaseAndNest) {
  struct Case {
    std::u16string a;
    std::u16string b;
    bool same;
    bool aBelowB;
  };
  const Case kCases[] = {
      {u"SOFTWARE", u"software", true, false},
      {u"Spi\u00EBl", u"SPI\u00CBL", true, false},  // Latin-1 letters fold
      {u"\u00F7", u"\u00D7", false, false},         // ÷ and × are not letters
      {u"\u00FF", u"\u00DF", false, false},  // ÿ is not the capital of ß
      {u"A\\B", u"a", false, true},
      {u"A\\B\\C", u"A", false, true},
      {u"AB", u"A", false, false},
      {u"ABC", u"A", false, false},
      {u"A\\", u"A", false, false},
      {u"A", u"A\\B", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Shown(c.a) + " / " + Shown(c.b));
    EXPECT_EQ(reg::SameName(c.a, c.b), c.same);
    EXPECT_EQ(reg::IsBelow(c.a, c.b), c.aBelowB);
  }
  struct PathCase {
    std::u16string written;
    std::u16string canonical;
  };
  const PathCase kPaths[] = {
      {u"HKLM\\SOFTWARE", u"HKEY_LOCAL_MACHINE\\SOFTWARE"},
      {u" hklm\\SOFTWARE\\\\ ", u"HKEY_LOCAL_MACHINE\\SOFTWARE"},
      {u"HKLM", u"HKEY_LOCAL_MACHINE"},
      {u"HKLMX\\SOFTWARE", u"HKLMX\\SOFTWARE"},
      {u"HKEY_CURRENT_USER\\A", u"HKEY_CURRENT_USER\\A"},
  };
  for (const PathCase& c : kPaths)
    EXPECT_EQ(Shown(reg::CanonicalPath(c.written)), Shown(c.canonical));
}

}  // namespace
