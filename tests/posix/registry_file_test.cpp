// The POSIX registry stand-in: a registry editor export file named by
// UPDATE_REGISTRY_FILE, read through the real backend of this build.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

namespace {

using platform::kErrorAccessDenied;
using platform::kErrorFileNotFound;
using platform::kErrorMoreData;
using platform::RegistryKey;
using platform::RegistryRoot;

// A temporary folder with one registry file; UPDATE_REGISTRY_FILE points at
// it for the test's lifetime.
class RegistryFileTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, so pattern then names the folder it made. Only the
  // folder exists after SetUp. Each test writes the file itself, and MissingThingsAreNotFound
  // relies on it being absent. The overwrite flag 1 replaces any value already in the environment.
  void SetUp() override {
    char pattern[] = "/tmp/registry_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/registry.reg";
    setenv("UPDATE_REGISTRY_FILE", path_.c_str(), 1);
  }
  // The variable is unset first so no later test in the process reads a path that is going away.
  // rmdir only removes an empty folder, so any other file left in it keeps the folder on disk.
  void TearDown() override {
    unsetenv("UPDATE_REGISTRY_FILE");
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  // The file is binary and truncated, so UTF-16 NULs, CR LF pairs and byte-order marks land
  // exactly as given. Each call replaces the whole file.
  void Write(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Returns the raw bytes, so a rewrite can be compared byte for byte with what was written.
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // Opens `subkey` and queries `value`; the status of the first failing
  // step, with the type and ANSI data on success.
  long Query(const char* subkey, const char* value, std::uint32_t* type,
             std::string* data) {
    const platform::Ops& os = platform::NativeOps();
    RegistryKey key = 0;
    long status =
        os.registryOpenKey(RegistryRoot::kLocalMachine, subkey,
                           platform::RegistryAccess::kReadValues, &key);
    // An open failure is returned as it is, with no key to close. Callers therefore see one status
    // and cannot tell an open failure from a query failure.
    if (status != 0) return status;
    char buffer[512];
    // On the way in this is the 512-byte capacity. On success the backend sets it to the bytes
    // written, NUL included: "new" comes back as 4 bytes.
    std::uint32_t size = sizeof buffer;
    status = os.registryQueryValue(key, value, type, buffer, &size);
    // data is only assigned on success, so after a failure it keeps whatever it held before.
    if (status == 0) data->assign(buffer, size);
    // EXPECT records a failed close without hiding the query status that is returned.
    EXPECT_EQ(os.registryCloseKey(key), 0);
    return status;
  }

  std::string folder_;
  std::string path_;
};

// Puts the FF FE mark first, then follows each char with a zero byte, so "A" becomes FF FE 41 00.
// This only gives the intended UTF-16LE for ASCII input.
std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The subkey path without its root; the file's section headers spell it with HKEY_LOCAL_MACHINE in
// front.
const char kKey[] = "SOFTWARE\\Quorvath Software\\Brenvick 1.0";

TEST_F(RegistryFileTest, ReadsEveryExportForm) {
  struct Case {
    const char* what;
    std::string file;
    std::uint32_t expectedType;
    std::string expectedData;  // ANSI bytes with the terminating NUL
  };
  const std::string kHeader5 = "Windows Registry Editor Version 5.00\r\n\r\n";
  const std::string kSection =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\r\n";
  // A dword comes back as type 4 in little-endian order: 0000010a gives 0a 01 00 00. In the HKLM
  // case the WOW6432Node section wins although the plain section follows it, so reads go through
  // the 32-bit view whenever the export has one. The UTF-16 hex(2) bytes span two lines joined by
  // a backslash, and their eight bytes come back as four ANSI bytes.
  const Case kCases[] = {
      {"regedit UTF-16LE with mark",
       Utf16(kHeader5 + kSection + "\"InstallPath\"=\"C:\\\\Games\\\\B\"\r\n"),
       1, std::string("C:\\Games\\B\0", 11)},
      {"reg export UTF-8 with a non-ASCII character",
       kHeader5 + kSection + "\"InstallPath\"=\"/opt/Spi\xC3\xBC\x6C\"\n", 1,
       std::string("/opt/Spi\xFCl\0", 11)},
      {"UTF-8 with mark, LF line ends",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n" + kSection +
           "\"InstallPath\"=\"D:\\\\B\"\n",
       1, std::string("D:\\B\0", 5)},
      {"REGEDIT4 in Windows-1252",
       "REGEDIT4\r\n\r\n" + kSection + "\"InstallPath\"=\"C:\\\\Spi\xFCl\"\r\n",
       1, std::string("C:\\Spi\xFCl\0", 9)},
      {"quote escape and other case of names",
       kHeader5 +
           "[hkey_local_machine\\software\\QUORVATH SOFTWARE\\brenvick 1.0]\n"
           "\"installpath\"=\"a\\\"b\"\n",
       1, std::string("a\"b\0", 4)},
      {"HKLM spelling and a 64-bit export's 32-bit key",
       kHeader5 +
           "[HKLM\\SOFTWARE\\WOW6432Node\\Quorvath Software\\Brenvick 1.0]\n"
           "\"InstallPath\"=\"32\"\n" +
           kSection + "\"InstallPath\"=\"64\"\n",
       1, std::string("32\0", 3)},
      {"hex(2) in UTF-16 continued over two lines",
       kHeader5 + kSection +
           "\"InstallPath\"=hex(2):25,00,50,00,\\\n  25,00,00,00\n",
       2, std::string("%P%\0", 4)},
      {"hex(2) in REGEDIT4 is ANSI",
       "REGEDIT4\n" + kSection + "\"InstallPath\"=hex(2):41,fc,00\n", 2,
       std::string("A\xFC\0", 3)},
      {"Wine's str(2)", kHeader5 + kSection + "\"InstallPath\"=str(2):\"x\"\n",
       2, std::string("x\0", 2)},
      {"dword", kHeader5 + kSection + "\"InstallPath\"=dword:0000010a\n", 4,
       std::string("\x0a\x01\0\0", 4)},
      {"a later line replaces an earlier one, comments skipped",
       kHeader5 + kSection + "\"InstallPath\"=\"old\"\n; note\n" + kSection +
           "\"InstallPath\"=\"new\"\n",
       1, std::string("new\0", 4)},
  };
  // SCOPED_TRACE labels any failure with the case name. The ASSERT stops the loop at the first
  // case whose query fails.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write(c.file);
    std::uint32_t type = 0;
    std::string data;
    // The value comes back with its type and in its ANSI form.
    ASSERT_EQ(Query(kKey, "InstallPath", &type, &data), 0);
    EXPECT_EQ(type, c.expectedType);
    EXPECT_EQ(data, c.expectedData);
  }
}

TEST_F(RegistryFileTest, MissingThingsAreNotFound) {
  struct Case {
    const char* what;
    std::string file;  // empty: no file at all
    long expected;
  };
  const std::string kHeader5 = "Windows Registry Editor Version 5.00\n";
  const std::string kSection =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\n";
  // A file without a recognised header gets its own status rather than not-found. Removing a
  // parent section with [-KEY] also removes the key below it. Any WOW6432Node section hides the
  // plain key in the 32-bit view, even though the plain key has the value.
  const Case kCases[] = {
      {"no file", "", kErrorFileNotFound},
      {"not an export file", "InstallPath=C:\\x\n", 1009},
      {"no such key", kHeader5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n",
       kErrorFileNotFound},
      {"key removed by [-KEY]",
       kHeader5 + kSection + "\"InstallPath\"=\"x\"\n" +
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software]\n",
       kErrorFileNotFound},
      {"value removed by =-",
       kHeader5 + kSection + "\"InstallPath\"=\"x\"\n\"InstallPath\"=-\n",
       kErrorFileNotFound},
      {"a 64-bit export shows no 64-bit key in the 32-bit view",
       kHeader5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Other]\n" +
           kSection + "\"InstallPath\"=\"x\"\n",
       kErrorFileNotFound},
      {"key under another root",
       kHeader5 +
           "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\n"
           "\"InstallPath\"=\"x\"\n",
       kErrorFileNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The file is removed before every case so nothing from the previous case is carried over. For
    // the "no file" case nothing is written at all.
    std::remove(path_.c_str());
    if (!c.file.empty()) Write(c.file);
    std::uint32_t type = 0;
    std::string data;
    // The open or the query fails with the stated status.
    EXPECT_EQ(Query(kKey, "InstallPath", &type, &data), c.expected);
  }
}

