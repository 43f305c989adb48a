// The file operations of the platform seam: the same cases against the real
// backend of the build (POSIX natively, Win32 under Wine) and against the
// in-memory file system that the transfer tests run over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/contract_folder.h"

namespace {

using contract::Backend;
using platform::Handle;
using platform::kInvalidHandle;
using platform::OpenMode;

class FilesContract : public ::testing::TestWithParam<Backend> {
 protected:
  std::unique_ptr<contract::ContractFolder> folder =
      contract::MakeContractFolder(GetParam());
  const platform::Ops& os = folder->Ops();

  std::string PathOf(const char* name) { return folder->Path(name); }
  Handle Open(const char* name, OpenMode mode) {
    return os.openFile(PathOf(name).c_str(), mode);
  }
  // Opens, and closes again at once; true when the open succeeded.
  bool CanOpen(const char* name, OpenMode mode) {
    Handle file = Open(name, mode);
    if (file == kInvalidHandle) return false;
    os.closeFile(file);
    return true;
  }
};

TEST_P(FilesContract, WriteCreateThenReadBack) {
  Handle file = Open("a.bin", OpenMode::kWriteCreate);
  ASSERT_NE(kInvalidHandle, file);
  // Written bytes are flushed and closed without error.
  EXPECT_TRUE(os.writeFile(file, "hello", 5));
  EXPECT_TRUE(os.writeFile(file, "", 0));
  EXPECT_TRUE(os.flushFile(file));
  EXPECT_TRUE(os.closeFile(file));

  file = Open("a.bin", OpenMode::kReadExclusive);
  ASSERT_NE(kInvalidHandle, file);
  std::uint64_t size = 0;
  EXPECT_TRUE(os.fileSize(file, &size));
  EXPECT_EQ(5u, size);
  char buffer[16] = {};
  std::uint32_t done = 99;
  // A read asking for more than is there delivers what there is.
  EXPECT_TRUE(os.readFile(file, buffer, sizeof(buffer), &done));
  EXPECT_EQ(5u, done);
  EXPECT_EQ(std::string("hello"), std::string(buffer, 5));
  // At the end of the file a read succeeds with 0 bytes.
  EXPECT_TRUE(os.readFile(file, buffer, sizeof(buffer), &done));
  EXPECT_EQ(0u, done);
  // Back at the start the same bytes come again.
  EXPECT_TRUE(os.seekToStart(file));
  EXPECT_TRUE(os.readFile(file, buffer, 2, &done));
  EXPECT_EQ(2u, done);
  EXPECT_EQ(std::string("he"), std::string(buffer, 2));
  // A handle opened for reading cannot write.
  EXPECT_FALSE(os.writeFile(file, "x", 1));
  EXPECT_TRUE(os.closeFile(file));
}

TEST_P(FilesContract, WriteCreateEmptiesAnExistingFile) {
  folder->Write("a.bin", std::string(100, 7));
  Handle file = Open("a.bin", OpenMode::kWriteCreate);
  ASSERT_NE(kInvalidHandle, file);
  std::uint64_t size = 1;
  // The old content is gone as soon as the file is open.
  EXPECT_TRUE(os.fileSize(file, &size));
  EXPECT_EQ(0u, size);
  char byte;
  std::uint32_t done;
  // A handle opened for writing cannot read.
  EXPECT_FALSE(os.readFile(file, &byte, 1, &done));
  os.closeFile(file);
}

TEST_P(FilesContract, ExistingOnlyModesFailOnMissingFiles) {
  // Every mode that needs an existing file fails without creating one.
  for (OpenMode mode :
       {OpenMode::kReadExclusive, OpenMode::kReadShared,
        OpenMode::kQueryExclusive, OpenMode::kReadWriteExisting}) {
    EXPECT_FALSE(CanOpen("missing", mode)) << static_cast<int>(mode);
  }
  EXPECT_FALSE(folder->Exists("missing"));
  // Opening a missing folder's file for writing fails as well.
  EXPECT_FALSE(CanOpen("nofolder/x", OpenMode::kWriteCreate));
}

TEST_P(FilesContract, WriteNewOnlyCreates) {
  Handle file = Open("new.bin", OpenMode::kWriteNew);
  ASSERT_NE(kInvalidHandle, file);
  // The new file can be written and read back through the same handle.
  EXPECT_TRUE(os.writeFile(file, "abc", 3));
  EXPECT_TRUE(os.seekToStart(file));
  char buffer[3];
  std::uint32_t done = 0;
  EXPECT_TRUE(os.readFile(file, buffer, 3, &done));
  EXPECT_EQ(3u, done);
  os.closeFile(file);
  // A second kWriteNew finds the file and fails, leaving it alone.
  EXPECT_FALSE(CanOpen("new.bin", OpenMode::kWriteNew));
  EXPECT_EQ("abc", folder->Read("new.bin"));
}

TEST_P(FilesContract, ReadWriteExistingKeepsTheContent) {
  folder->Write("rw.bin", "1234");
  Handle file = Open("rw.bin", OpenMode::kReadWriteExisting);
  ASSERT_NE(kInvalidHandle, file);
  // Writing at the start overwrites in place without emptying the file.
  EXPECT_TRUE(os.writeFile(file, "ab", 2));
  os.closeFile(file);
  EXPECT_EQ("ab34", folder->Read("rw.bin"));
}

TEST_P(FilesContract, NoSharingBlocksEveryOtherOpener) {
  folder->Write("held.bin", std::string(10, 1));
  for (OpenMode holder : {OpenMode::kReadExclusive, OpenMode::kWriteCreate,
                          OpenMode::kReadWriteExisting}) {
    SCOPED_TRACE(static_cast<int>(holder));
    folder->Write("held.bin", std::string(10, 1));
    Handle held = Open("held.bin", holder);
    ASSERT_NE(kInvalidHandle, held);
    // While it is held without sharing, no data open succeeds.
    EXPECT_FALSE(CanOpen("held.bin", OpenMode::kReadExclusive));
    EXPECT_FALSE(CanOpen("held.bin", OpenMode::kReadShared));
    EXPECT_FALSE(CanOpen("held.bin", OpenMode::kReadWriteExisting));
    EXPECT_FALSE(CanOpen("held.bin", OpenMode::kWriteCreate));
    os.closeFile(held);
    // Once it is closed, an exclusive open succeeds again.
    EXPECT_TRUE(CanOpen("held.bin", OpenMode::kReadExclusive));
  }
  // A refused kWriteCreate did not empty the file held by another.
  Handle held = Open("held.bin", OpenMode::kReadExclusive);
  ASSERT_NE(kInvalidHandle, held);
  EXPECT_FALSE(CanOpen("held.bin", OpenMode::kWriteCreate));
  os.closeFile(held);
  EXPECT_EQ(std::string(10, 1), folder->Read("held.bin"));
}

TEST_P(FilesContract, SharedReadersAdmitReadersOnly) {
  folder->Write("shared.bin", std::string(3, 2));
  Handle first = Open("shared.bin", OpenMode::kReadShared);
  ASSERT_NE(kInvalidHandle, first);
  // Another shared reader gets in; exclusive readers and writers do not.
  EXPECT_TRUE(CanOpen("shared.bin", OpenMode::kReadShared));
  EXPECT_FALSE(CanOpen("shared.bin", OpenMode::kReadExclusive));
  EXPECT_FALSE(CanOpen("shared.bin", OpenMode::kWriteCreate));
  os.closeFile(first);
}

TEST_P(FilesContract, QueryOpenGivesTheSizeAndIgnoresSharing) {
  folder->Write("q.bin", std::string(1234, 0));
  Handle file = Open("q.bin", OpenMode::kQueryExclusive);
  ASSERT_NE(kInvalidHandle, file);
  std::uint64_t size = 0;
  // The size is available without data access.
  EXPECT_TRUE(os.fileSize(file, &size));
  EXPECT_EQ(1234u, size);
  // An open without data access takes no part in sharing: others still
  // open the file beside it, even without sharing.
  EXPECT_TRUE(CanOpen("q.bin", OpenMode::kReadExclusive));
  EXPECT_TRUE(os.closeFile(file));
  // And it gets in beside a holder that shares nothing.
  Handle held = Open("q.bin", OpenMode::kReadExclusive);
  ASSERT_NE(kInvalidHandle, held);
  EXPECT_TRUE(CanOpen("q.bin", OpenMode::kQueryExclusive));
  os.closeFile(held);
}

TEST_P(FilesContract, FoldersAreNotOpenedAsFiles) {
  // A folder cannot be opened as a file in any data mode.
  for (OpenMode mode : {OpenMode::kReadExclusive, OpenMode::kReadShared,
                        OpenMode::kWriteCreate}) {
    Handle file = os.openFile(folder->Root().c_str(), mode);
    EXPECT_EQ(kInvalidHandle, file) << static_cast<int>(mode);
    if (file != kInvalidHandle) os.closeFile(file);
  }
}

TEST_P(FilesContract, SharedFileSizeOpensLikeASharedReader) {
  folder->Write("data.bin", std::string(1234, 7));
  folder->Write("empty.bin", "");
  std::uint64_t size = 99;
  // A file that opens gives its size, an empty one 0.
  EXPECT_TRUE(os.sharedFileSize(PathOf("data.bin").c_str(), &size));
  EXPECT_EQ(1234u, size);
  EXPECT_TRUE(os.sharedFileSize(PathOf("empty.bin").c_str(), &size));
  EXPECT_EQ(0u, size);
  // A missing file and a folder do not open; the size stays untouched.
  size = 99;
  EXPECT_FALSE(os.sharedFileSize(PathOf("missing.bin").c_str(), &size));
  EXPECT_FALSE(os.sharedFileSize(folder->Root().c_str(), &size));
  EXPECT_EQ(99u, size);
  // The file was closed again: an open without sharing gets in.
  Handle held = Open("data.bin", OpenMode::kReadExclusive);
  ASSERT_NE(kInvalidHandle, held);
  // Beside a holder that shares nothing it does not open ...
  EXPECT_FALSE(os.sharedFileSize(PathOf("data.bin").c_str(), &size));
  EXPECT_EQ(99u, size);
  os.closeFile(held);
  // ... beside a shared reader it does.
  held = Open("data.bin", OpenMode::kReadShared);
  ASSERT_NE(kInvalidHandle, held);
  EXPECT_TRUE(os.sharedFileSize(PathOf("data.bin").c_str(), &size));
  EXPECT_EQ(1234u, size);
  os.closeFile(held);
}

TEST_P(FilesContract, MoveReplacesOnlyWhenAsked) {
  folder->Write("from", "new");
  folder->Write("to", "old");
  // Without replacing, an existing target makes the move fail.
  EXPECT_FALSE(
      os.moveFile(PathOf("from").c_str(), PathOf("to").c_str(), false));
  EXPECT_EQ("old", folder->Read("to"));
  EXPECT_TRUE(folder->Exists("from"));
  // With replacing, the target takes the source's content.
  EXPECT_TRUE(os.moveFile(PathOf("from").c_str(), PathOf("to").c_str(), true));
  EXPECT_EQ("new", folder->Read("to"));
  EXPECT_FALSE(folder->Exists("from"));
  // A move to a free name renames.
  EXPECT_TRUE(os.moveFile(PathOf("to").c_str(), PathOf("free").c_str(), false));
  EXPECT_TRUE(folder->Exists("free"));
  // A missing source fails.
  EXPECT_FALSE(os.moveFile(PathOf("gone").c_str(), PathOf("x").c_str(), true));
}

TEST_P(FilesContract, MoveDoesNotReplaceAFileHeldWithoutSharing) {
  folder->Write("from", "n");
  folder->Write("to", "o");
  Handle held = Open("to", OpenMode::kReadExclusive);
  ASSERT_NE(kInvalidHandle, held);
  // The held target stays as it is.
  EXPECT_FALSE(os.moveFile(PathOf("from").c_str(), PathOf("to").c_str(), true));
  os.closeFile(held);
  EXPECT_EQ("o", folder->Read("to"));
  EXPECT_TRUE(os.moveFile(PathOf("from").c_str(), PathOf("to").c_str(), true));
}

TEST_P(FilesContract, DeleteAndFlushFolder) {
  folder->Write("d", "1");
  // A file is deleted once; a second delete finds nothing.
  EXPECT_TRUE(os.deleteFile(PathOf("d").c_str()));
  EXPECT_FALSE(folder->Exists("d"));
  EXPECT_FALSE(os.deleteFile(PathOf("d").c_str()));
  // Flushing the entries of an existing folder succeeds.
  EXPECT_TRUE(os.flushDirectory(folder->Root().c_str()));
}

INSTANTIATE_TEST_SUITE_P(Backends, FilesContract,
                         ::testing::Values(contract::NativeBackend(),
                                           Backend::kFake),
                         ::testing::PrintToStringParamName());

}  // namespace
