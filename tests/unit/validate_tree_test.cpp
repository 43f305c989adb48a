// ValidateTree over the in-memory file system, counting the openings of
// installation files through the fault injector.
#include <gtest/gtest.h>

#include <string>

#include "support/fake_file_system.h"
#include "support/fault_injection.h"
#include "transfer/transfer.h"

namespace {

using platform::Ops;
using platform::RecordedCall;
using testing_fs::FakeFileSystem;

class ValidateTreeTest : public ::testing::Test {
 protected:
  ValidateTreeTest() : fs(injector) { ClearExaminedMarks(); }

  bool Validate() {
    injector.ResetCounts();
    return ValidateTree("P\\", "I", "*.*");
  }
  std::uint64_t Openings() const { return injector.Calls(&Ops::openFile); }

  platform::FaultInjector injector;
  FakeFileSystem fs;
};

struct SizeCase {
  std::uint32_t installedSize;
  bool accepted;
  std::uint64_t openings;
};

class ValidateSizeTest : public ValidateTreeTest,
                         public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ValidateSizeTest, MeasuresTheInstalledFileRowByRow) {
  const SizeCase& c = GetParam();
  // The patch-side file's size plays no part: it is deliberately odd.
  fs.AddFile("P\\game.exe", "patched");
  fs.AddFile("I\\game.exe", std::string(c.installedSize, 'x'));
  // The installation's game.exe is accepted or refused by its size alone,
  // after as many openings as rows had to be tried.
  EXPECT_EQ(Validate(), c.accepted);
  EXPECT_EQ(Openings(), c.openings);
  // Every row of the name is marked examined, whatever the outcome.
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(expectedFiles[row].examined);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ValidateSizeTest,
                         ::testing::Values(SizeCase{2703360, true, 1},
                                           SizeCase{2699264, true, 2},
                                           SizeCase{2703361, false, 3},
                                           SizeCase{0, false, 3}));

TEST_F(ValidateTreeTest, TableHoldsThreeRowsAndTheEnd) {
  // The rows are searched in this order; rows 1 and 3 are equal.
  EXPECT_STREQ(expectedFiles[0].name, "game.exe");
  EXPECT_EQ(expectedFiles[0].size, 2703360u);
  EXPECT_EQ(expectedFiles[1].size, 2699264u);
  EXPECT_EQ(expectedFiles[2].size, 2703360u);
  EXPECT_EQ(expectedFiles[3].name, nullptr);
}

TEST_F(ValidateTreeTest, MissingInstalledFileFailsAfterThreeAttempts) {
  fs.AddFile("P\\game.exe", "x");
  fs.AddFolder("I");
  // Each candidate row tries to open the absent file again, then it fails.
  EXPECT_FALSE(Validate());
  EXPECT_EQ(Openings(), 3u);
}

TEST_F(ValidateTreeTest, InstalledFileHeldOpenByTheGameIsStillMeasured) {
  fs.AddFile("P\\game.exe", "x");
  fs.AddFile("I\\game.exe", std::string(2703360, 'x'));
  ASSERT_TRUE(fs.HoldOpen("I\\game.exe"));
  // A size query takes no data access, so no sharing stands in its way.
  EXPECT_TRUE(Validate());
  EXPECT_EQ(Openings(), 1u);
}

TEST_F(ValidateTreeTest, OnlyTheFirstOccurrenceInDeliveryOrderIsCompared) {
  // "b" is created first, so the enumeration delivers it before "a".
  fs.AddFile("P\\b\\game.exe", "x");
  fs.AddFile("P\\a\\game.exe", "x");
  fs.AddFile("I\\b\\game.exe", std::string(2699264, 'x'));
  fs.AddFile("I\\a\\game.exe", std::string(5, 'x'));
  // b's installed file is good; a's bad one is never opened.
  EXPECT_TRUE(Validate());
  EXPECT_EQ(Openings(), 2u);
  // With the marks cleared and the order the other way round, a comes first
  // and fails the run.
  ClearExaminedMarks();
  fs.AddFile("P2\\a\\game.exe", "x");
  fs.AddFile("P2\\b\\game.exe", "x");
  injector.ResetCounts();
  EXPECT_FALSE(ValidateTree("P2", "I", "*.*"));
  EXPECT_EQ(Openings(), 3u);
}