// The value "abcdefgh" has 8 characters, so it needs 9 bytes with its NUL.
TEST_F(RegistryFileTest, QueryReportsTheSizeItNeeds) {
  Write(
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\n"
      "\"InstallPath\"=\"abcdefgh\"\n");
  const platform::Ops& os = platform::NativeOps();
  RegistryKey key = 0;
  ASSERT_EQ(os.registryOpenKey(RegistryRoot::kLocalMachine, kKey,
                               platform::RegistryAccess::kReadValues, &key),
            0);
  // Seven dashes plus NUL fill the 8-byte buffer, while size claims only 4. Any partial copy would
  // therefore show up in the string compare.
  char buffer[8] = "-------";
  std::uint32_t size = 4;
  // Too small a buffer: ERROR_MORE_DATA, the size needed, the buffer intact.
  EXPECT_EQ(os.registryQueryValue(key, "InstallPath", nullptr, buffer, &size),
            kErrorMoreData);
  // 9 = 8 characters + the terminating NUL, whatever capacity was passed in.
  EXPECT_EQ(size, 9u);
  EXPECT_STREQ(buffer, "-------");
  // No buffer: the size alone.
  size = 0;
  EXPECT_EQ(os.registryQueryValue(key, "InstallPath", nullptr, nullptr, &size),
            0);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(os.registryCloseKey(key), 0);
}

