// TextString: exact allocation, the shared empty buffer, path operations and
// formatting; PumpMessages.
#include "common/text_string.h"

#include <gtest/gtest.h>

#include <string>

#include "common/pump_messages.h"
#include "support/fault_injection.h"

namespace {

// True when the string is in the empty state: no block of its own.
void ExpectEmptyState(const TextString& text) {
  EXPECT_TRUE(text.UsesSharedEmpty());
  EXPECT_EQ(TextString::SharedEmptyBuffer(), text.GetText());
  EXPECT_EQ(0u, text.GetLength());
  EXPECT_EQ(0u, text.GetCapacity());
}

TEST(TextString, EmptyStringsShareOneBuffer) {
  TextString byDefault;
  TextString fromEmptyText("");
  TextString fromNull(static_cast<const char*>(nullptr));
  // Default, empty-text and null-text construction own nothing.
  ExpectEmptyState(byDefault);
  ExpectEmptyState(fromEmptyText);
  ExpectEmptyState(fromNull);

  // A copy of a string whose block is owned but whose text is empty is in
  // the empty state again.
  TextString ownedEmpty("abcdefghij");
  ownedEmpty.Assign("");
  EXPECT_FALSE(ownedEmpty.UsesSharedEmpty());
  EXPECT_EQ(10u, ownedEmpty.GetCapacity());
  TextString copy(ownedEmpty);
  ExpectEmptyState(copy);

  // Replacing or appending nothing allocates nothing.
  TextString text;
  text.Assign("");
  text.Append("");
  text.Append(nullptr);
  text.Assign(byDefault);
  ExpectEmptyState(text);
  // The shared buffer was never written.
  EXPECT_EQ('\0', TextString::SharedEmptyBuffer()[0]);
}

TEST(TextString, AllocationIsExact) {
  TextString text("abc");
  // Construction allocates exactly the text's length.
  EXPECT_EQ(3u, text.GetCapacity());
  TextString copy(text);
  EXPECT_EQ(3u, copy.GetCapacity());
  EXPECT_NE(text.GetText(), copy.GetText());

  TextString grown;
  grown.Append("12345");
  // Appending 5 bytes to an empty string gives length and capacity 5.
  EXPECT_EQ(5u, grown.GetLength());
  EXPECT_EQ(5u, grown.GetCapacity());
  // Each further byte that does not fit takes a new block of exactly the
  // new length, with no growth factor.
  for (std::uint32_t expected = 6; expected <= 12; ++expected) {
    grown.AppendCharUnlessLast(static_cast<char>('a' + expected));
    EXPECT_EQ(expected, grown.GetLength());
    EXPECT_EQ(expected, grown.GetCapacity());
  }
  EXPECT_STREQ("12345ghijklm", grown.GetText());
}

TEST(TextString, ShorterAssignmentKeepsTheBlock) {
  TextString text("0123456789");
  const char* block = text.GetText();
  // Assigning 3 bytes keeps capacity 10 and the block; byte 3 is NUL.
  text.Assign("abc");
  EXPECT_EQ(block, text.GetText());
  EXPECT_EQ(3u, text.GetLength());
  EXPECT_EQ(10u, text.GetCapacity());
  EXPECT_EQ('\0', text.GetText()[3]);
  // An empty assignment keeps the owned block too.
  TextString empty;
  text.Assign(empty);
  EXPECT_EQ(block, text.GetText());
  EXPECT_STREQ("", text.GetText());
  EXPECT_EQ(10u, text.GetCapacity());
  // Appending within the capacity reuses the block as well.
  text.Append("0123456789");
  EXPECT_EQ(block, text.GetText());
  // A longer text takes a block of exactly its size.
  text.Assign("0123456789A");
  EXPECT_EQ(11u, text.GetCapacity());
}

TEST(TextString, AssignLeavesTheStringAloneForNullAndItsOwnText) {
  TextString text("0123456789");
  text.Assign("abc");
  // A null pointer changes neither text, length nor capacity.
  text.Assign(static_cast<const char*>(nullptr));
  EXPECT_STREQ("abc", text.GetText());
  EXPECT_EQ(3u, text.GetLength());
  EXPECT_EQ(10u, text.GetCapacity());
  // Assigning the string's own text (or the string itself) changes nothing.
  const char* block = text.GetText();
  text.Assign(text.GetText());
  text.Assign(text);
  TextString& alias = text;
  text = alias;
  EXPECT_EQ(block, text.GetText());
  EXPECT_STREQ("abc", text.GetText());
  EXPECT_EQ(10u, text.GetCapacity());
  // A tail of its own text may be assigned as well.
  text.Assign(text.GetText() + 1);
  EXPECT_STREQ("bc", text.GetText());
}

TEST(TextString, AppendItsOwnText) {
  TextString text("ab");
  // The source is read before the old block goes.
  text.Append(text.GetText());
  EXPECT_STREQ("abab", text.GetText());
  text.Assign("x");  // capacity 4, length 1: the next append fits
  text.Append(text.GetText());
  EXPECT_STREQ("xx", text.GetText());
}

TEST(TextString, AppendCharUnlessLastAndTrailingSeparator) {
  struct Case {
    const char* text;
    char c;
    const char* result;
  };
  const Case appendCases[] = {
      {"", '\\', "\\"},     {"a\\", '\\', "a\\"}, {"a", '\\', "a\\"},
      {"a/", '\\', "a/\\"}, {"xx", 'x', "xx"},
  };
  for (const Case& c : appendCases) {
    TextString text(c.text);
    // The byte is added unless it is already the last one.
    text.AppendCharUnlessLast(c.c);
    EXPECT_STREQ(c.result, text.GetText()) << c.text;
  }
  const Case separatorCases[] = {
      {"C:\\dir", 0, "C:\\dir\\"},
      {"C:\\dir/", 0, "C:\\dir/"},
      {"C:\\dir\\", 0, "C:\\dir\\"},
      {"", 0, "\\"},
  };
  for (const Case& c : separatorCases) {
    TextString text(c.text);
    // A backslash is added unless the text ends in '\' or '/'.
    text.EnsureTrailingSeparator();
    EXPECT_STREQ(c.result, text.GetText()) << c.text;
  }
}

struct SplitCase {
  const char* path;
  const char* drive;
  const char* directory;
  const char* name;
  const char* extension;
};

TEST(TextString, SplitPathIntoOtherStrings) {
  const SplitCase cases[] = {
      {"D:\\Patch\\update.exe", "D:", "\\Patch\\", "update", ".exe"},
      {"\\\\server\\share\\file.txt", "", "\\\\server\\share\\", "file",
       ".txt"},
      {"C:\\a.b\\file", "C:", "\\a.b\\", "file", ""},
      {"C:\\dir\\.cfg", "C:", "\\dir\\", "", ".cfg"},
      {"C:\\dir\\x.tar.gz", "C:", "\\dir\\", "x.tar", ".gz"},
      {"C:relative/x.y", "C:", "relative/", "x", ".y"},
      {"/unix/style", "", "/unix/", "style", ""},
      {"C:", "C:", "", "", ""},
      {"X", "", "", "X", ""},
      {"dir\\", "", "dir\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    TextString path(c.path);
    TextString drive("<"), directory("<"), name("<"), extension("<");
    // Each component is appended behind what the target already holds.
    path.SplitPath(&drive, &directory, &name, &extension);
    EXPECT_EQ(std::string("<") + c.drive, drive.GetText()) << c.path;
    EXPECT_EQ(std::string("<") + c.directory, directory.GetText()) << c.path;
    EXPECT_EQ(std::string("<") + c.name, name.GetText()) << c.path;
    EXPECT_EQ(std::string("<") + c.extension, extension.GetText()) << c.path;
    // The source is left as it was.
    EXPECT_STREQ(c.path, path.GetText());
  }
  // Null pointers ask for nothing.
  TextString path("C:\\dir\\file.txt");
  TextString name;
  path.SplitPath(nullptr, nullptr, &name, nullptr);
  EXPECT_STREQ("file", name.GetText());
}

TEST(TextString, SplitPathSelfForm) {
  TextString path("D:\\Patch\\update.exe");
  // Asking for drive and directory leaves the folder with its separator,
  // in a block of exactly that size.
  path.SplitPath(&path, &path, nullptr, nullptr);
  EXPECT_STREQ("D:\\Patch\\", path.GetText());
  EXPECT_EQ(9u, path.GetCapacity());

  // Drive, name and extension only.
  TextString other("C:\\x\\y.z");
  other.SplitPath(&other, nullptr, &other, &other);
  EXPECT_STREQ("C:y.z", other.GetText());

  // A path without drive and directory empties the string completely.
  TextString bare("file.txt");
  bare.SplitPath(&bare, &bare, nullptr, nullptr);
  ExpectEmptyState(bare);
}

TEST(TextString, SplitPathCutsLongComponentsTo255Bytes) {
  const std::string longPart(300, 'a');
  TextString path(
      ("C:\\" + longPart + "\\" + longPart + "." + longPart).c_str());
  TextString directory, name, extension;
  path.SplitPath(nullptr, &directory, &name, &extension);
  // Directory, name and extension each come back as their first 255 bytes.
  EXPECT_EQ(("\\" + longPart).substr(0, 255), directory.GetText());
  EXPECT_EQ(longPart.substr(0, 255), name.GetText());
  EXPECT_EQ(("." + longPart).substr(0, 255), extension.GetText());
}

// A double-byte code page in which 0x81 is a lead byte.
bool LeadByte81(unsigned char c) { return c == 0x81; }

TEST(TextString, SplitPathTakesDoubleByteCharactersWhole) {
  platform::FaultInjector faults;
  faults.Base().isLeadByte = LeadByte81;
  // "\x81\\" is one character: its second byte separates nothing.
  TextString path("C:\\dir\\\x81\\name");
  TextString directory, name;
  path.SplitPath(nullptr, &directory, &name, nullptr);
  EXPECT_STREQ("\\dir\\", directory.GetText());
  EXPECT_STREQ("\x81\\name", name.GetText());
  // "\x81." is one character: no extension starts there.
  TextString dotted("a\x81.b");
  TextString extension;
  dotted.SplitPath(nullptr, nullptr, nullptr, &extension);
  EXPECT_STREQ("", extension.GetText());
}

TEST(TextString, FormatTheCountIntoAMessage) {
  TextString text;
  // The count takes the place of "%d"; Format returns the string itself.
  TextString& result = text.Format(
      "The update program has replaced %d files.\r\nThe installation of the "
      "update has been finished without problems.\r\n\r\n",
      3);
  EXPECT_EQ(&text, &result);
  EXPECT_STREQ(
      "The update program has replaced 3 files.\r\nThe installation of the "
      "update has been finished without problems.\r\n\r\n",
      text.GetText());
  EXPECT_EQ(text.GetLength(), text.GetCapacity());
  // A shorter result keeps the larger block.
  const std::uint32_t capacity = text.GetCapacity();
  text.Format("%u", 7u);
  EXPECT_STREQ("7", text.GetText());
  EXPECT_EQ(capacity, text.GetCapacity());
}

TEST(TextString, FormatLongerThanTheScratchIsComplete) {
  // With the pattern "%s" (2 bytes) the usual scratch holds 1025 bytes of
  // text; the cases on both sides of that border and far beyond it all
  // come back whole, in a block of exactly their length.
  for (std::size_t length : {1025u, 1026u, 5000u}) {
    const std::string argument(length, 'q');
    TextString text;
    text.Format("%s", argument.c_str());
    EXPECT_EQ(argument, text.GetText()) << length;
    EXPECT_EQ(length, text.GetLength());
    EXPECT_EQ(length, text.GetCapacity());
  }
}

// Answers true for the first `pending` calls: a queue holding that many
// messages.
int g_pending = 0;
bool FakeDispatch() {
  if (g_pending == 0) return false;
  --g_pending;
  return true;
}

TEST(PumpMessages, DrainsTheQueueAndReturnsWhenEmpty) {
  for (int messages : {0, 1, 5}) {
    platform::FaultInjector faults;
    faults.Base().dispatchOneMessage = FakeDispatch;
    g_pending = messages;
    // Every waiting message is dispatched, then one look finds the queue
    // empty and the pump returns.
    PumpMessages();
    EXPECT_EQ(0, g_pending);
    EXPECT_EQ(static_cast<std::uint64_t>(messages) + 1,
              faults.Calls(&platform::Ops::dispatchOneMessage));
  }
  // The real backend returns at once (no queue on POSIX, an empty one for
  // this thread on Windows).
  platform::FaultInjector faults;
  PumpMessages();
  EXPECT_EQ(1u, faults.Calls(&platform::Ops::dispatchOneMessage));
}

}  // namespace
