// The fault layer names an operation by its member of the table: operations
// of one type (copyFile and moveFile, flushVolume and releaseCache) are
// counted, failed and printed each as itself.
#include "support/fault_injection.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fake_file_system.h"

namespace {

using platform::Ops;
using platform::RecordedCall;

std::vector<std::string> Printed(const std::vector<RecordedCall>& log) {
  std::vector<std::string> lines;
  for (const RecordedCall& call : log) {
    std::ostringstream line;
    line << call;
    lines.push_back(line.str());
  }
  return lines;
}

TEST(FaultInjectorTest, FailOpCountsOnlyItsOwnMember) {
  platform::FaultInjector injector;
  testing_fs::FakeFileSystem fs(injector);
  fs.AddFile("d\\a", "x");
  const Ops& os = platform::Current();
  injector.FailOp(&Ops::copyFile, 2);
  // The first copy and the move (of the same type) go through; the second
  // copy is the one that fails.
  EXPECT_TRUE(os.copyFile("d\\a", "d\\b", true));
  EXPECT_TRUE(os.moveFile("d\\b", "d\\c", false));
  EXPECT_FALSE(injector.Injected());
  EXPECT_FALSE(os.copyFile("d\\a", "d\\e", true));
  EXPECT_TRUE(injector.Injected());
  EXPECT_FALSE(fs.Exists("d\\e"));
  // Each member has its own count, and the log prints each call by its
  // member's name with its target.
  EXPECT_EQ(injector.Calls(&Ops::copyFile), 2u);
  EXPECT_EQ(injector.Calls(&Ops::moveFile), 1u);
  EXPECT_EQ(injector.Calls(), 3u);
  EXPECT_EQ(Printed(injector.Log()),
            (std::vector<std::string>{"copyFile d\\b", "moveFile d\\c",
                                      "copyFile d\\e"}));
}

TEST(FaultInjectorTest, PersistentFailureStaysWithItsMember) {
  platform::FaultInjector injector;
  testing_fs::FakeFileSystem fs(injector);
  fs.AddFolder("v");
  fs.SetVolumeFlush(true);
  const Ops& os = platform::Current();
  injector.FailOp(&Ops::flushVolume, 1, true);
  // From the first flushVolume on, every flushVolume fails; releaseCache,
  // which has the same type, keeps answering.
  EXPECT_FALSE(os.flushVolume("v"));
  EXPECT_TRUE(os.releaseCache("v"));
  EXPECT_FALSE(os.flushVolume("v"));
  EXPECT_TRUE(os.releaseCache("v"));
  EXPECT_EQ(injector.Calls(&Ops::flushVolume), 2u);
  EXPECT_EQ(injector.Calls(&Ops::releaseCache), 2u);
  // Once the counts are reset nothing fails any more.
  injector.ResetCounts();
  EXPECT_TRUE(os.flushVolume("v"));
  EXPECT_EQ(Printed(injector.Log()), std::vector<std::string>{"flushVolume v"});
}

}  // namespace