TEST_F(RegistryFileTest, DeleteKeyRewritesTheFileInItsOwnForm) {
  const std::string kOriginal = Utf16(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\r\n"
      "\"InstallPath\"=\"C:\\\\B\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 0.9]\r\n"
      "\"InstallPath\"=\"C:\\\\Old\"\r\n"
      "\"Data\"=hex:01,02\r\n");
  Write(kOriginal);
  const platform::Ops& os = platform::NativeOps();
  RegistryKey software = 0;
  ASSERT_EQ(
      os.registryOpenKey(RegistryRoot::kLocalMachine, "SOFTWARE",
                         platform::RegistryAccess::kModifyKeys, &software),
      0);
  // A key with subkeys is not deleted: access denied, file untouched.
  EXPECT_EQ(os.registryDeleteKey(software, "Quorvath Software"),
            kErrorAccessDenied);
  // The file is compared byte for byte, so a refused delete must not rewrite the file, not even
  // into an equal form.
  EXPECT_EQ(Read(), kOriginal);
  // A missing key: not found.
  EXPECT_EQ(os.registryDeleteKey(software, "Quorvath Software\\Brenvick 2.0"),
            kErrorFileNotFound);
  // The leaf key goes, in any case of its name.
  EXPECT_EQ(os.registryDeleteKey(software, "quorvath software\\BRENVICK 0.9"),
            0);
  EXPECT_EQ(os.registryCloseKey(software), 0);

  // The file is read after the key handle is closed; the delete itself must already have written
  // the file.
  std::string rewritten = Read();
  // Still UTF-16LE with its mark, the other keys and values intact, the
  // deleted key gone.
  ASSERT_GE(rewritten.size(), 2u);
  // The first two bytes must still be the FF FE mark, so the rewrite kept the file's own encoding.
  EXPECT_EQ(rewritten.substr(0, 2), "\xFF\xFE");
  std::uint32_t type = 0;
  std::string data;
  // The sibling key and its value must still read back after the rewrite.
  EXPECT_EQ(Query(kKey, "InstallPath", &type, &data), 0);
  EXPECT_EQ(data, std::string("C:\\B\0", 5));
  EXPECT_EQ(Query("SOFTWARE\\Quorvath Software\\Brenvick 0.9", "InstallPath",
                  &type, &data),
            kErrorFileNotFound);
  EXPECT_EQ(Query("SOFTWARE\\Quorvath Software", "", &type, &data),
            kErrorFileNotFound);  // the key is there, it has no default value
  // No temporary file is left beside it.
  std::string leftover = path_ + ".tmp" + std::to_string(getpid());
  // access returns 0 when the name exists. The name checked is the file path plus ".tmp" plus this
  // process id.
  EXPECT_NE(access(leftover.c_str(), F_OK), 0);
}