TEST_F(ValidateTreeTest, NamesNotListedExactlyAreNeverOpened) {
  // A folder named game.exe, a case variant and an unlisted file.
  fs.AddFile("P\\game.exe\\data.bin", "x");
  fs.AddFile("P\\Game.exe", "x");
  fs.AddFile("P\\readme.txt", "x");
  fs.AddFile("I\\game.exe", std::string(7, 'x'));
  // Nothing is compared, so the bad installed game.exe does not matter.
  EXPECT_TRUE(Validate());
  EXPECT_EQ(Openings(), 0u);
  EXPECT_FALSE(expectedFiles[0].examined);
}

TEST_F(ValidateTreeTest, SkipsUpdateToolAndDotNamesAndDrainsAsSpecified) {
  fs.AddFile("P\\UPDATE.EXE", "x");
  fs.AddFile("P\\.hidden\\game.exe", "x");
  fs.AddFile("P\\.game.exe", "x");
  fs.AddFile("P\\Update.Exe\\game.exe", "x");
  fs.AddFile("P\\sub\\update.exe", "x");
  fs.AddFolder("I");
  // Nothing is examined: every listed name sits in a skipped place.
  EXPECT_TRUE(Validate());
  EXPECT_EQ(Openings(), 0u);
  // The drain follows the three non-dot entries at the top (UPDATE.EXE,
  // Update.Exe, sub) and update.exe inside sub; dot names get none.
  EXPECT_EQ(injector.Calls(&Ops::dispatchOneMessage), 4u);
  // Skipped folders are not even enumerated.
  for (const RecordedCall& call : injector.Log())
    EXPECT_EQ(call.detail.find("Update.Exe\\"), std::string::npos) << call;
}

TEST_F(ValidateTreeTest, FirstFailureEndsTheWholeWalk) {
  fs.AddFile("P\\a\\game.exe", "x");
  fs.AddFile("P\\later\\x.dat", "x");
  fs.AddFolder("I");
  // The failure in "a" ends the validation before "later" is enumerated.
  EXPECT_FALSE(Validate());
  for (const RecordedCall& call : injector.Log())
    EXPECT_EQ(call.detail.find("later"), std::string::npos) << call;
}

TEST_F(ValidateTreeTest, MarksLastUntilCleared) {
  fs.AddFile("P\\game.exe", "x");
  fs.AddFile("I\\game.exe", std::string(3, 'x'));
  // The first run measures the bad file and fails.
  EXPECT_FALSE(Validate());
  // A second run without clearing takes the mark and opens nothing.
  EXPECT_TRUE(Validate());
  EXPECT_EQ(Openings(), 0u);
  // Clearing the marks makes the file be measured again.
  ClearExaminedMarks();
  EXPECT_FALSE(Validate());
}

TEST_F(ValidateTreeTest, UnreadablePatchFolderValidates) {
  fs.AddFolder("I");
  // A patch folder that cannot be enumerated gives true.
  EXPECT_TRUE(ValidateTree("missing\\", "I", "*.*"));
  // Bad arguments give the same defined answer, with nothing opened.
  EXPECT_TRUE(ValidateTree(nullptr, "I", "*.*"));
  EXPECT_EQ(Openings(), 0u);
}

TEST_F(ValidateTreeTest, PathsFollowTheSeparatorRule) {
  fs.AddFile("P\\sub\\game.exe", "x");
  fs.AddFile("I\\sub\\game.exe", std::string(2703360, 'x'));
  injector.ResetCounts();
  // A target folder ending in '/' keeps it and gets no '\' added.
  EXPECT_TRUE(ValidateTree("P", "I/", "*.*"));
  bool opened = false;
  for (const RecordedCall& call : injector.Log())
    if (call.operation == &Ops::openFile && call.detail == "I/sub\\game.exe")
      opened = true;
  EXPECT_TRUE(opened);
}

}  // namespace