// In a REGEDIT4 file hex(2) data is taken as ANSI bytes. The test deletes B, then checks that A's
// binary, expand, dword and default values all come back unchanged from the rewritten file.
TEST_F(RegistryFileTest, RoundTripKeepsBinaryAndExpandValues) {
  Write(
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n"
      "\"Bin\"=hex:00,ff,10\n"
      "\"Exp\"=hex(2):25,41,fc,00\n"
      "\"Num\"=dword:00000007\n"
      "@=\"default \\\"q\\\"\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n");
  const platform::Ops& os = platform::NativeOps();
  RegistryKey software = 0;
  ASSERT_EQ(
      os.registryOpenKey(RegistryRoot::kLocalMachine, "SOFTWARE",
                         platform::RegistryAccess::kModifyKeys, &software),
      0);
  // Deleting B rewrites the file; every value of A survives the rewrite.
  ASSERT_EQ(os.registryDeleteKey(software, "B"), 0);
  EXPECT_EQ(os.registryCloseKey(software), 0);
  // The rewrite keeps the REGEDIT4 header, not a newer form.
  EXPECT_EQ(Read().substr(0, 8), "REGEDIT4");
  struct Case {
    const char* name;
    std::uint32_t type;
    std::string data;
  };
  // Bin is type 3 with its raw bytes. Exp keeps its ANSI bytes, final NUL included. Num 7 comes
  // back little-endian. The @ default value is queried by the empty name with its escapes
  // resolved: 11 characters + NUL = 12.
  const Case kCases[] = {{"Bin", 3, std::string("\0\xff\x10", 3)},
                         {"Exp", 2, std::string("%A\xFC\0", 4)},
                         {"Num", 4, std::string("\7\0\0\0", 4)},
                         {"", 1, std::string("default \"q\"\0", 12)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::uint32_t type = 0;
    std::string data;
    EXPECT_EQ(Query("SOFTWARE\\A", c.name, &type, &data), 0);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  std::uint32_t type = 0;
  std::string data;
  // The deleted key B is gone: opening it or reading its default value gives not-found.
  EXPECT_EQ(Query("SOFTWARE\\B", "", &type, &data), kErrorFileNotFound);
}

// The file holds the same key in both views. Deleting through SOFTWARE removes the WOW6432Node
// copy, because this backend reads through the 32-bit view.
TEST_F(RegistryFileTest, DeletingTheOnlyKeyKeepsItsParentAndTheView) {
  Write(
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvath Software\\Brenvick 1.0]\n"
      "\"InstallPath\"=\"64-bit\"\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quorvath "
      "Software\\Brenvick 1.0]\n"
      "\"InstallPath\"=\"32-bit\"\n");
  const platform::Ops& os = platform::NativeOps();
  RegistryKey software = 0;
  ASSERT_EQ(
      os.registryOpenKey(RegistryRoot::kLocalMachine, "SOFTWARE",
                         platform::RegistryAccess::kModifyKeys, &software),
      0);
  // The 32-bit key goes.
  EXPECT_EQ(os.registryDeleteKey(software, "Quorvath Software\\Brenvick 1.0"),
            0);
  EXPECT_EQ(os.registryCloseKey(software), 0);
  std::uint32_t type = 0;
  std::string data;
  // The 64-bit key does not show through in the 32-bit view.
  EXPECT_EQ(Query(kKey, "InstallPath", &type, &data), kErrorFileNotFound);
  // Its parent is still there.
  RegistryKey parent = 0;
  // The parent never had its own section; it still opens after its only child in the view is
  // deleted.
  EXPECT_EQ(os.registryOpenKey(RegistryRoot::kLocalMachine,
                               "SOFTWARE\\Quorvath Software",
                               platform::RegistryAccess::kReadValues, &parent),
            0);
  // The open may have failed (its EXPECT already recorded that), leaving the handle 0; it is
  // closed only when set.
  if (parent) os.registryCloseKey(parent);
}

}  // namespace
